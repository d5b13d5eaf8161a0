/*
 * Checks how a draw list builds its index and sorts it by depth, by shader key and mesh, by group,
 * by own model and by depth pass key. Sorting rearranges the pointers in the index while the
 * entries stay where they were added, so an expected order is written as a list of insertion
 * numbers. Add appends entries with just the fields a sort reads, and Order turns the sorted index
 * back into those numbers. The Sort methods can be called straight after adding, while a direct
 * MergeSort here follows a BuildIndex.
 */
#include "scene/draw/qzscene_drawlist.h"
#include "scene/qzscene_testing.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using qzscene_testing::probeobject;

namespace
{
// Appends an entry without touching the index. The pass keys refer to the patch's own values
// instead of a copy, so the patch must outlive the use of the list. Without a patch the keys are
// null.
qzscene_drawentry* Add(qzscene_drawlist& list, double depth, qzxglpatch* patch = nullptr,
                       qzscene_object* object = nullptr, int32_t sortGroup = 0)
{
    qzscene_drawentry* entry = list.entries.EmplaceBack();
    entry->depth = depth;
    entry->patch = patch;
    entry->pass_keys = patch != nullptr ? patch->shader_ids : nullptr;
    entry->object = object;
    entry->sort_group = sortGroup;
    return entry;
}

// Entry numbers (positions in entries) in index order.
std::vector<uint64_t> Order(const qzscene_drawlist& list)
{
    std::vector<uint64_t> order;
    for (const qzscene_drawentry* entry : list.index)
    {
        // The index points into the storage of entries, so subtracting its start gives the
        // insertion number.
        order.push_back(uint64_t(entry - list.entries.data));
    }
    return order;
}
} // namespace

TEST(qzscene_drawlist, BuildIndexReservesAtLeast1024AndKeepsAnExistingOrder)
{
    qzscene_drawlist list;
    for (double depth : {1.0, 3.0, 2.0})
    {
        Add(list, depth);
    }
    list.BuildIndex();
    EXPECT_GE(list.index.capacity, 1024u);
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{0, 1, 2}));
    // Depth 3 is entry 1, depth 2 is entry 2 and depth 1 is entry 0, hence 1, 2, 0. Since this
    // differs from insertion order, the second BuildIndex below would be caught if it started
    // over.
    list.SortByDepth();
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{1, 2, 0}));
    list.BuildIndex(); // already built and sorted
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{1, 2, 0}));
    list.FreeAll();
}

TEST(qzscene_drawlist, SortByDepthGoesFarToNearAndKeepsInsertionOrderForTies)
{
    // In the ties case both entries of depth 2 come first, as 1 and 3, followed by those of depth
    // 1 as 0, 2 and 4. The empty list must sort without trouble and give an empty order.
    const struct
    {
        const char* name;
        std::vector<double> depths;
        std::vector<uint64_t> order;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {4.0}, {0}},
        {"ties", {1.0, 2.0, 1.0, 2.0, 1.0}, {1, 3, 0, 2, 4}},
        {"ascending", {1.0, 2.0, 3.0, 4.0, 5.0}, {4, 3, 2, 1, 0}},
        {"descending", {5.0, 4.0, 3.0, 2.0, 1.0}, {0, 1, 2, 3, 4}},
        {"all equal", {7.0, 7.0, 7.0}, {0, 1, 2}},
        {"odd length", {3.0, 1.0, 2.0, 5.0, 4.0, 0.0, 6.0}, {6, 3, 4, 0, 2, 1, 5}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzscene_drawlist list;
        for (double depth : c.depths)
        {
            Add(list, depth);
        }
        list.SortByDepth();
        EXPECT_EQ(Order(list), c.order);
        list.FreeAll();
    }
}

TEST(qzscene_drawlist, SortByDepthMatchesAStableDescendingSort)
{
    // A fixed seed repeats the same depths on each run with the same standard library.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> depth(0, 99); // many duplicates
    // Covers a power of two, lengths that do not halve evenly, the smallest lists, and 1537, which
    // exceeds the 1024 slots that the index reserves at least.
    for (int size : {1000, 1024, 1, 2, 3, 1537})
    {
        SCOPED_TRACE(size);
        qzscene_drawlist list;
        std::vector<std::pair<double, uint64_t>> reference;
        for (int i = 0; i < size; ++i)
        {
            const double d = depth(random);
            Add(list, d);
            reference.emplace_back(d, uint64_t(i));
        }
        // The strict comparison makes equal depths tie, and the stable sort then leaves them in
        // insertion order, which is what the list has to match.
        std::stable_sort(reference.begin(), reference.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<uint64_t> expected;
        for (const auto& r : reference)
        {
            expected.push_back(r.second);
        }
        list.SortByDepth();
        EXPECT_EQ(Order(list), expected);
        list.FreeAll();
    }
}

TEST(qzscene_drawlist, EntryWithoutPatchComparesFalseBothWays)
{
    qzxglpatch patch;
    qzscene_drawlist list;
    Add(list, 0.0, nullptr);
    Add(list, 0.0, &patch);
    // False both ways does not mean that the order is kept. The merge takes the left head only
    // when the comparison says true, so these two entries end up swapped, as 1, 0. A comparison
    // that should keep ties in order has to return true for them.
    EXPECT_FALSE(qzscene_drawlist::CompareShader(0, &list.entries[0], &list.entries[1]));
    EXPECT_FALSE(qzscene_drawlist::CompareShader(0, &list.entries[1], &list.entries[0]));
    // Merging therefore takes the right run's head first.
    list.SortByShader(0);
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{1, 0}));
    list.FreeAll();
}

TEST(qzscene_drawlist, SortByShaderGroupsByPassKeyThenMesh)
{
    // Patches in one array: their mesh keys (the stand-in identity) ascend with the position.
    qzxglpatch patches[4];
    const uint32_t keys[4] = {30, 10, 30, 10}; // pass 3 keys
    for (int i = 0; i < 4; ++i)
    {
        patches[i].shader_ids[3] = keys[i];
        // These keys run from 100 down to 97, so sorting by the wrong pass would put the patches
        // in reverse.
        patches[i].shader_ids[0] = uint32_t(100 - i); // another pass's key must not matter
    }
    qzscene_drawlist list;
    // Patch 1 is entry 3, patch 3 is entries 2 and 5, patch 0 is entries 1 and 6, and patch 2 is
    // entries 0 and 4. Reading them in that order gives the expected list below.
    const int sequence[] = {2, 0, 3, 1, 2, 3, 0};
    for (int p : sequence)
    {
        Add(list, 0.0, &patches[p]);
    }
    list.SortByShader(3);
    // Key 10 (patches 1, 3) before key 30 (patches 0, 2); per key by mesh, then insertion order.
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{3, 2, 5, 1, 6, 0, 4}));
    list.FreeAll();
}

TEST(qzscene_drawlist, CompareGroupShaderOrdersByGroupThenKeyThenMesh)
{
    qzxglpatch patches[2];
    patches[0].shader_ids[1] = 5;
    patches[1].shader_ids[1] = 5;
    qzxglpatch other;
    other.shader_ids[1] = 9;
    qzscene_drawlist list;
    Add(list, 0.0, &patches[1], nullptr, 2); // 0
    Add(list, 0.0, &other, nullptr, 1);      // 1
    Add(list, 0.0, &patches[0], nullptr, 1); // 2
    Add(list, 0.0, &patches[1], nullptr, 1); // 3
    Add(list, 0.0, &patches[0], nullptr, 0); // 4
    // MergeSort works on the index as it stands, so it has to be built first when no Sort method
    // is used.
    list.BuildIndex();
    list.MergeSort([](const qzscene_drawentry* a, const qzscene_drawentry* b)
                   { return qzscene_drawlist::CompareGroupShader(1, a, b); });
    // Group 0 leads with entry 4. In group 1 key 5 precedes key 9, and within key 5 the lower
    // patch comes first, giving 2, 3, 1. Entry 0 is last because of its group, although its key 5
    // is lower than 9.
    EXPECT_EQ(Order(list), (std::vector<uint64_t>{4, 2, 3, 1, 0}));
    list.FreeAll();
}

TEST(qzscene_drawlist, CompareOwnModelKeepsOrderAndPutsTheOwnModelLast)
{
    probeobject scenery(nullptr);
    probeobject own(nullptr, qzscene_object::kPartsByPatch, nullptr, true);

    // In the mixed case the scenery entries 1, 3 and 4 come first and the own model's 0 and 2
    // follow, each set in insertion order. The two uniform cases hold nothing but ties and must
    // come out unchanged.
    const struct
    {
        const char* name;
        std::vector<bool> own;
        std::vector<uint64_t> order;
    } cases[] = {
        {"all scenery", {false, false, false, false, false}, {0, 1, 2, 3, 4}},
        {"all own", {true, true, true}, {0, 1, 2}},
        {"mixed", {true, false, true, false, false}, {1, 3, 4, 0, 2}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzscene_drawlist list;
        for (bool isOwn : c.own)
        {
            Add(list, 0.0, nullptr, isOwn ? static_cast<qzscene_object*>(&own) : &scenery);
        }
        list.BuildIndex();
        list.MergeSort(qzscene_drawlist::CompareOwnModel);
        EXPECT_EQ(Order(list), c.order);
        list.FreeAll();
    }
}

TEST(qzscene_drawlist, SortByDepthPassKeyAscends)
{
    qzxglpatch patches[5];
    const uint32_t keys[5] = {7, 3, 9, 3, 1};
    // A single entry leaves nothing to compare, but the sort must still build the index.
    qzscene_drawlist single;
    Add(single, 0.0, &patches[0]);
    single.SortByDepthPassKey();
    EXPECT_EQ(Order(single), (std::vector<uint64_t>{0}));
    single.FreeAll();

    qzscene_drawlist list;
    for (int i = 0; i < 5; ++i)
    {
        patches[i].shader_ids[2] = keys[i];
        Add(list, 0.0, &patches[i]);
    }
    Add(list, 0.0, nullptr); // no keys: 0
    list.SortByDepthPassKey();
    // Keys are compared instead of entry numbers because two patches share key 3, and their order
    // among themselves is not part of the check.
    std::vector<int32_t> sorted;
    for (const qzscene_drawentry* entry : list.index)
    {
        sorted.push_back(qzscene_drawlist::GetPassKey(entry, 2));
    }
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 3, 3, 7, 9}));
    list.FreeAll();
}

TEST(qzscene_drawlist, SortByShaderGroupsPatchesOfOneSharedMeshData)
{
    // Patches 0 and 2 share one mesh data, patch 1 has its own; all carry one shader key.
    qzxglpatch patches[3] = {qzscene_testing::MakePatch(), qzscene_testing::MakePatch(true),
                             qzscene_testing::MakePatch()};
    std::shared_ptr<qzxglmeshdata> shared;
    std::shared_ptr<qzxglmeshdata> own;
    // The first call fills the empty shared pointer, and the third passes the same pointer again,
    // so patches 0 and 2 end up on one mesh data.
    ASSERT_TRUE(qzxglmeshdata_AddPatch(patches[0], shared, false));
    ASSERT_TRUE(qzxglmeshdata_AddPatch(patches[1], own, false));
    ASSERT_TRUE(qzxglmeshdata_AddPatch(patches[2], shared, false));
    EXPECT_EQ(qzscene_drawlist::GetMeshKey(&patches[0]), qzscene_drawlist::GetMeshKey(&patches[2]));
    EXPECT_NE(qzscene_drawlist::GetMeshKey(&patches[0]), qzscene_drawlist::GetMeshKey(&patches[1]));
    EXPECT_EQ(qzscene_drawlist::GetMeshKey(nullptr), 0u);
    qzscene_drawlist list;
    for (qzxglpatch& patch : patches)
    {
        Add(list, 0.0, &patch);
    }
    list.SortByShader(0);
    const std::vector<uint64_t> order = Order(list);
    const auto at = [&order](uint64_t entry) { return std::find(order.begin(), order.end(), entry) - order.begin(); };
    // With equal shader keys only the mesh key decides. Which mesh sorts first is not fixed, so
    // the check asks only that entries 0 and 2 are neighbours. In insertion order they would be 2
    // apart, with entry 1 between them.
    EXPECT_EQ(std::abs(at(0) - at(2)), 1);
}
