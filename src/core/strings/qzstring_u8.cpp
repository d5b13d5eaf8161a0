/*
 * Implements the 8-bit string's named operations as thin layers over the storage base, which owns
 * the buffer and does the copying, comparing and searching. The Construct functions build a local
 * string and return it. Text that may end early is first measured up to its zero or maximum, then
 * copied by count. The text is counted, so no zero follows it until GetTerminatedData writes one.
 */
#include "core/strings/qzstring_u8.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"

#include <cstring>

qzstring_u8& qzstring_u8::operator=(const qzstring_u8& other)
{
    Assign(other);
    return *this;
}

qzstring_u8& qzstring_u8::operator=(qzstring_u8&& other) noexcept
{
    MoveAssign(other);
    return *this;
}

qzstring_u8 qzstring_u8::ConstructCopy(const qzstring_u8& other)
{
    return qzstring_u8(other);
}

qzstring_u8 qzstring_u8::ConstructMove(qzstring_u8& other)
{
    // The parameter is an lvalue, so without std::move this would copy and leave other untouched.
    return qzstring_u8(std::move(other));
}

qzstring_u8 qzstring_u8::ConstructFromChars(uint64_t maxCount, const char* text)
{
    qzstring_u8 result;
    result.AssignChars(maxCount, text);
    return result;
}

qzstring_u8 qzstring_u8::ConstructFromCString(const char* text)
{
    qzstring_u8 result;
    if (text != nullptr)
    {
        const uint64_t count = std::strlen(text);
        result.Reserve(count);
        result.AppendRaw(text, count);
    }
    return result;
}

qzstring_u8 qzstring_u8::ConstructFromString(const qzstring& text)
{
    qzstring_u8 result;
    result.Reserve(text.GetLength());
    for (char16_t unit : text)
    {
        // One byte per unit, so the reserve above suffices. Going through unsigned char keeps the
        // bits: 0x00E9 becomes byte 0xE9, while 0x20AC becomes "?".
        result.AppendChar(unit < 256 ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    }
    return result;
}

qzstring_u8 qzstring_u8::ConstructConcatViews(const qzstring_view& first, const qzstring_view& second)
{
    // Each view is cut at its first zero even if its length says more, and a null text counts as
    // 0.
    const uint64_t firstCount = BoundedLength(first.length, first.text);
    const uint64_t secondCount = BoundedLength(second.length, second.text);
    qzstring_u8 result;
    result.Reserve(firstCount + secondCount);
    result.AppendRaw(first.text, firstCount);
    result.AppendRaw(second.text, secondCount);
    return result;
}

qzstring_u8& qzstring_u8::FromLiteralAndString(qzstring_u8& out, const char (&literal)[7], const qzstring_u8& text)
{
    qzstring_u8 joined;
    joined.Reserve(6 + text.GetLength());
    joined.AppendRaw(literal, 6);
    joined.AppendRaw(text.GetData(), text.GetLength());
    // Built apart and moved in last, so text may be the same object as out.
    out.MoveAssign(joined);
    return out;
}

void qzstring_u8::Assign(const qzstring_u8& other)
{
    AssignStorage(other);
}

void qzstring_u8::MoveAssign(qzstring_u8& other)
{
    MoveAssignStorage(other);
}

void qzstring_u8::AssignChars(uint64_t maxCount, const char* text)
{
    m_Length = 0;
    const uint64_t count = BoundedLength(maxCount, text);
    // Reserves the measured count, since maxCount may be far larger than the text.
    Reserve(count);
    AppendRaw(text, count);
}

void qzstring_u8::AppendChars(uint64_t maxCount, const char* text)
{
    AppendRaw(text, BoundedLength(maxCount, text));
}

void qzstring_u8::Append(const qzstring_u8& other)
{
    // Appending a string to itself works, because AppendRaw accepts a source inside this string.
    AppendRaw(other.m_Data, other.m_Length);
}

void qzstring_u8::ToLower()
{
    for (uint64_t i = 0; i < m_Length; ++i)
    {
        if (m_Data[i] >= 'A' && m_Data[i] <= 'Z')
        {
            m_Data[i] = static_cast<char>(m_Data[i] - 'A' + 'a');
        }
    }
}

int qzstring_u8::Compare(const qzstring_u8& other) const
{
    return CompareRaw(other.m_Data, other.m_Length);
}

int64_t qzstring_u8::Find(const qzstring_u8& needle) const
{
    return FindRaw(needle.m_Data, needle.m_Length, false);
}

int64_t qzstring_u8::FindView(const qzstring_view& needle) const
{
    // The view's length is used as it stands, so a zero inside the needle is searched for like
    // other bytes.
    return FindRaw(needle.text, needle.length, false);
}

const char* qzstring_u8::GetTerminatedData()
{
    // A full buffer has no place for the zero: 36 characters fill the inline buffer, so
    // Reserve(37) moves them to the heap and the length stays 36. m_Data must be read after this
    // step, as the buffer may have changed.
    if (m_Length == GetCapacity())
    {
        Reserve(m_Length + 1);
    }
    m_Data[m_Length] = 0;
    return m_Data;
}
