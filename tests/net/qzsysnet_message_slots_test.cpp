/*
 * Exercises a fixed pool of message records that hands out the free record with the lowest index
 * and lists those in use in the order they were taken. The tests give each record a type right
 * after taking it and free records in two ways: through the pool, or by clearing the record and
 * compacting the list later.
 */
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_message_slots.h"

#include <gtest/gtest.h>

TEST(qzsysnet_message_slots, TakesTheLowestFreeRecordUntilFull)
{
    qzsysnet_message_slots slots(3);
    qzsysnet_message* first = slots.TakeFree();
    ASSERT_EQ(first, slots.GetRecord(0));
    first->SetType(qzsysnet_type::kJoin);
    qzsysnet_message* second = slots.TakeFree();
    ASSERT_EQ(second, slots.GetRecord(1));
    second->SetType(qzsysnet_type::kJoin);
    qzsysnet_message* third = slots.TakeFree();
    ASSERT_EQ(third, slots.GetRecord(2));
    third->SetType(qzsysnet_type::kJoin);
    EXPECT_EQ(slots.TakeFree(), nullptr);

    // Releasing the middle record closes the gap: the list goes from first, second, third to
    // first, third.
    slots.Release(second);
    EXPECT_EQ(second->GetType(), 0);
    ASSERT_EQ(slots.GetInUse().GetCount(), 2u);
    EXPECT_EQ(slots.GetInUse()[0], first);
    EXPECT_EQ(slots.GetInUse()[1], third);
    // Record 1 is again the lowest free one, but it now stands last in the in-use list.
    EXPECT_EQ(slots.TakeFree(), second);
    EXPECT_EQ(slots.GetInUse()[2], second);
}

TEST(qzsysnet_message_slots, FreshPoolRecordsAreZero)
{
    qzsysnet_message_slots slots(2);
    const qzsysnet_message* record = slots.GetRecord(1);
    EXPECT_EQ(record->GetType(), 0);
    EXPECT_EQ(record->GetSize(), 0u);
    EXPECT_EQ(record->send_count, 0);
    EXPECT_EQ(record->last_send_time, 0.0);
}

TEST(qzsysnet_message_slots, CompactFreedDropsClearedRecordsInOnePass)
{
    qzsysnet_message_slots slots(5);
    for (int i = 0; i < 5; ++i)
    {
        slots.TakeFree()->SetType(qzsysnet_type::kJoin);
    }
    // Cleared directly, not through the pool; CompactFreed then leaves records 0, 2 and 4 in their
    // old order.
    slots.GetRecord(1)->Clear();
    slots.GetRecord(3)->Clear();
    slots.CompactFreed();
    ASSERT_EQ(slots.GetInUse().GetCount(), 3u);
    EXPECT_EQ(slots.GetInUse()[0], slots.GetRecord(0));
    EXPECT_EQ(slots.GetInUse()[1], slots.GetRecord(2));
    EXPECT_EQ(slots.GetInUse()[2], slots.GetRecord(4));
    EXPECT_EQ(slots.TakeFree(), slots.GetRecord(1));
}
