/*
 * Checks the 6x6 matrix made of four 3x3 blocks, mainly its inverse. A default matrix has the
 * identity in every block, which is not the 6x6 identity and is itself singular, so tests that
 * need an invertible matrix first replace the off-diagonal blocks. Get addresses the whole matrix:
 * rows 0 to 2 lie in tl and tr, rows 3 to 5 in bl and br.
 */
#include "core/numerics/qzmatrix6d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
qzmatrix3d Diagonal(double d)
{
    return qzmatrix3d{{d, 0, 0, 0, d, 0, 0, 0, d}};
}
} // namespace

TEST(qzmatrix6d, ConstructsWithFourIdentityBlocks)
{
    const qzmatrix6d m;
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            EXPECT_EQ(m.Get(r, c), (r % 3 == c % 3) ? 1.0 : 0.0);
        }
    }
}

TEST(qzmatrix6d, GetInverseOfBlockDiagonal)
{
    qzmatrix6d m;
    m.tr = Diagonal(0);
    m.bl = Diagonal(0);
    m.br = Diagonal(2);
    const qzmatrix6d inverse = qzmatrix6d::GetInverse(m);
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            const double expected = r != c ? 0.0 : (r < 3 ? 1.0 : 0.5);
            EXPECT_EQ(inverse.Get(r, c), expected) << r << "," << c;
        }
    }
}

TEST(qzmatrix6d, GetInverseUsesBlockPlacement)
{
    // [[I, A], [0, I]]^-1 = [[I, -A], [0, I]]; A unsymmetric so a transposed block would show.
    qzmatrix6d m;
    // Blocks are column-major, so index 3 is row 0, column 1 of A, which Get reaches as (0, 4). A
    // transposed block would show up at (1, 3), checked below to be zero.
    m.tr = qzmatrix3d{{0, 0, 0, 3, 0, 0, 0, 0, 0}}; // A(0,1) = 3
    m.bl = Diagonal(0);
    const qzmatrix6d inverse = qzmatrix6d::GetInverse(m);
    EXPECT_NEAR(inverse.Get(0, 4), -3.0, 1e-15);
    EXPECT_NEAR(inverse.Get(1, 3), 0.0, 1e-15);
    EXPECT_NEAR(inverse.Get(3, 3), 1.0, 1e-15);
    EXPECT_NEAR(inverse.Get(4, 0), 0.0, 1e-15);
}

TEST(qzmatrix6d, GetInverseOfSingularWithoutZeroRowIsFiniteButHuge)
{
    const qzmatrix6d inverse = qzmatrix6d::GetInverse(qzmatrix6d{});
    double largest = 0;
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            // Rows r and r + 3 are equal here, so no true inverse exists. The assertion comes
            // before std::max because a NaN second argument would be dropped there unnoticed.
            ASSERT_TRUE(std::isfinite(inverse.Get(r, c)));
            largest = std::max(largest, std::fabs(inverse.Get(r, c)));
        }
    }
    EXPECT_GT(largest, 1e15);
}

TEST(qzmatrix6d, GetInverseOfZeroRowGivesIdentityBlocks)
{
    qzmatrix6d m;
    m.tl = Diagonal(0);
    m.tr = Diagonal(0);
    // Rows 0 to 2 are entirely zero. The fallback is the default matrix with its four identity
    // blocks, so multiplying by it does not leave a vector unchanged.
    const qzmatrix6d inverse = qzmatrix6d::GetInverse(m);
    const qzmatrix6d identityBlocks;
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            EXPECT_EQ(inverse.Get(r, c), identityBlocks.Get(r, c));
        }
    }
}
