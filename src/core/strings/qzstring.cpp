/*
 * Implements the counted UTF-16 string on top of the shared storage class, which does the buffer
 * work; many methods just hand it the other string's data and length. Construction adds one to a
 * global atomic count and destruction takes one off, so a moved-from string still counts until it
 * dies. Insert, and GetSubstring when writing to its own source, work from copies because they cut
 * the text they read.
 */
#include "core/strings/qzstring.h"

#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// Built on first use so that strings constructed by static initialisers count.
struct qzstring_live_record
{
    std::atomic<int32_t> count{0};
};

std::atomic<int32_t>& LiveCount()
{
    // An atomic integer needs no destruction, so strings that die during exit can still lower the
    // count.
    static qzstring_live_record record;
    return record.count;
}
} // namespace

qzstring& qzstring::operator=(const qzstring& other)
{
    Assign(other);
    return *this;
}

qzstring& qzstring::operator=(qzstring&& other) noexcept
{
    MoveAssign(other);
    return *this;
}

qzstring::qzstring()
{
    LiveCount().fetch_add(1);
}

qzstring::qzstring(const qzstring& other)
    : qzstring_storage(other)
{
    LiveCount().fetch_add(1);
}

qzstring::qzstring(qzstring&& other) noexcept
    : qzstring_storage(std::move(other))
{
    LiveCount().fetch_add(1);
}

qzstring::~qzstring()
{
    Destroy();
}

void qzstring::Destroy()
{
    // The count drops before the buffer goes, as the memory report expects.
    LiveCount().fetch_sub(1);
    // Release points m_Data back at the inline buffer, so a second Release would find nothing to
    // free.
    Release();
}

int32_t qzstring::GetLiveCount()
{
    return LiveCount().load();
}

qzstring qzstring::ConstructEmpty()
{
    return qzstring();
}

qzstring qzstring::ConstructCopy(const qzstring& other)
{
    return qzstring(other);
}

qzstring qzstring::ConstructMove(qzstring& other)
{
    return qzstring(std::move(other));
}

qzstring qzstring::ConstructFromChars(uint64_t maxCount, const char* text)
{
    qzstring result;
    result.AssignChars(maxCount, text);
    return result;
}

qzstring qzstring::ConstructFromUtf16(uint64_t maxCount, const char16_t* units)
{
    const uint64_t count = BoundedLength(maxCount, units);
    qzstring result;
    // Reserving the measured length gives a heap buffer of exactly that size, or none at all up to
    // 32 units.
    result.Reserve(count);
    result.AppendRaw(units, count);
    return result;
}

qzstring qzstring::ConstructFromBytes(const qzstring_u8& bytes)
{
    return ConstructFromChars(bytes.GetLength(), bytes.GetData());
}

qzstring qzstring::ConstructConcat(const qzstring_view& prefix, const qzstring& rest)
{
    qzstring result;
    result.Reserve(prefix.length + rest.m_Length);
    result.AppendChars(prefix.length, prefix.text);
    result.Append(rest);
    return result;
}

qzstring qzstring::Concat(const qzstring& other) const
{
    qzstring result;
    result.Reserve(m_Length + other.m_Length);
    result.AppendRaw(m_Data, m_Length);
    result.AppendRaw(other.m_Data, other.m_Length);
    return result;
}

qzstring qzstring::ConcatChar(char16_t unit) const
{
    qzstring result(*this);
    // The copy reserves only the source's length, so a long text grows here: 40 units are copied
    // into a capacity of 40, then move to one of 40 x 3/2 + 32 = 92.
    result.AppendChar(unit);
    return result;
}

void qzstring::Assign(const qzstring& other)
{
    AssignStorage(other);
}

void qzstring::AssignChars(uint64_t maxCount, const char* text)
{
    AssignBytesRaw(maxCount, text);
}

void qzstring::AppendChars(uint64_t maxCount, const char* text)
{
    AppendBytesRaw(maxCount, text);
}

char16_t* qzstring::AppendChar8(char c)
{
    // Going through unsigned char keeps the byte 0xE9 as 0x00E9; a signed char would widen to
    // 0xFFE9.
    return AppendChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void qzstring::Append(const qzstring& other)
{
    AppendRaw(other.m_Data, other.m_Length);
}

void qzstring::MoveAssign(qzstring& other)
{
    MoveAssignStorage(other);
}

int qzstring::Compare(const qzstring& other) const
{
    return CompareRaw(other.m_Data, other.m_Length);
}

int qzstring::CompareNoCase(const qzstring& other) const
{
    return CompareNoCaseRaw(other.m_Data, other.m_Length);
}

int qzstring::CompareN(const qzstring& other, uint64_t n) const
{
    const uint64_t common = std::min(n, std::min(m_Length, other.m_Length));
    for (uint64_t i = 0; i < common; ++i)
    {
        if (m_Data[i] != other.m_Data[i])
        {
            return static_cast<int>(m_Data[i]) - static_cast<int>(other.m_Data[i]);
        }
    }
    // The common part is equal, so a string that ends before n decides by length: "ab" against
    // "abcd" gives -2 for n = 3, but 0 for n = 2.
    if (m_Length < n || other.m_Length < n)
    {
        return static_cast<int>(static_cast<int64_t>(m_Length) - static_cast<int64_t>(other.m_Length));
    }
    return 0;
}

int64_t qzstring::Find(const qzstring& other) const
{
    return FindRaw(other.m_Data, other.m_Length, false);
}

int64_t qzstring::FindNoCase(const qzstring& other) const
{
    return FindRaw(other.m_Data, other.m_Length, true);
}

void qzstring::Insert(const qzstring& other, uint64_t position)
{
    if (position > m_Length || other.m_Length == 0)
    {
        return;
    }
    // Copy first: other may be this string.
    qzstring tail = SubstringFrom(position);
    const qzstring inserted(other);
    // Cutting the length keeps the head in place and both parts are appended behind it: "cd" into
    // "abef" at 2 leaves "ab", then "abcd", then "abcdef".
    m_Length = position;
    Append(inserted);
    Append(tail);
}

void qzstring::ReplaceWithChar(const qzstring& pattern, char16_t unit)
{
    // A one-unit pattern replaced by a unit could match again forever; the only use replaces entities.
    if (pattern.m_Length < 2)
    {
        return;
    }
    // The search restarts at the beginning after each replacement. The text gets shorter by at
    // least one unit each time.
    for (int64_t at = Find(pattern); at >= 0; at = Find(pattern))
    {
        const uint64_t start = static_cast<uint64_t>(at);
        m_Data[start] = unit;
        const uint64_t removed = pattern.m_Length - 1;
        // Closes the gap behind the written unit; the ranges can overlap, hence memmove. For "xyz"
        // in "axyzb", start is 1 and removed is 2, so 5 - 1 - 1 - 2 = 1 unit moves and the length
        // becomes 3.
        std::memmove(m_Data + start + 1, m_Data + start + 1 + removed,
                     (m_Length - start - 1 - removed) * sizeof(char16_t));
        m_Length -= removed;
    }
}

void qzstring::GetSubstring(uint64_t first, uint64_t last, qzstring& out) const
{
    if (&out == this)
    {
        // Clearing out below would wipe the source, so the text is read from a copy.
        const qzstring source(*this);
        source.GetSubstring(first, last, out);
        return;
    }
    out.m_Length = 0;
    if (first >= m_Length || last < first)
    {
        return;
    }
    // Testing last against the length first also keeps last + 1 from wrapping at the largest
    // value. In "abcdef", 1 to 3 gives end 4 and the text "bcd".
    const uint64_t end = last >= m_Length ? m_Length : last + 1;
    out.AppendRaw(m_Data + first, end - first);
}

qzstring qzstring::SubstringFrom(uint64_t first) const
{
    qzstring result;
    if (first < m_Length)
    {
        result.AppendRaw(m_Data + first, m_Length - first);
    }
    return result;
}
