/*
 * Checks the quaternion, matrix and vector routines against results worked out by hand.
 * Quaternions are listed w first, so {1, 0, 0, 0} is the unit. The closing case compares the batch
 * length routine exactly with std::sqrt and a division, while the rotation cases allow for
 * rounding.
 */
#include "physics/qzbodymath.h"

#include <gtest/gtest.h>

namespace
{
// EXPECT_DOUBLE_EQ accepts a few units in the last place, treats -0 and 0 as equal and fails on
// NaN.
void ExpectQuaternion(const qzquaterniond& q, double w, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(q.w, w);
    EXPECT_DOUBLE_EQ(q.x, x);
    EXPECT_DOUBLE_EQ(q.y, y);
    EXPECT_DOUBLE_EQ(q.z, z);
}
} // namespace

TEST(qzbodymath, HamiltonProductsOfTheUnitQuaternions)
{
    const qzquaterniond one = {1, 0, 0, 0};
    const qzquaterniond i = {0, 1, 0, 0};
    const qzquaterniond j = {0, 0, 1, 0};
    const qzquaterniond k = {0, 0, 0, 1};

    struct product
    {
        const char* name;
        qzquaterniond p;
        qzquaterniond q;
        qzquaterniond expected;
    };

    // Having both i j = k and j i = -k catches swapped operands. The last row expands to 1 + j + i
    // + i j, and i j gives the k part.
    const product cases[] = {
        {"i j = k", i, j, k},
        {"j k = i", j, k, i},
        {"k i = j", k, i, j},
        {"j i = -k", j, i, {0, 0, 0, -1}},
        {"i i = -1", i, i, {-1, 0, 0, 0}},
        {"1 k = k", one, k, k},
        {"(1 + i)(1 + j) = 1 + i + j + k", {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}},
    };
    for (const product& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectQuaternion(qzbodymath_Multiply(c.p, c.q), c.expected.w, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(qzbodymath, InverseUndoesAProductAndLeavesZeroAlone)
{
    const qzquaterniond q = {1.0, 2.0, -3.0, 0.5};
    const qzquaterniond product = qzbodymath_Multiply(q, qzbodymath_Inverse(q));
    // The squared length here is 1 + 4 + 9 + 0.25 = 14.25, and dividing by it rounds, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(product.w, 1.0, 1e-15);
    EXPECT_NEAR(product.x, 0.0, 1e-15);
    EXPECT_NEAR(product.y, 0.0, 1e-15);
    EXPECT_NEAR(product.z, 0.0, 1e-15);
    // Zero has no inverse; the expected result is zero again, not the NaN that dividing by its
    // length would give.
    ExpectQuaternion(qzbodymath_Inverse({0, 0, 0, 0}), 0, 0, 0, 0);
    ExpectQuaternion(qzbodymath_Conjugate(q), 1.0, -2.0, 3.0, -0.5);
}

TEST(qzbodymath, MatrixProductsFollowTheColumnConvention)
{
    // A quarter turn about z: column 0 (the body x axis) is world y.
    const qzmatrix3d turn = qzmatrix3d::FromAxisAngle(1.5707963267948966, {0, 0, 1});
    const qzvector3d x = {1, 0, 0};
    const qzvector3d turned = qzbodymath_Multiply(turn, x);
    EXPECT_NEAR(turned.x, 0.0, 1e-15);
    EXPECT_NEAR(turned.y, 1.0, 1e-15);
    const qzvector3d back = qzbodymath_MultiplyTransposed(turn, turned);
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    // Two quarter turns make a half turn, so x ends at -x.
    const qzmatrix3d half = qzbodymath_Multiply(turn, turn);
    const qzvector3d flipped = qzbodymath_Multiply(half, x);
    EXPECT_NEAR(flipped.x, -1.0, 1e-15);
    EXPECT_NEAR(flipped.y, 0.0, 1e-15);
    const qzvector3d c = qzbodymath_Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1.0);
    // 4 - 10 + 18 = 12, exact in doubles.
    EXPECT_EQ(qzbodymath_Dot({1, 2, 3}, {4, -5, 6}), 12.0);
}

TEST(qzbodymath, LengthsAndReciprocalsMatchTheOneAtATimeFormBitForBit)
{
    // Three vectors (an odd count, padded to four), one of them zero: the pairs must give exactly what
    // std::sqrt and one division give, and a zero length an infinite reciprocal that callers test against.
    double x[4] = {3.0, 0.1, 0.0, 0.0};
    double y[4] = {4.0, -0.7, 0.0, 0.0};
    double z[4] = {12.0, 1e-3, 0.0, 0.0};
    double q[4] = {};
    double r[4] = {};
    qzbodymath_LengthsAndReciprocals(x, y, z, 3, q, r);
    EXPECT_EQ(q[0], 13.0);
    // The zero vector is left to the checks below. The second vector matters most, since its root
    // is inexact and would expose any difference in rounding.
    for (int32_t i = 0; i < 2; ++i)
    {
        const double expected = std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
        EXPECT_EQ(q[i], expected);
        EXPECT_EQ(r[i], 1.0 / expected);
    }
    EXPECT_EQ(q[2], 0.0);
    EXPECT_TRUE(std::isinf(r[2]));
}
