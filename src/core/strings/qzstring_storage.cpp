/*
 * Manages the buffer behind the string classes and compares and searches its text. Text lives in
 * an inline array until it needs more than kInline characters, then on the heap, and m_Data points
 * at whichever is in use. Growth goes through Reserve, which keeps the contents, or
 * ReserveDiscard, which drops them. No method here writes a terminating zero, so m_Length alone
 * marks the end and callers must pass it along with the data.
 */
#include "core/strings/qzstring_storage.h"

#include "core/memory/qzmemory.h"

#include <algorithm>
#include <cstring>

namespace
{
template <typename Char> Char ToUpperAscii(Char c)
{
    // Only "a" to "z" change, so accented letters still differ by case in the comparisons and
    // searches that use this.
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// Bytes compare as unsigned, like the 16-bit units, so Latin-1 text sorts the same in both widths.
template <typename Char> int Difference(Char a, Char b)
{
    if constexpr (sizeof(Char) == 1)
    {
        // As unsigned values 0xE9 minus "a" is 233 - 97 = 136; with a signed char it would be -23
        // - 97 = -120 and sort the other way.
        return static_cast<int>(static_cast<unsigned char>(a)) - static_cast<int>(static_cast<unsigned char>(b));
    }
    else
    {
        return static_cast<int>(a) - static_cast<int>(b);
    }
}
} // namespace

template <typename Char, uint64_t kInline, uint64_t kStep>
qzstring_storage<Char, kInline, kStep>::qzstring_storage(const qzstring_storage& other)
{
    // A copy reserves exactly the source's length.
    if (other.m_Length != 0)
    {
        ReserveDiscard(other.m_Length);
        std::memcpy(m_Data, other.m_Data, other.m_Length * sizeof(Char));
        m_Length = other.m_Length;
    }
}

template <typename Char, uint64_t kInline, uint64_t kStep>
qzstring_storage<Char, kInline, kStep>::qzstring_storage(qzstring_storage&& other) noexcept
{
    if (other.IsOnHeap())
    {
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
        // The heap buffer now belongs to this string. Pointing other back at its own inline array
        // keeps its destruction from freeing it.
        other.m_Data = other.m_Inline;
    }
    else
    {
        // Inline text cannot be handed over by pointer, since the array is part of the other
        // object, so it is copied.
        std::memcpy(m_Inline, other.m_Inline, other.m_Length * sizeof(Char));
    }
    m_Length = other.m_Length;
    other.m_Length = 0;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::Reserve(uint64_t n)
{
    // Never shrinks: a buffer below the length would break the length ≤ capacity invariant.
    if (n <= GetCapacity())
    {
        return;
    }
    // The byte count is saturated, so a huge n cannot wrap round to a small allocation.
    const uint64_t bytes = qzmemory_SaturatedSize(n, sizeof(Char));
    if (IsOnHeap())
    {
        m_Data = static_cast<Char*>(qzmemory_ReallocateBuffer(m_Data, bytes));
    }
    else
    {
        Char* heap = static_cast<Char*>(qzmemory_AllocateBuffer(bytes));
        // Copies the whole array whatever the length. It fits, because Reserve gets here only when
        // n is above the inline capacity.
        std::memcpy(heap, m_Inline, sizeof(m_Inline));
        m_Data = heap;
    }
    m_Capacity = n;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::ReserveDiscard(uint64_t n)
{
    // Freeing the old text first means nothing is copied into the new buffer; the length is 0
    // until the caller sets it.
    Release();
    if (n > kInline)
    {
        m_Data = static_cast<Char*>(qzmemory_AllocateBuffer(qzmemory_SaturatedSize(n, sizeof(Char))));
        m_Capacity = n;
    }
}

template <typename Char, uint64_t kInline, uint64_t kStep> void qzstring_storage<Char, kInline, kStep>::Release()
{
    if (IsOnHeap())
    {
        qzmemory_Free(m_Data);
        // m_Capacity keeps its old value, so it says nothing about the inline buffer.
        m_Data = m_Inline;
    }
    m_Length = 0;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
Char* qzstring_storage<Char, kInline, kStep>::AppendChar(Char c)
{
    const uint64_t capacity = GetCapacity();
    if (m_Length == capacity)
    {
        // Growing by half plus a fixed step keeps repeated appends cheap: with 32 inline and a
        // step of 32, capacity goes 32, 80, 152.
        Reserve(capacity * 3 / 2 + kStep);
    }
    Char* slot = m_Data + m_Length;
    *slot = c;
    ++m_Length;
    // The returned pointer is good only until the buffer next moves or is freed.
    return slot;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::AppendBytesRaw(uint64_t maxCount, const char* text)
{
    // The count is tested before the character is read, so text needs no terminating zero within
    // maxCount.
    for (uint64_t i = 0; text != nullptr && i < maxCount && text[i] != 0; ++i)
    {
        AppendChar(static_cast<Char>(static_cast<unsigned char>(text[i])));
    }
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::AssignBytesRaw(uint64_t maxCount, const char* text)
{
    m_Length = 0;
    // Reserving the bounded length up front spares AppendChar from growing step by step, which
    // would leave spare capacity.
    Reserve(BoundedLength(maxCount, text));
    AppendBytesRaw(maxCount, text);
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::AppendRaw(const Char* text, uint64_t count)
{
    if (count == 0)
    {
        return;
    }
    const uint64_t capacity = GetCapacity();
    if (m_Length + count > capacity)
    {
        // Appending a string to itself: the source moves with the buffer.
        const bool inside = text >= m_Data && text < m_Data + capacity;
        const uint64_t offset = inside ? static_cast<uint64_t>(text - m_Data) : 0;
        // Takes the larger of the need and the usual growth: at capacity 32 and length 30, adding
        // 5 gives 80, while adding 100 gives 130.
        Reserve(std::max(m_Length + count, capacity * 3 / 2 + kStep));
        if (inside)
        {
            text = m_Data + offset;
        }
    }
    // The source may lie in this same buffer, so the copy has to allow for overlap.
    std::memmove(m_Data + m_Length, text, count * sizeof(Char));
    m_Length += count;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::AssignStorage(const qzstring_storage& other)
{
    if (this == &other)
    {
        return;
    }
    // A buffer that is large enough is kept, so assigning a short text to a long string does not
    // give memory back.
    if (other.m_Length > GetCapacity())
    {
        Reserve(other.m_Length);
    }
    std::memcpy(m_Data, other.m_Data, other.m_Length * sizeof(Char));
    m_Length = other.m_Length;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
void qzstring_storage<Char, kInline, kStep>::MoveAssignStorage(qzstring_storage& other)
{
    if (this == &other)
    {
        return;
    }
    if (!other.IsOnHeap())
    {
        // Inline source: copy into whatever buffer this string has; both always hold kInline characters.
        std::memcpy(m_Data, other.m_Data, other.m_Length * sizeof(Char));
        m_Length = other.m_Length;
        other.m_Length = 0;
    }
    else if (!IsOnHeap())
    {
        // This string was inline and has nothing to free, so it takes the heap buffer and other
        // falls back to its inline array, empty.
        m_Data = other.m_Data;
        m_Length = other.m_Length;
        m_Capacity = other.m_Capacity;
        other.m_Data = other.m_Inline;
        other.m_Length = 0;
    }
    else
    {
        // Both on the heap: exchange, so the source's owner frees this string's former text.
        std::swap(m_Data, other.m_Data);
        std::swap(m_Length, other.m_Length);
        std::swap(m_Capacity, other.m_Capacity);
    }
}

template <typename Char, uint64_t kInline, uint64_t kStep>
int qzstring_storage<Char, kInline, kStep>::CompareRaw(const Char* other, uint64_t otherLength) const
{
    const uint64_t n = std::min(m_Length, otherLength);
    for (uint64_t i = 0; i < n; ++i)
    {
        if (m_Data[i] != other[i])
        {
            return Difference(m_Data[i], other[i]);
        }
    }
    if (m_Length == otherLength)
    {
        return 0;
    }
    // All shared characters are equal, so the shorter text sorts first: "ab" comes before "abc".
    return m_Length < otherLength ? -1 : 1;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
int qzstring_storage<Char, kInline, kStep>::CompareNoCaseRaw(const Char* other, uint64_t otherLength) const
{
    const uint64_t n = std::min(m_Length, otherLength);
    for (uint64_t i = 0; i < n; ++i)
    {
        // Folding upwards changes the order against characters between the two cases: "_" (95)
        // minus "a" folded to 65 is 30, while CompareRaw gives 95 - 97 = -2.
        const Char a = ToUpperAscii(m_Data[i]);
        const Char b = ToUpperAscii(other[i]);
        if (a != b)
        {
            return Difference(a, b);
        }
    }
    if (m_Length == otherLength)
    {
        return 0;
    }
    return m_Length < otherLength ? -1 : 1;
}

template <typename Char, uint64_t kInline, uint64_t kStep>
int64_t qzstring_storage<Char, kInline, kStep>::FindRaw(const Char* needle, uint64_t needleLength, bool noCase) const
{
    // An empty needle counts as absent rather than as found at 0. A needle longer than the text
    // cannot match.
    if (needleLength == 0 || needleLength > m_Length)
    {
        return -1;
    }
    // Tries each start at which the needle still fits, so the earliest match is returned: a text
    // of 5 and a needle of 2 give starts 0 to 3.
    for (uint64_t start = 0; start + needleLength <= m_Length; ++start)
    {
        uint64_t i = 0;
        while (i < needleLength &&
               (noCase ? ToUpperAscii(m_Data[start + i]) == ToUpperAscii(needle[i]) : m_Data[start + i] == needle[i]))
        {
            ++i;
        }
        if (i == needleLength)
        {
            return static_cast<int64_t>(start);
        }
    }
    return -1;
}

// The method bodies are in this source file, so another character type, inline size or step needs
// its own line here, or its users will not link.
template class qzstring_storage<char16_t, 32, 32>;
template class qzstring_storage<char16_t, 112, 32>;
template class qzstring_storage<char, 36, 64>;
