#include "extras/qz_scenery_balloonfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(qz_scenery_balloonfield, StartsAtTheMiddleOfTheBoxsNearSideUnlessGivenAStart)
{
    struct start_case
    {
        double rotation;  // degrees
        qzvector3d given; // the start read
        qzvector3d expected;
    };

    const double half = 0.5 * 40.0;
    const double r = 30.0 * std::numbers::pi / 180.0;
    const start_case cases[] = {
        {0.0, {}, {100.0, -180.0 - half, 2.0}},
        {90.0, {}, {100.0 - half, -180.0, 2.0}},
        {30.0, {}, {100.0 - half * std::sin(r), -180.0 - half * std::cos(r), 2.0}},
        {30.0, {0.0, 0.0, 0.0005}, {100.0 - half * std::sin(r), -180.0 - half * std::cos(r), 2.0}},
        {30.0, {5.0, 6.0, 7.0}, {5.0, 6.0, 7.0}},
    };
    for (const start_case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        qz_scenery_balloonfield field;
        field.contest_position = {100.0, -180.0, 2.0};
        field.contest_size = {40.0, 10.0, 20.0};
        field.contest_rotation = c.rotation;
        field.start_position = c.given;
        field.DeriveStartPosition();
        EXPECT_NEAR(field.start_position.x, c.expected.x, 1e-12);
        EXPECT_NEAR(field.start_position.y, c.expected.y, 1e-12);
        EXPECT_EQ(field.start_position.z, c.expected.z);
    }
}
