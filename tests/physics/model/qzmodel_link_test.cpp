/*
 * Tests the storage rules of the link record list: when it allocates, when it keeps its block and
 * when its texts are released. FillLinks supplies records, and the tests then compare the global
 * string, block and allocation counters with values taken beforehand. Those counters are shared by
 * the whole process, so the order of snapshot and action matters.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "physics/model/qzmodel_link.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
int g_Object = 0; // an address to point the records at

// Appends to what the list already holds. The texts repeat every five records and include an empty
// one; 64 exceeds the length of each of them.
void FillLinks(qzmodel_linklist& list, uint64_t count)
{
    const char* texts[] = {"Body0", "wing.Force[2]", "1.5 2 3", "", "Fuselage"};
    for (uint64_t i = 0; i < count; ++i)
    {
        list.PushBack(qzmodel_link{&g_Object, nullptr, qzstring::ConstructFromChars(64, texts[i % 5])});
    }
}
} // namespace

TEST(qzmodel_link, ClearListOnAnEmptyListDoesNothing)
{
    qzmodel_linklist list;
    const int64_t allocations = qzmemory_GetAllocationCount();
    qzmodel_link::ClearList(list);
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 0u);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
}

TEST(qzmodel_link, ClearedListRefillsWithoutNewStorage)
{
    const int32_t strings = qzstring::GetLiveCount();
    qzmodel_linklist list;
    FillLinks(list, 5);
    const qzmodel_link* storage = list.data;
    const uint64_t capacity = list.capacity;
    qzmodel_link::ClearList(list);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.data, storage);
    EXPECT_EQ(list.capacity, capacity);
    EXPECT_EQ(qzstring::GetLiveCount(), strings); // every text released

    // Five records fit the kept capacity. The counter also spans the building of the five texts,
    // so that must add no counted allocation either.
    const int64_t allocations = qzmemory_GetAllocationCount();
    FillLinks(list, 5);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    EXPECT_EQ(list.data, storage);
    EXPECT_EQ(list[1].value, qzstring("wing.Force[2]"));
}

TEST(qzmodel_link, FreeListLeavesNoStorage)
{
    const int64_t blocks = qzmemory_GetLiveBlocks();
    const int32_t strings = qzstring::GetLiveCount();
    qzmodel_linklist list;
    FillLinks(list, 7);
    // Seven records outgrow the first block of 4, so the block count also covers the outgrown one.
    qzmodel_link::FreeList(list);
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 0u);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
    EXPECT_EQ(qzstring::GetLiveCount(), strings);
}

TEST(qzmodel_link, ReserveMovesTheRecordsIntoExactStorage)
{
    qzmodel_linklist list;
    FillLinks(list, 3);
    const int32_t strings = qzstring::GetLiveCount();
    const int64_t blocks = qzmemory_GetLiveBlocks();
    qzmodel_link::Reserve(list, 11);
    EXPECT_EQ(list.capacity, 11u);
    EXPECT_EQ(qzstring::GetLiveCount(), strings); // texts moved, none left behind or duplicated
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);  // the old block freed
    ASSERT_EQ(list.count, 3u);
    EXPECT_EQ(list[0].object, &g_Object);
    EXPECT_EQ(list[0].value, qzstring("Body0"));
    EXPECT_EQ(list[2].value, qzstring("1.5 2 3"));

    qzmodel_link::Reserve(list, 2); // below the count: would drop records
    EXPECT_EQ(list.capacity, 11u);
    EXPECT_EQ(list.count, 3u);
}

TEST(qzmodel_link, ListsGrowByHalfPlusFour)
{
    qzmodel_linklist list;
    // Each step is old + old / 2 + 4 in whole numbers: 0 gives 4, 4 gives 10, 10 gives 19, 19
    // gives 32.
    const uint64_t expected[] = {4, 10, 19, 32};
    for (const uint64_t capacity : expected)
    {
        // Fills the free places and adds one record more, which forces exactly one growth per
        // round.
        FillLinks(list, list.capacity - list.count + 1);
        EXPECT_EQ(list.capacity, capacity);
    }
}
