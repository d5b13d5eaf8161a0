/*
 * Checks quaternion interpolation and the test for non-finite components against rotations whose
 * result is known in advance. AboutAxis builds the inputs and expected values, scalar part first,
 * so that blending about one shared axis reduces to blending angles. The target goes to
 * qzquaternion_Slerp before the start, and the fraction runs from start to target.
 */
#include "physics/bodies/qzquaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct quaternion
{
    double q[4];
};

// Dividing by n lets callers pass an axis of any length except zero.
quaternion AboutAxis(double angle, double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    const double s = std::sin(angle / 2) / n;
    return {{std::cos(angle / 2), s * x, s * y, s * z}};
}

double Norm(const double* q)
{
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}
} // namespace

TEST(qzquaternion_Slerp, BlendsRotationsAboutOneAxisByAngle)
{
    // The expected angle is from + a * (to - from): 0.2 + 0.25 * 0.8 = 0.4. The last row has a =
    // 1.5 and so extrapolates past the target to 1.4.
    const struct
    {
        double from, to, a, expected;
    } cases[] = {{0.2, 1.0, 0.25, 0.4},
                 {0.0, 2.0, 0.5, 1.0},
                 {-1.0, 1.0, 0.75, 0.5},
                 {0.3, 0.30001, 0.5, 0.300005},
                 {0.2, 1.0, 1.5, 1.4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const quaternion q0 = AboutAxis(c.from, 1, -2, 0.5);
        const quaternion q1 = AboutAxis(c.to, 1, -2, 0.5);
        const quaternion expected = AboutAxis(c.expected, 1, -2, 0.5);
        double out[4];
        EXPECT_EQ(qzquaternion_Slerp(out, q1.q, q0.q, c.a), out);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(out[i], expected.q[i], 1e-9) << i; // the nearly-parallel case blends straight
        }
        if (std::fabs(c.to - c.from) > 0.1)
        {
            EXPECT_NEAR(Norm(out), 1.0, 1e-12);
        }
    }
}

TEST(qzquaternion_Slerp, EndsAreTheInputsAndOutputMayAliasAnInput)
{
    const quaternion q0 = AboutAxis(0.4, 0, 1, 0);
    const quaternion q1 = AboutAxis(1.9, 0, 1, 0);
    double out[4];
    qzquaternion_Slerp(out, q1.q, q0.q, 0.0);
    EXPECT_NEAR(out[0], q0.q[0], 1e-15);
    EXPECT_NEAR(out[2], q0.q[2], 1e-15);
    // The target's own array serves as output, so the inputs must be read before they are
    // overwritten.
    quaternion inPlace = q1;
    qzquaternion_Slerp(inPlace.q, inPlace.q, q0.q, 1.0);
    EXPECT_NEAR(inPlace.q[0], q1.q[0], 1e-15);
    EXPECT_NEAR(inPlace.q[2], q1.q[2], 1e-15);
}

TEST(qzquaternion_Slerp, TakesTheShorterWayToANegatedQuaternion)
{
    const quaternion q = AboutAxis(0.9, 1, 1, 0);
    // Negating all four components leaves the rotation unchanged, so half way must still be q, not
    // a turn through the long arc.
    const quaternion minusQ = {{-q.q[0], -q.q[1], -q.q[2], -q.q[3]}};
    double out[4];
    qzquaternion_Slerp(out, minusQ.q, q.q, 0.5);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out[i], q.q[i], 1e-12) << i;
    }
}

TEST(qzquaternion_IsInvalid, FlagsNaNAndInfinityOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The finite 1e308 row would overflow if squared, and the zero quaternion counts as valid
    // here.
    const struct
    {
        double q[4];
        bool invalid;
    } cases[] = {{{nan, 0, 0, 1}, true}, {{0, inf, 0, 0}, true}, {{0, 0, -inf, 0}, true},
                 {{0, 0, 0, nan}, true}, {{0, 0, 0, 1}, false},  {{1e308, -1e308, 0, 0}, false},
                 {{0, 0, 0, 0}, false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzquaternion_IsInvalid(c.q), c.invalid);
    }
}
