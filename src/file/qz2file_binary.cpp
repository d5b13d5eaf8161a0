// The binary form of property files: nested records with 32-byte headers
// {type id, name hash, size, first-child offset}, little-endian.
#include "core/strings/qzbyteform.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"

#include <string>

namespace
{
constexpr uint64_t kBinaryHeaderSize = 32;
// Written into the object record's header; DetectForm finds that record by its offset and does not
// compare this hash.
constexpr uint64_t kObjectNameHash = qzstringhash::Compute("object").value;

// Shifting out the low byte first gives little-endian on any host: 0x0102 becomes 02 01 and six
// zero bytes.
void AppendUInt64(qzlist<uint8_t>& bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        bytes.PushBack(uint8_t(value >> (8 * i)));
    }
}

// Overwrites eight bytes that must already be in the list. It takes an offset rather than a
// pointer, as the buffer may move while it grows.
void PatchUInt64(qzlist<uint8_t>& bytes, uint64_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        bytes[at + i] = uint8_t(value >> (8 * i));
    }
}

// 37 gives 40 and 40 stays 40. Within 7 of the maximum the sum would wrap to 0, so the result
// stops at the largest multiple of 8.
uint64_t RoundUp8(uint64_t value)
{
    return value > UINT64_MAX - 7 ? UINT64_MAX & ~uint64_t(7) : (value + 7) & ~uint64_t(7);
}

uint64_t TypeIdOf(const qztype* type)
{
    return type != nullptr ? type->GetTypeId() : 0;
}

// The header with size and first child 0, patched by EndRecord.
uint64_t BeginRecord(qzlist<uint8_t>& bytes, uint64_t typeId, uint64_t nameHash)
{
    const uint64_t start = bytes.count;
    AppendUInt64(bytes, typeId);
    AppendUInt64(bytes, nameHash);
    AppendUInt64(bytes, 0);
    AppendUInt64(bytes, 0);
    return start;
}

// Call it once all children are appended, since the size is whatever the list gained since start.
// firstChild counts from the record's own start.
void EndRecord(qzlist<uint8_t>& bytes, uint64_t start, uint64_t firstChild)
{
    PatchUInt64(bytes, start + 16, bytes.count - start);
    PatchUInt64(bytes, start + 24, firstChild);
}

// Declared ahead because WriteMember and WriteMembers call each other, one round for each level of
// nesting.
void WriteMembers(qzlist<uint8_t>& bytes, const qztype& type, void* object);

void WriteMember(qzlist<uint8_t>& bytes, const qzmemberbase& member, void* object)
{
    const qztype* valueType = member.GetValueType();
    if (!member.IsComposite())
    {
        // The size excludes the padding; the first-child field holds the padded length.
        const uint64_t start = BeginRecord(bytes, TypeIdOf(valueType), member.GetNameHash());
        member.ToBinary(bytes, object);
        // Taken before the padding. A 5-byte value gives size 37, is padded to 40 and stores 40 as
        // first child; the reader gets the value's exact length back as 37 - 32.
        const uint64_t size = bytes.count - start;
        while ((bytes.count - start) % 8 != 0)
        {
            bytes.PushBack(0);
        }
        PatchUInt64(bytes, start + 16, size);
        PatchUInt64(bytes, start + 24, bytes.count - start);
        return;
    }
    // A composite without an address leaves no record, so a later load does not touch that member.
    if (member.GetAddress(object) == nullptr)
    {
        return;
    }
    const uint64_t start = BeginRecord(bytes, TypeIdOf(valueType), member.GetNameHash());
    if (member.IsList() || member.IsArray())
    {
        const uint64_t count = member.GetCount(object);
        for (uint64_t i = 0; i < count; ++i)
        {
            // Each element has its own header inside the container's record, with the container's
            // type id and name hash repeated.
            const uint64_t element = BeginRecord(bytes, TypeIdOf(valueType), member.GetNameHash());
            void* address = member.GetElementAddress(object, i);
            // An element that cannot be written still leaves a bare 32-byte record, so the number
            // and order of elements survive a reload.
            if (valueType != nullptr && address != nullptr)
            {
                WriteMembers(bytes, *valueType, address);
            }
            EndRecord(bytes, element, kBinaryHeaderSize);
        }
    }
    else if (valueType != nullptr)
    {
        WriteMembers(bytes, *valueType, member.GetAddress(object));
    }
    // No padding is needed here: value records are padded and headers take 32 bytes, so a
    // composite's size is a multiple of 8. An empty one has size 32 and first child 32, which the
    // reader accepts as no children.
    EndRecord(bytes, start, kBinaryHeaderSize);
}

// The order of the text writer: bases first (recursively), then own members in registration order.
void WriteMembers(qzlist<uint8_t>& bytes, const qztype& type, void* object)
{
    // Bases get no record of their own; their members lie flat in the same level as the type's
    // own.
    for (const qztype* base : type.GetBases())
    {
        WriteMembers(bytes, *base, object);
    }
    for (const qzmemberbase* member : type.GetMembers())
    {
        WriteMember(bytes, *member, object);
    }
}

// Decides whether an unknown record is passed over without a message. Either a listed record name
// or a listed class being filled is enough.
bool IsSilentlySkipped(uint64_t nameHash, const qztype& type)
{
    constexpr uint64_t kSilentNames[] = {qzstringhash::Compute("face_index_list").value,
                                         qzstringhash::Compute("num_vertices").value};
    constexpr qzstring_view kSilentClasses[] = {"qzxglgeometry_virtual_impexp", "qzworld_airport_base_rwy",
                                                "cultivation"};
    for (uint64_t name : kSilentNames)
    {
        if (name == nameHash)
        {
            return true;
        }
    }
    const qzstring_view& typeName = type.GetName();
    for (const qzstring_view& name : kSilentClasses)
    {
        // Comparing lengths first keeps the character compare within both names and stops a mere
        // prefix from matching.
        if (name.length == typeName.length &&
            std::char_traits<char>::compare(name.text, typeName.text, name.length) == 0)
        {
            return true;
        }
    }
    return false;
}

// Reads records within the file's bounds only. Every header is checked before it is used: a damaged
// one stops its level with an error line, and the load then reports failure.
class binary_reader
{
public:
    // Keeps the data pointer and a reference to the path, not copies, so both must outlive the
    // reader.
    binary_reader(const uint8_t* data, const qzstring_path& path)
        : m_Data(data)
        , m_Path(path)
    {
    }

    // Member records in [position, end) into the object; end lies within the file.
    void ReadMembers(uint64_t position, uint64_t end, const qztype& type, void* object, uint32_t depth)
    {
        // Each pass moves on by at least 32 bytes, because ReadHeader refuses smaller sizes.
        // Rounding up may carry position past end when the last record lacks its padding, and the
        // loop then simply ends.
        while (position < end)
        {
            header record;
            if (!ReadHeader(position, end, record))
            {
                // Ends this level only: the caller steps over the enclosing record by its own size
                // and goes on, while m_Damaged keeps the final answer false.
                return;
            }
            ReadMember(position, record, type, object, depth);
            // The size excludes a value record's padding: the next sibling starts at the multiple of 8.
            position += RoundUp8(record.size);
        }
    }

    bool IsDamaged() const { return m_Damaged; }

private:
    struct header
    {
        uint64_t typeId = 0;
        uint64_t nameHash = 0;
        uint64_t size = 0;
        uint64_t firstChild = 0;
    };

    bool ReadHeader(uint64_t position, uint64_t end, header& record)
    {
        // Both callers ensure position < end, so the subtraction cannot wrap, whereas position
        // plus a stored size could.
        if (end - position < kBinaryHeaderSize)
        {
            return Damaged(position);
        }
        const uint8_t* bytes = m_Data + position;
        record.typeId = qzbyteform_ReadUInt64(bytes);
        record.nameHash = qzbyteform_ReadUInt64(bytes + 8);
        record.size = qzbyteform_ReadUInt64(bytes + 16);
        record.firstChild = qzbyteform_ReadUInt64(bytes + 24);
        // The first child is left unchecked here because a value record may hold one beyond its
        // size, such as 40 against 37. Composites are tested in CheckChildren.
        if (record.size < kBinaryHeaderSize || record.size > end - position)
        {
            return Damaged(position);
        }
        return true;
    }

    // Composite records must place their children inside themselves, after their own header.
    bool CheckChildren(uint64_t position, const header& record)
    {
        if (record.firstChild < kBinaryHeaderSize || record.firstChild > record.size)
        {
            return Damaged(position);
        }
        return true;
    }

    // Returns false in every case, so a failed check can log, set the flag and leave in one
    // statement.
    bool Damaged(uint64_t position)
    {
        m_Damaged = true;
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s': damaged record at offset %u)\n", m_Path, position);
        return false;
    }

    void ReadMember(uint64_t position, const header& record, const qztype& type, void* object, uint32_t depth)
    {
        // The name hash alone selects the member; the record's type id plays no part.
        const qzmemberbase* member = type.FindPropertyByHash(record.nameHash);
        if (member == nullptr)
        {
            if (!IsSilentlySkipped(record.nameHash, type))
            {
                qzsysdebug::Debug(false, "qzfile_properties", "file '%s': property not found in this context %s\n",
                                  m_Path, type.GetName());
            }
            // An unknown name is not damage: the record is skipped, its siblings are still read
            // and the load can succeed.
            return;
        }
        if (!member->IsComposite())
        {
            member->FromBinary(m_Data, position + kBinaryHeaderSize, record.size - kBinaryHeaderSize, object);
            return;
        }
        const qztype* valueType = member->GetValueType();
        // The order matters for the result: bad child offsets mark the file damaged, while a
        // missing value type or too deep a level only skips the record.
        if (!CheckChildren(position, record) || valueType == nullptr ||
            !qz2file::EnterLevel(depth + 1, m_DepthWarned, m_Path))
        {
            return;
        }
        const uint64_t end = position + record.size;
        if (member->IsList() || member->IsArray())
        {
            // A container and its elements count as one level: from depth 0, the members of a
            // list's elements are read at depth 1.
            ReadElements(position + record.firstChild, end, *member, *valueType, object, depth + 1);
        }
        else if (void* embedded = member->GetAddress(object))
        {
            ReadMembers(position + record.firstChild, end, *valueType, embedded, depth + 1);
        }
    }

    // Element records are stepped by their size as stored. A list is emptied and sized to the records
    // that fit before any is read; an array takes as many as it has elements.
    void ReadElements(uint64_t first, uint64_t end, const qzmemberbase& member, const qztype& elementType, void* object,
                      uint32_t depth)
    {
        if (member.IsList())
        {
            // A stored list replaces the old elements instead of adding to them; a list with no
            // record in the file keeps its own.
            member.Clear(object);
            uint64_t count = 0;
            for (uint64_t position = first; position < end && end - position >= kBinaryHeaderSize;)
            {
                const uint64_t size = qzbyteform_ReadUInt64(m_Data + position + 16);
                if (size < kBinaryHeaderSize || size > end - position)
                {
                    // Stops without a message, since the reading pass below checks the same record
                    // and reports it.
                    break;
                }
                ++count;
                position += size;
            }
            // Only records that fit were counted, so damaged input cannot ask for more elements
            // than its bytes divided by 32.
            member.Reserve(object, count);
        }
        uint64_t index = 0;
        uint64_t position = first;
        while (position < end)
        {
            header record;
            if (!ReadHeader(position, end, record) || !CheckChildren(position, record))
            {
                return;
            }
            // Taken only after both checks, so a damaged record adds no list element.
            void* element = qz2file::NextElement(member, object, index);
            // Null past an array's end: the surplus record is stepped over, yet its header has
            // still been checked.
            if (element != nullptr)
            {
                ReadMembers(position + record.firstChild, position + record.size, elementType, element, depth);
            }
            position += record.size;
        }
    }

    const uint8_t* m_Data = nullptr; // the whole file; callers keep every offset within it
    const qzstring_path& m_Path;
    bool m_Damaged = false;
    bool m_DepthWarned = false; // one warning per file
};
} // namespace

// The root stays open while the object record is appended, so its size covers both. An object
// without members gives 64 bytes: root size 64, first child 32, object size 32. Sizes and offsets
// count from start, so the list may already hold other bytes.
uint64_t qz2file::WriteBinary(qzlist<uint8_t>& bytes, const qztyped_pointer& target)
{
    const uint64_t start = BeginRecord(bytes, TypeIdOf(target.type), kRootNameHash);
    WriteObjectRecord(bytes, target);
    EndRecord(bytes, start, kBinaryHeaderSize);
    return bytes.count - start;
}

uint64_t qz2file::WriteObjectRecord(qzlist<uint8_t>& bytes, const qztyped_pointer& target)
{
    const uint64_t start = BeginRecord(bytes, TypeIdOf(target.type), kObjectNameHash);
    // Without a type or an object the record is just its header, which reads back as an object
    // with no members.
    if (target.type != nullptr && target.object != nullptr)
    {
        WriteMembers(bytes, *target.type, target.object);
    }
    EndRecord(bytes, start, kBinaryHeaderSize);
    return bytes.count - start;
}

bool qz2file::ReadBinaryMembers(const uint8_t* data, uint64_t size, uint64_t first, uint64_t end,
                                const qztyped_pointer& target) const
{
    // Establishes the bounds the reader relies on. first equal to end is valid and reads nothing;
    // a refusal here logs nothing.
    if (data == nullptr || target.type == nullptr || target.object == nullptr || end > size || first > end)
    {
        return false;
    }
    // A new reader for each call, so the damage flag and the depth warning start afresh.
    binary_reader reader(data, m_Path);
    reader.ReadMembers(first, end, *target.type, target.object, 0);
    // The flag is shared by all levels, so damage deep inside a nested record also makes the
    // answer false.
    return !reader.IsDamaged();
}
