/*
 * Drives the counting allocator and checks that its counters move by the exact amount each call
 * should cause. A counters snapshot is taken before and after a call, and the differences are
 * compared, since the absolute values include memory taken by others in the process. Underneath
 * lies one block layout: a 16-byte header in front of the pointer the caller gets, so live bytes
 * rise by the requested size plus 16. Whatever has to be read from a block is copied into locals
 * before it is released, because the bytes may not be touched afterwards.
 */
#include "core/memory/qzmemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

// Allocation failures must return null under the sanitizers too, as they do from glibc.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this hook at startup. By default it ends the process when a request
    // exceeds its limit, so the tests that expect null for huge sizes would never reach their
    // checks.
    return "allocator_may_return_null=1";
}

// The replaced operators also serve GoogleTest, so every counter reading below is a delta taken between two
// points with no assertion macro in between.
namespace
{
// Declaring an object of this type takes the snapshot: the member initialisers read the four
// counters at that point. The place of the declaration among the calls therefore matters, and
// moving it changes what is measured.
struct counters
{
    int64_t allocations = qzmemory_GetAllocationCount();
    int64_t frees = qzmemory_GetFreeCount();
    int64_t liveBytes = qzmemory_GetLiveBytes();
    int64_t liveBlocks = qzmemory_GetLiveBlocks();
};

// The constructor sets two of the four fields on purpose. Giving the other two an initialiser
// would hide a missing zero fill from the test that uses this record.
struct counted_record
{
    counted_record(int32_t a, int32_t b)
        : first(a)
        , second(b)
    {
    }

    int32_t first;
    int32_t second;
    int32_t untouched; // left to the zero fill
    double value;      // left to the zero fill
};
} // namespace

TEST(qzmemory, AllocationCountsSizePlusHeaderAndFreeRestores)
{
    // Size 0 must still give a real, freeable block, which costs 16 live bytes. Sizes are counted
    // without rounding: a request of 1 adds 17 bytes, and 15 adds 31.
    const uint64_t sizes[] = {0, 1, 15, 16, 64, 1000, 1 << 20};
    for (const bool zero : {false, true})
    {
        for (const uint64_t size : sizes)
        {
            const counters before;
            void* pointer = qzmemory_Allocate(size, zero);
            const counters allocated;
            qzmemory_Free(pointer);
            const counters after;

            SCOPED_TRACE(size);
            ASSERT_NE(pointer, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer) % 16, 0u);
            EXPECT_EQ(allocated.allocations - before.allocations, 1);
            EXPECT_EQ(allocated.liveBytes - before.liveBytes, static_cast<int64_t>(size + 16));
            EXPECT_EQ(after.frees - allocated.frees, 1);
            EXPECT_EQ(after.liveBytes, before.liveBytes);
            EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        }
    }
}

TEST(qzmemory, HeaderHoldsBlockAddressAndTotalSize)
{
    char* pointer = static_cast<char*>(qzmemory_Allocate(40, false));
    uint64_t words[2] = {};
    // The header is read before the free, while the block still belongs to the test.
    std::memcpy(words, pointer - 16, sizeof(words));
    qzmemory_Free(pointer);

    EXPECT_EQ(words[0], reinterpret_cast<uint64_t>(pointer - 16));
    // The stored size includes the header: 40 requested bytes plus 16.
    EXPECT_EQ(words[1], 56u);
}

TEST(qzmemory, ZeroFlagGivesZeroedBytes)
{
    unsigned char* pointer = static_cast<unsigned char*>(qzmemory_Allocate(256, true));
    std::array<unsigned char, 256> copy{};
    std::memcpy(copy.data(), pointer, copy.size());
    qzmemory_Free(pointer);

    for (const unsigned char byte : copy)
    {
        EXPECT_EQ(byte, 0);
    }
}

TEST(qzmemory, FreeOfNullChangesNoCounter)
{
    const counters before;
    // A null pointer has no header or array count in front of it, so both calls have to return
    // without looking for one.
    qzmemory_Free(nullptr);
    qzmemory_FreeArray(nullptr);
    const counters after;

    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.frees, before.frees);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
}

TEST(qzmemory, ReallocatingNullCountsAnAllocationAndNoFree)
{
    const counters before;
    // With no old block to release, this behaves as a plain allocation: 32 + 16 = 48 live bytes
    // and an unchanged free count.
    void* pointer = qzmemory_Reallocate(nullptr, 32);
    const counters after;
    qzmemory_Free(pointer);

    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(after.allocations - before.allocations, 1);
    EXPECT_EQ(after.frees, before.frees);
    EXPECT_EQ(after.liveBytes - before.liveBytes, 48);
}

TEST(qzmemory, NAllocationsOfSBytesRaiseLiveBytesByNTimesSPlus16)
{
    struct test_case
    {
        uint64_t count;
        uint64_t size;
    };

    // The header is paid once per block, so many small blocks cost far more than their payload:
    // ten blocks of 8 bytes raise live bytes by 10 * 24 = 240.
    const test_case cases[] = {{1, 0}, {10, 8}, {64, 100}, {7, 4096}};
    for (const auto& [count, size] : cases)
    {
        // Sized for the largest count in the table; a case with more than 64 blocks needs a larger
        // array.
        std::array<void*, 64> blocks{};
        const counters before;
        for (uint64_t i = 0; i < count; ++i)
        {
            blocks[i] = qzmemory_Allocate(size, false);
        }
        const counters allocated;
        for (uint64_t i = 0; i < count; ++i)
        {
            qzmemory_Free(blocks[i]);
        }
        const counters after;

        SCOPED_TRACE(count);
        EXPECT_EQ(allocated.liveBytes - before.liveBytes, static_cast<int64_t>(count * (size + 16)));
        EXPECT_EQ(allocated.liveBlocks - before.liveBlocks, static_cast<int64_t>(count));
        EXPECT_EQ(after.liveBytes, before.liveBytes);
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    }
}

TEST(qzmemory, ReallocationKeepsLiveBlocksAndMovesLiveBytesBySizeDifference)
{
    struct test_case
    {
        uint64_t from;
        uint64_t to;
    };

    // Growing, shrinking, an unchanged size and an empty start. The header cancels out of the
    // difference, so 0 to 5000 adds 5000 live bytes and 5000 to 1 removes 4999.
    const test_case cases[] = {{16, 64}, {64, 16}, {100, 100}, {0, 5000}, {5000, 1}};
    for (const auto& [from, to] : cases)
    {
        unsigned char* pointer = static_cast<unsigned char*>(qzmemory_Allocate(from, false));
        for (uint64_t i = 0; i < from; ++i)
        {
            // Because 7 is odd, the pattern repeats only after 256 bytes, so contents shifted by a
            // smaller distance would not match.
            pointer[i] = static_cast<unsigned char>(i * 7);
        }
        const counters before;
        unsigned char* moved = static_cast<unsigned char*>(qzmemory_Reallocate(pointer, to));
        const counters after;
        uint64_t header[2] = {};
        std::memcpy(header, moved - 16, sizeof(header));
        bool kept = true;
        // Only the bytes that fit both sizes must survive; for 16 to 64 the first 16 are compared,
        // and for 0 to 5000 none.
        for (uint64_t i = 0; i < std::min(from, to); ++i)
        {
            kept = kept && moved[i] == static_cast<unsigned char>(i * 7);
        }
        qzmemory_Free(moved);

        SCOPED_TRACE(from);
        // A reallocation counts as one allocation and one free, even when the size stays at 100.
        EXPECT_EQ(after.allocations - before.allocations, 1);
        EXPECT_EQ(after.frees - before.frees, 1);
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.liveBytes - before.liveBytes, static_cast<int64_t>(to) - static_cast<int64_t>(from));
        EXPECT_EQ(header[0], reinterpret_cast<uint64_t>(moved - 16));
        EXPECT_EQ(header[1], to + 16);
        EXPECT_TRUE(kept);
    }
}

TEST(qzmemory, AllocateBlockLeavesTheHeaderToTheCaller)
{
    const counters before;
    // Here the argument is the total size, header included, so 48 leaves 32 usable bytes and live
    // bytes rise by 48, not 64.
    const qzmemory_block block = qzmemory_AllocateBlock(48, true);
    const counters allocated;
    ASSERT_NE(block.block, nullptr);
    const uint64_t words[2] = {reinterpret_cast<uint64_t>(block.block), block.size};
    // Both header words, block address then total size, must be in place before the pointer 16
    // bytes further on is passed to qzmemory_Free.
    std::memcpy(block.block, words, sizeof(words));
    qzmemory_Free(static_cast<char*>(block.block) + 16);
    const counters after;

    EXPECT_EQ(block.address, block.block);
    EXPECT_EQ(block.size, 48u);
    EXPECT_EQ(allocated.liveBytes - before.liveBytes, 48);
    EXPECT_EQ(allocated.allocations - before.allocations, 1);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
}

TEST(qzmemory, FailedAllocationReturnsNullAndStillCounts)
{
    // 2^62 bytes exceed what the system can provide, yet adding the header does not wrap, so this
    // reaches a genuine allocation failure. The attempt is counted all the same.
    const uint64_t huge = uint64_t{1} << 62;
    const counters before;
    void* pointer = qzmemory_Allocate(huge, false);
    const counters after;

    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(after.allocations - before.allocations, 1);
    EXPECT_EQ(after.frees, before.frees);
}

TEST(qzmemory, SizeNearTheTopDoesNotWrapIntoAShortBlock)
{
    // Adding 16 to this size in 64 bits would wrap to 7, a request that would succeed with a block
    // too short for its own header.
    EXPECT_EQ(qzmemory_Allocate(std::numeric_limits<uint64_t>::max() - 8, false), nullptr);
}

TEST(qzmemory, ArrayStoresItsCountInFrontOfTheFirstElement)
{
    const counters before;
    uint64_t* slots = static_cast<uint64_t*>(qzmemory_AllocateArray(5, 8, true));
    const counters allocated;
    ASSERT_NE(slots, nullptr);
    const uint64_t count = qzmemory_GetArrayCount(slots);
    bool zero = true;
    for (int i = 0; i < 5; ++i)
    {
        zero = zero && slots[i] == 0;
    }
    // The element pointer lies behind the stored count, so it goes back through qzmemory_FreeArray
    // rather than qzmemory_Free.
    qzmemory_FreeArray(slots);
    const counters after;

    EXPECT_EQ(count, 5u);
    EXPECT_TRUE(zero);
    EXPECT_EQ(allocated.liveBytes - before.liveBytes, 5 * 8 + 8 + 16);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(qzmemory, ArrayWhoseByteCountOverflowsIsNull)
{
    struct test_case
    {
        uint64_t count;
        uint64_t elementSize;
    };

    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // 2^61 * 8 wraps to exactly 0. The product of max / 8 and 8 still fits, at 2^64 - 8, but
    // adding the 8-byte count wraps it, so the sum needs its own check.
    const test_case cases[] = {{max, 2}, {uint64_t{1} << 61, 8}, {max / 8, 8}, {2, max}};
    for (const auto& [count, elementSize] : cases)
    {
        SCOPED_TRACE(count);
        EXPECT_EQ(qzmemory_AllocateArray(count, elementSize, true), nullptr);
    }
}

TEST(qzmemory, SaturatedSizeClampsOnOverflow)
{
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // 3 * 5 + 8 = 23. In the last case the product is 2^64 - 2 and fits; only the added 8
    // overflows.
    EXPECT_EQ(qzmemory_SaturatedSize(3, 5, 8), 23u);
    EXPECT_EQ(qzmemory_SaturatedSize(max, 2), max);
    EXPECT_EQ(qzmemory_SaturatedSize(max / 2, 2, 8), max);
}

TEST(qzmemory, CreateZeroFillsThenConstructsAndCounts)
{
    const counters before;
    counted_record* record = qzmemory_Create<counted_record>(-1, 7);
    const counters created;
    ASSERT_NE(record, nullptr);
    const counted_record copy = *record;
    qzmemory_Destroy(record);
    const counters after;

    EXPECT_EQ(copy.first, -1);
    EXPECT_EQ(copy.second, 7);
    EXPECT_EQ(copy.untouched, 0);
    EXPECT_EQ(copy.value, 0.0);
    // A single object has no count word, unlike an array, so only the header is added.
    EXPECT_EQ(created.liveBytes - before.liveBytes, static_cast<int64_t>(sizeof(counted_record) + 16));
    EXPECT_EQ(after.liveBytes, before.liveBytes);
}

TEST(qzmemory, GlobalNewAndDeleteGoThroughTheCounters)
{
    const counters before;
    int64_t* values = new int64_t[4];
    const counters afterArray;
    int64_t* value = new (std::nothrow) int64_t;
    const counters afterNoThrow;
    // Neither new expression has an initialiser, so the zeros are expected from the replaced
    // operators, the nothrow form included.
    const bool zeroFilled = values[0] == 0 && values[3] == 0 && *value == 0;
    delete value;
    delete[] values;
    const counters after;

    EXPECT_TRUE(zeroFilled);
    EXPECT_EQ(afterArray.liveBytes - before.liveBytes, 4 * 8 + 16);
    EXPECT_EQ(afterNoThrow.liveBytes - afterArray.liveBytes, 8 + 16);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(qzmemory, LiveMegabytesIsLiveBytesShiftedBy20)
{
    // The shift rounds down: anything below 1,048,576 live bytes reads as 0.
    EXPECT_EQ(qzmemory_GetLiveMegabytes(), qzmemory_GetLiveBytes() >> 20);
}

TEST(qzmemory, BufferFailureAbortsWithAMessageInsteadOfReturningNull)
{
    // The statement runs in a child process, so its abort does not end the test run. The number is
    // 2^62, the size as requested, without the header; the parentheses are escaped because the
    // text is a regular expression.
    EXPECT_DEATH(qzmemory_AllocateBuffer(uint64_t{1} << 62), "out of memory \\(4611686018427387904 bytes\\)");
}
