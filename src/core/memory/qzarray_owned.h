#pragma once
#include "core/memory/qzmemory.h"

#include <cassert>
#include <cstdint>

// Element-count array helpers (the slot count stands in the 8 bytes in front of the first slot).
// Calls destructor on each of count elements of elementSize bytes, the last one first.
void qzarray_DestroyBackwards(void* storage, std::uint64_t elementSize, std::uint64_t count,
                              void (*destructor)(void* element));
// For each slot from the last to the first: deletes a non-null object and nulls the slot; then frees the
// array block. Null storage does nothing.
void qzarray_DeleteOwnedPointers(void** storage, void (*deleteObject)(void* object));

// Writes "out of memory (N bytes)" to standard error and aborts: slot arrays are never left null.
[[noreturn]] void qzarray_OutOfMemory(std::uint64_t bytes);

template <typename T> void qzarray_DeleteOwnedPointers(T** storage)
{
    qzarray_DeleteOwnedPointers(reinterpret_cast<void**>(storage),
                                [](void* object) { delete static_cast<T*>(object); });
}

// Array of owning pointers to polymorphic objects: each non-null slot owns its object, freed through
// its class's virtual destructor. At least 4 slots once storage exists. Not synchronised.
template <typename T> class qzarray_owned
{
public:
    static constexpr std::uint64_t kMinCapacity = 4;

    qzarray_owned() = default;
    qzarray_owned(const qzarray_owned&) = delete;
    qzarray_owned& operator=(const qzarray_owned&) = delete;

    qzarray_owned(qzarray_owned&& other) noexcept { Swap(other); }

    qzarray_owned& operator=(qzarray_owned&& other) noexcept
    {
        if (this != &other)
        {
            DeleteStorage();
            Swap(other);
        }
        return *this;
    }

    ~qzarray_owned() { DeleteStorage(); }

    // New storage of max(n, 4) null slots. keep: the first count objects move over (as many as fit;
    // the rest are deleted with the old array); otherwise every old object is deleted and count is 0.
    void ResizeStorage(std::uint64_t n, bool keep);
    // Deletes every object, last first, and frees the slots; count and capacity 0.
    void DeleteStorage();

    // Takes ownership of the object; grows to capacity × 3/2 + 4 when full.
    T* PushBack(T* object);

    T* operator[](std::uint64_t index) const
    {
        assert(index < m_Count);
        return m_Storage[index];
    }

    std::uint64_t GetCount() const { return m_Count; }

    std::uint64_t GetCapacity() const { return m_Capacity; }

    T* const* GetStorage() const { return m_Storage; }

    void Swap(qzarray_owned& other) noexcept;

private:
    std::uint64_t m_Count = 0;
    std::uint64_t m_Capacity = 0;
    T** m_Storage = nullptr; // element-count array of m_Capacity slots
};

template <typename T> void qzarray_owned<T>::ResizeStorage(std::uint64_t n, bool keep)
{
    const std::uint64_t capacity = n > kMinCapacity ? n : kMinCapacity;
    T** fresh = static_cast<T**>(qzmemory_AllocateArray(capacity, sizeof(T*), true));
    if (fresh == nullptr)
    {
        qzarray_OutOfMemory(qzmemory_SaturatedSize(capacity, sizeof(T*), 8));
    }
    std::uint64_t kept = 0;
    if (m_Storage != nullptr && keep)
    {
        kept = m_Count < capacity ? m_Count : capacity;
        for (std::uint64_t i = 0; i < kept; ++i)
        {
            fresh[i] = m_Storage[i];
            m_Storage[i] = nullptr;
        }
    }
    qzarray_DeleteOwnedPointers(m_Storage);
    m_Storage = fresh;
    m_Capacity = capacity;
    m_Count = kept;
}

template <typename T> void qzarray_owned<T>::DeleteStorage()
{
    qzarray_DeleteOwnedPointers(m_Storage);
    m_Storage = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

template <typename T> T* qzarray_owned<T>::PushBack(T* object)
{
    if (m_Count == m_Capacity)
    {
        ResizeStorage(m_Capacity * 3 / 2 + 4, true);
    }
    m_Storage[m_Count++] = object;
    return object;
}

template <typename T> void qzarray_owned<T>::Swap(qzarray_owned& other) noexcept
{
    std::uint64_t count = m_Count;
    m_Count = other.m_Count;
    other.m_Count = count;
    std::uint64_t capacity = m_Capacity;
    m_Capacity = other.m_Capacity;
    other.m_Capacity = capacity;
    T** storage = m_Storage;
    m_Storage = other.m_Storage;
    other.m_Storage = storage;
}
