/*
 * Checks the reflection data of a list settings type and of its element type, then drives the list
 * through its type-erased member. The tests look the member up by its registered name and pass it
 * a plain pointer to the table, so what the member does can be compared with the typed list
 * inside.
 */
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "sim/settings/scaling_pair_list.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
const qzmemberbase& ListMember()
{
    // The lookup goes by the registered key, so renaming that key breaks both tests.
    const qzmemberbase* member = scaling_pair_list::GetType().FindProperty(qzstring_u8::ConstructFromCString("list_"));
    EXPECT_NE(member, nullptr);
    return *member;
}
} // namespace

TEST(scaling_pair_list, KeysAreRegisteredInFileOrder)
{
    EXPECT_EQ(qztest_Keys(scaling_pair_list::GetType()),
              (std::vector<std::pair<std::string, std::string>>{{"list_", "list_scaling_pair"}}));
    EXPECT_EQ(qztest_Keys(qztype::Get<scaling_pair>()),
              (std::vector<std::pair<std::string, std::string>>{{"Configuration", "string8"},
                                                                {"ModelSizeScaling", "float64"},
                                                                {"ModelMassScaling", "float64"},
                                                                {"ModelStalling", "float64"}}));
    // The member's value type is the element type, not a type for the whole list.
    EXPECT_EQ(ListMember().GetValueType(), &qztype::Get<scaling_pair>());
}

TEST(scaling_pair_list, ListOperationsAppendDefaultsAndTextOnlySizesTheList)
{
    scaling_pair_list table;
    const qzmemberbase& member = ListMember();
    auto* appended = static_cast<scaling_pair*>(member.AppendNew(&table));
    ASSERT_NE(appended, nullptr);
    EXPECT_TRUE(appended->m_Configuration.IsEmpty());
    EXPECT_EQ(appended->m_ModelSizeScaling, 0.0);
    EXPECT_EQ(appended->m_ModelMassScaling, 0.0);
    EXPECT_EQ(appended->m_ModelStalling, 0.0);
    appended->m_Configuration = qzstring("a/b");

    member.Reserve(&table, 10);
    // Reserving raises the capacity alone; the count stays at the one element appended above.
    EXPECT_GE(table.list_.GetCapacity(), 10u);
    EXPECT_EQ(member.GetListCount(&table), 1u);
    EXPECT_EQ(member.GetElementAddress(&table, 0), &table.list_[0]);

    // Each token stands for one default element; what the tokens say is not used.
    member.FromText(&table, qzstring("x yy zzz"));
    ASSERT_EQ(table.list_.GetCount(), 3u);
    for (const scaling_pair& entry : table.list_)
    {
        // The first element held "a/b" before, so an empty text here shows that the old elements
        // were replaced, not kept and extended.
        EXPECT_TRUE(entry.m_Configuration.IsEmpty());
    }
    member.Clear(&table);
    EXPECT_EQ(member.GetListCount(&table), 0u);
    EXPECT_FALSE(table.m_Loaded);
}
