/*
 * Checks 4x4 double matrices: rotation, the three product forms, reading from a byte buffer and
 * the two tolerance comparisons. Storage is column-major with the translation in elements 12 to
 * 14, and in Multiply the right factor acts on a point first. The specialised products are
 * compared with the general Multiply, so a change to that one shifts the reference of the others.
 * Numbered supplies a matrix whose elements are all different, which exposes a misplaced one.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
// Treats p as having a fourth coordinate of 1, so the translation counts, and ignores the fourth
// row: there is no perspective divide.
qzvector3d TransformPoint(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// Element (row, column) holds column * 4 + row + 1, so the fourth row is 4, 8, 12, 16 and not that
// of an affine matrix.
qzmatrix4d Numbered()
{
    qzmatrix4d m;
    for (int i = 0; i < 16; ++i)
    {
        m.m[i] = i + 1;
    }
    return m;
}
} // namespace

TEST(qzmatrix4d, FromAxisAngleHasRotationBlockAndNoTranslation)
{
    const qzmatrix4d m = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});
    const double expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(m.m[i], expected[i], 1e-15) << "element " << i;
    }
}

TEST(qzmatrix4d, TranslationTimesRotationAppliesRotationFirst)
{
    qzmatrix4d translation;
    translation.m[12] = 1;
    translation.m[13] = 2;
    translation.m[14] = 3;
    const qzmatrix4d rotation = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});
    qzmatrix4d product;
    qzmatrix4d::Multiply(translation, rotation, product);
    const qzvector3d origin = TransformPoint(product, {0, 0, 0});
    EXPECT_DOUBLE_EQ(origin.x, 1);
    EXPECT_DOUBLE_EQ(origin.y, 2);
    EXPECT_DOUBLE_EQ(origin.z, 3);
    const qzvector3d x = TransformPoint(product, {1, 0, 0});
    EXPECT_NEAR(x.x, 1, 1e-15);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the shift then gives (1, 3, 3).
    // Translating first would give (-2, 2, 3).
    EXPECT_NEAR(x.y, 3, 1e-15);
}

TEST(qzmatrix4d, MultiplyFollowsRowTimesColumn)
{
    const qzmatrix4d a = Numbered();
    qzmatrix4d b;
    b.m[4] = 5; // b(0,1) = 5: column 1 of the product gains 5 x column 0 of a
    qzmatrix4d out;
    qzmatrix4d::Multiply(a, b, out);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(out.Get(row, 0), a.Get(row, 0));
        // In row 0 this is 5 + 5 * 1 = 10, in row 3 it is 8 + 5 * 4 = 28.
        EXPECT_EQ(out.Get(row, 1), a.Get(row, 1) + 5 * a.Get(row, 0));
    }
    qzmatrix4d inPlace = a;
    qzmatrix4d::MultiplyInPlace(inPlace, b);
    // The left factor is overwritten by the product, yet the bytes must match those of the
    // separate output, so no element may be read after it has been replaced.
    EXPECT_EQ(std::memcmp(inPlace.m, out.m, sizeof(out.m)), 0);
}

TEST(qzmatrix4d, MultiplyMatrix3dRotatesColumnsAndKeepsFourthRow)
{
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(0.3, {0, 1, 0});
    const qzmatrix4d m = Numbered();
    qzmatrix4d out;
    qzmatrix4d::MultiplyMatrix3d(r, m, out);
    qzmatrix4d r4;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
        {
            // Widens the 3x3 rotation to 4x4: the column step changes from 3 to 4, and the default
            // identity supplies the remaining row and column.
            r4.m[c * 4 + row] = r.m[c * 3 + row];
        }
    }
    qzmatrix4d expected;
    qzmatrix4d::Multiply(r4, m, expected);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(out.m[i], expected.m[i], 1e-13) << "element " << i;
    }
    for (int c = 0; c < 4; ++c)
    {
        // The fourth row must come through bit for bit, hence equality here and a tolerance for
        // the rotated elements above. The translation column is rotated like the other three.
        EXPECT_EQ(out.m[c * 4 + 3], m.m[c * 4 + 3]);
    }
}

TEST(qzmatrix4d, ReadBinaryCopies128BytesAndRefusesShortBuffers)
{
    const qzmatrix4d source = Numbered();
    std::vector<uint8_t> buffer(8 + 128);
    std::memcpy(buffer.data() + 8, source.m, 128);
    qzmatrix4d m;
    EXPECT_EQ(qzmatrix4d::ReadBinary(m, 8, buffer.data(), buffer.size()), 128);
    EXPECT_EQ(std::memcmp(m.m, source.m, 128), 0);

    qzmatrix4d untouched;
    // The buffer holds 136 bytes, so offset 8 just fits and offset 9 would need 137. Offset 1000
    // lies past the end, where an unsigned size - offset would wrap to a huge number and seem to
    // leave room. A refusal returns 0 and leaves the matrix as it was.
    EXPECT_EQ(qzmatrix4d::ReadBinary(untouched, 9, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(qzmatrix4d::ReadBinary(untouched, 1000, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(std::memcmp(untouched.m, qzmatrix4d{}.m, 128), 0);
}

TEST(qzmatrix4d, IsEqualCountsOnlyDifferencesBeyondTheTolerance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tolerance = 0.25;

    struct Case
    {
        const char* label;
        int element;   // -1: the matrices stay identical
        double offset; // that element of the second matrix, the first holding 0
        double tolerance;
        bool equal;
    };

    // clang-format off
    const Case cases[] = {
        {"identical, tolerance 0",          -1, 0.0,                                          0.0,       true},
        {"exactly the tolerance",           5,  tolerance,                                    tolerance, true},
        {"exactly the tolerance, negative", 15, -tolerance,                                   tolerance, true},
        {"the next double above it",        5,  std::nextafter(tolerance, 1.0),               tolerance, false},
        {"a NaN element",                   9,  nan,                                          tolerance, true},
        {"infinitely far",                  0,  std::numeric_limits<double>::infinity(),      tolerance, false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qzmatrix4d a = Numbered();
        qzmatrix4d b = Numbered();
        if (c.element >= 0)
        {
            // Adding the offset to the numbered value would lose it: element 5 holds 6, and 6 plus
            // the next double above 0.25 rounds back to 6.25.
            a.m[c.element] = 0.0; // so that the pair differs by exactly the offset
            b.m[c.element] = c.offset;
        }
        // A pair is unequal only if some difference is greater than the tolerance. A NaN
        // difference is never greater, so a NaN element counts as equal, and this comparison
        // cannot be used to find one.
        EXPECT_EQ(qzmatrix4d::IsEqual(a, b, c.tolerance), c.equal);
        EXPECT_EQ(qzmatrix4d::IsEqual(b, a, c.tolerance), c.equal);
    }
}

TEST(qzmatrix4d, IsIdentityAllowsOneTenMillionth)
{
    struct identity_case
    {
        int element;
        double value;
        bool identity;
    };

    // The limit is the same on the diagonal, off it, in the translation and in the corner. The
    // last case differs by -1, so the check has to take the absolute value; a signed comparison
    // would let it pass.
    const identity_case cases[] = {{0, 1.0 + 0.9e-7, true}, {0, 1.0 + 1.1e-7, false}, {4, -0.9e-7, true},
                                   {14, 1.1e-7, false},     {15, 1.0 - 0.9e-7, true}, {15, 0.0, false}};
    for (const identity_case& c : cases)
    {
        SCOPED_TRACE(c.element);
        qzmatrix4d m;
        m.m[c.element] = c.value;
        EXPECT_EQ(m.IsIdentity(), c.identity);
    }
}
