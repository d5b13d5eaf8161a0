/*
 * Checks a record that links to members of another object, reading a vector through one link and
 * pushing a number through the other. The target's member makes the link through ConnectInput,
 * given the target, the record's property and the record. Until then reads give zero and pushes do
 * nothing.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "physics/model/freeconnect.h"
#include "physics/model/qzidpool.h"
#include "physics/model/qzuniverse_testing.h"

#include <gtest/gtest.h>

#include <vector>

TEST(freeconnect, RecordHoldsItsTwoLinksInOrder)
{
    const qztype& type = freeconnect::GetType();
    EXPECT_EQ(type.GetName().GetText(), std::string("freeconnect"));
    EXPECT_EQ(type.GetCategory(), 0u);
    const char* names[] = {"GetVector3", "SetValue"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const qzmemberbase* member = type.FindProperty(qzstring_u8::ConstructFromCString(name));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->GetFlags(), 0x4000004u);
    }
    const qztyped_pointer created = qzuniverse::GetType().CreateByName(qzstring_u8("freeconnect"));
    // Has to stop the test on a mismatch, because the cast below is valid only for this type.
    ASSERT_EQ(created.type, &type);
    qzmemory_Destroy(static_cast<freeconnect*>(created.object));
}

TEST(freeconnect, UnboundLinksReadZeroAndPushNothing)
{
    freeconnect carrier;
    const qzvector3d v = carrier.ReadVector3();
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 0.0);
    carrier.PushValue(1.0); // nowhere to go
}

TEST(freeconnect, BindsThroughTheTargetsConnectInput)
{
    qztest_wing wing;
    wing.m_Velocity = {4.0, 5.0, 6.0};
    auto* carrier = qzmemory_Create<freeconnect>();
    const qztype& type = freeconnect::GetType();
    // The numbers are name lengths: 10 characters in GetVector3, 8 in SetValue.
    WingMember("Velocity").ConnectInput(&wing, *type.FindProperty("GetVector3", 10), carrier);
    WingMember("Damage").ConnectInput(&wing, *type.FindProperty("SetValue", 8), carrier);
    EXPECT_EQ(carrier->ReadVector3().y, 5.0);
    wing.m_Velocity.y = 7.0; // read through, not copied
    EXPECT_EQ(carrier->ReadVector3().y, 7.0);
    carrier->PushValue(2.5);
    EXPECT_EQ(wing.damage, std::vector<double>({2.5}));

    // A number is no vector: the link stays unbound.
    auto* other = qzmemory_Create<freeconnect>();
    // Uses a fresh record, so the zero cannot be confused with the link bound above.
    WingMember("Span").ConnectInput(&wing, *type.FindProperty("GetVector3", 10), other);
    EXPECT_EQ(other->ReadVector3().x, 0.0);
    qzmemory_Destroy(other);
    qzmemory_Destroy(carrier);
}
