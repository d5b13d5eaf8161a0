/*
 * Checks three small containers through their public calls: one that refuses to grow past a fixed
 * bound, one that starts inside itself and moves to the heap, and one that owns the objects behind
 * its pointers. Ownership is checked by counting live objects.
 */
#include "renderer/vulkan/qzrenderer_vulkan_containers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Counts its live instances, to see the owned array delete them.
struct container_counted
{
    container_counted() { ++Live(); }

    ~container_counted() { --Live(); }

    static int& Live()
    {
        // One count serves the whole process, so a test must leave it at zero for the next one.
        static int live = 0;
        return live;
    }
};
} // namespace

TEST(qzrenderer_vulkan_boundedlist, RefusesAnAppendPastItsBound)
{
    qzrenderer_vulkan_boundedlist<uint32_t, 8> sizes;
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(sizes.Append(i));
    }
    EXPECT_FALSE(sizes.Append(8));
    EXPECT_EQ(sizes.GetCount(), 8u);
    EXPECT_EQ(sizes[7], 7u);
}

TEST(qzrenderer_vulkan_smallvector, KeepsItsFirstElementsInsideThenMovesThemToTheHeap)
{
    qzrenderer_vulkan_smallvector<uint64_t, 2, 7> bucket;

    // clang-format off
    const struct { uint32_t count; bool inlined; uint32_t capacity; } steps[] = {
        {1, true, 2}, {2, true, 2}, {3, false, 7}, {7, false, 7}, {8, false, 14}, {15, false, 25},
    };

    // clang-format on
    uint32_t pushed = 0;
    // Each step pushes only what is missing, so the expected capacities hold for one growing
    // vector: the third element moves it out of its two inline slots to 7, the eighth to 14, the
    // fifteenth to 25.
    for (const auto& step : steps)
    {
        while (pushed < step.count)
        {
            bucket.PushBack(pushed * 10);
            ++pushed;
        }
        SCOPED_TRACE(step.count);
        EXPECT_EQ(bucket.IsInline(), step.inlined);
        EXPECT_EQ(bucket.GetCapacity(), step.capacity);
    }
    for (uint32_t i = 0; i < pushed; ++i)
    {
        EXPECT_EQ(bucket[i], i * 10);
    }
    // The last element fills the gap, so order is lost: with 15 pushed, 140 lands at index 0 and
    // 14 remain.
    bucket.RemoveAtSwap(0);
    EXPECT_EQ(bucket[0], (pushed - 1) * 10);
    EXPECT_EQ(bucket.GetCount(), pushed - 1);
}

TEST(qzrenderer_vulkan_ownedarray, DeletesWhatItDropsAndHoldsAtLeastFourSlots)
{
    {
        qzrenderer_vulkan_ownedarray<container_counted> owned;
        owned.Append(new container_counted());
        EXPECT_EQ(owned.GetCapacity(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            owned.Append(new container_counted());
        }
        EXPECT_EQ(owned.GetCapacity(), 14u);
        EXPECT_EQ(container_counted::Live(), 5);
        // The new object makes six for a moment; deleting the replaced one brings the count back
        // to five.
        owned.Replace(0, new container_counted());
        EXPECT_EQ(container_counted::Live(), 5);
        owned.Shrink(3);
        EXPECT_EQ(container_counted::Live(), 3);
    }
    EXPECT_EQ(container_counted::Live(), 0);
}
