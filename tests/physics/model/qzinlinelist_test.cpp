/*
 * Checks a list that keeps its first entries inside itself and moves to the heap when they no
 * longer fit, with order and values preserved.
 */
#include "physics/model/qzinlinelist.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(qzinlinelist, KeepsTheFirst128InlineThenGrowsOnTheHeap)
{
    qzinlinelist<uint64_t, 128> list;
    for (uint64_t i = 0; i < 128; ++i)
    {
        list.PushBack(i);
    }
    EXPECT_TRUE(list.IsInline());
    EXPECT_EQ(list.GetCapacity(), 128u);
    list.PushBack(128);
    EXPECT_FALSE(list.IsInline());
    // The first growth follows the same rule as the next: 128 * 3 / 2 + 8 = 200.
    EXPECT_EQ(list.GetCapacity(), 200u);
    for (uint64_t i = 129; i < 201; ++i)
    {
        list.PushBack(i);
    }
    EXPECT_EQ(list.GetCapacity(), 308u); // 200 * 3 / 2 + 8
    for (uint64_t i = 0; i < list.GetCount(); ++i)
    {
        ASSERT_EQ(list[i], i);
    }
}

TEST(qzinlinelist, RemoveAtKeepsTheOrder)
{
    qzinlinelist<int, 4> list;
    for (int value : {10, 20, 30, 40, 50})
    {
        list.PushBack(value);
    }
    list.RemoveAt(list.Find(20));
    ASSERT_EQ(list.GetCount(), 4u);
    const int expected[] = {10, 30, 40, 50};
    for (uint64_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(list[i], expected[i]);
    }
    EXPECT_EQ(list.Find(99), list.GetCount());
}

TEST(qzinlinelist, PushingAnOwnEntryWhileGrowing)
{
    qzinlinelist<int, 2> list;
    list.PushBack(7);
    list.PushBack(8);
    // The list is full, so this push grows it while the argument still refers to an entry in the
    // old storage; the value must survive the move.
    list.PushBack(list[0]);
    EXPECT_EQ(list[2], 7);
}
