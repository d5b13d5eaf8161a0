#pragma once
#include <cstdint>
#include <new>
#include <utility>

// The back end's small containers beside qzlist (whose elements move when it grows):
// - qzrenderer_vulkan_boundedlist: a fixed array with a count; an append past the bound is refused.
// - qzrenderer_vulkan_smallvector: the first Inline elements live in the owning record; on overflow they move to
//   the heap, first with room for FirstHeap, then growing by half plus four.
// - qzrenderer_vulkan_ownedarray: pointers to objects the array owns (at least four slots once used); clearing,
//   shrinking, replacing an entry or freeing the array deletes the objects.
// Not thread-safe: each lives under its owner's lock.

template <typename T, uint32_t Bound> class qzrenderer_vulkan_boundedlist
{
public:
    bool Append(const T& value) // false when full
    {
        if (m_Count >= Bound)
        {
            return false;
        }
        m_Items[m_Count++] = value;
        return true;
    }

    void Clear() { m_Count = 0; }

    uint32_t GetCount() const { return m_Count; }

    const T* GetData() const { return m_Items; }

    const T& operator[](uint32_t index) const { return m_Items[index]; }

private:
    T m_Items[Bound] = {};
    uint32_t m_Count = 0;
};

template <typename T, uint32_t Inline, uint32_t FirstHeap> class qzrenderer_vulkan_smallvector
{
public:
    qzrenderer_vulkan_smallvector() = default;
    qzrenderer_vulkan_smallvector(const qzrenderer_vulkan_smallvector&) = delete;
    qzrenderer_vulkan_smallvector& operator=(const qzrenderer_vulkan_smallvector&) = delete;

    ~qzrenderer_vulkan_smallvector() { delete[] m_Heap; }

    void PushBack(const T& value)
    {
        if (m_Count == GetCapacity())
        {
            const uint32_t capacity = m_Heap == nullptr ? FirstHeap : m_Capacity * 3 / 2 + 4;
            T* grown = new T[capacity];
            for (uint32_t i = 0; i < m_Count; ++i)
            {
                grown[i] = std::move(GetData()[i]);
            }
            delete[] m_Heap;
            m_Heap = grown;
            m_Capacity = capacity;
        }
        GetData()[m_Count++] = value;
    }

    // Removes the entry by moving the last one into its place.
    void RemoveAtSwap(uint32_t index)
    {
        GetData()[index] = std::move(GetData()[m_Count - 1]);
        --m_Count;
    }

    void Clear() { m_Count = 0; }

    uint32_t GetCount() const { return m_Count; }

    uint32_t GetCapacity() const { return m_Heap != nullptr ? m_Capacity : Inline; }

    bool IsInline() const { return m_Heap == nullptr; }

    T* GetData() { return m_Heap != nullptr ? m_Heap : m_Inline; }

    const T* GetData() const { return m_Heap != nullptr ? m_Heap : m_Inline; }

    T& operator[](uint32_t index) { return GetData()[index]; }

private:
    T m_Inline[Inline] = {};
    T* m_Heap = nullptr;
    uint32_t m_Capacity = 0; // of the heap array
    uint32_t m_Count = 0;
};

template <typename T> class qzrenderer_vulkan_ownedarray
{
public:
    qzrenderer_vulkan_ownedarray() = default;
    qzrenderer_vulkan_ownedarray(const qzrenderer_vulkan_ownedarray&) = delete;
    qzrenderer_vulkan_ownedarray& operator=(const qzrenderer_vulkan_ownedarray&) = delete;

    ~qzrenderer_vulkan_ownedarray()
    {
        Clear();
        delete[] m_Items;
    }

    void Append(T* object) // takes ownership
    {
        if (m_Count == m_Capacity)
        {
            const uint32_t capacity = m_Capacity < 4 ? 4 : m_Capacity * 3 / 2 + 8;
            T** grown = new T*[capacity];
            for (uint32_t i = 0; i < m_Count; ++i)
            {
                grown[i] = m_Items[i];
            }
            delete[] m_Items;
            m_Items = grown;
            m_Capacity = capacity;
        }
        m_Items[m_Count++] = object;
    }

    // Deletes the object held there and takes the new one.
    void Replace(uint32_t index, T* object)
    {
        delete m_Items[index];
        m_Items[index] = object;
    }

    // Deletes the objects past count.
    void Shrink(uint32_t count)
    {
        while (m_Count > count)
        {
            delete m_Items[--m_Count];
        }
    }

    void Clear() { Shrink(0); }

    uint32_t GetCount() const { return m_Count; }

    uint32_t GetCapacity() const { return m_Capacity; }

    T* operator[](uint32_t index) const { return m_Items[index]; }

private:
    T** m_Items = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};
