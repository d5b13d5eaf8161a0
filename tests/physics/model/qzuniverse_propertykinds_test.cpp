// The number kinds as component properties: fixed float64 arrays and lists of uint32 and float64.
#include "core/types/qzlink_context.h"
#include "physics/model/qzuniverse_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The name's length is passed along with its data, so building the string doesn't depend on a
// closing zero.
std::string TypeName(const char* member)
{
    const qzstring_u8 name = WingMember(member).GetTypeName();
    return std::string(name.GetData(), name.GetLength());
}

void ReadFromText(const char* member, qztest_wing& wing, const char16_t* text)
{
    WingMember(member).FromText(&wing, Text(text));
}

std::vector<double> Triple(const qztest_wing& wing)
{
    return {wing.m_Triple[0], wing.m_Triple[1], wing.m_Triple[2]};
}

// Both the size checks and the round trip compare through these bytes, which come straight from
// ToBinary and start with an empty list.
std::vector<uint8_t> MemberBytes(const char* member, const qztest_wing& wing)
{
    qzlist<uint8_t> bytes;
    WingMember(member).ToBinary(bytes, &wing);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void FromBytes(const char* member, qztest_wing& wing, const std::vector<uint8_t>& bytes)
{
    WingMember(member).FromBinary(bytes.data(), 0, bytes.size(), &wing);
}
} // namespace

TEST(qzuniverse_propertykinds, TypeNamesAndSizes)
{
    qztest_wing wing;
    EXPECT_EQ(TypeName("Pair"), "array_float64");
    EXPECT_EQ(TypeName("Triple"), "array_float64");
    EXPECT_EQ(TypeName("Six"), "array_float64");
    EXPECT_EQ(TypeName("Indices"), "list_uint32");
    EXPECT_EQ(TypeName("Values"), "list_float64");
    EXPECT_EQ(WingMember("Pair").GetCount(&wing), 2u);
    EXPECT_EQ(WingMember("Triple").GetCount(&wing), 3u);
    EXPECT_EQ(WingMember("Six").GetCount(&wing), 6u);
    // Index 2 gives the address inside the component itself, not of a copy. Index 3 is the first
    // one past the end and gives null.
    EXPECT_EQ(WingMember("Triple").GetElementAddress(&wing, 2), &wing.m_Triple[2]);
    EXPECT_EQ(WingMember("Triple").GetElementAddress(&wing, 3), nullptr);
    // The binary form is the bare elements with no count in front: 3 * 8 = 24 bytes here and 6 * 8
    // = 48 below.
    EXPECT_EQ(MemberBytes("Triple", wing).size(), 24u);
    EXPECT_EQ(MemberBytes("Six", wing).size(), 48u);
}

TEST(qzuniverse_propertykinds, ArrayTokenReaderFillsFromTheStartAndKeepsTheRest)
{
    struct Case
    {
        const char16_t* text;
        std::vector<double> expected;
    };

    // A new wing holds 7, 8, 9, so an element that was not written shows up: "1 2" leaves the 9,
    // and empty text leaves all three. A fourth number is dropped. Tabs, line ends and runs of
    // spaces all separate tokens, and a leading plus or an exponent is accepted.
    const Case cases[] = {
        {u"1 2", {1, 2, 9}},
        {u"1 2 3 4", {1, 2, 3}},
        {u"", {7, 8, 9}},
        {u"\t-1.5\r\n+2e3   0.125", {-1.5, 2000, 0.125}},
    };
    for (const Case& c : cases)
    {
        // Each UTF-16 unit is narrowed to a char for the failure message, which loses nothing
        // because the texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        qztest_wing wing;
        ReadFromText("Triple", wing, c.text);
        EXPECT_EQ(Triple(wing), c.expected);
        // m_Guard is declared right after m_Triple, so a fourth element written by mistake would
        // land on it.
        EXPECT_EQ(wing.m_Guard, 42.0);
    }
}

// A bad token still uses up its position: in "1 abc 3" the 3 goes to element 2, not element 1.
// What the bad token leaves in its own element is not checked here.
TEST(qzuniverse_propertykinds, UnparsableTokensDoNotStopTheReading)
{
    qztest_wing wing;
    ReadFromText("Triple", wing, u"1 abc 3");
    EXPECT_EQ(wing.m_Triple[0], 1.0);
    EXPECT_EQ(wing.m_Triple[2], 3.0);
    ReadFromText("Indices", wing, u"4 x 6");
    // The bad token counts as an element of the list too, so the count is 3 and the 6 stays at
    // index 2.
    ASSERT_EQ(wing.m_Indices.count, 3u);
    EXPECT_EQ(wing.m_Indices[0], 4u);
    EXPECT_EQ(wing.m_Indices[2], 6u);
}

// The last argument of Link picks the element. An index past the end still returns true but writes
// nothing, so 7, 8, 9 becomes 7, 5, 9 after the three calls.
TEST(qzuniverse_propertykinds, ElementReaderIgnoresIndicesPastTheEnd)
{
    qztest_wing wing;
    qzlink_context context;
    EXPECT_TRUE(WingMember("Triple").Link(&wing, Text(u"5"), context, 1));
    EXPECT_TRUE(WingMember("Triple").Link(&wing, Text(u"6"), context, 3));
    EXPECT_TRUE(WingMember("Triple").Link(&wing, Text(u"6"), context, 1000000));
    EXPECT_EQ(Triple(wing), (std::vector<double>{7, 5, 9}));
    EXPECT_EQ(wing.m_Guard, 42.0);

    // Linking an element does not grow a list. With one element, index 0 is overwritten by 2 and
    // the text for index 1 is dropped.
    wing.m_Values.PushBack(1.0);
    EXPECT_TRUE(WingMember("Values").Link(&wing, Text(u"2"), context, 0));
    EXPECT_TRUE(WingMember("Values").Link(&wing, Text(u"3"), context, 1));
    ASSERT_EQ(wing.m_Values.count, 1u);
    EXPECT_EQ(wing.m_Values[0], 2.0);
}

TEST(qzuniverse_propertykinds, ListTokenReaderReplacesTheWholeList)
{
    qztest_wing wing;
    // Old content that must be gone afterwards: a reader that appended would leave it in front of
    // 5, 6, 7.
    wing.m_Indices.AssignFill(4, 1);
    ReadFromText("Indices", wing, u"5 6 7");
    EXPECT_EQ(std::vector<uint32_t>(wing.m_Indices.begin(), wing.m_Indices.end()), (std::vector<uint32_t>{5, 6, 7}));
    ReadFromText("Values", wing, u"0.5 -2");
    EXPECT_EQ(std::vector<double>(wing.m_Values.begin(), wing.m_Values.end()), (std::vector<double>{0.5, -2}));
    // AppendNew returns the address of the new element, already set to zero, and the count goes
    // from 3 to 4.
    uint32_t* appended = static_cast<uint32_t*>(WingMember("Indices").AppendNew(&wing));
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(*appended, 0u);
    EXPECT_EQ(wing.m_Indices.count, 4u);
}

TEST(qzuniverse_propertykinds, BinaryReadersTakeOnlyWholeElements)
{
    qztest_wing wing;
    wing.m_Indices.AssignFill(4, 1);
    // Three bytes don't make one uint32, yet the old content still goes: the list ends up empty.
    FromBytes("Indices", wing, {1, 0, 0});
    EXPECT_EQ(wing.m_Indices.count, 0u);
    // Nine bytes hold two elements, low byte first, and the odd last byte is ignored.
    FromBytes("Indices", wing, {1, 0, 0, 0, 2, 0, 0, 0, 9});
    EXPECT_EQ(std::vector<uint32_t>(wing.m_Indices.begin(), wing.m_Indices.end()), (std::vector<uint32_t>{1, 2}));

    // 17 bytes are two float64 of 8 bytes and one byte over, hence a count of 2.
    std::vector<uint8_t> eight(17, 0);
    FromBytes("Values", wing, eight);
    EXPECT_EQ(wing.m_Values.count, 2u);

    // 40 bytes offered to a float64[3]: three taken, nothing written past it; 12 bytes: one taken.
    std::vector<uint8_t> forty(40, 0);
    FromBytes("Triple", wing, forty);
    EXPECT_EQ(Triple(wing), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(wing.m_Guard, 42.0);
    // A second wing is needed because the first one's array is now all zeros and could not show
    // that 8 and 9 are kept.
    qztest_wing other;
    std::vector<uint8_t> twelve(12, 0);
    FromBytes("Triple", other, twelve);
    EXPECT_EQ(Triple(other), (std::vector<double>{0, 8, 9}));
}

TEST(qzuniverse_propertykinds, EveryKindRoundTripsTextAndBinaryBitExactly)
{
    // Up to 15 significant digits, so "%.15g" gives each back exactly.
    const double samples[] = {0.1, -2.5, 1e-300, 123456.789, 3.14159265358979, -0.0, 6.02214076e23};
    qztest_wing source;
    source.m_Pair[0] = samples[0];
    source.m_Pair[1] = samples[1];
    for (int i = 0; i < 3; ++i)
    {
        source.m_Triple[i] = samples[i + 2];
    }
    for (int i = 0; i < 6; ++i)
    {
        source.m_Six[i] = samples[i + 1];
        source.m_Values.PushBack(samples[6 - i]);
    }
    for (uint32_t v : {0u, 1u, 4294967295u, 65536u})
    {
        source.m_Indices.PushBack(v);
    }
    // Each member is read back into new wings, one from text and one from bytes, so nothing left
    // over from the source can hide a failed read.
    for (const char* member : {"Pair", "Triple", "Six", "Indices", "Values"})
    {
        SCOPED_TRACE(member);
        qzstring text;
        WingMember(member).ToText(text, &source);
        qztest_wing fromText;
        WingMember(member).FromText(&fromText, text);
        qztest_wing fromBinary;
        FromBytes(member, fromBinary, MemberBytes(member, source));
        for (const qztest_wing* copy : {&fromText, &fromBinary})
        {
            // Bytes are compared because -0.0 == 0.0 holds for doubles. The sample -0.0 sits in
            // m_Six[4] and m_Values[1], and a lost sign would pass an ordinary comparison.
            EXPECT_EQ(MemberBytes(member, *copy), MemberBytes(member, source));
        }
    }
    qzstring text;
    WingMember("Triple").ToText(text, &source);
    // Every number is followed by one space, the last one included.
    EXPECT_EQ(Units(text), u"1e-300 123456.789 3.14159265358979 ");
    text = qzstring();
    WingMember("Indices").ToText(text, &source);
    EXPECT_EQ(Units(text), u"0 1 4294967295 65536 ");
}
