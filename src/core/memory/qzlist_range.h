#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// A new list holding copies of the contiguous elements [first, last), with a capacity of exactly their number
// (an empty range gives an empty list without storage).
template <typename T> qzlist<T> qzlist_ConstructFromRange(const T* first, const T* last)
{
    qzlist<T> list;
    const std::uint64_t n = first != nullptr && last > first ? std::uint64_t(last - first) : 0;
    list.Reserve(n);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        list.PushBack(first[i]);
    }
    return list;
}
