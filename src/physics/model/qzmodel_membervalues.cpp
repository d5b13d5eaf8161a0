/*
 * Takes byte copies of the plain values in a list of components and can write them back. Capture
 * asks CollectMembers for a component's members, lets PlainValueSize pick those with a known size,
 * and appends the bytes to one buffer with a record of address, offset and size. Restore replays
 * the records in order, so where a member was captured twice the later copy wins. The records hold
 * raw addresses, so the components must stay in place for as long as Restore may be called.
 */
#include "physics/model/qzmodel_membervalues.h"

#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzuniverse.h"

#include <cstring>

namespace
{
// Bits 16 to 30 of a member's flags: references, inputs, outputs, lists and other members that are no plain value.
constexpr uint32_t kNoPlainValue = 0x7FFF0000;

// The bytes a plain value member holds; 0 for every other member.
uint64_t PlainValueSize(const qzmemberbase& member)
{
    if ((member.GetFlags() & kNoPlainValue) != 0 || member.GetName().length == 0)
    {
        return 0;
    }
    const qzstring_u8 typeName = member.GetTypeName();
    if (typeName == qzstring_u8("bool"))
    {
        return sizeof(bool);
    }
    if (typeName == qzstring_u8("int32") || typeName == qzstring_u8("uint32"))
    {
        return sizeof(int32_t);
    }
    if (typeName == qzstring_u8("float64"))
    {
        return sizeof(double);
    }
    if (typeName == qzstring_u8("vector3_float64"))
    {
        return 3 * sizeof(double);
    }
    if (typeName == qzstring_u8("matrix3_float64"))
    {
        return 9 * sizeof(double);
    }
    return 0;
}
} // namespace

void qzmodel_membervalues::Capture(const qzlist<qzuniverse*>& components)
{
    std::vector<const qzmemberbase*> members;
    for (qzuniverse* component : components)
    {
        if (component == nullptr)
        {
            continue;
        }
        // Emptied for each component, as CollectMembers takes a name already in the list for a
        // hidden one.
        members.clear();
        CollectMembers(component->GetObjectType(), members);
        for (const qzmemberbase* member : members)
        {
            const uint64_t size = PlainValueSize(*member);
            void* address = size > 0 ? member->GetAddress(component) : nullptr;
            if (address == nullptr)
            {
                continue;
            }
            // An offset is kept, not a pointer, because the buffer may move as it grows. Copies
            // are packed without padding: a bool followed by a float64 gets offsets 0 and 1, so a
            // copy may be unaligned and has to be moved with memcpy.
            const uint64_t offset = m_Bytes.size();
            m_Bytes.resize(offset + size);
            std::memcpy(m_Bytes.data() + offset, address, size);
            m_Values.push_back({address, offset, size});
        }
    }
}

void qzmodel_membervalues::CollectMembers(const qztype& type, std::vector<const qzmemberbase*>& members)
{
    for (const qzmemberbase* member : type.GetMembers())
    {
        if (member == nullptr)
        {
            continue;
        }
        // The same test makes sure that a base reached by two paths adds its members once.
        bool hidden = false;
        for (const qzmemberbase* earlier : members)
        {
            hidden = hidden || earlier->GetNameHash() == member->GetNameHash();
        }
        if (!hidden)
        {
            members.push_back(member);
        }
    }
    for (const qztype* base : type.GetBases())
    {
        if (base != nullptr)
        {
            CollectMembers(*base, members);
        }
    }
}

void qzmodel_membervalues::Restore() const
{
    for (const value& v : m_Values)
    {
        std::memcpy(v.address, m_Bytes.data() + v.offset, v.size);
    }
}

void qzmodel_membervalues::Clear()
{
    // The memory goes too: a cleared model holds no blocks.
    std::vector<value>().swap(m_Values);
    std::vector<uint8_t>().swap(m_Bytes);
}
