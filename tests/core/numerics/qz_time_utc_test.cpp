/*
 * Exercises qz_time_utc through its runtime type descriptor: creating a record by name, listing
 * its members and converting each one to and from text. The descriptor comes from qztype::Get, and
 * its member objects work on a pointer to the whole record. Expected values are those of a
 * default-constructed record, so changing a default breaks the first two tests.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qz_time_utc.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{
// Goes through the 8-bit string type so that results can be compared with, and printed as,
// standard strings.
std::string ToAscii(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

std::string ToAscii(const qzstring_u8& bytes)
{
    return std::string(bytes.GetData(), bytes.GetLength());
}
} // namespace

TEST(qz_time_utc, CreateByNameGivesTheDefaultDate)
{
    const qztype& type = qztype::Get<qz_time_utc>();
    const qztyped_pointer made = type.CreateByName(qzstring_u8::ConstructFromCString("qz_time_utc"));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type, &type);
    const qz_time_utc* time = static_cast<const qz_time_utc*>(made.object);
    EXPECT_EQ(time->time_year, 2104);
    EXPECT_EQ(time->time_month, 8);
    EXPECT_EQ(time->time_day, 6);
    EXPECT_EQ(time->time_hours, 12.0);
    // The returned object belongs to the caller and is untyped, so it is cast back before being
    // destroyed.
    qzmemory_Destroy(static_cast<qz_time_utc*>(made.object));
}

TEST(qz_time_utc, DescriptorListsTheFourMembersInOrder)
{
    const qztype& type = qztype::Get<qz_time_utc>();
    EXPECT_EQ(std::string_view(type.GetName().GetText(), type.GetName().GetLength()), "qz_time_utc");
    // The id is the hash of the name, so renaming the type changes it.
    EXPECT_EQ(type.GetTypeId(), qzstringhash("qz_time_utc").GetValue());
    EXPECT_TRUE(type.GetBases().IsEmpty());
    EXPECT_EQ(type.GetCategory(), 0u);

    const qz_time_utc time;

    const struct
    {
        std::string_view name;
        std::string_view typeName;
        std::string_view text; // of the default record
    } members[] = {
        {"time_year", "int32", "2104"},
        {"time_month", "int32", "8"},
        {"time_day", "int32", "6"},
        {"time_hours", "float64", "12"},
    };

    // Stops the test on a wrong count, since the loop below indexes four members.
    ASSERT_EQ(type.GetMembers().GetCount(), 4u);
    for (uint64_t i = 0; i < 4; ++i)
    {
        const qzmemberbase& member = *type.GetMembers()[i];
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(std::string_view(member.GetName().GetText(), member.GetName().GetLength()), members[i].name);
        EXPECT_EQ(member.GetFlags(), 0u);
        EXPECT_EQ(ToAscii(member.GetTypeName()), members[i].typeName);
        qzstring text;
        // Whole float values print without a decimal point: 12.0 becomes "12".
        member.ToText(text, &time);
        EXPECT_EQ(ToAscii(text), members[i].text);
    }
}

TEST(qz_time_utc, MembersReadTheirText)
{
    const qztype& type = qztype::Get<qz_time_utc>();
    qz_time_utc time;
    // The second argument is the name's length without the terminator: 9 for "time_year".
    type.FindProperty("time_year", 9)->FromText(&time, qzstring("2021"));
    type.FindProperty("time_month", 10)->FromText(&time, qzstring("12"));
    type.FindProperty("time_day", 8)->FromText(&time, qzstring("21"));
    type.FindProperty("time_hours", 10)->FromText(&time, qzstring("15.75"));
    EXPECT_EQ(time.time_year, 2021);
    EXPECT_EQ(time.time_month, 12);
    EXPECT_EQ(time.time_day, 21);
    // 15.75 is exact in binary, so plain equality holds.
    EXPECT_EQ(time.time_hours, 15.75);
}
