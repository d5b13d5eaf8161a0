/*
 * Checks quaternion, matrix and vector helpers against hand-worked results, then holds the
 * two-lane SSE forms to the exact bits of the scalar ones. The scalar results serve as the
 * reference for the pair tests, which pack two vectors into one pair and compare lane 0 with the
 * first and lane 1 with the second. Closeness is enough for the algebra, but the pair tests accept
 * no rounding difference at all, so a change in the order of operations in one form has to be made
 * in the other.
 */
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzbodymath_pair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace
{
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

    struct product_case
    {
        const char* name;
        qzquaterniond p;
        qzquaterniond q;
        qzquaterniond expected;
    };

    // The products of i, j and k pin down the order of the factors, since i j = k but j i = −k;
    // swapped arguments would fail here. The last case mixes scalar and vector parts: 1 + j + i +
    // i j = 1 + i + j + k.
    const product_case cases[] = {
        {"i j = k", i, j, k},
        {"j k = i", j, k, i},
        {"k i = j", k, i, j},
        {"j i = -k", j, i, {0, 0, 0, -1}},
        {"i i = -1", i, i, {-1, 0, 0, 0}},
        {"1 k = k", one, k, k},
        {"(1 + i)(1 + j) = 1 + i + j + k", {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}},
    };
    for (const product_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectQuaternion(qzbodymath_Multiply(c.p, c.q), c.expected.w, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(qzbodymath, InverseUndoesAProductAndLeavesZeroAlone)
{
    const qzquaterniond q = {1.0, 2.0, -3.0, 0.5};
    // The squared length of q is 1 + 4 + 9 + 0.25 = 14.25, so the inverse is the conjugate divided
    // by 14.25. A zero quaternion has no such quotient; it must come back as zero and not as NaN.
    const qzquaterniond product = qzbodymath_Multiply(q, qzbodymath_Inverse(q));
    EXPECT_NEAR(product.w, 1.0, 1e-15);
    EXPECT_NEAR(product.x, 0.0, 1e-15);
    EXPECT_NEAR(product.y, 0.0, 1e-15);
    EXPECT_NEAR(product.z, 0.0, 1e-15);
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
    // For a rotation the transpose is the inverse, so this must bring the turned vector back to x.
    const qzvector3d back = qzbodymath_MultiplyTransposed(turn, turned);
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    const qzmatrix3d half = qzbodymath_Multiply(turn, turn);
    const qzvector3d flipped = qzbodymath_Multiply(half, x);
    EXPECT_NEAR(flipped.x, -1.0, 1e-15);
    EXPECT_NEAR(flipped.y, 0.0, 1e-15);
    const qzvector3d c = qzbodymath_Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1.0);
    EXPECT_EQ(qzbodymath_Dot({1, 2, 3}, {4, -5, 6}), 12.0);
}

namespace
{
// Bit for bit: the pair forms must give exactly what the one-at-a-time forms give, or recordings would drift.
void ExpectSameBits(double pair, double single, const char* what, int32_t lane)
{
    // Comparing bytes tells −0.0 from 0.0, which == would call equal, and lets two NaNs of the
    // same pattern match.
    EXPECT_EQ(std::memcmp(&pair, &single, sizeof(double)), 0)
        << what << " lane " << lane << ": " << pair << " vs " << single;
}

void ExpectSameBits(__m128d pair, double low, double high, const char* what)
{
    ExpectSameBits(qzbodymath_Low(pair), low, what, 0);
    ExpectSameBits(qzbodymath_High(pair), high, what, 1);
}

void ExpectSameBits(const qzbodymath_pair& pair, const qzvector3d& low, const qzvector3d& high, const char* what)
{
    ExpectSameBits(pair.x, low.x, high.x, what);
    ExpectSameBits(pair.y, low.y, high.y, what);
    ExpectSameBits(pair.z, low.z, high.z, what);
}

qzbodymath_pair MakePair(const qzvector3d& low, const qzvector3d& high)
{
    // _mm_set_pd takes the high lane first, hence the reversed arguments.
    return {_mm_set_pd(high.x, low.x), _mm_set_pd(high.y, low.y), _mm_set_pd(high.z, low.z)};
}
} // namespace

TEST(qzbodymath_pair, EachLaneGivesTheBitsOfTheOneAtATimeForm)
{
    // Values whose sums and products round, of mixed signs and magnitudes, with a signed zero.
    const qzvector3d vectors[] = {
        {0.1, -0.7, 1e-17}, {3.0e8, 1.0 / 3.0, -0.0}, {-2.5, 1e-300, 7.0}, {1.0 / 7.0, 9.99e5, -1e-9}};
    const qzmatrix3d m = {{0.36, 0.48, -0.8, -0.64, 0.6, 0.0, 0.48, 0.64, 0.6}};
    const qzbodymath_matrixpair mp = qzbodymath_Broadcast(m);
    for (int32_t k = 0; k < 4; ++k)
    {
        // The four indices are distinct in each round and rotate with k, so each vector stands in
        // each lane of each operand once. At k = 3 the operands are vectors 3 and 0 against 1 and
        // 2.
        const qzvector3d& a0 = vectors[k % 4];
        const qzvector3d& a1 = vectors[(k + 1) % 4];
        const qzvector3d& b0 = vectors[(k + 2) % 4];
        const qzvector3d& b1 = vectors[(k + 3) % 4];
        const qzbodymath_pair a = MakePair(a0, a1);
        const qzbodymath_pair b = MakePair(b0, b1);
        // The lanes hold different components of different vectors, so a scale that used one lane
        // for both, or swapped them, would show.
        const __m128d s = _mm_set_pd(b1.y, b0.x);
        ExpectSameBits(qzbodymath_Add(a, b), qzbodymath_Add(a0, b0), qzbodymath_Add(a1, b1), "add");
        ExpectSameBits(qzbodymath_Subtract(a, b), qzbodymath_Subtract(a0, b0), qzbodymath_Subtract(a1, b1), "subtract");
        ExpectSameBits(qzbodymath_Scale(a, s), qzbodymath_Scale(a0, b0.x), qzbodymath_Scale(a1, b1.y), "scale");
        ExpectSameBits(qzbodymath_Dot(a, b), qzbodymath_Dot(a0, b0), qzbodymath_Dot(a1, b1), "dot");
        ExpectSameBits(qzbodymath_Cross(a, b), qzbodymath_Cross(a0, b0), qzbodymath_Cross(a1, b1), "cross");
        ExpectSameBits(qzbodymath_Multiply(mp, a), qzbodymath_Multiply(m, a0), qzbodymath_Multiply(m, a1), "multiply");
        ExpectSameBits(qzbodymath_MultiplyTransposed(mp, a), qzbodymath_MultiplyTransposed(m, a0),
                       qzbodymath_MultiplyTransposed(m, a1), "multiply transposed");
        ExpectSameBits(qzbodymath_Broadcast(a0), a0, a0, "broadcast");
    }
}

TEST(qzbodymath_pair, SelectTakesEachLaneFromItsSideAndAbsClearsOnlyTheSign)
{
    const qzvector3d p0 = {1.0, -2.0, 3.0};
    const qzvector3d p1 = {-4.0, 5.0, -0.0};
    const qzvector3d q0 = {7.0, 8.0, 9.0};
    const qzvector3d q1 = {10.0, -11.0, 12.0};
    // Low lane passes the test, high lane fails it, as a comparison's mask does.
    const __m128d mask = _mm_cmplt_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(0.5));
    ExpectSameBits(qzbodymath_Select(mask, MakePair(p0, p1), MakePair(q0, q1)), p0, q1, "select");
    ExpectSameBits(qzbodymath_Abs(_mm_set_pd(-0.0, -3.5)), 3.5, 0.0, "abs");

    alignas(16) double x[4] = {};
    alignas(16) double y[4] = {};
    alignas(16) double z[4] = {};
    // Index 2 writes elements 2 and 3 of each array and must leave 0 and 1 at zero. The arrays are
    // aligned to 16 bytes and an even index keeps that alignment.
    qzbodymath_StorePair(MakePair(p0, p1), x, y, z, 2);
    ExpectSameBits(qzbodymath_LoadPair(x, y, z, 2), p0, p1, "store and load");
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(z[1], 0.0);
}

TEST(qzbodymath_pair, SumsAddEachComponentInStationOrder)
{
    // Values whose sum depends on the order: a pairwise or lane-by-lane total would differ from the serial one.
    const qzvector3d a[4] = {{1e16, 1.0, -1e16}, {1.0, 1e16, 3.0}, {-1e16, -1e16, 1e16}, {0.5, 0.25, 1.0}};
    const qzvector3d b[4] = {{3.0, -1e16, 1.0}, {1e16, 2.0, 1e16}, {-1.0, 1e16, -1e16}, {0.75, 1.0, 0.5}};
    qzbodymath_pairsums sums;
    qzvector3d serialA;
    qzvector3d serialB;
    for (int32_t i = 0; i < 4; i += 2)
    {
        const qzbodymath_pair pairA = MakePair(a[i], a[i + 1]);
        const qzbodymath_pair pairB = MakePair(b[i], b[i + 1]);
        // The low lane holds the earlier station, so it has to be added before the high one. For
        // the x of a the serial sum is 1e16 + 1 = 1e16 after rounding, then 0, then 0.5. Summing
        // each lane by itself would give 0 and 1.5, and so a total of 1.5.
        qzbodymath_AddLow(sums, pairA, pairB);
        qzbodymath_AddHigh(sums, pairA, pairB);
        for (int32_t j = i; j < i + 2; ++j)
        {
            serialA = qzbodymath_Add(serialA, a[j]);
            serialB = qzbodymath_Add(serialB, b[j]);
        }
    }
    const qzvector3d sumA = qzbodymath_SumA(sums);
    const qzvector3d sumB = qzbodymath_SumB(sums);
    for (const auto& [got, want] : {std::pair{sumA, serialA}, std::pair{sumB, serialB}})
    {
        ExpectSameBits(got.x, want.x, "x", 0);
        ExpectSameBits(got.y, want.y, "y", 0);
        ExpectSameBits(got.z, want.z, "z", 0);
    }
}
