#pragma once
#include "core/memory/qzmemory.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Growth added to capacity × 3/2 on a full PushBack: max(4, 64 / element size) slots.
template <typename T> inline constexpr std::uint64_t qzlist_kDefaultStep = 64 / sizeof(T) > 4 ? 64 / sizeof(T) : 4;

// Growable array {data, count, capacity} in one counted block. Elements 0..count-1 are constructed,
// the slots behind them are raw memory. Plain-byte elements grow in place through realloc; others
// are moved one by one. Lists whose owners name another growth pass it as Step (registries: 8).
// Not synchronised: the owner locks when the list is shared. Indices are the caller's duty.
template <typename T, std::uint64_t Step = qzlist_kDefaultStep<T>> class qzlist
{
public:
    static constexpr bool kPlainBytes = std::is_trivially_copyable_v<T>;
    static constexpr std::uint64_t kGrowthStep = Step;

    qzlist() = default;

    // n zero elements; n = 0 gives an empty list with null data.
    explicit qzlist(std::uint64_t n);

    qzlist(const qzlist& other) { Assign(other); }

    qzlist(qzlist&& other) noexcept { Swap(other); }

    qzlist& operator=(const qzlist& other)
    {
        Assign(other);
        return *this;
    }

    qzlist& operator=(qzlist&& other) noexcept;

    ~qzlist() { Destroy(); }

    // Returns the stored element. The value may live in this list: it is copied before any growth.
    T* PushBack(const T& element);
    T* PushBack(T&& element);
    template <typename... Args> T* EmplaceBack(Args&&... args);

    void Reserve(std::uint64_t n);        // storage of exactly n slots; n below count does nothing
    void ReserveDiscard(std::uint64_t n); // drops every element; uninitialised storage of exactly n slots
    void Assign(const qzlist& other);
    void AssignFill(std::uint64_t n, const T& value);
    void Resize(std::uint64_t n, const T& fill = T());
    void Clear();   // elements destroyed, storage kept
    void FreeAll(); // elements destroyed, storage freed

    void Destroy() { FreeAll(); }

    void PopBack();
    void RemoveAt(std::uint64_t index);     // keeps the order of the rest
    void RemoveAtSwap(std::uint64_t index); // moves the last element into the hole
    // Before the element at index, later ones moving up; an index at or past the end appends.
    void InsertAt(std::uint64_t index, const T& element);
    // Index of the first element equal to value; the count when there is none.
    std::uint64_t IndexOf(const T& value) const;

    // List moves of z-order and list containers. The anchor's index a is taken before the element is removed,
    // and the element goes back in at a (MoveBefore) or a + 1 (MoveAfter, appended past the end): an element
    // that stood before the anchor so ends one place further than the name says. Nothing when either is absent.
    static void MoveBefore(qzlist& list, const T& anchor, const T& element);
    static void MoveAfter(qzlist& list, const T& anchor, const T& element);
    // The element at index goes to the end; nothing when the index is not below the count.
    static void MoveToEnd(qzlist& list, std::uint64_t index);
    void Swap(qzlist& other) noexcept;

    // In-place quicksort of first..last (inclusive, signed so that j may pass below first).
    // compare(a, b) answers < 0, 0 or > 0. Not stable; equal elements end where these exact
    // steps put them, and that order is visible (module start-up order, file listings).
    template <typename Compare>
    static void QuickSort(qzlist& list, std::int64_t first, std::int64_t last, Compare compare);
    template <typename Compare> void Sort(Compare compare); // the whole list; fewer than two elements: nothing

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

    std::uint64_t GetCapacity() const { return capacity; }

    bool IsEmpty() const { return count == 0; }

    T& Back() { return (*this)[count - 1]; }

    const T& Back() const { return (*this)[count - 1]; }

    T* data = nullptr;
    std::uint64_t count = 0;
    std::uint64_t capacity = 0;

private:
    void DestroyElements(std::uint64_t from);
    T* AllocateSlots(std::uint64_t n);

    void Grow() { Reserve(capacity * 3 / 2 + Step); }
};

template <typename T, std::uint64_t Step> qzlist<T, Step>::qzlist(std::uint64_t n)
{
    if (n == 0)
    {
        return;
    }
    if constexpr (kPlainBytes)
    {
        data = static_cast<T*>(qzmemory_AllocateBuffer(qzmemory_SaturatedSize(n, sizeof(T)), true));
    }
    else
    {
        data = AllocateSlots(n);
        for (std::uint64_t i = 0; i < n; ++i)
        {
            ::new (static_cast<void*>(data + i)) T();
        }
    }
    count = n;
    capacity = n;
}

template <typename T, std::uint64_t Step> qzlist<T, Step>& qzlist<T, Step>::operator=(qzlist&& other) noexcept
{
    if (this != &other)
    {
        FreeAll();
        Swap(other);
    }
    return *this;
}

template <typename T, std::uint64_t Step> T* qzlist<T, Step>::AllocateSlots(std::uint64_t n)
{
    return static_cast<T*>(qzmemory_AllocateBuffer(qzmemory_SaturatedSize(n, sizeof(T)), false));
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::DestroyElements(std::uint64_t from)
{
    if constexpr (!std::is_trivially_destructible_v<T>)
    {
        for (std::uint64_t i = from; i < count; ++i)
        {
            data[i].~T();
        }
    }
    count = from;
}

template <typename T, std::uint64_t Step> T* qzlist<T, Step>::PushBack(const T& element)
{
    return EmplaceBack(element);
}

template <typename T, std::uint64_t Step> T* qzlist<T, Step>::PushBack(T&& element)
{
    return EmplaceBack(std::move(element));
}

template <typename T, std::uint64_t Step> template <typename... Args> T* qzlist<T, Step>::EmplaceBack(Args&&... args)
{
    if (count == capacity)
    {
        // The argument may be one of our own elements, which the growth is about to move.
        T value(std::forward<Args>(args)...);
        Grow();
        T* slot = ::new (static_cast<void*>(data + count)) T(std::move(value));
        ++count;
        return slot;
    }
    T* slot = ::new (static_cast<void*>(data + count)) T(std::forward<Args>(args)...);
    ++count;
    return slot;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::Reserve(std::uint64_t n)
{
    if (n < count || n == capacity)
    {
        return;
    }
    if constexpr (kPlainBytes)
    {
        data = static_cast<T*>(qzmemory_ReallocateBuffer(data, qzmemory_SaturatedSize(n, sizeof(T))));
    }
    else
    {
        T* fresh = AllocateSlots(n);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            ::new (static_cast<void*>(fresh + i)) T(std::move_if_noexcept(data[i]));
            data[i].~T();
        }
        qzmemory_Free(data);
        data = fresh;
    }
    capacity = n;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::ReserveDiscard(std::uint64_t n)
{
    FreeAll();
    if (n > 0)
    {
        data = AllocateSlots(n);
        capacity = n;
    }
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::Assign(const qzlist& other)
{
    if (this == &other)
    {
        return;
    }
    if (count == other.count)
    {
        for (std::uint64_t i = 0; i < count; ++i)
        {
            data[i] = other.data[i];
        }
        return;
    }
    DestroyElements(0);
    if (capacity < other.count)
    {
        ReserveDiscard(other.count);
    }
    for (std::uint64_t i = 0; i < other.count; ++i)
    {
        ::new (static_cast<void*>(data + i)) T(other.data[i]);
    }
    count = other.count;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::AssignFill(std::uint64_t n, const T& value)
{
    // The value may be one of the elements about to be dropped.
    const T copy(value);
    if (capacity < n)
    {
        ReserveDiscard(n > count ? n : count);
    }
    else
    {
        DestroyElements(0);
    }
    for (std::uint64_t i = 0; i < n; ++i)
    {
        ::new (static_cast<void*>(data + i)) T(copy);
    }
    count = n;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::Resize(std::uint64_t n, const T& fill)
{
    if (n == count)
    {
        return;
    }
    if (n < count)
    {
        DestroyElements(n);
        return;
    }
    const T copy(fill);
    if (n > capacity)
    {
        Reserve(n);
    }
    for (std::uint64_t i = count; i < n; ++i)
    {
        ::new (static_cast<void*>(data + i)) T(copy);
    }
    count = n;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::Clear()
{
    DestroyElements(0);
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::FreeAll()
{
    DestroyElements(0);
    qzmemory_Free(data);
    data = nullptr;
    capacity = 0;
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::PopBack()
{
    assert(count > 0);
    if (count > 0)
    {
        DestroyElements(count - 1);
    }
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::RemoveAt(std::uint64_t index)
{
    assert(index < count);
    for (std::uint64_t i = index; i + 1 < count; ++i)
    {
        data[i] = std::move(data[i + 1]);
    }
    DestroyElements(count - 1);
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::RemoveAtSwap(std::uint64_t index)
{
    assert(index < count);
    if (index + 1 < count)
    {
        data[index] = std::move(data[count - 1]);
    }
    DestroyElements(count - 1);
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::InsertAt(std::uint64_t index, const T& element)
{
    if (index >= count)
    {
        PushBack(element);
        return;
    }
    // The element may live in this list: copied before the growth and the shift.
    T value(element);
    if (count == capacity)
    {
        Grow();
    }
    ::new (static_cast<void*>(data + count)) T(std::move(data[count - 1]));
    for (std::uint64_t i = count - 1; i > index; --i)
    {
        data[i] = std::move(data[i - 1]);
    }
    data[index] = std::move(value);
    ++count;
}

template <typename T, std::uint64_t Step> std::uint64_t qzlist<T, Step>::IndexOf(const T& value) const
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

template <typename T, std::uint64_t Step>
void qzlist<T, Step>::MoveBefore(qzlist& list, const T& anchor, const T& element)
{
    const std::uint64_t a = list.IndexOf(anchor);
    const std::uint64_t e = list.IndexOf(element);
    if (a == list.count || e == list.count)
    {
        return;
    }
    T value(list.data[e]);
    list.RemoveAt(e);
    list.InsertAt(a, value);
}

template <typename T, std::uint64_t Step>
void qzlist<T, Step>::MoveAfter(qzlist& list, const T& anchor, const T& element)
{
    const std::uint64_t a = list.IndexOf(anchor);
    const std::uint64_t e = list.IndexOf(element);
    if (a == list.count || e == list.count)
    {
        return;
    }
    T value(list.data[e]);
    list.RemoveAt(e);
    list.InsertAt(a + 1, value);
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::MoveToEnd(qzlist& list, std::uint64_t index)
{
    if (index >= list.count)
    {
        return;
    }
    T value(std::move(list.data[index]));
    list.RemoveAt(index);
    list.PushBack(std::move(value));
}

template <typename T, std::uint64_t Step> void qzlist<T, Step>::Swap(qzlist& other) noexcept
{
    std::swap(data, other.data);
    std::swap(count, other.count);
    std::swap(capacity, other.capacity);
}

template <typename T, std::uint64_t Step>
template <typename Compare>
void qzlist<T, Step>::QuickSort(qzlist& list, std::int64_t first, std::int64_t last, Compare compare)
{
    T* a = list.data;
    std::int64_t i = first;
    do
    {
        i = first;
        std::int64_t j = last;
        const T pivot = a[(first + last) / 2];
        do
        {
            while (compare(a[i], pivot) < 0)
            {
                ++i;
            }
            while (compare(a[j], pivot) > 0)
            {
                --j;
            }
            if (i < j)
            {
                std::swap(a[i], a[j]);
            }
            if (i <= j)
            {
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
        {
            QuickSort(list, first, j, compare);
        }
        first = i;
    } while (i < last);
}

template <typename T, std::uint64_t Step> template <typename Compare> void qzlist<T, Step>::Sort(Compare compare)
{
    if (count >= 2)
    {
        QuickSort(*this, 0, static_cast<std::int64_t>(count) - 1, compare);
    }
}
