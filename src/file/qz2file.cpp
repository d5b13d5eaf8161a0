/*
 * Loads a property file in two steps: LoadFile keeps the path and the whole contents in the
 * object, then DetectForm looks at the first bytes and hands the contents to the text, compressed
 * or binary reader. Saving leaves that state alone: SaveFile builds the whole text in memory
 * before it writes. EnterLevel and NextElement are static helpers for the readers, which use them
 * to limit nesting and to pick the element to fill.
 */
#include "file/qz2file.h"

#include "core/strings/qzbyteform.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_concatliteral.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qzmemberbase.h"

#include <cstring>

namespace
{
constexpr char kTextHeader[] = "<[file][";
constexpr uint64_t kTextHeaderLength = sizeof(kTextHeader) - 1;
constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

} // namespace

bool qz2file::EnterLevel(uint32_t depth, bool& warned, const qzstring_path& path)
{
    if (depth <= kMaxDepth)
    {
        return true;
    }
    if (!warned)
    {
        warned = true;
        qzsysdebug::Debug(false, "qzfile_properties",
                          "WARNING:  file '%s': records nested deeper than %u levels skipped\n", path, kMaxDepth);
    }
    return false;
}

void* qz2file::NextElement(const qzmemberbase& member, void* object, uint64_t& index)
{
    void* element = nullptr;
    if (member.IsList())
    {
        element = member.AppendNew(object);
    }
    else if (index < member.GetCount(object))
    {
        element = member.GetElementAddress(object, index);
    }
    // Counts past the end too: with three array elements the fourth record meets index 3 and gets
    // null, and the caller can go on to the next record.
    ++index;
    return element;
}

bool qz2file::LoadFile(const qzstring_path& path, const qztyped_pointer& target)
{
    // Stored first, because the messages of DetectForm and the readers name m_Path.
    m_Path = path;
    if (qzsysfile_ReadFile(path, m_Contents, 0, 0) <= 0)
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(qz2file::LoadFile failed. error loading file '%s')\n", path);
        return false;
    }
    return DetectForm(target);
}

bool qz2file::DetectForm(const qztyped_pointer& target)
{
    const uint8_t* data = m_Contents.data;
    const uint64_t size = m_Contents.count;
    if (target.type == nullptr || target.object == nullptr)
    {
        return false;
    }
    // Twelve bytes cover the tests up to the type id: byte-order mark and text header take 3 + 8 =
    // 11, the id 8.
    if (size < 12)
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s' is too short to be a property file)\n", m_Path);
        return false;
    }
    if (std::memcmp(data, kTextHeader, kTextHeaderLength) == 0 ||
        (std::memcmp(data, kByteOrderMark, sizeof(kByteOrderMark)) == 0 &&
         std::memcmp(data + sizeof(kByteOrderMark), kTextHeader, kTextHeaderLength) == 0))
    {
        return ReadText(data, size, target);
    }
    // Must come before the root checks: a compressed file is itself a binary file with a matching
    // root size, so it would pass them and have its records matched against the target's members.
    if (qzbyteform_ReadUInt64(data) == kCompressedTypeId)
    {
        return ReadCompressed(target);
    }
    // The root's size must equal the file's length; a file of 12 to 23 bytes has no complete size field.
    if (size < 32 || qzbyteform_ReadUInt64(data + 16) != size)
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s' is not a property file or is damaged at its head)\n",
                          m_Path);
        return false;
    }
    const uint64_t objectStart = qzbyteform_ReadUInt64(data + 24);
    if (objectStart == size)
    {
        return true; // a root without an object record: nothing to read
    }
    if (objectStart < 32 || objectStart > size - 32)
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s': damaged record at offset %u)\n", m_Path, 0);
        return false;
    }
    // firstMember counts from the object record, not from the file's start: with the object at 32,
    // size 72 and firstMember 32, the members span 64 to 104.
    const uint64_t objectSize = qzbyteform_ReadUInt64(data + objectStart + 16);
    const uint64_t firstMember = qzbyteform_ReadUInt64(data + objectStart + 24);
    if (objectSize < 32 || objectSize > size - objectStart || firstMember < 32 || firstMember > objectSize)
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s': damaged record at offset %u)\n", m_Path, objectStart);
        return false;
    }
    return ReadBinaryMembers(data, size, objectStart + firstMember, objectStart + objectSize, target);
}

bool qz2file::SaveFile(const qzstring_path& path, const qztyped_pointer& target, qzsysfile_access access) const
{
    if (target.type == nullptr || target.object == nullptr)
    {
        return false;
    }
    qzstring text;
    text.Reserve(kTextReserve);
    WriteText(text, target);
    return qzsysfile_WriteTextFile(path, text, access);
}

// The bound 5 includes the terminating zero, so a string literal of another length does not
// compile.
qzstring_path qzstring_ConcatLiteral4(const qzstring_path& path, const char (&literal)[5])
{
    return qzstring_ConcatLiteral(path, literal);
}
