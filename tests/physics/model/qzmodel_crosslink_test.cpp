/*
 * Exercises the program-wide list of links between models: appending, growth of its storage and
 * removal by model. The list outlives each test, so expectations are relative to the count or
 * capacity found at the time. Each test removes its links before its local models go out of scope,
 * as the records hold their addresses.
 */
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(qzmodel_crosslink, AppendReturnsTheStoredRecord)
{
    qzmodel_crosslinklist& links = qzmodel_crosslink::GetList();
    const uint64_t before = links.GetCount();
    qzmodel owner;
    qzmodel target;
    int object = 0;
    const qzmodel_crosslink* link = qzmodel_crosslink::Append(&owner, &target, &object, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link, &links[before]);
    EXPECT_EQ(link->owner, &owner);
    EXPECT_EQ(link->target, &target);
    EXPECT_EQ(link->object, &object);
    EXPECT_EQ(link->member, nullptr);
    qzmodel_RemoveLinks(&owner);
    EXPECT_EQ(links.GetCount(), before);
}

TEST(qzmodel_crosslink, GrowsByHalfPlusFour)
{
    qzmodel_crosslinklist& links = qzmodel_crosslink::GetList();
    qzmodel owner;
    int object = 0;
    for (int grown = 0; grown < 3; ++grown)
    {
        // Fills the spare room first, so that the next append has to grow the storage.
        while (links.GetCount() < links.GetCapacity())
        {
            qzmodel_crosslink::Append(&owner, nullptr, &object, nullptr);
        }
        const uint64_t capacity = links.GetCapacity();
        qzmodel_crosslink::Append(&owner, nullptr, &object, nullptr);
        // The division is on integers: a capacity of 4 becomes 10, then 19, then 28 + 4 = 32.
        EXPECT_EQ(links.GetCapacity(), capacity * 3 / 2 + 4);
    }
    qzmodel_RemoveLinks(&owner);
}

TEST(qzmodel_crosslink, RemoveLinksKeepsTheOrderOfTheRest)
{
    qzmodel_crosslinklist& links = qzmodel_crosslink::GetList();
    const uint64_t before = links.GetCount();
    qzmodel a;
    qzmodel b;
    qzmodel c;
    int objects[5] = {};
    // Records without a member have no property to null; only their removal shows.
    qzmodel_crosslink::Append(&a, &b, &objects[0], nullptr);
    qzmodel_crosslink::Append(&b, &c, &objects[1], nullptr);
    qzmodel_crosslink::Append(&c, &a, &objects[2], nullptr);
    qzmodel_crosslink::Append(&c, &b, &objects[3], nullptr);
    qzmodel_crosslink::Append(&b, &a, &objects[4], nullptr);
    // Model a owns record 0 and is the target of records 2 and 4, so all three go. Records 1 and
    // 3, between b and c, close up in their old order.
    qzmodel_RemoveLinks(&a);
    ASSERT_EQ(links.GetCount(), before + 2);
    EXPECT_EQ(links[before].object, &objects[1]);
    EXPECT_EQ(links[before + 1].object, &objects[3]);
    // Takes the last two, one with b as owner and one with b as target.
    qzmodel_RemoveLinks(&b);
    EXPECT_EQ(links.GetCount(), before);
}
