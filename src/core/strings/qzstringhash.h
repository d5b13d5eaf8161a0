#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

class qzstring;
class qzstring_path;
class qzstring_u8;

// 64-bit name hash: FNV-1a over the name's bytes and one closing zero byte, each byte
// sign-extended before the XOR. Every stored type, member, chunk and name id is such a value,
// so the rule must never change. A plain value; any thread.
class qzstringhash
{
public:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;

    constexpr qzstringhash() = default;

    constexpr explicit qzstringhash(std::uint64_t hashValue)
        : value(hashValue)
    {
    }

    // Literal names hash at compile time; the terminating zero is the closing step, not a character.
    template <std::size_t N>
    constexpr qzstringhash(const char (&literal)[N])
        : value(FromBytes(literal, N - 1).value)
    {
    }

    template <std::size_t N> static constexpr qzstringhash Compute(const char (&literal)[N])
    {
        return FromBytes(literal, N - 1);
    }

    // Counted 8-bit text (a view's characters, a qzstring_u8); the bytes need no terminating zero.
    static constexpr qzstringhash FromBytes(const char* text, std::uint64_t length)
    {
        std::uint64_t h = kOffsetBasis;
        for (std::uint64_t i = 0; i < length; ++i)
        {
            h = (h ^ SignExtend(text[i])) * kPrime;
        }
        return qzstringhash(h * kPrime);
    }

    // UTF-16 text hashes over the low byte of each unit, so a name read as UTF-16 from a file
    // finds the class or member registered under the same 8-bit literal.
    static constexpr qzstringhash FromUtf16(const char16_t* units, std::uint64_t length)
    {
        std::uint64_t h = kOffsetBasis;
        for (std::uint64_t i = 0; i < length; ++i)
        {
            h = (h ^ SignExtend(static_cast<char>(static_cast<unsigned char>(units[i] & 0xFFu)))) * kPrime;
        }
        return qzstringhash(h * kPrime);
    }

    static qzstringhash FromString(const qzstring& text);
    static qzstringhash FromString(const qzstring_path& text);
    static void FromString(const qzstring& text, qzstringhash* out); // the output form of the readers
    static qzstringhash FromBytes(const qzstring_u8& text);

    constexpr std::uint64_t GetValue() const { return value; }

    constexpr operator std::uint64_t() const { return value; }

    constexpr bool operator==(const qzstringhash& other) const = default;
    constexpr auto operator<=>(const qzstringhash& other) const = default;

    std::uint64_t value = 0;

private:
    // The byte as a signed 8-bit number, widened with its sign: 0xE9 enters as 0xFFFFFFFFFFFFFFE9.
    static constexpr std::uint64_t SignExtend(char c)
    {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
};

template <> struct std::hash<qzstringhash>
{
    std::size_t operator()(const qzstringhash& h) const noexcept { return static_cast<std::size_t>(h.value); }
};
