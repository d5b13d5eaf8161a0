#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <type_traits>

class qztokens;
class qzuniverse;

// Housekeeping of the loader's lists. Loading thread only.

// Releases every token and returns the list to its inline room (a heap block is freed); count 0.
void qzmodel_ClearTokens(qztokens& tokens);

// Deletes every non-null object in list order and sets the count to 0; the storage stays.
void qzmodel_DeleteObjects(qzlist<qzuniverse*>& objects);

// Appends other's entries in order (other may be the list itself). Short of room, the list grows to the larger
// of the needed count and capacity × 3/2 + 8, so a large append reallocates once.
template <typename T, uint64_t Step> void qzlist_AppendList(qzlist<T, Step>& list, const qzlist<T, Step>& other)
{
    static_assert(std::is_trivially_copyable_v<T>, "for lists of ids and pointers");
    const uint64_t added = other.count;
    const uint64_t needed = list.count + added;
    if (needed > list.capacity)
    {
        const uint64_t grown = list.capacity * 3 / 2 + 8;
        list.Reserve(needed > grown ? needed : grown);
    }
    // Read through other only now: when it is the list, its data has just moved.
    for (uint64_t i = 0; i < added; ++i)
    {
        list.data[list.count + i] = other.data[i];
    }
    list.count = needed;
}
