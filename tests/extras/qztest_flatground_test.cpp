/*
 * Checks that a flat ground fixture answers height queries with the higher of ground and water,
 * and that its ground disappears when it is destroyed.
 */
#include "sim/qzsim_placement.h"
#include "support/qztest_flatground.h"

#include <gtest/gtest.h>

TEST(qztest_flatground, GroundHeightIsTheGroundOrTheWaterAboveIt)
{
    const struct
    {
        bool water;
        double level, height;
        bool onWater;
    } cases[] = {{false, 0.0, 2.0, false}, {true, 1.0, 2.0, false}, {true, 5.5, 5.5, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Built anew in each pass, so water from one case cannot reach the next.
        qztest_flatground ground(2.0);
        if (c.water)
        {
            ground.SetWater(c.level);
        }
        const qzsim::ground_height found = qzsim::GetGroundHeight({300.0, -400.0, 50.0}, true);
        EXPECT_EQ(found.height, c.height);
        EXPECT_EQ(found.kind == 3, c.onWater);
        EXPECT_NE(found.kind, 0);
    }
    // Gone with the fixture.
    EXPECT_EQ(qzsim::GetGroundHeight({0.0, 0.0, 50.0}, true).kind, 0);
}
