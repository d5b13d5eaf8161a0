/*
 * Checks quaternion normalisation and the conversion from a 3x3 rotation matrix. Hand-picked
 * matrices steer FromMatrix3d into particular diagonal cases with known components, and a random
 * round trip through qzmatrix3d::FromQuaternion covers general rotations.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

TEST(qzquaterniond, NormalizeScalesToUnitAndLeavesZeroAlone)
{
    struct Case
    {
        qzquaterniond in;
        qzquaterniond out;
    };

    // {0, -3, 4, 0} has length 5, so it scales to {0, -0.6, 0.8, 0}. The zero quaternion has no
    // length to divide by and must come back as zeros, not NaN.
    const Case cases[] = {{{2, 0, 0, 0}, {1, 0, 0, 0}},
                          {{0, 0, 0, 0}, {0, 0, 0, 0}},
                          {{1, 1, 1, 1}, {0.5, 0.5, 0.5, 0.5}},
                          {{0, -3, 4, 0}, {0, -0.6, 0.8, 0}}};
    for (const Case& c : cases)
    {
        qzquaterniond q = c.in;
        q.Normalize();
        EXPECT_DOUBLE_EQ(q.w, c.out.w);
        EXPECT_DOUBLE_EQ(q.x, c.out.x);
        EXPECT_DOUBLE_EQ(q.y, c.out.y);
        EXPECT_DOUBLE_EQ(q.z, c.out.z);
    }
}

TEST(qzquaterniond, FromMatrix3dOfIdentityAndHalfTurnAboutZ)
{
    const qzquaterniond identity = qzquaterniond::FromMatrix3d(qzmatrix3d{});
    EXPECT_EQ(identity.w, 1.0);
    EXPECT_EQ(identity.x, 0.0);
    EXPECT_EQ(identity.y, 0.0);
    EXPECT_EQ(identity.z, 0.0);

    // The trace is -1 - 1 + 1 = -1, which makes w zero, so the result has to be built from the
    // largest diagonal element instead, here (2,2).
    const qzquaterniond halfTurn = qzquaterniond::FromMatrix3d(qzmatrix3d{{-1, 0, 0, 0, -1, 0, 0, 0, 1}});
    EXPECT_EQ(halfTurn.w, 0.0);
    EXPECT_EQ(halfTurn.x, 0.0);
    EXPECT_EQ(halfTurn.y, 0.0);
    EXPECT_EQ(halfTurn.z, 1.0);
}

TEST(qzquaterniond, FromMatrix3dDiagonalBranchesAndTies)
{
    // Half turns about x and y take the (0,0) and (1,1) branches; a tie of (0,0) and (1,1) favours (0,0).
    const qzquaterniond aboutX = qzquaterniond::FromMatrix3d(qzmatrix3d{{1, 0, 0, 0, -1, 0, 0, 0, -1}});
    EXPECT_EQ(aboutX.x, 1.0);
    const qzquaterniond aboutY = qzquaterniond::FromMatrix3d(qzmatrix3d{{-1, 0, 0, 0, 1, 0, 0, 0, -1}});
    EXPECT_EQ(aboutY.y, 1.0);
    // Half turn about (1,1,0)/sqrt2: diagonal 0, 0, -1; the tie picks (0,0), so x carries 0.5 s.
    const qzquaterniond tie = qzquaterniond::FromMatrix3d(qzmatrix3d{{0, 1, 0, 1, 0, 0, 0, 0, -1}});
    // With s = sqrt(1 + 0 - 0 + 1) = sqrt 2, 0.5 s is 0.7071, the same as sqrt(0.5).
    EXPECT_DOUBLE_EQ(tie.x, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(tie.y, std::sqrt(0.5));
    EXPECT_EQ(tie.w, 0.0);
}

TEST(qzquaterniond, FromMatrix3dRoundTripsRandomRotations)
{
    std::mt19937_64 rng(19);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 10000; ++i)
    {
        qzquaterniond q{normal(rng), normal(rng), normal(rng), normal(rng)};
        q.Normalize();
        const qzquaterniond back = qzquaterniond::FromMatrix3d(qzmatrix3d::FromQuaternion(q));
        // q and -q describe the same rotation, so the conversion may return either; the sign of
        // the dot product tells which one came back.
        const double sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0 ? -1.0 : 1.0;
        ASSERT_NEAR(back.w, sign * q.w, 1e-12) << i;
        ASSERT_NEAR(back.x, sign * q.x, 1e-12) << i;
        ASSERT_NEAR(back.y, sign * q.y, 1e-12) << i;
        ASSERT_NEAR(back.z, sign * q.z, 1e-12) << i;
    }
}
