/*
 * Builds, joins, cuts and takes apart file paths held as UTF-16 text in the shared storage class,
 * with a larger inline buffer than qzstring so that usual paths need no heap. The Concat methods
 * copy this path and append to the copy, leaving the original alone. The parsing methods work on
 * plain units and never touch the file system. They accept both separators, so NormalizeSeparators
 * need not run first.
 */
#include "core/strings/qzstring_path.h"

#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"

#include <cstring>

namespace
{
bool IsSeparator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}
} // namespace

qzstring_path& qzstring_path::operator=(const qzstring_path& other)
{
    Assign(other);
    return *this;
}

qzstring_path& qzstring_path::operator=(qzstring_path&& other) noexcept
{
    MoveAssign(other);
    return *this;
}

qzstring_path qzstring_path::ConstructMove(qzstring_path& other)
{
    return qzstring_path(std::move(other));
}

qzstring_path qzstring_path::ConstructFromBytes(const qzstring_u8& bytes)
{
    return ConstructFromChars(bytes.GetLength(), bytes.GetData());
}

qzstring_path qzstring_path::ConstructFromView(const qzstring_view& view)
{
    return ConstructFromChars(view.length, view.text);
}

qzstring_path qzstring_path::ConstructFromString(const qzstring& text)
{
    qzstring_path result;
    result.Reserve(text.GetLength());
    result.AppendRaw(text.GetData(), text.GetLength());
    return result;
}

qzstring_path qzstring_path::ConstructFromChars(uint64_t maxCount, const char* text)
{
    qzstring_path result;
    result.AssignChars(maxCount, text);
    return result;
}

void qzstring_path::MoveAssign(qzstring_path& other)
{
    // Construction by move leaves other empty, but here two heap paths trade buffers, so other may
    // come back holding this path's former text.
    MoveAssignStorage(other);
}

void qzstring_path::Assign(const qzstring_path& other)
{
    AssignStorage(other);
}

void qzstring_path::Append(const qzstring& other)
{
    for (char16_t unit : other)
    {
        AppendChar(unit);
    }
}

void qzstring_path::Append(const qzstring_path& other)
{
    if (&other == this)
    {
        // AppendChar can move the buffer while the loop still walks it, so a self-append reads
        // from a copy. The copy is another object, so the inner call goes straight to the loop.
        const qzstring_path copy(other);
        Append(copy);
        return;
    }
    for (char16_t unit : other)
    {
        AppendChar(unit);
    }
}

void qzstring_path::AppendView(const qzstring_view& view)
{
    AppendChars(view.length, view.text);
}

void qzstring_path::AssignChars(uint64_t maxCount, const char* text)
{
    AssignBytesRaw(maxCount, text);
}

void qzstring_path::AppendChars(uint64_t maxCount, const char* text)
{
    AppendBytesRaw(maxCount, text);
}

qzstring_path qzstring_path::ConcatString(const qzstring& other) const
{
    qzstring_path result(*this);
    result.Append(other);
    return result;
}

qzstring_path qzstring_path::ConcatPath(const qzstring_path& other) const
{
    qzstring_path result(*this);
    result.Append(other);
    return result;
}

qzstring_path qzstring_path::ConcatBytes(const qzstring_u8& other) const
{
    qzstring_path result(*this);
    result.AppendChars(other.GetLength(), other.GetData());
    return result;
}

qzstring_path qzstring_path::ConcatChar(char16_t unit) const
{
    qzstring_path result(*this);
    result.AppendChar(unit);
    return result;
}

void qzstring_path::TrimEnd(uint64_t n)
{
    // Only the length changes; the buffer and the units behind the new end stay as they are.
    m_Length = n >= m_Length ? 0 : m_Length - n;
}

void qzstring_path::Resize(uint64_t n)
{
    if (n > m_Length)
    {
        Reserve(n);
        // Units behind the length may still hold text cut off earlier, or be uninitialised after
        // Reserve, so the new part is cleared even when no buffer was allocated.
        std::memset(m_Data + m_Length, 0, (n - m_Length) * sizeof(char16_t));
    }
    m_Length = n;
}

qzstring_path qzstring_path::Substring(uint64_t first, uint64_t last) const
{
    qzstring_path result;
    if (first < m_Length && last >= first)
    {
        // A last past the end is clipped: with length 5, 3 to 9 gives end 5 and two units.
        const uint64_t end = last >= m_Length ? m_Length : last + 1;
        result.AppendRaw(m_Data + first, end - first);
    }
    return result;
}

qzstring qzstring_path::ToString() const
{
    qzstring result;
    // A path of 50 units sits inline here but needs the heap in a qzstring, which has 32 inline;
    // reserving first makes that a single allocation of the exact size.
    result.Reserve(m_Length);
    result.AppendRaw(m_Data, m_Length);
    return result;
}

int qzstring_path::Compare(const qzstring_path& other) const
{
    return CompareRaw(other.m_Data, other.m_Length);
}

void qzstring_path::NormalizeSeparators()
{
    // Runs only ever shrink, so the text is rewritten in place.
    uint64_t read = 0;
    uint64_t write = 0;
    if (m_Length > 1 && ((m_Data[0] == u'\\' && m_Data[1] == u'\\') || (m_Data[0] == u'/' && m_Data[1] == u'/')))
    {
        // A network share keeps its two leading backslashes.
        m_Data[0] = u'\\';
        m_Data[1] = u'\\';
        // Both indexes skip the prefix, or the loop would fold it into one "/". A third leading
        // separator is then a run of its own and becomes "/".
        read = 2;
        write = 2;
    }
    while (read < m_Length)
    {
        if (IsSeparator(m_Data[read]))
        {
            // Write never passes read. When they are equal this overwrites the unit tested next,
            // which is still a separator, so the inner loop moves on by at least one.
            m_Data[write++] = u'/';
            while (read < m_Length && IsSeparator(m_Data[read]))
            {
                ++read;
            }
        }
        else
        {
            m_Data[write++] = m_Data[read++];
        }
    }
    m_Length = write;
}

qzstring qzstring_path::GetExtension() const
{
    qzstring result;
    for (uint64_t i = m_Length; i-- > 0;)
    {
        if (m_Data[i] == u'.')
        {
            // A dot at index 0 marks a name such as ".cfg", not an extension. The search ends at
            // the last dot either way, so "a.b." gives an empty result rather than "b.".
            if (i != 0 && i + 1 < m_Length)
            {
                result.AppendRaw(m_Data + i + 1, m_Length - i - 1);
            }
            break;
        }
    }
    return result;
}

qzstring qzstring_path::GetFileNameWithoutExtension() const
{
    uint64_t start = 0;
    // The test runs before the decrement, so the unsigned index stops at 1 and an empty path skips
    // the loop. As index 0 is not examined, "/readme" keeps its slash.
    for (uint64_t i = m_Length; i-- > 1;)
    {
        if (IsSeparator(m_Data[i]))
        {
            start = i + 1;
            break;
        }
    }
    uint64_t end = m_Length;
    // Stopping at start + 1 keeps a name that begins with its only dot whole. For "dir/a.b.c",
    // start is 4 and the last dot is at 7, which gives "a.b".
    for (uint64_t i = m_Length; i-- > start + 1;)
    {
        if (m_Data[i] == u'.')
        {
            end = i;
            break;
        }
    }
    qzstring result;
    result.AppendRaw(m_Data + start, end - start);
    return result;
}
