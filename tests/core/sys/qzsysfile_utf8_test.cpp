/*
 * Tests the UTF-8 decoders and the encoder with hand-picked sequences at the edges of the valid
 * ranges, and then with random text compared against iconv. Small wrappers let the tables hold
 * standard strings while the functions work on pointer ranges. The decoders answer 0 when the
 * whole input was converted, 1 when the input ends inside a sequence and 3 when a sequence is
 * malformed. In the last two cases the output keeps what came before the fault, so the tests check
 * code and text together.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysfile_utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace
{
std::u16string ToU16(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

// Hands back the text even when the code reports a failure, because the part decoded before the
// fault is checked as well.
int Decode16(const std::string& bytes, std::u16string& out)
{
    qzstring text;
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    const int result = qzsysfile_DecodeUtf8ToUtf16(begin, begin + bytes.size(), text);
    out = ToU16(text);
    return result;
}

std::string Encode(const std::u16string& units, int* result = nullptr)
{
    qzlist<uint8_t> bytes;
    const int r = qzstring_EncodeUtf8(units.data(), units.size(), bytes);
    if (result != nullptr)
    {
        *result = r;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.count);
}

// glibc's converter as the outside reference.
std::string Iconv(const char* to, const char* from, const std::string& input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
    {
        return "iconv_open failed";
    }
    // Large enough for both directions in use: UTF-8 to UTF-16 at most doubles the bytes, and the
    // way back adds at most half. iconv therefore does not stop for lack of room.
    std::string output(input.size() * 4 + 16, '\0');
    // iconv takes a non-const pointer but does not write to the input.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // The failure text is returned like a result, so the comparison in the test fails and prints
    // it.
    if (r == size_t(-1))
    {
        return "iconv failed";
    }
    output.resize(output.size() - outLeft);
    return output;
}

// Spells out the byte order, low byte first, so that it matches "UTF-16LE" on any machine: U+20AC
// becomes AC 20.
std::string ToLittleEndianBytes(const std::u16string& units)
{
    std::string bytes;
    for (char16_t u : units)
    {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    return bytes;
}
} // namespace

// Most rows come in pairs around a limit: E0 A0 80 is the lowest three-byte character, E0 9F BF
// would be an overlong form. The announced length is checked before validity, which decides
// between the codes: FF followed by five bytes gives 3, but FF as the last byte gives 1.
TEST(qzsysfile_utf8, DecodesTheWellFormedRangesOfUnicodeTable3_7)
{
    struct Case
    {
        // A std::string with a length, not a C string, since one row contains a zero byte.
        std::string bytes;
        int result;
        std::u16string units;
    };

    // clang-format off
    const Case cases[] = {
        {"\x41\x7F", 0, u"\u0041\u007F"},
        {"\xC2\x80", 0, u"\u0080"}, {"\xDF\xBF", 0, u"\u07FF"},
        {"\xC0\x80", 3, u""}, {"\xC1\xBF", 3, u""},
        {"\xE0\xA0\x80", 0, u"\u0800"}, {"\xE0\x9F\xBF", 3, u""},
        {"\xE1\x80\x80", 0, u"\u1000"}, {"\xEC\xBF\xBF", 0, u"\uCFFF"},
        {"\xED\x80\x80", 0, u"\uD000"}, {"\xED\x9F\xBF", 0, u"\uD7FF"}, {"\xED\xA0\x80", 3, u""},
        {"\xED\xBF\xBF", 3, u""}, {"\xEE\x80\x80", 0, u"\uE000"}, {"\xEF\xBF\xBF", 0, u"\uFFFF"},
        {"\xF0\x90\x80\x80", 0, u"\U00010000"}, {"\xF0\x8F\xBF\xBF", 3, u""},
        {"\xF3\xBF\xBF\xBF", 0, u"\U000FFFFF"},
        {"\xF4\x8F\xBF\xBF", 0, u"\U0010FFFF"}, {"\xF4\x90\x80\x80", 3, u""},
        {"\xF5\x80\x80\x80", 3, u""}, {"\xF8\x88\x80\x80\x80", 3, u""}, {"\xFC\x84\x80\x80\x80\x80", 3, u""},
        {"\x80", 3, u""}, {"\xBF", 3, u""}, {"\xC3\x28", 3, u""}, {"\xE2\x28\xA1", 3, u""},
        {"\xE2\x82\x28", 3, u""}, {"\xF0\x9F\x98\x28", 3, u""},
        {"AB\x80", 3, u"AB"}, {"A\xC3\xA9" "B\xFF", 1, u"A\u00E9B"}, {"\xFF" "abcde", 3, u""},
        // Truncated sequences: the lead announces more bytes than there are (FF announces five).
        {"\xC3", 1, u""}, {"\xE9", 1, u""}, {"\xE2\x82", 1, u""}, {"\xF0\x9F\x98", 1, u""},
        {"ok\xF8\x88", 1, u"ok"},
        // Byte-order mark, skipped once at the start only.
        {"\xEF\xBB\xBF" "A", 0, u"A"}, {"\xEF\xBB\xBF", 0, u""}, {"\xEF\xBB", 1, u""},
        {"A\xEF\xBB\xBF", 0, u"A\uFEFF"},
        {std::string("a\0b", 3), 0, std::u16string(u"a\0b", 3)},
        {"", 0, u""},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::u16string units;
        EXPECT_EQ(Decode16(c.bytes, units), c.result);
        EXPECT_EQ(units, c.units);
    }
}

TEST(qzsysfile_utf8, NeverReadsPastTheEndOfATruncatedSequence)
{
    // Each prefix is copied into a block of its exact size, so that ASan catches any read behind it.
    const std::string full = "\xF0\x9F\x98\x80";
    // The prefixes F0, F0 9F and F0 9F 98 all lack at least one byte of the four announced.
    for (size_t n = 1; n < full.size(); ++n)
    {
        std::vector<uint8_t> exact(full.begin(), full.begin() + long(n));
        qzstring text;
        EXPECT_EQ(qzsysfile_DecodeUtf8ToUtf16(exact.data(), exact.data() + n, text), 1);
        qzstring_u8 narrow;
        EXPECT_EQ(qzsysfile_DecodeUtf8(exact.data(), exact.data() + n, narrow), 1);
    }
    qzstring text;
    // Two null pointers form an empty range and must decode as empty text without an error.
    EXPECT_EQ(qzsysfile_DecodeUtf8ToUtf16(nullptr, nullptr, text), 0);
}

// The fallback starts over from the first byte, so in the last row even the byte-order mark turns
// into three visible characters. Only the fallback stops at a zero byte: valid UTF-8 keeps it, as
// in "a\0b".
TEST(qzsysfile_utf8, DecodeTextFallsBackToLatin1UpToTheFirstZero)
{
    const std::pair<std::string, std::u16string> cases[] = {
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE9", u"\u00E9"},
        {std::string("a\xE9\0b", 4), u"a\u00E9"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\xEF\xBB\xBFx\xFF", u"\u00EF\u00BB\u00BFx\u00FF"},
    };
    for (const auto& [bytes, units] : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        qzstring text("stale");
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
        qzsysfile_DecodeText(begin, begin + bytes.size(), text);
        EXPECT_EQ(ToU16(text), units);
    }
}

TEST(qzsysfile_utf8, DecodeUtf8KeepsCodePointsUpTo255)
{
    // A code point above 255 is dropped without a substitute and is no error, so the euro sign
    // vanishes and the result stays 0. A malformed sequence ends the text, and the "z" after it is
    // not reached.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"caf\xC3\xA9", 0, "caf\xE9"}, {"\xE2\x82\xAC=\xC3\xBF", 0, "=\xFF"}, {"\xEF\xBB\xBFok", 0, "ok"},
        {"ab\xC3", 1, "ab"},           {"ab\xED\xA0\x80z", 3, "ab"},
    };
    for (const auto& [bytes, result, text] : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        qzstring_u8 out;
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
        EXPECT_EQ(qzsysfile_DecodeUtf8(begin, begin + bytes.size(), out), result);
        EXPECT_EQ(std::string(out.GetData(), out.GetLength()), text);
    }
}

// A proper pair becomes one four-byte sequence: D83D DE00 gives U+1F600. A surrogate without a
// partner is written in three-byte form, which the decoder refuses. A high surrogate at the very
// end gives 1 and is left out, because its partner might have followed. In D800 D800 DC00 the
// first stands alone and the second joins DC00.
TEST(qzsysfile_utf8, EncodesSurrogatesAsTheWriterNeeds)
{
    const std::tuple<std::u16string, int, std::string> cases[] = {
        {u"A", 0, "A"},
        {u"\u00E9", 0, "\xC3\xA9"},
        {u"\u07FF\u0800", 0, "\xDF\xBF\xE0\xA0\x80"},
        {u"\u20AC", 0, "\xE2\x82\xAC"},
        {u"\U0001F600", 0, "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", 0, "\xF4\x8F\xBF\xBF"},
        {u"\xDC00", 0, "\xED\xB0\x80"},
        {u"\xD800"
         u"A",
         0,
         "\xED\xA0\x80"
         "A"},
        {u"\xD800\xD800\xDC00", 0, "\xED\xA0\x80\xF0\x90\x80\x80"},
        {u"ab\xD83D", 1, "ab"},
        {u"", 0, ""},
    };
    for (const auto& [units, result, bytes] : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        // Preset to a value that is not expected, so a result that was never written is noticed.
        int r = -1;
        EXPECT_EQ(Encode(units, &r), bytes);
        EXPECT_EQ(r, result);
    }
}

TEST(qzsysfile_utf8, AgreesWithIconvOnRandomTexts)
{
    // The fixed seed produces the same texts in each run, so a failure can be repeated by its loop
    // number.
    std::mt19937 rng(77);
    // The surrogates D800 to DFFF are left out, because iconv refuses them on their own and the
    // comparison would fail.
    const uint32_t ranges[][2] = {{0x01, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    for (int i = 0; i < 1000; ++i)
    {
        std::u16string units;
        const int length = int(rng() % 40);
        for (int k = 0; k < length; ++k)
        {
            // Picking the range first gives short and long encodings similar shares. Picking from
            // all code points at once would yield mostly four-byte ones.
            const auto& range = ranges[rng() % 5];
            const uint32_t c = range[0] + rng() % (range[1] - range[0] + 1);
            if (c >= 0x10000)
            {
                // Splits the code point into ten high and ten low bits: 1F600 less 10000 is F600,
                // which gives 3D and 200, so the pair is D83D DE00.
                units += char16_t(0xD800 + ((c - 0x10000) >> 10));
                units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            else
            {
                units += char16_t(c);
            }
        }
        SCOPED_TRACE(i);
        const std::string encoded = Encode(units);
        // ASSERT ends the test at the first mismatch, as further rounds would only repeat the
        // message.
        ASSERT_EQ(encoded, Iconv("UTF-8", "UTF-16LE", ToLittleEndianBytes(units)));
        std::u16string decoded;
        ASSERT_EQ(Decode16(encoded, decoded), 0);
        ASSERT_EQ(ToLittleEndianBytes(decoded), Iconv("UTF-16LE", "UTF-8", encoded));
        ASSERT_EQ(decoded, units);
    }
}
