#pragma once
#include "core/strings/qzstringhash.h"

#include <cstddef>
#include <cstdint>

// Non-owning name: 8-bit text, its length without the terminating zero, and its name hash.
// The text must outlive the view; in practice it is a literal or a string the caller owns.
// Built from a literal, the whole view is a compile-time constant. A plain value; any thread.
class qzstring_view
{
public:
    constexpr qzstring_view()
        : text("")
        , length(0)
        , hash(qzstringhash::FromBytes("", 0))
    {
    }

    template <std::size_t N>
    constexpr qzstring_view(const char (&literal)[N])
        : text(literal)
        , length(static_cast<std::uint32_t>(N - 1))
        , hash(qzstringhash::FromBytes(literal, N - 1))
    {
    }

    // Counted text that need not end in a zero (a token, a slice of a line).
    constexpr qzstring_view(const char* chars, std::uint32_t count)
        : text(chars)
        , length(count)
        , hash(qzstringhash::FromBytes(chars, count))
    {
    }

    // A zero-terminated run-time text; null gives the empty view.
    static constexpr qzstring_view FromCString(const char* chars)
    {
        if (chars == nullptr)
        {
            return qzstring_view();
        }
        std::uint32_t count = 0;
        while (chars[count] != 0)
        {
            ++count;
        }
        return qzstring_view(chars, count);
    }

    constexpr const char* GetText() const { return text; }

    constexpr std::uint32_t GetLength() const { return length; }

    constexpr qzstringhash GetHash() const { return hash; }

    constexpr bool IsEmpty() const { return length == 0; }

    // Names are the same name when their hashes are equal; the text is not compared.
    constexpr bool operator==(const qzstring_view& other) const { return hash == other.hash; }

    const char* text;
    std::uint32_t length; // characters, terminating zero not counted
    qzstringhash hash;
};
