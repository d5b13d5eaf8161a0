/*
 * Checks the reflected types behind the language files: their names and members, the list
 * operations offered through qzmemberbase, and the text that saving produces. The tests reach the
 * record list mostly through ListMember, which works on an untyped object address, and then look
 * at m_Records directly to see the effect. The last test writes a filled list through qz2file and
 * compares the whole text, so any change in member order, type names or indentation shows up
 * there.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/ml_list.h"
#include "file/qz2file.h"
#include "file/qzstring_multilanguage.h"
#include "file/qzstring_multilanguage_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string ToAscii(const qzstring_u8& text)
{
    // Built from pointer and length, so the result does not depend on a terminating zero.
    return std::string(text.GetData(), text.GetLength());
}

std::string ToAscii(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        // The cast keeps just the low byte of a UTF-16 unit, which is right for ASCII; other
        // characters would come out changed.
        out.push_back(char(unit));
    }
    return out;
}

std::vector<std::string> MemberNames(const qztype& type)
{
    std::vector<std::string> names;
    for (const qzmemberbase* member : type.GetMembers())
    {
        names.emplace_back(member->GetName().GetText(), member->GetName().GetLength());
    }
    return names;
}

const qzmemberbase& ListMember()
{
    // The list type registers a single member, the records themselves, so index 0 is the one to
    // use.
    return *qztype::Get<qzstring_multilanguage_list>().GetMembers()[0];
}
} // namespace

TEST(qzstring_multilanguage_list, RegistersTheFileTypesWithTheirMembersInOrder)
{
    // The type is held by reference, so each row compares the registered object itself and not a
    // copy.
    struct Case
    {
        const qztype& type;
        const char* name;
        std::vector<std::string> members;
    };

    const Case cases[] = {
        {qztype::Get<qzstring_multilanguage>(), "qzstring_multilanguage", {"file", "class", "original", "translat"}},
        {qztype::Get<qzstring_multilanguage_list>(), "qzstring_multilanguage_list", {"qzstring_multilanguage_list"}},
        {qztype::Get<ml>(), "ml", {"id", "en", "tl"}},
        {qztype::Get<ml_list>(), "ml_list", {"tl_list"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.type.GetName().GetText()), c.name);
        // Order matters in this comparison, since members are written to the file in the order
        // they are registered.
        EXPECT_EQ(MemberNames(c.type), c.members);
    }
    for (const qzmemberbase* member : qztype::Get<qzstring_multilanguage>().GetMembers())
    {
        EXPECT_EQ(ToAscii(member->GetTypeName()), "string8");
    }
    EXPECT_EQ(ToAscii(ListMember().GetTypeName()), "list_qzstring_multilanguage");
    EXPECT_EQ(ToAscii(qztype::Get<ml_list>().GetMembers()[0]->GetTypeName()), "list_ml");
}

TEST(qzstring_multilanguage_list, FactoryMakesAnEmptyList)
{
    const qztype& type = qztype::Get<qzstring_multilanguage_list>();
    // CreateInstance gives an untyped pointer, so the cast must name the same type that was asked
    // for. The caller owns the object and hands it to qzmemory_Destroy at the end.
    auto* list = static_cast<qzstring_multilanguage_list*>(type.CreateInstance());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_Records.count, 0u);
    qzmemory_Destroy(list);
}

TEST(qzstring_multilanguage_list, ReserveIsExactAndAppendNewGrowsByHalfPlusFour)
{
    qzstring_multilanguage_list file;
    const qzmemberbase& member = ListMember();
    // Reserve gives exactly the room asked for, so the next six appends must fit without growth.
    member.Reserve(&file, 6);
    EXPECT_EQ(file.m_Records.capacity, 6u);
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(member.AppendNew(&file), nullptr);
    }
    EXPECT_EQ(file.m_Records.capacity, 6u);
    // The seventh record no longer fits and makes the list grow from 6 to 6 * 3 / 2 + 4 = 13.
    auto* added = static_cast<qzstring_multilanguage*>(member.AppendNew(&file));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->m_Translat.IsEmpty());
    EXPECT_EQ(file.m_Records.capacity, 6u * 3 / 2 + 4);
    EXPECT_EQ(member.GetListCount(&file), 7u);
    // The address is computed from the current storage; growth may move the records, so addresses
    // taken before an append should not be kept.
    EXPECT_EQ(member.GetElementAddress(&file, 3), &file.m_Records[3]);
}

TEST(qzstring_multilanguage_list, TextFormAppendsOneEmptyRecordPerToken)
{
    qzstring_multilanguage_list file;
    ListMember().AppendNew(&file);
    // The marked old record shows whether FromText replaces the content: three tokens must give
    // three records, not four, and none may still hold "old.cpp".
    file.m_Records[0].m_File = qzstring("old.cpp");
    // The double space separates "bb" and "c" just as a single one does and yields no extra
    // record. The tokens only count; their text is not stored in m_File.
    ListMember().FromText(&file, qzstring("a bb  c"));
    ASSERT_EQ(file.m_Records.count, 3u);
    for (const qzstring_multilanguage& record : file.m_Records)
    {
        EXPECT_TRUE(record.m_File.IsEmpty());
    }
    ListMember().Clear(&file);
    EXPECT_EQ(file.m_Records.count, 0u);
}

TEST(qzstring_multilanguage_list, SavesInTheLanguageFileLayout)
{
    qzstring_multilanguage_list file;
    qzstring_multilanguage* record = file.m_Records.EmplaceBack();
    record->m_File = qzstring("menu_main.cpp");
    record->m_Class = qzstring("menu_main:Quit");
    record->m_Original = qzstring("Quit");
    // m_Translat is left unset on purpose of the layout check: an empty member is still written,
    // as a line with empty brackets.
    qzstring text;
    qz2file::WriteText(text, {&qztype::Get<qzstring_multilanguage_list>(), &file});
    EXPECT_EQ(ToAscii(text), "<[file][][]\n"
                             "    <[qzstring_multilanguage_list][][]\n"
                             "        <[list_qzstring_multilanguage][qzstring_multilanguage_list][]\n"
                             "            <[qzstring_multilanguage][element][0]\n"
                             "                <[string8][file][menu_main.cpp]>\n"
                             "                <[string8][class][menu_main:Quit]>\n"
                             "                <[string8][original][Quit]>\n"
                             "                <[string8][translat][]>\n"
                             "            >\n"
                             "        >\n"
                             "    >\n"
                             ">\n");
}
