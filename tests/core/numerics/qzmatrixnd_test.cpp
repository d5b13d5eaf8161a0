/*
 * Checks inversion, LU decomposition and solving for square matrices of run-time order, stored row
 * by row in plain arrays. Decomposition replaces the matrix with its factors and records row swaps
 * in index and their sign in parity; solving needs both the factors and that same index, and
 * overwrites the right-hand side with the solution. Bad input is reported by a false return, so
 * the result must be checked before the output is used.
 */
#include "core/numerics/qzmatrixnd.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(qzmatrixnd_Inverse, IdentityAndDiagonal)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double out[16] = {};
    ASSERT_TRUE(qzmatrixnd_Inverse(identity, out, 4));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i], identity[i]);
    }
    const double diagonal[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 16};
    const double expected[16] = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, 0, 0, 0, 0.0625};
    ASSERT_TRUE(qzmatrixnd_Inverse(diagonal, out, 4));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i], expected[i]);
    }
}

TEST(qzmatrixnd_Inverse, HilbertSixMatchesExactInverse)
{
    // clang-format off
    const double exact[36] = {
        36, -630, 3360, -7560, 7560, -2772,
        -630, 14700, -88200, 211680, -220500, 83160,
        3360, -88200, 564480, -1411200, 1512000, -582120,
        -7560, 211680, -1411200, 3628800, -3969000, 1552320,
        7560, -220500, 1512000, -3969000, 4410000, -1746360,
        -2772, 83160, -582120, 1552320, -1746360, 698544};
    // clang-format on
    double hilbert[36];
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            hilbert[r * 6 + c] = 1.0 / (r + c + 1);
        }
    }
    const double copy0 = hilbert[0];
    double out[36];
    ASSERT_TRUE(qzmatrixnd_Inverse(hilbert, out, 6));
    // Inversion must work on a copy, since decomposing in place would overwrite the caller's
    // matrix.
    EXPECT_EQ(hilbert[0], copy0);
    for (int i = 0; i < 36; ++i)
    {
        // The tolerance is relative because the entries range from 36 to 4410000. This matrix is
        // badly conditioned, by a factor of about 1.5e7, so rounding errors grow far beyond the
        // usual 1e-16.
        EXPECT_NEAR(out[i], exact[i], 1e-6 * std::fabs(exact[i])) << "element " << i;
    }
}

TEST(qzmatrixnd_Inverse, RefusesZeroOrNanRowAndLeavesOutUntouched)
{
    const double zeroRow[4] = {1, 2, 0, 0};
    // The second row also holds a 1, so a NaN has to be refused even beside a usable element.
    const double nanRow[4] = {1, 2, NAN, 1};
    for (const double* m : {zeroRow, nanRow})
    {
        double out[4] = {7, 7, 7, 7};
        EXPECT_FALSE(qzmatrixnd_Inverse(m, out, 2));
        for (double v : out)
        {
            EXPECT_EQ(v, 7);
        }
    }
}

TEST(qzmatrixnd_Inverse, RefusesOrderAboveEight)
{
    double m[81] = {};
    for (int i = 0; i < 9; ++i)
    {
        m[i * 9 + i] = 1;
    }
    double out[81] = {};
    // The order-9 identity is invertible, so it is refused for its size alone; out[0] would be 1
    // had it been solved.
    EXPECT_FALSE(qzmatrixnd_Inverse(m, out, 9));
    EXPECT_EQ(out[0], 0.0);
    int index[9];
    double parity = 0;
    EXPECT_FALSE(qzmatrixnd_DecomposeLU(m, 9, index, &parity));
}

TEST(qzmatrixnd_DecomposeLU, SwapsRowsOfAntiDiagonal)
{
    double a[4] = {0, 1, 1, 0};
    int index[2] = {-1, -1};
    double parity = 0;
    ASSERT_TRUE(qzmatrixnd_DecomposeLU(a, 2, index, &parity));
    // Entry i names the row swapped with row i at step i. Step 0 takes row 1, step 1 keeps its own
    // row, and the one swap turns parity from 1 to -1.
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[1], 1);
    EXPECT_EQ(parity, -1.0);
}

TEST(qzmatrixnd_DecomposeLU, EqualRowsGetTinyPivot)
{
    double a[4] = {1, 2, 1, 2};
    int index[2];
    double parity = 0;
    ASSERT_TRUE(qzmatrixnd_DecomposeLU(a, 2, index, &parity));
    // Elimination leaves 2 - 1 * 2 = 0 as the last pivot, which is replaced by 1e-20 to avoid
    // dividing by zero. Success therefore does not mean the matrix was invertible.
    EXPECT_EQ(a[3], 1e-20);
    // Later row wins the tie for the first pivot.
    EXPECT_EQ(index[0], 1);
}

TEST(qzmatrixnd_DecomposeLU, EmptyMatrixSucceedsAndZeroRowFails)
{
    int index[3];
    double parity = 0;
    // With order 0 the null matrix is not read, and parity keeps its starting value for no swaps.
    EXPECT_TRUE(qzmatrixnd_DecomposeLU(nullptr, 0, index, &parity));
    EXPECT_EQ(parity, 1.0);
    double a[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
    EXPECT_FALSE(qzmatrixnd_DecomposeLU(a, 3, index, &parity));
}

TEST(qzmatrixnd_SolveLU, SolvesGeneralSystemWithLeadingZeros)
{
    // A x = b with x = (1, -2, 0), chosen so that b starts with a zero and takes the skipping path.
    const double a[9] = {2, 1, 0, 1, 3, 2, 1, 1, 4};
    const double x[3] = {1, -2, 0};
    double b[3];
    for (int r = 0; r < 3; ++r)
    {
        b[r] = a[r * 3] * x[0] + a[r * 3 + 1] * x[1] + a[r * 3 + 2] * x[2];
    }
    EXPECT_EQ(b[0], 0.0);
    // Decomposition destroys its input, so it gets a copy. The right-hand side is (0, -5, -1), in
    // the original row order; SolveLU applies the swaps from index itself.
    double lu[9];
    std::copy(a, a + 9, lu);
    int index[3];
    double parity = 0;
    ASSERT_TRUE(qzmatrixnd_DecomposeLU(lu, 3, index, &parity));
    qzmatrixnd_SolveLU(lu, 3, index, b);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(b[i], x[i], 1e-14);
    }
}
