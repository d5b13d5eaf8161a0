#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_storage.h"

#include <cstddef>
#include <cstdint>

class qzstring_u8;
class qzstring_view;

// UTF-16 text, 112 units inside the object, for file paths and other long texts. Not counted.
// 8-bit text converts byte for unit (Latin-1). Not thread-safe; one owner at a time.
class qzstring_path : public qzstring_storage<char16_t, 112, 32>
{
public:
    qzstring_path() = default;
    qzstring_path(const qzstring_path& other) = default;
    qzstring_path(qzstring_path&& other) noexcept = default; // ConstructMove
    ~qzstring_path() = default;

    // Literal text: the literal's length is the maximum count.
    template <size_t N> qzstring_path(const char (&literal)[N]) { AssignChars(N - 1, literal); }

    qzstring_path& operator=(const qzstring_path& other);     // Assign
    qzstring_path& operator=(qzstring_path&& other) noexcept; // MoveAssign

    static qzstring_path ConstructMove(qzstring_path& other);
    static qzstring_path ConstructFromBytes(const qzstring_u8& bytes);
    static qzstring_path ConstructFromView(const qzstring_view& view);
    static qzstring_path ConstructFromString(const qzstring& text);
    static qzstring_path ConstructFromChars(uint64_t maxCount, const char* text); // ends early at a zero

    void MoveAssign(qzstring_path& other);
    void Assign(const qzstring_path& other);
    void Append(const qzstring& other);
    void Append(const qzstring_path& other);
    void AppendView(const qzstring_view& view);
    void AssignChars(uint64_t maxCount, const char* text);
    void AppendChars(uint64_t maxCount, const char* text);

    qzstring_path ConcatString(const qzstring& other) const;
    qzstring_path ConcatPath(const qzstring_path& other) const;
    qzstring_path ConcatBytes(const qzstring_u8& other) const;
    qzstring_path ConcatChar(char16_t unit) const;

    void TrimEnd(uint64_t n);                                     // all of it when n ≥ length
    void Resize(uint64_t n);                                      // grows with zero units
    qzstring_path Substring(uint64_t first, uint64_t last) const; // first..last inclusive, clipped
    qzstring ToString() const;
    int Compare(const qzstring_path& other) const; // the rules of qzstring::Compare; the sort order of file lists

    // Leading "\\" or "//" becomes "\\"; every later run of "/" and "\" becomes one "/".
    void NormalizeSeparators();
    // Text after the last "." (not stopping at folders); empty when the dot is first, last or missing.
    qzstring GetExtension() const;
    // File name after the last separator (the first unit not looked at), cut before its last "." past its start.
    qzstring GetFileNameWithoutExtension() const;

    bool operator==(const qzstring_path& other) const { return Compare(other) == 0; }
};
