/*
 * Checks how the scene's draw lists collect entries by kind and blend mode, and how one mark per
 * object ID records that an object was added. AddDrawEntry picks the list from the kind and the
 * blended flag and sets the mark that IsDrawn reads. The marks grow on demand, are handed over by
 * Move and are cleared by BeginCollection. The last test runs whole frames to show that a refill
 * needs no new storage.
 */
#include "core/memory/qzmemory.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/qzscene_testing.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <cstdint>

using qzscene_testing::probeobject;

namespace
{
// Adds the mark bytes up, which equals the number of marked objects as long as a mark is 0 or 1.
uint64_t CountMarks(const qzscene_drawlists& lists)
{
    uint64_t set = 0;
    for (uint8_t mark : lists.drawn)
    {
        set += mark;
    }
    return set;
}
} // namespace

TEST(qzscene_drawlists, InitGivesEmptyListsAnd1024Marks)
{
    qzscene_drawlists lists;
    lists.Init();
    EXPECT_EQ(lists.drawn.count, 1024u);
    EXPECT_EQ(CountMarks(lists), 0u);
    for (const auto& kind : lists.kinds)
    {
        EXPECT_EQ(kind.opaque.entries.count, 0u);
        EXPECT_EQ(kind.blended.entries.count, 0u);
    }
    EXPECT_EQ(lists.merged.entries.count, 0u);
}

TEST(qzscene_drawlists, AddDrawEntryFillsTheEntryAndMarksTheObject)
{
    qzscene_drawlists lists;
    lists.Init();
    qzxglpatch patch;
    probeobject object(nullptr);
    object.id = 17;
    qzmatrix4d transform;
    transform.m[13] = 4.0;
    lists.AddDrawEntry(3, 0, &object, transform, 12.5, &patch, patch.shader_ids, 6);
    // The same object goes into the blended list as well, so the kind holds two entries while the
    // mark count below stays at 1.
    lists.AddDrawEntry(3, 1, &object, transform, 1.0, nullptr, nullptr, 0);
    ASSERT_EQ(lists.kinds[3].opaque.entries.count, 1u);
    ASSERT_EQ(lists.kinds[3].blended.entries.count, 1u);
    const qzscene_drawentry& entry = lists.kinds[3].opaque.entries[0];
    EXPECT_EQ(entry.object, &object);
    EXPECT_EQ(entry.patch, &patch);
    EXPECT_EQ(entry.pass_keys, patch.shader_ids);
    EXPECT_EQ(entry.transform.m[13], 4.0);
    EXPECT_EQ(entry.depth, 12.5);
    EXPECT_EQ(entry.sort_group, 6);
    EXPECT_TRUE(lists.IsDrawn(17));
    EXPECT_FALSE(lists.IsDrawn(16));
    EXPECT_EQ(CountMarks(lists), 1u);
}

// An ID at or past the end grows the marks to the larger of twice the ID and 512; an ID inside
// leaves them alone. With no marks, 257 gives 514 and 256 gives 512, while 512 marks hold ID 511
// but must grow to 1024 for ID 512. A negative ID sets no mark and reads as not drawn.
TEST(qzscene_drawlists, MarksGrowToTwiceTheIdOrTo512)
{
    const struct
    {
        const char* name;
        uint64_t marksBefore;
        int32_t id;
        uint64_t marksAfter;
    } cases[] = {
        {"ID 700 beyond 512", 512, 700, 1400}, {"ID 512 at the end", 512, 512, 1024},
        {"ID 511 inside", 512, 511, 512},      {"small ID, no marks", 0, 10, 512},
        {"ID 0, no marks", 0, 0, 512},         {"ID 256, no marks", 0, 256, 512},
        {"ID 257, no marks", 0, 257, 514},     {"negative ID", 512, -1, 512},
        {"negative ID, no marks", 0, -5, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzscene_drawlists lists;
        lists.drawn.Resize(c.marksBefore, 0);
        probeobject object(nullptr);
        object.id = c.id;
        lists.AddDrawEntry(0, 0, &object, qzmatrix4d(), 0.0, nullptr, nullptr, 0);
        EXPECT_EQ(lists.drawn.count, c.marksAfter);
        EXPECT_EQ(CountMarks(lists), c.id >= 0 ? 1u : 0u);
        EXPECT_EQ(lists.IsDrawn(c.id), c.id >= 0);
        EXPECT_EQ(lists.kinds[0].opaque.entries.count, 1u); // the entry is added in every case
    }
}

TEST(qzscene_drawlists, KindListOutsideTheTenAddsNothing)
{
    qzscene_drawlists lists;
    lists.Init();
    probeobject object(nullptr);
    object.id = 3;
    // Valid kinds run from 0 to 9, so -1 and 10 are the nearest values outside. A rejected kind
    // must leave the object unmarked too.
    for (int32_t kind : {-1, 10, 1000})
    {
        lists.AddDrawEntry(kind, 0, &object, qzmatrix4d(), 0.0, nullptr, nullptr, 0);
    }
    EXPECT_EQ(CountMarks(lists), 0u);
}

TEST(qzscene_drawlists, MoveLeavesTheSourceEmpty)
{
    qzscene_drawlists source;
    source.Init();
    probeobject object(nullptr);
    object.id = 2;
    source.AddDrawEntry(9, 1, &object, qzmatrix4d(), 0.0, nullptr, nullptr, 0);
    qzscene_drawlists target;
    target.Init();
    source.Move(target);
    EXPECT_EQ(target.kinds[9].blended.entries.count, 1u);
    EXPECT_TRUE(target.IsDrawn(2));
    EXPECT_EQ(source.kinds[9].blended.entries.count, 0u);
    EXPECT_EQ(source.drawn.count, 0u);
    EXPECT_EQ(source.drawn.data, nullptr);
}

TEST(qzscene_drawlists, BeginCollectionEmptiesTheKindListsAndClearsTheMarks)
{
    qzscene_drawlists lists;
    lists.Init();
    probeobject object(nullptr);
    object.id = 40;
    lists.AddDrawEntry(5, 0, &object, qzmatrix4d(), 0.0, nullptr, nullptr, 0);
    // Builds the index first, so that the zero index count checked below comes from
    // BeginCollection.
    lists.kinds[5].opaque.BuildIndex();
    lists.merged.entries.EmplaceBack();
    lists.BeginCollection();
    EXPECT_EQ(lists.kinds[5].opaque.entries.count, 0u);
    EXPECT_EQ(lists.kinds[5].opaque.index.count, 0u);
    EXPECT_EQ(CountMarks(lists), 0u);
    EXPECT_EQ(lists.merged.entries.count, 1u); // left to the pass that fills it
}

// A frame: collect, index and sort every list. The second frame of the same size reuses all storage.
TEST(qzscene_drawlists, RefillingWithTheSameCountAllocatesNothing)
{
    qzscene_drawlists lists;
    lists.Init();
    qzxglpatch patch;
    probeobject object(nullptr);
    auto frame = [&]()
    {
        lists.BeginCollection();
        for (int32_t i = 0; i < 3000; ++i)
        {
            // IDs 1 to 900 fit the 1024 marks from Init, so the marks don't grow here. Each kind
            // gets 300 of the 3000 entries: 100 blended and 200 opaque.
            object.id = 1 + i % 900;
            lists.AddDrawEntry(i % 10, uint8_t(i % 3 == 0), &object, qzmatrix4d(), double(i % 37), &patch,
                               patch.shader_ids, 0);
        }
        for (auto& kind : lists.kinds)
        {
            kind.opaque.SortByShader(1);
            kind.blended.SortByDepth();
        }
    };
    frame();
    // Read after the first frame, which may allocate while the lists grow to their size.
    const int64_t allocations = qzmemory_GetAllocationCount();
    frame();
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
}
