#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztextform.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
std::string ToStd(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        out.push_back(unit < 128 ? static_cast<char>(unit) : '#');
    }
    return out;
}

std::string ToStd(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

qzstring WideText(std::string_view s)
{
    return qzstring::ConstructFromChars(s.size(), s.data());
}

qzstring_u8 U8Text(std::string_view s)
{
    qzstring_u8 out;
    out.AppendRaw(s.data(), s.size());
    return out;
}

std::string CFormat(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.15g", value);
    return buffer;
}

// Switches the process to a locale with a decimal comma for the length of a test.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_Old = old != nullptr ? old : "C";
        m_Active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }

    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_Old.c_str()); }

    bool IsActive() const { return m_Active; }

private:
    std::string m_Old;
    bool m_Active = false;
};

// Random finite doubles over the whole exponent range; subnormals carry fewer than 15 digits and are left out.
std::vector<double> RandomDoubles(int count)
{
    std::mt19937_64 rng(1105);
    std::vector<double> values;
    while (static_cast<int>(values.size()) < count)
    {
        const double v = std::bit_cast<double>(rng());
        if (std::isnormal(v) || v == 0.0)
        {
            values.push_back(v);
        }
    }
    return values;
}

void ExpectRoundTrips(const std::vector<double>& values)
{
    for (double v : values)
    {
        qzstring text;
        qzstring_AppendFloat64(text, v);
        const std::string written = ToStd(text);
        ASSERT_EQ(written, CFormat(v));
        uint64_t position = 0;
        const double back = qzstring_ParseFloat64(text, position);
        ASSERT_EQ(position, text.GetLength()) << written;
        qzstring again;
        qzstring_AppendFloat64(again, back);
        ASSERT_EQ(ToStd(again), written);
    }
}
} // namespace

TEST(qztextform, Int64ToTextPadsAfterTheSign)
{
    struct Case
    {
        int64_t value;
        int32_t width;
        std::string text;
    };

    const Case cases[] = {{-5, 4, "-005"},
                          {1234, 2, "1234"},
                          {0, 0, "0"},
                          {42, -3, "42"},
                          {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
                          {std::numeric_limits<int64_t>::max(), 1, "9223372036854775807"},
                          {7, 100, std::string(63, '0') + "7"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToStd(qzstring_ConstructFromInt64(c.value, c.width)), c.text);
        qzstring_u8 u8 = U8Text("old text");
        qzstring_u8_AssignInt64(u8, c.value, c.width);
        EXPECT_EQ(ToStd(u8), c.text);
    }
}

TEST(qztextform, UInt64RadixUsesLowerCaseDigitsAndRefusesOtherRadices)
{
    struct Case
    {
        uint64_t value;
        int32_t digits;
        int32_t radix;
        std::string text;
    };

    const Case cases[] = {{255, 4, 16, "00ff"},
                          {255, 4, 1, ""},
                          {255, 4, 17, ""},
                          {255, 4, 0, ""},
                          {5, 0, 2, "101"},
                          {0, 0, 10, "0"},
                          {35, 3, 8, "043"},
                          {std::numeric_limits<uint64_t>::max(), 0, 16, "ffffffffffffffff"},
                          {std::numeric_limits<uint64_t>::max(), 70, 2, std::string(64, '1')}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
        EXPECT_EQ(ToStd(qzstring_ConstructFromUInt64Radix(c.value, c.digits, c.radix)), c.text);
        qzstring text = WideText("old");
        qzstring_AssignUInt64Radix(text, c.value, c.digits, c.radix);
        EXPECT_EQ(ToStd(text), c.text);
        qzstring_u8 u8 = U8Text("old");
        qzstring_u8_AssignUInt64Radix(u8, c.value, c.digits, c.radix);
        EXPECT_EQ(ToStd(u8), c.text);
    }
}

TEST(qztextform, DoubleToTextWithOrWithoutDecimals)
{
    struct Case
    {
        double value;
        int32_t decimals;
        std::string text;
    };

    const Case cases[] = {{2.5, 3, "2.500"}, {2.5, 10, "2.5"},   {2.5, -1, "2.5"},
                          {0.6, 0, "1"},     {-1.25, 1, "-1.2"}, {1e20, 9, "100000000000000000000.000000000"},
                          {0.1, 15, "0.1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToStd(qzstring_ConstructFromDouble(c.value, c.decimals)), c.text);
    }
    // Fixed notation of large values is written in full rather than dropped.
    EXPECT_EQ(ToStd(qzstring_ConstructFromDouble(1e300, 2)).size(), 301u + 3u);
}

TEST(qztextform, AppendsComponentsSeparatedByOneBlank)
{
    qzstring text = WideText("v=");
    qzstring_AppendVector3d(text, {1, 0.5, -2});
    EXPECT_EQ(ToStd(text), "v=1 0.5 -2");

    struct Case
    {
        void (*append)(qzstring&);
        std::string text;
    };

    const Case cases[] = {
        {[](qzstring& t) { qzstring_AppendBool(t, true); }, "true"},
        {[](qzstring& t) { qzstring_AppendBool(t, false); }, "false"},
        {[](qzstring& t) { qzstring_AppendUInt8(t, 255); }, "255"},
        {[](qzstring& t) { qzstring_AppendUInt16(t, 65535); }, "65535"},
        {[](qzstring& t) { qzstring_AppendUInt32(t, 4000000000u); }, "4000000000"},
        {[](qzstring& t) { qzstring_AppendUInt64(t, std::numeric_limits<uint64_t>::max()); }, "18446744073709551615"},
        {[](qzstring& t) { qzstring_AppendFloat32(t, 0.1f); }, "0.100000001490116"},
        {[](qzstring& t) { qzstring_AppendFloat64(t, 1.0 / 3.0); }, "0.333333333333333"},
        {[](qzstring& t) { qzstring_AppendFloat64(t, -1e-300); }, "-1e-300"},
        {[](qzstring& t) { qzstring_AppendFloat64(t, INFINITY); }, "inf"},
        {[](qzstring& t) {
             qzstring_AppendVector2f(t, {0.5f, 0.1f});
         },
         "0.5 0.100000001490116"},
        {[](qzstring& t) {
             qzstring_AppendVector3f(t, {1, 2, 3});
         },
         "1 2 3"},
        {[](qzstring& t) {
             qzstring_AppendVector2d(t, {-0.0, 1e100});
         },
         "-0 1e+100"},
        {[](qzstring& t) {
             qzstring_AppendVector4d(t, {1, 2, 3, 4});
         },
         "1 2 3 4"},
        {[](qzstring& t) {
             qzstring_AppendMatrix3d(t, qzmatrix3d{{1, 2, 3, 4, 5, 6, 7, 8, 9}});
         },
         "1 2 3 4 5 6 7 8 9"},
        {[](qzstring& t) { qzstring_AppendMatrix4d(t, qzmatrix4d{}); }, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
    };
    for (const Case& c : cases)
    {
        qzstring out;
        c.append(out);
        EXPECT_EQ(ToStd(out), c.text);
    }
}

TEST(qztextform, Float64TextMatchesCLibraryAndRoundTrips)
{
    ExpectRoundTrips(RandomDoubles(100000));
}

TEST(qztextform, Float64TextIgnoresProcessLocale)
{
    // Texts and values as written and read under the "C" locale, to compare against.
    std::vector<std::pair<std::string, double>> expected;
    for (double v : RandomDoubles(100000))
    {
        qzstring out;
        qzstring_AppendFloat64(out, v);
        uint64_t position = 0;
        expected.emplace_back(ToStd(out), qzstring_ParseFloat64(out, position));
    }
    DecimalCommaLocale locale;
    if (!locale.IsActive())
    {
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    }
    // The C library itself now writes a decimal comma; our text must not.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.15g", 0.5);
    ASSERT_EQ(std::string(buffer), "0,5");
    EXPECT_EQ(ToStd(qzstring_ConstructFromDouble(2.5, 3)), "2.500");
    const std::vector<double> values = RandomDoubles(100000);
    for (size_t i = 0; i < values.size(); ++i)
    {
        qzstring out;
        qzstring_AppendFloat64(out, values[i]);
        ASSERT_EQ(ToStd(out), expected[i].first);
        uint64_t position = 0;
        ASSERT_EQ(qzstring_ParseFloat64(out, position), expected[i].second) << expected[i].first;
        ASSERT_EQ(position, out.GetLength());
    }
    uint64_t position = 0;
    EXPECT_EQ(qzstring_ParseFloat32(WideText("2,5"), position), 2.0f);
    EXPECT_EQ(position, 1u);
}

TEST(qztextform, Utf16ReadersConsumeWhatTheyRead)
{
    const qzstring text = WideText(" 1.5e3 x");
    uint64_t position = 0;
    EXPECT_EQ(qzstring_ParseFloat64(text, position), 1500.0);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(qzstring_ParseFloat64(text, position), 0.0);
    EXPECT_EQ(position, 6u);

    const qzstring three = WideText("1 -2 3");
    position = 0;
    EXPECT_EQ(qzstring_ParseInt64(three, position, 100), 1);
    EXPECT_EQ(qzstring_ParseInt64(three, position, 100), -2);
    EXPECT_EQ(qzstring_ParseInt64(three, position, 100), 3);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(qzstring_ParseInt64(three, position, 100), 0);
    EXPECT_EQ(position, 6u);
}

TEST(qztextform, Utf16ReadersFollowTheCConversions)
{
    struct Case
    {
        std::string text;
        double value;
        uint64_t position;
    };

    const Case floats[] = {{"0x1p4", 16.0, 5},
                           {"\t+2.5e-1,", 0.25, 8},
                           {"-infinity", -INFINITY, 9},
                           {"1" + std::string(50, '0'), 1e34, 35},
                           {"", 0.0, 0},
                           {"   ", 0.0, 0},
                           {"e5", 0.0, 0},
                           {"1e999", INFINITY, 5}};
    for (const Case& c : floats)
    {
        SCOPED_TRACE(c.text);
        uint64_t position = 0;
        EXPECT_EQ(qzstring_ParseFloat64(WideText(c.text), position), c.value);
        EXPECT_EQ(position, c.position);
    }
    uint64_t position = 0;
    EXPECT_TRUE(std::isnan(qzstring_ParseFloat64(WideText("nan"), position)));
    position = 0;
    EXPECT_EQ(qzstring_ParseFloat32(WideText("0.1"), position), 0.1f);

    const Case integers[] = {{"99999999999999999999", 9223372036854775807.0, 20},
                             {"-9223372036854775809", -9223372036854775808.0, 20},
                             {std::string(100, '1'), 9223372036854775807.0, 64},
                             {"12345", 123, 3},
                             {"0x10", 0, 1}};
    for (const Case& c : integers)
    {
        SCOPED_TRACE(c.text);
        position = 0;
        EXPECT_EQ(static_cast<double>(qzstring_ParseInt64(WideText(c.text), position, c.text == "12345" ? 3 : 1000)),
                  c.value);
        EXPECT_EQ(position, c.position);
    }
    position = 0;
    EXPECT_EQ(qzstring_ParseUInt64(WideText("18446744073709551616"), position), std::numeric_limits<uint64_t>::max());
    position = 0;
    EXPECT_EQ(qzstring_ParseUInt64(WideText("18446744073709551615"), position), std::numeric_limits<uint64_t>::max());
}

TEST(qztextform, Utf16ReadersTurnWideUnitsIntoQuestionMarks)
{
    const char16_t units[] = u"12\u00e93\u4e00";
    const qzstring text = qzstring::ConstructFromUtf16(5, units);
    uint64_t position = 0;
    EXPECT_EQ(qzstring_ParseInt64(text, position, 64), 12);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(qzstring_ParseInt64(text, position, 64), 0);
    EXPECT_EQ(position, 2u);
    // A unit whose low byte is a digit must not read as one.
    const char16_t disguised[] = {static_cast<char16_t>(0x0131), 0};
    position = 0;
    EXPECT_EQ(qzstring_ParseInt64(qzstring::ConstructFromUtf16(1, disguised), position, 64), 0);
    EXPECT_EQ(position, 0u);
}

TEST(qztextform, ToMatrixReadsStorageOrderAndZeroFillsMissing)
{
    const qzmatrix4d m = qzstring_ToMatrix4d(WideText("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m.m[i], i + 1);
    }
    const qzmatrix3d partial = qzstring_ToMatrix3d(WideText("1 2 x 4"));
    const double expected[9] = {1, 2, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(partial.m[i], expected[i]);
    }
}

TEST(qztextform, U8IntegerReadersStepOverOneSeparator)
{
    const qzstring_u8 text = U8Text("  -42,7");
    uint64_t position = 0;
    EXPECT_EQ(qzstring_u8_ParseInt64(text, position), -42);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(qzstring_u8_ParseInt64(text, position), 7);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(qzstring_u8_ParseInt64(text, position), 0);
    EXPECT_EQ(position, 8u);

    // Two separators in a row: the read between them fails and skips one character.
    const qzstring_u8 gap = U8Text("1,,2");
    position = 0;
    EXPECT_EQ(qzstring_u8_ParseInt64(gap, position), 1);
    EXPECT_EQ(qzstring_u8_ParseInt64(gap, position), 0);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(qzstring_u8_ParseInt64(gap, position), 2);
}

TEST(qztextform, U8IntegerReadersBounds)
{
    struct Case
    {
        std::string text;
        int64_t value;
        uint64_t position;
    };

    const Case cases[] = {{"9223372036854775807", std::numeric_limits<int64_t>::max(), 20},
                          {"9223372036854775808", 0, 20},
                          {"-9223372036854775808", std::numeric_limits<int64_t>::min(), 21},
                          {"-9223372036854775809", 0, 21},
                          {"92233720368547758070", 0, 21},
                          {"+17", 17, 4},
                          {"+-3 ", -3, 4},
                          {"-x", 0, 1},
                          {"   ", 0, 3},
                          {"", 0, 0},
                          {std::string(70000, '1'), 0, 65536}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 30));
        uint64_t position = 0;
        EXPECT_EQ(qzstring_u8_ParseInt64(U8Text(c.text), position), c.value);
        EXPECT_EQ(position, c.position);
    }

    struct UCase
    {
        std::string text;
        uint64_t value;
        uint64_t position;
    };

    const UCase unsignedCases[] = {{"18446744073709551615", std::numeric_limits<uint64_t>::max(), 21},
                                   {"18446744073709551616", 0, 21},
                                   {" +5", 5, 4},
                                   {"-5", 0, 1}};
    for (const UCase& c : unsignedCases)
    {
        SCOPED_TRACE(c.text);
        uint64_t position = 0;
        EXPECT_EQ(qzstring_u8_ParseUInt64(U8Text(c.text), position), c.value);
        EXPECT_EQ(position, c.position);
    }
}

TEST(qztextform, U8FloatReadersReadCommaLists)
{
    const qzstring_u8 text = U8Text("1.5,2.5e1, +-3 x");
    uint64_t position = 0;
    EXPECT_EQ(qzstring_u8_ParseFloat64(text, position), 1.5);
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(qzstring_u8_ParseFloat64(text, position), 25.0);
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(qzstring_u8_ParseFloat64(text, position), -3.0);
    EXPECT_EQ(position, 15u);
    EXPECT_EQ(qzstring_u8_ParseFloat64(text, position), 0.0);
    EXPECT_EQ(position, 16u);

    struct Case
    {
        std::string text;
        double value;
        uint64_t position;
    };

    const Case cases[] = {{"+inf", INFINITY, 5}, {"1e999,", 0.0, 6}, {"x", 0.0, 1}, {"0x10", 0.0, 2}, {"", 0.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint64_t position2 = 0;
        EXPECT_EQ(qzstring_u8_ParseFloat64(U8Text(c.text), position2), c.value);
        EXPECT_EQ(position2, c.position);
    }
    position = 0;
    EXPECT_TRUE(std::isnan(qzstring_u8_ParseFloat64(U8Text("nan"), position)));
    position = 0;
    EXPECT_EQ(qzstring_u8_ParseFloat32(U8Text("0.1 "), position), 0.1f);
    EXPECT_EQ(position, 4u);
    position = 0;
    EXPECT_EQ(qzstring_u8_ParseFloat32(U8Text("1e50"), position), 0.0f);
}
