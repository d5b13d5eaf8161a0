#pragma once
#include "core/strings/qzstring_u8.h"

#include <cassert>
#include <cstdint>

class qzstring;
class qzstring_path;

// Token list of the text parsers: 8-bit tokens, the first 8 inside the object (the usual length of
// a vector or matrix value) and more in a counted block growing to capacity × 3/2 + 4.
// Owned by its parser; not synchronised.
class qztokens
{
public:
    static constexpr std::uint64_t kInlineTokens = 8;
    static constexpr std::uint64_t kGrowthStep = 4;

    qztokens() = default;
    qztokens(const qztokens& other);
    qztokens(qztokens&& other) noexcept;
    qztokens& operator=(const qztokens& other);
    qztokens& operator=(qztokens&& other) noexcept;

    ~qztokens() { Clear(); }

    // Destroys every token, frees a heap buffer and returns to the inline room.
    void Clear();

    qzstring_u8* PushBack(const qzstring_u8& token);
    qzstring_u8* PushBack(qzstring_u8&& token);
    // Narrows UTF-16 units to bytes, units above 255 becoming "?".
    qzstring_u8* AppendNarrowed(const char16_t* units, std::uint64_t length);

    // Replaces the tokens by those of the text. Separators are exactly tab, LF, CR and space;
    // "..." and (...) make one token each, without nesting; a token open at the end runs to the end.
    void Split(const char16_t* units, std::uint64_t length);
    // The scan behind Split: visit(start, count) for each token in turn, pointing into the text, without
    // the marks of a "..." or (...) token.
    template <typename Visit> static void ForEachToken(const char16_t* units, std::uint64_t length, Visit&& visit);

    std::uint64_t GetCount() const { return m_Count; }

    std::uint64_t GetCapacity() const { return IsInline() ? kInlineTokens : m_Capacity; }

    bool IsEmpty() const { return m_Count == 0; }

    bool IsInline() const { return m_Data == InlineTokens(); }

    qzstring_u8& operator[](std::uint64_t index)
    {
        assert(index < m_Count);
        return m_Data[index];
    }

    const qzstring_u8& operator[](std::uint64_t index) const
    {
        assert(index < m_Count);
        return m_Data[index];
    }

    qzstring_u8* begin() { return m_Data; }

    qzstring_u8* end() { return m_Data + m_Count; }

    const qzstring_u8* begin() const { return m_Data; }

    const qzstring_u8* end() const { return m_Data + m_Count; }

private:
    qzstring_u8* InlineTokens() { return reinterpret_cast<qzstring_u8*>(m_Room); }

    const qzstring_u8* InlineTokens() const { return reinterpret_cast<const qzstring_u8*>(m_Room); }

    void Grow();
    void MoveFrom(qztokens& other); // this is empty and inline

    qzstring_u8* m_Data = InlineTokens();
    std::uint64_t m_Count = 0;

    union
    {
        alignas(qzstring_u8) unsigned char m_Room[kInlineTokens * sizeof(qzstring_u8)]; // while m_Data points here
        std::uint64_t m_Capacity;                                                       // tokens, on the heap
    };
};

template <typename Visit> void qztokens::ForEachToken(const char16_t* units, std::uint64_t length, Visit&& visit)
{
    const auto isSeparator = [](char16_t unit)
    { return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' '; };
    std::uint64_t i = 0;
    while (i < length)
    {
        const char16_t unit = units[i];
        if (isSeparator(unit))
        {
            ++i;
            continue;
        }
        if (unit == u'"' || unit == u'(')
        {
            const char16_t close = unit == u'"' ? u'"' : u')';
            const std::uint64_t start = i + 1;
            std::uint64_t end = start;
            while (end < length && units[end] != close)
            {
                ++end;
            }
            visit(units + start, end - start);
            i = end + 1; // past the closing mark, or past the end when the token was left open
            continue;
        }
        const std::uint64_t start = i;
        while (i < length && !isSeparator(units[i]))
        {
            ++i;
        }
        visit(units + start, i - start);
    }
}

// The tokens of a UTF-16 text (property list values), replacing what the list held.
void qzstring_SplitTokens(const qzstring& text, qztokens& tokens);
void qzstring_SplitTokens(const qzstring_path& text, qztokens& tokens);
