/*
 * Checks how the contact list grows, caps and clears its storage, and which surface kinds count as
 * water.
 */
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactsolver_sphere.h"

#include <gtest/gtest.h>

TEST(qzcontactlist, KeepsAtMost32ContactsAndGrowsByHalfPlus4)
{
    qzcontactlist list;
    // A full block grows by half its size plus 4: 4 + 2 + 4 = 10, then 10 + 5 + 4 = 19.
    const uint64_t expectedCapacity[] = {4, 4, 4, 4, 10, 10, 10, 10, 10, 10, 19};
    for (int i = 0; i < 40; ++i)
    {
        qzcontact contact;
        contact.depth = i;
        const bool full = list.AddContact(contact);
        // The result turns true with the call that stores the 32nd contact, and stays true for
        // refused ones.
        EXPECT_EQ(full, i >= 31) << i;
        if (i < 11)
        {
            EXPECT_EQ(list.GetCapacity(), expectedCapacity[i]) << i;
        }
    }
    ASSERT_EQ(list.GetCount(), 32u);
    EXPECT_EQ(list[31].depth, 31.0); // the 33rd and later never replace a stored contact
}

TEST(qzcontactlist, ClearDropsContactsAndPartnerButKeepsStorage)
{
    qzcontactsolver_sphere partner;
    qzcontactlist list;
    list.SetPartner(&partner);
    for (int i = 0; i < 5; ++i)
    {
        // Five contacts outgrow the first block of 4, so the capacity kept is a grown one.
        list.AddContact({});
    }
    const uint64_t capacity = list.GetCapacity();
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetPartner(), nullptr);
    EXPECT_EQ(list.GetCapacity(), capacity);
}

TEST(qzcontact, WaterIsTheLowFiveBitsEqualToOne)
{
    const std::pair<uint32_t, bool> cases[] = {{1, true},   {33, true},  {65, true},  {0, false},
                                               {32, false}, {34, false}, {31, false}, {97, true}};
    for (const auto& [kind, water] : cases)
    {
        EXPECT_EQ(qzcontact_IsWaterSurface(kind), water) << kind;
    }
}
