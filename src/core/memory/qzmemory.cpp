/*
 * Adds a bookkeeping header to heap blocks, so that they can be counted and released from the user
 * pointer alone. An allocation pads the request, writes the header and returns the address behind
 * it; resizing and freeing step back to that header for the runtime's address and the size to
 * subtract. The buffer and array helpers and the replaced operator new and delete run through the
 * same routines and share the three atomic counters. A pointer of other origin must not be freed
 * or resized here, since the bytes in front of it would be taken for a header.
 */
#include "core/memory/qzmemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// Two 8-byte words, the block address at offset 0 and the total size at offset 8. A multiple of 16
// also preserves the alignment that malloc gives on 64-bit targets.
constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kCountSize = 8; // element count in front of an array's first element
constexpr uint64_t kMaxSize = std::numeric_limits<uint64_t>::max();

// Zero-initialised before any dynamic initialiser runs, so allocations from static constructors count too.
std::atomic<int64_t> g_Allocations{0};
std::atomic<int64_t> g_Frees{0};
std::atomic<int64_t> g_LiveBytes{0};

// A request near 2^64 would wrap when the header is added and hand out a short block; saturating
// makes the runtime refuse it.
uint64_t TotalSize(uint64_t size)
{
    // Compared before adding, because the sum itself could wrap: 100 gives 116, while a size
    // already saturated stays at the maximum.
    return size > kMaxSize - kHeaderSize ? kMaxSize : size + kHeaderSize;
}

// Takes the size with the header, the same figure that CountFree later reads back, so a block's
// allocation and release cancel out.
void CountAllocation(uint64_t total)
{
    g_Allocations.fetch_add(1, std::memory_order_seq_cst);
    g_LiveBytes.fetch_add(static_cast<int64_t>(total), std::memory_order_seq_cst);
}

void CountFree(const void* pointer)
{
    uint64_t total = 0;
    // The size word sits in the second half of the header, so this must run before the runtime
    // releases or resizes the block.
    std::memcpy(&total, static_cast<const char*>(pointer) - 8, sizeof(total));
    g_Frees.fetch_add(1, std::memory_order_seq_cst);
    g_LiveBytes.fetch_sub(static_cast<int64_t>(total), std::memory_order_seq_cst);
}

void* BlockOf(void* pointer)
{
    void* block = nullptr;
    std::memcpy(&block, static_cast<char*>(pointer) - kHeaderSize, sizeof(block));
    return block;
}

void* WriteHeader(void* block, uint64_t total)
{
    // Written again after a realloc too: the runtime copies the old header along with the data,
    // and its address word would be stale if the block had moved.
    std::memcpy(block, &block, sizeof(block));
    std::memcpy(static_cast<char*>(block) + 8, &total, sizeof(total));
    return static_cast<char*>(block) + kHeaderSize;
}

// malloc and calloc take size_t; on a 64-bit target that is the same width.
void* RuntimeAllocate(uint64_t total, bool zero)
{
    return zero ? std::calloc(1, static_cast<size_t>(total)) : std::malloc(static_cast<size_t>(total));
}

[[noreturn]] void OutOfMemory(uint64_t size)
{
    // Reports the size the caller asked for, without the header.
    std::fprintf(stderr, "out of memory (%llu bytes)\n", static_cast<unsigned long long>(size));
    std::abort();
}

void* NewBlock(std::size_t size)
{
    // A new handler may release memory, install another handler, throw or end the process; if it
    // returns, the allocation is tried again.
    for (;;)
    {
        // A size of 0 still asks the runtime for 16 bytes, so new never answers null for it.
        void* pointer = qzmemory_Allocate(size, true);
        if (pointer != nullptr)
        {
            return pointer;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
        {
            throw std::bad_alloc(); // the language requires it of the throwing forms; returning null is undefined
        }
        handler();
    }
}

void* NewBlockNoThrow(std::size_t size) noexcept
{
    return qzmemory_Allocate(size, true);
}
} // namespace

void* qzmemory_Allocate(uint64_t size, bool zero)
{
    const uint64_t total = TotalSize(size);
    void* block = RuntimeAllocate(total, zero);
    CountAllocation(total);
    if (block == nullptr)
    {
        return nullptr;
    }
    return WriteHeader(block, total);
}

void* qzmemory_Reallocate(void* pointer, uint64_t size)
{
    void* oldBlock = nullptr;
    if (pointer != nullptr)
    {
        // A resize counts as one free plus one allocation, leaving the number of live blocks
        // unchanged. Going from 100 to 300 bytes subtracts 116 and adds 316, a net 200.
        CountFree(pointer);
        oldBlock = BlockOf(pointer);
    }
    const uint64_t total = TotalSize(size);
    // With a null oldBlock realloc acts as malloc. Bytes gained by growing are not zeroed.
    void* block = std::realloc(oldBlock, static_cast<size_t>(total));
    CountAllocation(total);
    if (block == nullptr)
    {
        return nullptr;
    }
    return WriteHeader(block, total);
}

void qzmemory_Free(void* pointer)
{
    if (pointer == nullptr)
    {
        return;
    }
    CountFree(pointer);
    std::free(BlockOf(pointer));
}

qzmemory_block qzmemory_AllocateBlock(uint64_t totalSize, bool zero)
{
    // No header is added to the size here, as the caller has already included it. The block may be
    // null and has to be tested before the header is written.
    void* block = RuntimeAllocate(totalSize, zero);
    CountAllocation(totalSize);
    return {block, block, totalSize};
}

void* qzmemory_AllocateBuffer(uint64_t size, bool zero)
{
    void* pointer = qzmemory_Allocate(size, zero);
    if (pointer == nullptr)
    {
        OutOfMemory(size);
    }
    return pointer;
}

void* qzmemory_ReallocateBuffer(void* pointer, uint64_t size)
{
    void* result = qzmemory_Reallocate(pointer, size);
    if (result == nullptr)
    {
        OutOfMemory(size);
    }
    return result;
}

uint64_t qzmemory_SaturatedSize(uint64_t count, uint64_t elementSize, uint64_t extra)
{
    uint64_t bytes = 0;
    // Either step may overflow, so both are checked: 3 elements of 12 bytes plus 8 give 44.
    if (__builtin_mul_overflow(count, elementSize, &bytes) || __builtin_add_overflow(bytes, extra, &bytes))
    {
        return kMaxSize;
    }
    return bytes;
}

void* qzmemory_AllocateArray(uint64_t count, uint64_t elementSize, bool zero)
{
    const uint64_t size = qzmemory_SaturatedSize(count, elementSize, kCountSize);
    if (size == kMaxSize)
    {
        return nullptr; // never hand out a short block for a wrapped size
    }
    char* user = static_cast<char*>(qzmemory_Allocate(size, zero));
    if (user == nullptr)
    {
        return nullptr;
    }
    // The count takes the first 8 user bytes, so the address returned is not the one qzmemory_Free
    // expects; only qzmemory_FreeArray steps back to it.
    std::memcpy(user, &count, sizeof(count));
    return user + kCountSize;
}

uint64_t qzmemory_GetArrayCount(const void* first)
{
    uint64_t count = 0;
    // There is no null test: first must come from qzmemory_AllocateArray.
    std::memcpy(&count, static_cast<const char*>(first) - kCountSize, sizeof(count));
    return count;
}

void qzmemory_FreeArray(void* first)
{
    if (first != nullptr)
    {
        qzmemory_Free(static_cast<char*>(first) - kCountSize);
    }
}

int64_t qzmemory_GetAllocationCount()
{
    return g_Allocations.load();
}

int64_t qzmemory_GetFreeCount()
{
    return g_Frees.load();
}

int64_t qzmemory_GetLiveBytes()
{
    return g_LiveBytes.load();
}

int64_t qzmemory_GetLiveBlocks()
{
    return g_Allocations.load() - g_Frees.load();
}

int64_t qzmemory_GetLiveMegabytes()
{
    // Rounds down, so 3000000 bytes read as 2.
    return g_LiveBytes.load() >> 20;
}

void qzmemory_ReturnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Every heap object of the program, the standard library's and the test framework's included, is a
// zero-filled counted block. The std::align_val_t forms stay the runtime's own: they pair with each other.
void* operator new(std::size_t size)
{
    return NewBlock(size);
}

void* operator new[](std::size_t size)
{
    return NewBlock(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size);
}

void operator delete(void* pointer) noexcept
{
    qzmemory_Free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    qzmemory_Free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    // The size passed in is not needed, because the header holds the block's own.
    qzmemory_Free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    qzmemory_Free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    qzmemory_Free(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    qzmemory_Free(pointer);
}
