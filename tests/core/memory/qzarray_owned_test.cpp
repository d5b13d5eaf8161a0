/*
 * Pins how qzarray_owned grows, shrinks and deletes the objects behind its pointers. Each tracked
 * object writes its tag to a log when destroyed, so the tests can see which objects went and in
 * what order. Deletion runs from the last element to the first.
 */
#include "core/memory/qzarray_owned.h"
#include "core/memory/qzmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
class shape
{
public:
    // Virtual, because the array deletes through shape pointers and ~tracked has to run to write
    // the log.
    virtual ~shape() = default;
};

// Records the order of destruction in a log the test owns.
class tracked : public shape
{
public:
    tracked(int tag, std::vector<int>* log)
        : m_Tag(tag)
        , m_Log(log)
    {
    }

    ~tracked() override { m_Log->push_back(m_Tag); }

    int GetTag() const { return m_Tag; }

private:
    int m_Tag = 0;
    std::vector<int>* m_Log = nullptr;
};
} // namespace

TEST(qzarray_owned, ResizeStorageKeepsAtLeastFourSlots)
{
    qzarray_owned<shape> array;
    array.ResizeStorage(1, false);
    EXPECT_EQ(array.GetCapacity(), 4u);
    EXPECT_EQ(qzmemory_GetArrayCount(array.GetStorage()), 4u);
    array.ResizeStorage(9, true);
    EXPECT_EQ(array.GetCapacity(), 9u);
}

TEST(qzarray_owned, KeepMovesObjectsAndDropDeletesThem)
{
    // Declared outside the block so that it outlives the array, whose destructor still writes to
    // it.
    std::vector<int> log;
    {
        qzarray_owned<shape> array;
        for (int i = 0; i < 6; ++i)
        {
            array.PushBack(new tracked(i, &log));
        }
        EXPECT_EQ(array.GetCapacity(), 10u); // 4, then 4 × 3/2 + 4
        array.ResizeStorage(20, true);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(array.GetCount(), 6u);
        EXPECT_EQ(static_cast<tracked*>(array[5])->GetTag(), 5);

        array.ResizeStorage(4, true); // two objects no longer fit and go with the old slots
        EXPECT_EQ(log, (std::vector<int>{5, 4}));
        EXPECT_EQ(array.GetCount(), 4u);

        log.clear();
        // Without the keep flag the remaining objects are deleted, although eight slots would hold
        // all four.
        array.ResizeStorage(8, false);
        EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(array.GetCount(), 0u);
        array.PushBack(new tracked(7, &log));
        // An empty slot is allowed and counts as an element; on destruction it adds nothing to the
        // log.
        array.PushBack(nullptr);
        array.PushBack(new tracked(8, &log));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<int>{8, 7}));
}

TEST(qzarray_owned, DestroyBackwardsStartsWithTheLastElement)
{
    int elements[4] = {10, 11, 12, 13};
    // Static storage lets the lambda use it without a capture. It keeps its contents between
    // repeated runs, hence the clear.
    static std::vector<int> order;
    order.clear();
    qzarray_DestroyBackwards(elements, sizeof(int), 4,
                             [](void* element) { order.push_back(*static_cast<int*>(element)); });
    EXPECT_EQ(order, (std::vector<int>{13, 12, 11, 10}));
    // Null storage is accepted and has nothing to delete.
    qzarray_DeleteOwnedPointers(static_cast<shape**>(nullptr));
}
