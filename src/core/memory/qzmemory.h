#pragma once
#include <cstdint>
#include <new>
#include <utility>

// Counted heap allocator over malloc/calloc/realloc/free. Every block carries a 16-byte header
// {block address, total size incl. header} in front of the user pointer, so a block is freed from the
// user pointer alone. Three process-wide atomic counters feed the memory statistics. Any thread.
// The global operator new/delete (plain, sized, array, nothrow) are replaced by this allocator.

// Returned by qzmemory_AllocateBlock for callers that write the header words themselves.
struct qzmemory_block
{
    void* block = nullptr;   // the runtime's block; the caller writes the header here
    void* address = nullptr; // the same address
    uint64_t size = 0;       // total bytes, header included
};

// Null when the runtime failed. The counters move before the result is tested, so a failed call still counts.
void* qzmemory_Allocate(uint64_t size, bool zero);
void* qzmemory_Reallocate(void* pointer, uint64_t size); // null pointer: a plain allocation, no free counted
void qzmemory_Free(void* pointer);                       // null does nothing
qzmemory_block qzmemory_AllocateBlock(uint64_t totalSize, bool zero);

// String and list buffers: as above, but a failure writes "out of memory (N bytes)" to stderr and aborts,
// so no caller ever writes through null.
void* qzmemory_AllocateBuffer(uint64_t size, bool zero = false);
void* qzmemory_ReallocateBuffer(void* pointer, uint64_t size);

// count × elementSize + extra, saturated at the largest value so an overflow makes the allocation fail.
uint64_t qzmemory_SaturatedSize(uint64_t count, uint64_t elementSize, uint64_t extra = 0);

// Element-count arrays: count × elementSize + 8 bytes, the count stored in the 8 bytes in front of the
// first element. Returns the first element, or null when the allocation failed or the size overflowed.
void* qzmemory_AllocateArray(uint64_t count, uint64_t elementSize, bool zero);
uint64_t qzmemory_GetArrayCount(const void* first);
void qzmemory_FreeArray(void* first); // null does nothing

// Counter readings (plain loads; exact only at quiescence).
int64_t qzmemory_GetAllocationCount();
int64_t qzmemory_GetFreeCount();
int64_t qzmemory_GetLiveBytes();
int64_t qzmemory_GetLiveBlocks();    // allocations − frees
int64_t qzmemory_GetLiveMegabytes(); // live bytes >> 20

// Gives the pages of freed blocks back to the system. The runtime keeps them, resident, for later allocations;
// after a load (whose buffers and temporary copies are gone again) they are tens of megabytes. Takes a few
// milliseconds: call it when a long piece of work has ended, not in a frame.
void qzmemory_ReturnFreePages();

// Factory of registered types: a zero-filled counted block, then the constructor in place.
// Null when the allocation failed; the caller treats the object as absent.
template <typename T, typename... Args> T* qzmemory_Create(Args&&... args)
{
    static_assert(alignof(T) <= 16, "counted blocks are 16-byte aligned");
    void* memory = qzmemory_Allocate(sizeof(T), true);
    if (memory == nullptr)
    {
        return nullptr;
    }
    return ::new (memory) T(std::forward<Args>(args)...);
}

// Counterpart of qzmemory_Create. Plain delete, which the replaced operator delete turns into qzmemory_Free;
// it also finds the whole object through a virtual destructor.
template <typename T> void qzmemory_Destroy(T* object)
{
    delete object;
}
