/*
 * Turns UTF-16 text into a list of 8-bit tokens and manages the storage of that list. Split clears
 * the list, then ForEachToken hands each span to AppendNarrowed, which builds a byte string and
 * moves it in through PushBack. PushBack calls Grow first when the room is full. m_Capacity shares
 * its bytes with the inline room, so it may be read or written only while the tokens are on the
 * heap.
 */
#include "core/strings/qztokens.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"

#include <new>
#include <utility>

qztokens::qztokens(const qztokens& other)
{
    for (const qzstring_u8& token : other)
    {
        PushBack(token);
    }
}

qztokens::qztokens(qztokens&& other) noexcept
{
    MoveFrom(other);
}

qztokens& qztokens::operator=(const qztokens& other)
{
    // On self-assignment, Clear would destroy the tokens about to be copied.
    if (this != &other)
    {
        Clear();
        for (const qzstring_u8& token : other)
        {
            PushBack(token);
        }
    }
    return *this;
}

qztokens& qztokens::operator=(qztokens&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        MoveFrom(other);
    }
    return *this;
}

void qztokens::MoveFrom(qztokens& other)
{
    // Inline tokens lie inside the other object and must be moved one by one; a heap block just
    // changes owner.
    if (other.IsInline())
    {
        for (qzstring_u8& token : other)
        {
            PushBack(std::move(token));
        }
        other.Clear();
        return;
    }
    m_Data = other.m_Data;
    m_Count = other.m_Count;
    m_Capacity = other.m_Capacity;
    // Pointing the source back at its own room keeps its destructor from freeing the block that
    // now belongs here.
    other.m_Data = other.InlineTokens();
    other.m_Count = 0;
}

void qztokens::Clear()
{
    for (std::uint64_t i = 0; i < m_Count; ++i)
    {
        m_Data[i].~qzstring_u8();
    }
    if (!IsInline())
    {
        qzmemory_Free(m_Data);
        m_Data = InlineTokens();
    }
    m_Count = 0;
}

void qztokens::Grow()
{
    // From the inline 8 the capacity goes to 8 * 3 / 2 + 4 = 16, then to 28.
    const std::uint64_t capacity = GetCapacity() * 3 / 2 + kGrowthStep;
    auto* fresh = static_cast<qzstring_u8*>(qzmemory_AllocateBuffer(capacity * sizeof(qzstring_u8), false));
    for (std::uint64_t i = 0; i < m_Count; ++i)
    {
        ::new (static_cast<void*>(fresh + i)) qzstring_u8(std::move(m_Data[i]));
        m_Data[i].~qzstring_u8();
    }
    if (!IsInline())
    {
        qzmemory_Free(m_Data);
    }
    m_Data = fresh;
    // Stored after the tokens have left the inline room, whose first bytes it overwrites.
    m_Capacity = capacity;
}

qzstring_u8* qztokens::PushBack(const qzstring_u8& token)
{
    // The token may be one of ours, which the growth is about to move.
    qzstring_u8 copy(token);
    return PushBack(std::move(copy));
}

qzstring_u8* qztokens::PushBack(qzstring_u8&& token)
{
    if (m_Count == GetCapacity())
    {
        Grow();
    }
    qzstring_u8* slot = ::new (static_cast<void*>(m_Data + m_Count)) qzstring_u8(std::move(token));
    ++m_Count;
    return slot;
}

qzstring_u8* qztokens::AppendNarrowed(const char16_t* units, std::uint64_t length)
{
    qzstring_u8 token;
    if (length > qzstring_u8::kInlineCapacity)
    {
        token.Reserve(length);
    }
    for (std::uint64_t i = 0; i < length; ++i)
    {
        // 0xE9 stays one byte, 0x20AC becomes "?".
        token.AppendChar(units[i] > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(units[i])));
    }
    return PushBack(std::move(token));
}

void qztokens::Split(const char16_t* units, std::uint64_t length)
{
    Clear();
    ForEachToken(units, length, [this](const char16_t* token, std::uint64_t count) { AppendNarrowed(token, count); });
}

void qzstring_SplitTokens(const qzstring& text, qztokens& tokens)
{
    tokens.Split(text.GetData(), text.GetLength());
}

void qzstring_SplitTokens(const qzstring_path& text, qztokens& tokens)
{
    tokens.Split(text.GetData(), text.GetLength());
}
