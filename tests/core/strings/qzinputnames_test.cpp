/*
 * Checks the table of known input names and the way a hashed member is turned back into text. A
 * member of type qzstringhash keeps only the hash, so writing it out depends on finding that hash
 * in the table. The small test type declares one such member, and the tests read and write it
 * through its type description.
 */
#include "core/strings/qzinputnames.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace
{
class qztest_control
{
public:
    QZ_DECLARE_TYPE(qztest_control, void, "qztest_control");

    qzstringhash m_Input;
};

void qztest_control::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &qztest_control::m_Input));
}

const qzmemberbase& InputMember()
{
    // Index 0 is right because DeclareMembers adds a single member.
    return *qztype::Get<qztest_control>().GetMembers()[0];
}

std::u16string WriteBack(const qztest_control& control)
{
    qzstring text;
    InputMember().ToText(text, &control);
    return std::u16string(text.GetData(), text.GetLength());
}
} // namespace

TEST(qzinputnames, FiftySevenNamesWithDistinctHashes)
{
    ASSERT_EQ(qzinputnames_GetCount(), 57u);
    // The set drops duplicates, so its size equals the count only if no two names share a hash;
    // otherwise a hash could not be turned back into one name.
    std::set<uint64_t> hashes;
    for (uint32_t i = 0; i < qzinputnames_GetCount(); ++i)
    {
        const char* name = qzinputnames_GetName(i);
        hashes.insert(qzstringhash::FromBytes(name, std::string_view(name).size()).value);
    }
    EXPECT_EQ(hashes.size(), 57u);
    EXPECT_STREQ(qzinputnames_GetName(0), "Throttle");
    EXPECT_STREQ(qzinputnames_GetName(33), "Camera-Look-Horizontal");
    EXPECT_STREQ(qzinputnames_GetName(52), "4+");
    // Every multicopter frame layout, so a saved definition keeps its configuration.
    EXPECT_STREQ(qzinputnames_GetName(53), "6+");
    EXPECT_STREQ(qzinputnames_GetName(56), "8x");
    // One past the last name gives null, not a read beyond the table.
    EXPECT_EQ(qzinputnames_GetName(57), nullptr);
}

TEST(qzinputnames, EveryNameWritesBackAsItself)
{
    for (uint32_t i = 0; i < qzinputnames_GetCount(); ++i)
    {
        const std::string_view name = qzinputnames_GetName(i);
        SCOPED_TRACE(name);
        // The text starts with "x=" to show that the function appends and keeps what is already
        // there.
        qzstring text("x=");
        qzstring_FromInputNameHash(text, qzstringhash::FromBytes(name.data(), name.size()).value);
        EXPECT_EQ(std::u16string(text.GetData(), text.GetLength()), u"x=" + std::u16string(name.begin(), name.end()));
    }
}

TEST(qzinputnames, MemberWritesKnownNamesAndNothingElse)
{
    // Only an exact match is written back: "elevator" differs in case and "Throttle 1" has a
    // suffix, so their hashes are not in the table and the text stays empty.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"Elevator", u"Elevator"},
        {u"Game-MovingMap", u"Game-MovingMap"},
        {u"4x", u"4x"},
        {u"elevator", u""},
        {u"Throttle 1", u""},
        {u"", u""},
    };
    for (const auto& [read, written] : cases)
    {
        SCOPED_TRACE(std::string(read.begin(), read.end()));
        qztest_control control;
        InputMember().FromText(&control, qzstring::ConstructFromUtf16(read.size(), read.data()));
        EXPECT_EQ(WriteBack(control), written);
    }
}

TEST(qzinputnames, AZeroHashWritesNothingAndReadsBackAsTheEmptyName)
{
    qztest_control control;
    // A zero hash does not survive a round trip: it writes as empty text, and reading that stores
    // a non-zero hash.
    control.m_Input = qzstringhash(0);
    EXPECT_EQ(WriteBack(control), u"");
    InputMember().FromText(&control, qzstring());
    EXPECT_EQ(control.m_Input.value, 0xaf63bd4c8601b7dfu);
}
