#pragma once
#include "core/strings/qzstring_storage.h"

#include <cstddef>
#include <cstdint>

class qzstring;
class qzstring_view;

// 8-bit text, 36 bytes inside the object: file contents, keys, tokens, log text, formatted numbers and text
// for the runtime library. Not counted. Not thread-safe; one owner at a time.
class qzstring_u8 : public qzstring_storage<char, 36, 64>
{
public:
    qzstring_u8() = default;
    qzstring_u8(const qzstring_u8& other) = default;     // ConstructCopy
    qzstring_u8(qzstring_u8&& other) noexcept = default; // ConstructMove
    ~qzstring_u8() = default;

    // Literal text: the literal's length is the maximum count.
    template <size_t N> qzstring_u8(const char (&literal)[N]) { AssignChars(N - 1, literal); }

    qzstring_u8& operator=(const qzstring_u8& other);     // Assign
    qzstring_u8& operator=(qzstring_u8&& other) noexcept; // MoveAssign

    static qzstring_u8 ConstructCopy(const qzstring_u8& other);
    static qzstring_u8 ConstructMove(qzstring_u8& other);
    static qzstring_u8 ConstructFromChars(uint64_t maxCount, const char* text); // ends early at a zero
    static qzstring_u8 ConstructFromCString(const char* text);                  // null gives empty
    static qzstring_u8 ConstructFromString(const qzstring& text);               // units ≥ 256 become "?"
    static qzstring_u8 ConstructConcatViews(const qzstring_view& first, const qzstring_view& second);
    // out becomes the six-character literal followed by a copy of text (one allocation at most); returns out.
    static qzstring_u8& FromLiteralAndString(qzstring_u8& out, const char (&literal)[7], const qzstring_u8& text);

    void Assign(const qzstring_u8& other);
    void MoveAssign(qzstring_u8& other);
    void AssignChars(uint64_t maxCount, const char* text);
    void AppendChars(uint64_t maxCount, const char* text);
    void Append(const qzstring_u8& other);
    void ToLower(); // "A"-"Z" only

    int Compare(const qzstring_u8& other) const;   // the rules of qzstring::Compare, bytes unsigned
    int64_t Find(const qzstring_u8& needle) const; // -1 when absent or needle is empty
    int64_t FindView(const qzstring_view& needle) const;

    // Writes a zero behind the text (not counted in the length) for interfaces that need one.
    const char* GetTerminatedData();

    bool operator==(const qzstring_u8& other) const { return Compare(other) == 0; }
};
