#pragma once
#include <cstdint>

// The buffer shared by the three string classes: {data, length, capacity-or-inline buffer}. Data points to
// the inline buffer or to the user area of a counted heap block; no terminating zero is kept.
// kInline characters live inside the object; a single-character append that finds the buffer full grows it to
// capacity × 3/2 + kStep. Not thread-safe; one owner at a time.
template <typename Char, uint64_t kInline, uint64_t kStep> class qzstring_storage
{
public:
    using char_type = Char;
    static constexpr uint64_t kInlineCapacity = kInline;
    static constexpr uint64_t kGrowthStep = kStep;

    // Grows to a heap buffer of exactly n characters (n ≤ the capacity does nothing). Length unchanged.
    void Reserve(uint64_t n);
    // Drops the text; for n above the inline capacity, an uninitialised heap buffer of exactly n characters.
    void ReserveDiscard(uint64_t n);
    // Frees a heap buffer and returns to the inline buffer with length 0.
    void Release();

    // Returns the address of the stored character.
    Char* AppendChar(Char c);

    Char* PushBack(Char c) { return AppendChar(c); }

    // Appends count characters (the source may lie inside this string).
    void AppendRaw(const Char* text, uint64_t count);

    void Clear() { m_Length = 0; }

    const Char* GetData() const { return m_Data; }

    Char* GetData() { return m_Data; }

    uint64_t GetLength() const { return m_Length; }

    uint64_t GetCapacity() const { return IsOnHeap() ? m_Capacity : kInline; }

    bool IsEmpty() const { return m_Length == 0; }

    bool IsOnHeap() const { return m_Data != m_Inline; }

    Char operator[](uint64_t i) const { return m_Data[i]; }

    Char& operator[](uint64_t i) { return m_Data[i]; }

    const Char* begin() const { return m_Data; }

    const Char* end() const { return m_Data + m_Length; }

protected:
    qzstring_storage() = default;
    qzstring_storage(const qzstring_storage& other);
    qzstring_storage(qzstring_storage&& other) noexcept;

    ~qzstring_storage() { Release(); }

    void AssignStorage(const qzstring_storage& other);
    void MoveAssignStorage(qzstring_storage& other);

    // Shared algorithms over raw characters, used by the classes' named operations.
    int CompareRaw(const Char* other, uint64_t otherLength) const;
    int CompareNoCaseRaw(const Char* other, uint64_t otherLength) const;
    int64_t FindRaw(const Char* needle, uint64_t needleLength, bool noCase) const;

    void SetLength(uint64_t n) { m_Length = n; }

    // Appends 8-bit text, each byte one character (Latin-1), up to its first zero or maxCount bytes.
    void AppendBytesRaw(uint64_t maxCount, const char* text);
    // The same after emptying; reserves what the text holds, not the maximum (callers pass large maxima to mean
    // "up to the zero").
    void AssignBytesRaw(uint64_t maxCount, const char* text);

    // Characters of text before its first zero, at most maxCount; 0 for a null text.
    template <typename T> static uint64_t BoundedLength(uint64_t maxCount, const T* text)
    {
        uint64_t count = 0;
        while (text != nullptr && count < maxCount && text[count] != 0)
        {
            ++count;
        }
        return count;
    }

    Char* m_Data = m_Inline;
    uint64_t m_Length = 0; // characters

    union
    {
        Char m_Inline[kInline] = {}; // while m_Data points here
        uint64_t m_Capacity;         // characters, while m_Data points to the heap
    };
};

extern template class qzstring_storage<char16_t, 32, 32>;
extern template class qzstring_storage<char16_t, 112, 32>;
extern template class qzstring_storage<char, 36, 64>;
