/*
 * Checks the type record of qzsound, then creates an object from it by name and expects that
 * object to report the same record.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qztype.h"
#include "physics/model/qzsound.h"

#include <gtest/gtest.h>

#include <string>

TEST(qzsound, BaseRecordIsARootNamedQzsoundWithAName)
{
    const qztype& type = qzsound::GetType();
    EXPECT_EQ(std::string(type.GetName().GetText()), "qzsound");
    EXPECT_TRUE(type.GetBases().IsEmpty());
    ASSERT_EQ(type.GetMembers().GetCount(), 1u);
    EXPECT_NE(type.FindProperty("Name", 4), nullptr);

    // The 7 counts the letters of the name without its terminator; the test must destroy the
    // created object itself.
    const qztyped_pointer created = type.CreateByName("qzsound", 7);
    ASSERT_NE(created.object, nullptr);
    auto* sound = static_cast<qzsound*>(created.object);
    EXPECT_EQ(&sound->GetObjectType(), &type);
    EXPECT_FALSE(sound->HandleMessage(1024, nullptr, 0));
    qzmemory_Destroy(sound);
}
