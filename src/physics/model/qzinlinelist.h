#pragma once
#include "core/memory/qzmemory.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

// Growable array of plain values whose first N entries live inside the object, so short lists need no heap
// block. Entry N + 1 moves the list into a heap block of N * 3 / 2 + 8 entries (200 for N = 128); a full heap
// block grows to capacity * 3 / 2 + 8. Not synchronised; the owner locks when it is shared.
template <typename T, std::uint64_t N> class qzinlinelist
{
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved bytewise");

public:
    qzinlinelist() = default;
    qzinlinelist(const qzinlinelist&) = delete; // data may point into the object itself
    qzinlinelist& operator=(const qzinlinelist&) = delete;

    ~qzinlinelist()
    {
        if (data != m_Inline)
        {
            qzmemory_Free(data);
        }
    }

    void PushBack(const T& value)
    {
        if (count == m_Capacity)
        {
            const T copy = value; // the value may be one of our own entries
            Grow();
            data[count++] = copy;
            return;
        }
        data[count++] = value;
    }

    // Keeps the order of the later entries.
    void RemoveAt(std::uint64_t index)
    {
        assert(index < count);
        for (std::uint64_t i = index; i + 1 < count; ++i)
        {
            data[i] = data[i + 1];
        }
        --count;
    }

    // Index of the first entry equal to value, or count when there is none.
    std::uint64_t Find(const T& value) const
    {
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (data[i] == value)
            {
                return i;
            }
        }
        return count;
    }

    T& operator[](std::uint64_t index)
    {
        assert(index < count);
        return data[index];
    }

    const T& operator[](std::uint64_t index) const
    {
        assert(index < count);
        return data[index];
    }

    T* begin() { return data; }

    T* end() { return data + count; }

    const T* begin() const { return data; }

    const T* end() const { return data + count; }

    std::uint64_t GetCount() const { return count; }

    std::uint64_t GetCapacity() const { return m_Capacity; }

    bool IsInline() const { return data == m_Inline; }

    T* data = m_Inline;
    std::uint64_t count = 0;

private:
    void Grow()
    {
        const std::uint64_t capacity = m_Capacity * 3 / 2 + 8;
        if (data == m_Inline)
        {
            T* heap = static_cast<T*>(qzmemory_AllocateBuffer(qzmemory_SaturatedSize(capacity, sizeof(T))));
            for (std::uint64_t i = 0; i < count; ++i)
            {
                heap[i] = m_Inline[i];
            }
            data = heap;
        }
        else
        {
            data = static_cast<T*>(qzmemory_ReallocateBuffer(data, qzmemory_SaturatedSize(capacity, sizeof(T))));
        }
        m_Capacity = capacity;
    }

    std::uint64_t m_Capacity = N;
    T m_Inline[N] = {};
};
