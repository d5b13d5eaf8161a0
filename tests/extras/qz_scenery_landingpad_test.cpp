#include "core/qzstring.h"
#include "extras/qz_scenery_landingpad.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(qz_scenery_landingpad, KindFromModeComparesTheNameExactly)
{
    struct mode_case
    {
        const char* mode;
        int32_t kind;
    };

    const mode_case cases[] = {{"linear", 0}, {"onesided", 1}, {"circular", 2}, {"", 3}, {"OneSided", 0}, {"grass", 0}};
    for (const mode_case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(qz_scenery_landingpad::KindFromMode(qzstring::ConstructFromChars(~0ull, c.mode)), c.kind);
    }
}

TEST(qz_scenery_landingpad, AGivenDirectionGivesTheHeadingAndTheSideAxis)
{
    qz_scenery_landingpad pad;
    pad.landing_direction = {3.0, 3.0, 0.0};
    pad.angle = 10.0;
    pad.DeriveDirection(false);
    EXPECT_NEAR(pad.angle, 45.0, 1e-12);
    EXPECT_NEAR(pad.landing_direction.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(pad.landing_direction.y, std::sqrt(0.5), 1e-15);
    // The direction turned 90 degrees to the right.
    EXPECT_NEAR(pad.side_axis.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(pad.side_axis.y, -std::sqrt(0.5), 1e-15);
    EXPECT_EQ(pad.kind, qz_scenery_landingpad::kLinear);
}

TEST(qz_scenery_landingpad, AnAutorotationPadTakesTheHeadingAndIsAsWideAsItsRange)
{
    qz_scenery_landingpad pad;
    pad.landing_direction = {0.0, 0.0005, 0.0}; // too short to count
    pad.angle = 90.0;
    pad.landing_range = 7.0;
    pad.DeriveDirection(true);
    EXPECT_NEAR(pad.landing_direction.x, 1.0, 1e-15);
    EXPECT_NEAR(pad.landing_direction.y, 0.0, 1e-15);
    EXPECT_EQ(pad.kind, qz_scenery_landingpad::kAutorotation);
    EXPECT_EQ(pad.landing_width, 7.0);
    EXPECT_EQ(pad.side_axis.x, 0.0); // spot-landing pads only
    EXPECT_EQ(pad.side_axis.y, 0.0);
}
