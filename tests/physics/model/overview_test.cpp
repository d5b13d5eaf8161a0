/*
 * Compares two summary records, one for airplanes and one for helicopters, that share the
 * registered name "overview" and therefore the same type id. The tests check that they stay
 * separate types with their own member lists, start with the same values, and that creating by
 * name through the common base yields the airplane's. That last result depends on the order in
 * which the types stand in the base's list of derived types.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "physics/model/overview.h"
#include "physics/model/overview_helicopter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, uint32_t>> Members(const qztype& type)
{
    std::vector<std::pair<std::string, uint32_t>> members;
    for (const qzmemberbase* member : type.GetMembers())
    {
        members.emplace_back(member->GetName().GetText(), member->GetFlags());
    }
    return members;
}
} // namespace

TEST(overview, TwoRecordsOfOneNameWithTheirOwnMembers)
{
    const qztype& airplane = overview::GetType();
    const qztype& helicopter = overview_helicopter::GetType();
    EXPECT_NE(&airplane, &helicopter);
    for (const qztype* type : {&airplane, &helicopter})
    {
        EXPECT_EQ(type->GetName().GetText(), std::string("overview"));
        EXPECT_EQ(type->GetTypeId(), qzstring_view("overview").hash.value);
        EXPECT_EQ(type->GetCategory(), 32u);
        ASSERT_EQ(type->GetBases().GetCount(), 1u);
        EXPECT_EQ(type->GetBases()[0], &qzuniverse::GetType());
    }
    const std::vector<std::pair<std::string, uint32_t>> ordinary = {
        {"TotalMass", 39}, {"Wingspan", 0}, {"CG", 23}, {"CGy", 23}, {"CGz", 23}};
    const std::vector<std::pair<std::string, uint32_t>> rotary = {{"TotalMass", 7}, {"CG", 7}, {"CGy", 7}, {"CGz", 7}};
    EXPECT_EQ(Members(airplane), ordinary);
    EXPECT_EQ(Members(helicopter), rotary);
}

TEST(overview, StartsAsASummaryOfOneKilogram)
{
    overview_helicopter rotary;
    overview ordinary;
    // The helicopter class derives from overview in C++, though its type record names qzuniverse
    // as its one base. So it answers GetWingspan with 1.0 while its member list has no Wingspan.
    const overview* const edits[] = {&rotary, &ordinary};
    for (const overview* edit : edits)
    {
        EXPECT_EQ(edit->GetName(), qzstring("Summary"));
        EXPECT_EQ(edit->GetTotalMass(), 1.0);
        EXPECT_EQ(edit->GetWingspan(), 1.0);
        EXPECT_EQ(edit->GetCG(), 0.0);
        EXPECT_EQ(edit->GetCGy(), 0.0);
        EXPECT_EQ(edit->GetCGz(), 0.0);
    }
    EXPECT_EQ(&rotary.GetObjectType(), &overview_helicopter::GetType());
    EXPECT_EQ(&ordinary.GetObjectType(), &overview::GetType());
}

// The airplane record is built before the helicopter's, so the name finds it first in every program.
TEST(overview, TheNameMakesTheAirplaneSummary)
{
    // Both indices start at -1 and stay there if the type is not listed; the assertion on airplane
    // then stops the test before the order is judged.
    const qzlist<qztype*>& derived = qzuniverse::GetType().GetDerived();
    int airplane = -1;
    int helicopter = -1;
    for (uint64_t i = 0; i < derived.GetCount(); ++i)
    {
        airplane = derived[i] == &overview::GetType() ? static_cast<int>(i) : airplane;
        helicopter = derived[i] == &overview_helicopter::GetType() ? static_cast<int>(i) : helicopter;
    }
    ASSERT_GE(airplane, 0);
    EXPECT_GT(helicopter, airplane);

    const qztyped_pointer made = qzuniverse::GetType().CreateByName(qzstring_u8("overview"));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type, &overview::GetType());
    EXPECT_NE(made.type->FindProperty(qzstring_u8("Wingspan")), nullptr);
    // The caller owns the new object and destroys it through the base class it was made from.
    qzmemory_Destroy(static_cast<qzuniverse*>(made.object));
}
