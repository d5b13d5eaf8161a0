/*
 * Pins qzmath_Atan2Positive and qzmath_VortexRingVelocity to values worked out by hand. The angle
 * function takes x before y, the reverse of std::atan2, and the expected angles run from 0 to 7 pi
 * / 4, none of them negative. The ring tests place the point on the axis, on the ring, inside its
 * radius and beyond it. Their expected numbers add up two opposite ring points, each giving core /
 * |r|² times r x tangent.
 */
#include "core/numerics/qzmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(qzmath_Atan2Positive, CoversTheFiveCases)
{
    const double pi = std::numbers::pi;

    struct Case
    {
        double x, y, angle;
    };

    // The origin gives 3 pi / 2, the same as straight down (0, -1), where std::atan2 would give 0.
    const Case cases[] = {{1, -1, 7 * pi / 4}, {-1, 0, pi},    {0, 0, 3 * pi / 2}, {0, 1, pi / 2},
                          {0, -1, 3 * pi / 2}, {1, 1, pi / 4}, {1, 0, 0},          {-1, -1, 5 * pi / 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(qzmath_Atan2Positive(c.x, c.y), c.angle, 1e-15);
    }
}

TEST(qzmath_VortexRingVelocity, OnAxisAndAtCentre)
{
    const double a = 1.5;
    const double ringRadius = 2.0;
    const double core = 0.1;
    const qzvector3d centre{1, 2, 3};
    const qzvector3d axis{0, 0, 1};
    for (double l : {0.0, 0.5, -3.0, 10.0})
    {
        qzvector3d out;
        qzmath_VortexRingVelocity(out, centre, axis, a, ringRadius, core, {1, 2, 3 + l});
        EXPECT_EQ(out.x, 0.0);
        EXPECT_EQ(out.y, 0.0);
        // At l = 0 this is 2 * 1.5 * 2 * 0.1 / 4 = 0.15. Heights -3 and 10 are farther from the
        // centre than the radius 2, yet no far-field factor applies on the axis.
        EXPECT_NEAR(out.z, 2 * a * ringRadius * core / (l * l + ringRadius * ringRadius), 1e-15);
    }
    qzvector3d out;
    qzmath_VortexRingVelocity(out, centre, axis, a, ringRadius, core, centre);
    EXPECT_NEAR(out.z, 2 * a * core / ringRadius, 1e-15);
}

TEST(qzmath_VortexRingVelocity, OnTheRingIsFiniteAndFromFarSideOnly)
{
    const double a = 1.0;
    const double ringRadius = 1.0;
    const double core = 0.05;
    qzvector3d out;
    qzmath_VortexRingVelocity(out, {0, 0, 0}, {0, 0, 1}, a, ringRadius, core, {1, 0, 0});
    // The near side has r = 0, where core / |r|² would divide by zero, so only the far side may
    // contribute: 0.05 / 4 * 2 = 0.025.
    ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
    // Far side at distance 2: r1 = (2,0,0), tangent (0,1,0), k1 = c/4, r1 x t = (0,0,2).
    EXPECT_NEAR(out.x, 0.0, 1e-15);
    EXPECT_NEAR(out.y, 0.0, 1e-15);
    EXPECT_NEAR(out.z, a * core / 4 * 2, 1e-15);
}

TEST(qzmath_VortexRingVelocity, TwoSidesInsideAndScaledBeyondTheRing)
{
    // Unit ring about z, core 0.1; in the x-z plane the tangent is (0,1,0) and r x t = (-r.z, 0, r.x).
    qzvector3d inside;
    qzmath_VortexRingVelocity(inside, {0, 0, 0}, {0, 0, 1}, 1.0, 1.0, 0.1, {0.5, 0, 0.5});
    // r1 = (1.5,0,0.5), k1 = 0.1/2.5; r2 = (-0.5,0,0.5), k2 = 0.1/0.5; |d| < R, so no far-field factor.
    EXPECT_NEAR(inside.x, 0.04 * -0.5 - 0.2 * -0.5, 1e-15);
    EXPECT_NEAR(inside.y, 0.0, 1e-15);
    EXPECT_NEAR(inside.z, 0.04 * 1.5 - 0.2 * -0.5, 1e-15);

    qzvector3d far;
    qzmath_VortexRingVelocity(far, {0, 0, 0}, {0, 0, 1}, 1.0, 1.0, 0.1, {3, 0, 4});
    // r1 = (4,0,4), r2 = (2,0,4), |d| = 5: scaled by 1/5.
    const double k1 = 0.1 / 32.0;
    const double k2 = 0.1 / 20.0;
    EXPECT_NEAR(far.x, (k1 * -4 - k2 * -4) * 0.2, 1e-15);
    EXPECT_NEAR(far.z, (k1 * 4 - k2 * 2) * 0.2, 1e-15);
}
