/*
 * Checks the byte form that the append functions write into a byte list: little-endian numbers,
 * vectors and matrices as plain runs of doubles, and strings with a length and padding. The
 * expected bytes are written out by hand, apart from one matrix that is also read back. The last
 * test fixes how the list's capacity grows.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzbyteform.h"
#include "core/strings/qzstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> ToVector(const qzlist<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST(qzbyteform, IntegersAndFloatsAreLittleEndian)
{
    struct Case
    {
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        void (*append)(qzlist<uint8_t>&);
        std::vector<uint8_t> bytes;
    };

    // 1.0f is 0x3F800000, so its bytes run 00 00 80 3f. For -2.0 only the top byte, 0xc0, is
    // non-zero, and it comes last.
    const Case cases[] = {
        {[](qzlist<uint8_t>& b) { qzlist_AppendUInt32(b, 0x01020304u); }, {0x04, 0x03, 0x02, 0x01}},
        {[](qzlist<uint8_t>& b) { qzlist_AppendInt32(b, -2); }, {0xfe, 0xff, 0xff, 0xff}},
        {[](qzlist<uint8_t>& b) { qzlist_AppendFloat32(b, 1.0f); }, {0x00, 0x00, 0x80, 0x3f}},
        {[](qzlist<uint8_t>& b) { qzlist_AppendFloat64(b, -2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xc0}},
    };
    for (const Case& c : cases)
    {
        qzlist<uint8_t> bytes;
        c.append(bytes);
        EXPECT_EQ(ToVector(bytes), c.bytes);
    }
}

TEST(qzbyteform, VectorsAndMatricesAreDoublesInStorageOrder)
{
    qzlist<uint8_t> bytes;
    qzlist_AppendVector2d(bytes, {1, 2});
    qzlist_AppendVector3d(bytes, {3, 4, 5});
    qzlist_AppendVector4d(bytes, {6, 7, 8, 9});
    qzmatrix3d m3;
    qzmatrix4d m4;
    for (int i = 0; i < 9; ++i)
    {
        // The matrices continue the count begun by the vectors: 1 to 9, then 10 to 18 and 19 to
        // 34. Double number i in the bytes must therefore equal i + 1, and a swapped element shows
        // at once.
        m3.m[i] = 10 + i;
    }
    for (int i = 0; i < 16; ++i)
    {
        m4.m[i] = 19 + i;
    }
    qzlist_AppendMatrix3d(bytes, m3);
    qzlist_AppendMatrix4d(bytes, m4);
    ASSERT_EQ(bytes.GetCount(), 16u + 24u + 32u + 72u + 128u);
    for (int i = 0; i < 34; ++i)
    {
        double v = 0;
        std::memcpy(&v, bytes.data + 8 * i, 8);
        EXPECT_EQ(v, i + 1);
    }
    qzmatrix4d back;
    // The offset of 144 skips the vectors and the 3x3 matrix; the result is the number of bytes
    // read, 16 doubles of 8.
    EXPECT_EQ(qzmatrix4d::ReadBinary(back, 16 + 24 + 32 + 72, bytes.data, bytes.GetCount()), 128);
    EXPECT_EQ(std::memcmp(back.m, m4.m, 128), 0);
}

TEST(qzbyteform, StringsAreLengthNarrowedUnitsAndPadding)
{
    struct Case
    {
        qzstring text;
        std::vector<uint8_t> bytes;
    };

    // U+20AC does not fit in one byte and becomes '?', while U+00E9 is kept as 0xe9.
    const char16_t wide[] = {u'a', 0x20ac, 0x00e9};
    // The length takes eight bytes and zeros fill the text up to a multiple of eight: "abc" gets
    // five, "abcdefgh" none.
    const Case cases[] = {
        {qzstring(""), {0, 0, 0, 0, 0, 0, 0, 0}},
        {qzstring("abc"), {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {qzstring("abcdefgh"), {8, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {qzstring::ConstructFromUtf16(3, wide), {3, 0, 0, 0, 0, 0, 0, 0, 'a', '?', 0xe9, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        qzlist<uint8_t> bytes;
        qzlist_AppendString(bytes, c.text);
        EXPECT_EQ(ToVector(bytes), c.bytes);
    }
}

TEST(qzbyteform, ListGrowsByHalfPlus64)
{
    qzlist<uint8_t> bytes;
    qzlist_AppendUInt32(bytes, 1);
    EXPECT_EQ(bytes.GetCapacity(), 64u);
    for (int i = 0; i < 16; ++i)
    {
        qzlist_AppendUInt32(bytes, 1);
    }
    // 17 appends of 4 bytes make 68, so the last one outgrows 64 and the capacity becomes 96 + 64
    // = 160.
    EXPECT_EQ(bytes.GetCount(), 68u);
    EXPECT_EQ(bytes.GetCapacity(), 64u * 3 / 2 + 64);
}
