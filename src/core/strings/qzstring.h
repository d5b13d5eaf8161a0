#pragma once
#include "core/strings/qzstring_storage.h"

#include <cstddef>
#include <cstdint>

class qzstring_u8;
class qzstring_view;

// UTF-16 text, 32 units inside the object, the general text type of the program. Every constructed qzstring
// is counted as live until destroyed (GetLiveCount). 8-bit text converts byte for unit (Latin-1).
// Not thread-safe; one owner at a time.
class qzstring : public qzstring_storage<char16_t, 32, 32>
{
public:
    qzstring();
    qzstring(const qzstring& other);
    qzstring(qzstring&& other) noexcept;
    ~qzstring();

    // Literal text: the literal's length is the maximum count.
    template <size_t N>
    qzstring(const char (&literal)[N])
        : qzstring()
    {
        AssignChars(N - 1, literal);
    }

    qzstring& operator=(const qzstring& other);     // Assign
    qzstring& operator=(qzstring&& other) noexcept; // MoveAssign

    static qzstring ConstructEmpty();
    static qzstring ConstructCopy(const qzstring& other);
    static qzstring ConstructMove(qzstring& other);
    // At most maxCount characters, ending early at a zero.
    static qzstring ConstructFromChars(uint64_t maxCount, const char* text);
    static qzstring ConstructFromUtf16(uint64_t maxCount, const char16_t* units);
    static qzstring ConstructFromBytes(const qzstring_u8& bytes);
    static qzstring ConstructConcat(const qzstring_view& prefix, const qzstring& rest);

    qzstring Concat(const qzstring& other) const;
    qzstring ConcatChar(char16_t unit) const;

    void Assign(const qzstring& other);
    void AssignChars(uint64_t maxCount, const char* text);
    void AppendChars(uint64_t maxCount, const char* text);
    char16_t* AppendChar8(char c); // the byte widened
    void Append(const qzstring& other);
    // Takes other's text; other keeps this string's former heap text when both were on the heap.
    void MoveAssign(qzstring& other);

    // First differing unit pair (this − other), else -1 shorter, 1 longer, 0 equal.
    int Compare(const qzstring& other) const;
    int CompareNoCase(const qzstring& other) const; // "a"-"z" fold to upper case, nothing else
    int CompareN(const qzstring& other, uint64_t n) const;
    int64_t Find(const qzstring& other) const; // -1 when absent or other is empty
    int64_t FindNoCase(const qzstring& other) const;

    void Insert(const qzstring& other, uint64_t position); // position > length: unchanged
    void ReplaceWithChar(const qzstring& pattern, char16_t unit);
    void GetSubstring(uint64_t first, uint64_t last, qzstring& out) const; // first..last inclusive
    qzstring SubstringFrom(uint64_t first) const;

    bool operator==(const qzstring& other) const { return Compare(other) == 0; }

    static int32_t GetLiveCount(); // live qzstring objects, for the memory report

private:
    void Destroy();
};
