/*
 * Tests where qzfunction keeps its callable and what happens to it on swap, copy, move and
 * destruction. Small callables sit inside the function object, larger ones in a heap block of
 * their own, and the memory counters and GetCallable make the difference visible.
 */
#include "core/memory/qzfunction.h"
#include "core/memory/qzmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Sixteen doubles are 128 bytes, too many to be kept inline.
struct matrix_capture
{
    double m[16];

    double operator()(int i) const { return m[i]; }
};

int Twice(int x)
{
    return 2 * x;
}
} // namespace

TEST(qzfunction, LargeCallableOwnsOneCountedBlockOfItsSize)
{
    matrix_capture capture{};
    capture.m[15] = 2.5;
    const std::int64_t blocks = qzmemory_GetLiveBlocks();
    const std::int64_t bytes = qzmemory_GetLiveBytes();
    auto* function = new qzfunction<double(int)>(capture);
    // Differences go into locals before the first check, so that nothing the checks allocate can
    // shift them.
    const std::int64_t blockDelta = qzmemory_GetLiveBlocks() - blocks;
    const std::int64_t byteDelta = qzmemory_GetLiveBytes() - bytes;
    // The byte counter includes 16 bytes on top of each block's size, here for the function object
    // and below for its 128-byte callable.
    const std::int64_t ownBytes = static_cast<std::int64_t>(sizeof(qzfunction<double(int)>) + 16);
    EXPECT_EQ(blockDelta, 2); // the function object itself and its callable
    EXPECT_EQ(byteDelta - ownBytes, 128 + 16);
    EXPECT_FALSE(function->IsInline());
    EXPECT_EQ(function->GetSize(), 128u);
    EXPECT_EQ((*function)(15), 2.5);

    // Destroy frees the callable alone; the function object's own bytes stay counted until the
    // delete.
    function->Destroy();
    const std::int64_t afterDestroy = qzmemory_GetLiveBytes() - bytes;
    EXPECT_EQ(afterDestroy, ownBytes);
    EXPECT_TRUE(function->IsEmpty());
    delete function;
}

// An inline callable lies within its object, so exchanging bare pointers would leave each function
// pointing into the other. A heap callable can change owner and keep its address. After the first
// swap a returns 20, which the second swap hands to heap.
TEST(qzfunction, SwapKeepsInlinePointersInTheirOwnObjects)
{
    int left = 1;
    int right = 2;
    qzfunction<int()> a([&left] { return left; });
    qzfunction<int()> b([&right] { return right * 10; });
    qzfunction<int()> heap([big = matrix_capture{}] { return static_cast<int>(big.m[0]) + 7; });
    ASSERT_TRUE(a.IsInline());
    ASSERT_TRUE(b.IsInline());
    const void* heapCallable = heap.GetCallable();

    qzfunction<int()>::Swap(a, b);
    EXPECT_TRUE(a.IsInline());
    EXPECT_TRUE(b.IsInline());
    EXPECT_EQ(a(), 20);
    EXPECT_EQ(b(), 1);

    qzfunction<int()>::Swap(a, heap);
    EXPECT_EQ(a.GetCallable(), heapCallable);
    EXPECT_TRUE(heap.IsInline());
    EXPECT_EQ(a(), 7);
    EXPECT_EQ(heap(), 20);
}

TEST(qzfunction, CopiesAreDeepAndEmptyFunctionsAreNeverCalled)
{
    qzfunction<std::uint64_t(std::uint64_t)> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty);
    // A null function pointer makes an empty function, not one that crashes when called.
    qzfunction<int(int)> nullPointer(static_cast<int (*)(int)>(nullptr));
    EXPECT_TRUE(nullPointer.IsEmpty());

    qzfunction<int(int)> pointer(Twice);
    EXPECT_EQ(pointer(21), 42);

    // The captured string owns memory, so a bytewise copy would share it and break once the
    // original is destroyed.
    qzfunction<std::size_t()> original([text = std::string(100, 'x')] { return text.size(); });
    qzfunction<std::size_t()> copy(original);
    EXPECT_NE(copy.GetCallable(), original.GetCallable());
    original.Destroy();
    EXPECT_EQ(copy(), 100u);

    qzfunction<std::size_t()> moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved(), 100u);
    moved = nullptr;
    EXPECT_TRUE(moved.IsEmpty());
}
