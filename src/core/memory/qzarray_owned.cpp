/*
 * Holds the untyped parts of the array helpers, so that the templates pass in only a destructor or
 * delete function.
 */
#include "core/memory/qzarray_owned.h"

#include <cstdio>
#include <cstdlib>

void qzarray_DestroyBackwards(void* storage, std::uint64_t elementSize, std::uint64_t count,
                              void (*destructor)(void* element))
{
    auto* bytes = static_cast<unsigned char*>(storage);
    // The counter stays one above the element index, so the unsigned value can stop at 0: count 3
    // destroys 2, 1, 0.
    for (std::uint64_t i = count; i > 0; --i)
    {
        destructor(bytes + (i - 1) * elementSize);
    }
}

void qzarray_DeleteOwnedPointers(void** storage, void (*deleteObject)(void* object))
{
    if (storage == nullptr)
    {
        return;
    }
    // The count comes from the block itself and covers unused slots too.
    for (std::uint64_t i = qzmemory_GetArrayCount(storage); i > 0; --i)
    {
        if (storage[i - 1] != nullptr)
        {
            deleteObject(storage[i - 1]);
            storage[i - 1] = nullptr;
        }
    }
    qzmemory_FreeArray(storage);
}

void qzarray_OutOfMemory(std::uint64_t bytes)
{
    std::fprintf(stderr, "out of memory (%llu bytes)\n", static_cast<unsigned long long>(bytes));
    std::abort();
}
