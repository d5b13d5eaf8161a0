/*
 * Checks what a runway derives from its corner outline, pivot and direction when Build is called.
 * The corners have to be in place before Build, which looks along the direction through the pivot
 * for an outline edge behind it. That edge gives the width and the threshold; the direction gives
 * the axes and the frame.
 */
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_runway.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz_scenery_runway_testing
{
void ExpectRunwayVector(const qzvector3d& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}
} // namespace qz_scenery_runway_testing

using qz_scenery_runway_testing::ExpectRunwayVector;

TEST(qz_scenery_runway, ARectangleAroundThePivotGivesItsWidthAndTheThresholdBehindThePivot)
{
    // 200 x 20 m along +y, its near end 40 m behind the pivot; closed into five corners as the reader does.
    qz_scenery_runway runway;
    for (const qzvector3d& corner : {qzvector3d{-10, -40, 0}, qzvector3d{10, -40, 0}, qzvector3d{10, 160, 0},
                                     qzvector3d{-10, 160, 0}, qzvector3d{-10, -40, 0}})
    {
        runway.corners.PushBack(corner);
    }
    // The direction is passed with length 2 on purpose: Build must normalise it. The last argument
    // is halved into half_descent_tan, 0.1 to 0.05.
    runway.Build({0, 0, 0}, {0, 2, 0}, true, 200, 0.1);
    EXPECT_NEAR(runway.width, 20.0, 1e-12);
    ExpectRunwayVector(runway.threshold, 0, -40, 0); // on the centre line, behind the pivot
    ExpectRunwayVector(runway.direction, 0, 1, 0);
    EXPECT_EQ(runway.length, 200.0);
    EXPECT_EQ(runway.half_descent_tan, 0.05);
}

TEST(qz_scenery_runway, TheFrameHoldsSideDirectionAndUpAsRows)
{
    qz_scenery_runway runway;
    runway.Build({5, 5, 1}, {1, 1, 0}, false, 0, 0.2);
    const double h = std::sqrt(0.5);
    ExpectRunwayVector(runway.direction, h, h, 0);
    // The direction turned a quarter clockwise seen from above: (x, y) becomes (y, -x).
    ExpectRunwayVector(runway.side_axis, h, -h, 0); // turned right
    ExpectRunwayVector(runway.up_axis, 0, 0, 1);
    const qzvector3d rows[3] = {runway.side_axis, runway.direction, runway.up_axis};
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(runway.frame.Get(row, 0), rows[row].x);
        EXPECT_EQ(runway.frame.Get(row, 1), rows[row].y);
        EXPECT_EQ(runway.frame.Get(row, 2), rows[row].z);
    }
    EXPECT_FALSE(runway.grounding);
}

TEST(qz_scenery_runway, WithoutAnEdgeBehindThePivotTheWidthStaysTenAndALaterEdgeWins)
{
    struct width_case
    {
        const char* what;
        // Exactly 1.0 marks the case without corners, so no outline can begin there.
        double nearEnd; // m along the direction from the pivot
        double width;
        double threshold;
    };

    const width_case cases[] = {{"no corners", 1.0, 10.0, 0.0},
                                {"the outline begins ahead of the pivot", 30.0, 10.0, 0.0},
                                {"the pivot on the end edge: not behind it", 0.0, 10.0, 0.0},
                                {"the outline begins behind it", -30.0, 16.0, -30.0}};
    for (const width_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qz_scenery_runway runway;
        // Exact comparison is enough, as the marker is copied from the table and never computed.
        if (c.nearEnd != 1.0)
        {
            // Two crossings: the far edge lies ahead of the pivot and does not count.
            for (const qzvector3d& corner :
                 {qzvector3d{c.nearEnd, -8, 0}, qzvector3d{c.nearEnd, 8, 0}, qzvector3d{300, 8, 0},
                  qzvector3d{300, -8, 0}, qzvector3d{c.nearEnd, -8, 0}})
            {
                runway.corners.PushBack(corner);
            }
        }
        runway.Build({0, 0, 0}, {1, 0, 0}, true, 0, 0.1);
        // For -30 the near edge runs from y = -8 to y = 8, so the width is 16 and the threshold
        // moves to x = -30. In the other cases the width stays 10 and the threshold stays on the
        // pivot.
        EXPECT_NEAR(runway.width, c.width, 1e-12);
        EXPECT_NEAR(runway.threshold.x, c.threshold, 1e-12);
    }
}
