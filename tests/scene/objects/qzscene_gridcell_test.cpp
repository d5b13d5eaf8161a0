/*
 * Checks how a grid cell stores its entries: in place up to 512, in a heap block beyond that, and
 * in order of adding until one is removed. Fill and ExpectEntries share one pattern, entry i
 * holding address Fake(i) and kind i % 10, so a lost or misplaced entry shows up after growth or a
 * move. The other tests cover the empty state, taking over another cell's storage, removal and
 * clearing.
 */
#include "scene/objects/qzscene_gridcell.h"
#include "scene/qzscene_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using qzscene_testing::probeobject;

namespace
{
// Distinct object addresses for entries; never dereferenced by the cell.
qzscene_object* Fake(uint64_t i)
{
    return reinterpret_cast<qzscene_object*>(uintptr_t(0x1000 + 16 * i));
}

void Fill(qzscene_gridcell& cell, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        cell.AddObject(int32_t(i % 10), Fake(i));
    }
}

void ExpectEntries(const qzscene_gridcell& cell, uint64_t count)
{
    ASSERT_EQ(cell.GetEntryCount(), count);
    for (uint64_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(cell.GetEntry(i).object, Fake(i));
        EXPECT_EQ(cell.GetEntry(i).kind_list, int32_t(i % 10));
    }
}
} // namespace

TEST(qzscene_gridcell, NewCellIsEmptyWithRadiusMinusOne)
{
    const qzscene_gridcell cell;
    EXPECT_EQ(cell.radius, -1.0);
    EXPECT_EQ(cell.corners.count, 0u);
    EXPECT_EQ(cell.GetEntryCount(), 0u);
    EXPECT_TRUE(cell.IsInline());
}

TEST(qzscene_gridcell, EntriesMoveToTheHeapAtThe513thAndGrowByHalfPlusFour)
{
    qzscene_gridcell cell;
    Fill(cell, 512);
    EXPECT_TRUE(cell.IsInline());
    EXPECT_EQ(cell.GetCapacity(), 512u);
    // The kind is 512 % 10 = 2, which keeps this entry in the pattern that ExpectEntries checks
    // later.
    cell.AddObject(2, Fake(512));
    EXPECT_FALSE(cell.IsInline());
    // 512 + 256 + 4 = 772.
    EXPECT_EQ(cell.GetCapacity(), 772u);
    for (uint64_t i = 513; i < 600; ++i)
    {
        cell.AddObject(int32_t(i % 10), Fake(i));
    }
    ExpectEntries(cell, 600);
    for (uint64_t i = 600; i < 773; ++i)
    {
        cell.AddObject(int32_t(i % 10), Fake(i));
    }
    // The 773rd entry no longer fits in 772, so the capacity becomes 772 + 386 + 4 = 1162.
    EXPECT_EQ(cell.GetCapacity(), 1162u);
    ExpectEntries(cell, 773);
}

TEST(qzscene_gridcell, MovedCellKeepsItsEntriesInlineOrOnTheHeap)
{
    for (const uint64_t count : {3u, 600u})
    {
        SCOPED_TRACE(count);
        qzscene_gridcell source;
        Fill(source, count);
        source.centre = qzvector3d{1.0, 2.0, 3.0};
        source.radius = 7.0;
        source.corners.count = 8;
        source.corners.points[7] = qzvector3d{4.0, 5.0, 6.0};
        // Only a heap block can change owner; inline entries live inside the cell, so their
        // address cannot carry over and is not compared.
        const qzscene_cellentry* heap = source.IsInline() ? nullptr : &source.GetEntry(0);
        qzscene_gridcell target;
        Fill(target, 700); // its own heap block is freed first
        target.MoveFrom(source);
        ExpectEntries(target, count);
        EXPECT_EQ(target.radius, 7.0);
        EXPECT_EQ(target.centre.y, 2.0);
        EXPECT_EQ(target.corners.count, 8u);
        EXPECT_EQ(target.corners.points[7].z, 6.0);
        if (heap != nullptr)
        {
            EXPECT_EQ(&target.GetEntry(0), heap); // taken over, not copied
        }
        EXPECT_EQ(source.GetEntryCount(), 0u);
        EXPECT_TRUE(source.IsInline());
        source.AddObject(1, Fake(1)); // the source stays usable
        EXPECT_EQ(source.GetEntryCount(), 1u);
    }
}

TEST(qzscene_gridcell, RemoveObjectMovesTheLastEntryIntoTheGap)
{
    qzscene_gridcell cell;
    Fill(cell, 4);
    EXPECT_TRUE(cell.RemoveObject(Fake(1)));
    ASSERT_EQ(cell.GetEntryCount(), 3u);
    // Order is not kept: entries 0, 1, 2, 3 become 0, 3, 2.
    EXPECT_EQ(cell.GetEntry(1).object, Fake(3));
    EXPECT_FALSE(cell.RemoveObject(Fake(1)));
    cell.Clear();
    EXPECT_EQ(cell.GetEntryCount(), 0u);
    EXPECT_EQ(cell.radius, -1.0);
}
