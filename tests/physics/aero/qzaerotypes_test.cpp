#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/aero/qzaerotypes.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

#include <string>

TEST(qzaerotypes, FindsOnlyTheTableNamesExactly)
{
    EXPECT_EQ(qzaerotypes::Find("airfoil", 7), 0);
    EXPECT_EQ(qzaerotypes::Find("yawstring", 9), 12);
    EXPECT_EQ(qzaerotypes::Find("Airfoil", 7), -1);
    EXPECT_EQ(qzaerotypes::Find("wings", 5), -1);
    EXPECT_EQ(qzaerotypes::Find("qzuniverse", 10), -1);
    EXPECT_EQ(qzaerotypes::Find("", 0), -1);
}

TEST(qzaerotypes, RegisteredEntriesCreateComponentsOfTheirOwnName)
{
    EXPECT_EQ(qzaerotypes::Create(qzstring_u8("qzuniverse")).object, nullptr); // not in the table
    for (const qzstring_view& name : qzaerotypes::kNames)
    {
        const std::string text(name.GetText(), name.GetLength());
        SCOPED_TRACE(text);
        const qzstring_u8 typeName = qzstring_u8::ConstructFromChars(name.GetLength(), name.GetText());
        const qztyped_pointer created = qzaerotypes::Create(typeName);
        ASSERT_NE(created.object, nullptr); // every aerodynamic class is linked into the program
        ASSERT_NE(created.type, nullptr);
        EXPECT_EQ(std::string(created.type->GetName().GetText(), created.type->GetName().GetLength()), text);
        // The test owns what Create returns and destroys it through the qzuniverse base before
        // creating the next one.
        qzmemory_Destroy(static_cast<qzuniverse*>(created.object));
    }
}
