/*
 * Checks the single-precision 3x3 matrix: its 36-byte layout, a quarter turn about z and the order
 * of factors in Multiply. Storage is column-major, and Multiply returns the product by value
 * instead of filling an argument. A default matrix is the identity, so the tests set just the
 * elements that differ.
 */
#include "core/numerics/qzmatrix3f.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(qzmatrix3f, QuarterTurnAboutZInFloat32)
{
    static_assert(sizeof(qzmatrix3f) == 36 && std::is_standard_layout_v<qzmatrix3f>);
    const qzmatrix3f r = qzmatrix3f::FromAxisAngle(static_cast<float>(std::numbers::pi / 2), {0, 0, 1});
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
    {
        // The float nearest to pi / 2 has a cosine of about -4.4e-8 rather than 0, which this
        // tolerance admits.
        EXPECT_NEAR(r.m[i], expected[i], 1e-7f) << "element " << i;
    }
}

// Column-major product: the right matrix acts first on a point, and a non-commuting pair proves the order.
TEST(qzmatrix3f, MultiplyAppliesTheRightMatrixFirst)
{
    qzmatrix3f scale;
    scale.m[0] = 2.0f;
    scale.m[4] = 3.0f;
    qzmatrix3f move;
    move.m[6] = 5.0f;
    move.m[7] = 7.0f;
    const qzmatrix3f moveThenScale = qzmatrix3f::Multiply(scale, move);
    // The offset (5, 7) is scaled after the move to (2 * 5, 3 * 7) = (10, 21); in the other order
    // it stays (5, 7).
    const float expected[9] = {2, 0, 0, 0, 3, 0, 10, 21, 1};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(moveThenScale.m[i], expected[i]) << "element " << i;
    }
    const qzmatrix3f scaleThenMove = qzmatrix3f::Multiply(move, scale);
    EXPECT_EQ(scaleThenMove.m[6], 5.0f);
    EXPECT_EQ(scaleThenMove.m[7], 7.0f);

    // Every element in play: columns (1 2 3), (4 5 6), (7 8 9) times (10 9 8), (7 6 5), (4 3 2).
    qzmatrix3f a;
    qzmatrix3f b;
    for (int i = 0; i < 9; ++i)
    {
        a.m[i] = float(i + 1);
        b.m[i] = float(10 - i);
    }
    const qzmatrix3f ab = qzmatrix3f::Multiply(a, b);
    // First element: 1 * 10 + 4 * 9 + 7 * 8 = 102. Such small integers are exact in float, so
    // equality is a fair demand.
    const float product[9] = {102, 129, 156, 66, 84, 102, 30, 39, 48};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(ab.m[i], product[i]) << "element " << i;
    }
}
