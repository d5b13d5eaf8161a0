/*
 * Checks the name table of the power-train types: the lookup from a name to its index, and the
 * creation of an object from a name. The second test walks kNames and reads kCategories at the
 * same index, so the two tables must stay in the same order. A name whose creation yields no
 * object is skipped there, not failed.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/qzpowertraintypes.h"

#include <gtest/gtest.h>

#include <string>

TEST(qzpowertraintypes, FindsOnlyTheTableNamesExactly)
{
    EXPECT_EQ(qzpowertraintypes::Find("battery", 7), 0);
    EXPECT_EQ(qzpowertraintypes::Find("gear2", 5), 8);
    EXPECT_EQ(qzpowertraintypes::Find("turbojet", 8), 15);
    EXPECT_EQ(qzpowertraintypes::Find("Gear", 4), -1);
    // The length decides what is compared: with 3 only "gea" is looked up, and a prefix of an
    // entry is no match.
    EXPECT_EQ(qzpowertraintypes::Find("gear", 3), -1);
    EXPECT_EQ(qzpowertraintypes::Find("aerowing", 8), -1);
    EXPECT_EQ(qzpowertraintypes::Find("", 0), -1);
}

TEST(qzpowertraintypes, RegisteredEntriesCreateTheirTypeWithItsCategory)
{
    EXPECT_EQ(qzpowertraintypes::Create(qzstring_u8("qzuniverse")).object, nullptr); // not in the table
    // Counts the entries that did yield an object; the lower bound after the loop keeps the test
    // from passing when creation fails for the whole table.
    int alive = 0;
    for (uint32_t i = 0; i < qzpowertraintypes::kCount; ++i)
    {
        const qzstring_view& name = qzpowertraintypes::kNames[i];
        const std::string text(name.GetText(), name.GetLength());
        SCOPED_TRACE(text);
        const qzstring_u8 typeName = qzstring_u8::ConstructFromChars(name.GetLength(), name.GetText());
        const qztyped_pointer created = qzpowertraintypes::Create(typeName);
        if (created.object == nullptr)
        {
            continue; // that class is not built yet
        }
        ++alive;
        ASSERT_NE(created.type, nullptr);
        EXPECT_EQ(std::string(created.type->GetName().GetText(), created.type->GetName().GetLength()), text);
        EXPECT_EQ(created.type->GetCategory(), qzpowertraintypes::kCategories[i]);
        // The created object belongs to the caller.
        qzmemory_Destroy(static_cast<qzuniverse*>(created.object));
    }
    EXPECT_GE(alive, 13); // battery, the shaft engines, the fuel tank, the thrust engines, driveshaft, gear, gear2, governor
}
