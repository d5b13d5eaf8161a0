#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>

class qzmemberbase;

// One entry of the registry of primitive value types (bool, the integers and floats, vectors, matrices,
// "string8", "qzstringhash"): the type's fixed 64-bit id, its name and a factory of default values.
// The entries are statics built before main and removed again by their exit-time destruction; the
// registry is kept beside the class descriptors of qztype and read by nobody else. Any thread: every
// change of the registry happens under its mutex.
class qzvaluetype
{
public:
    using Registry = qzlist<qzvaluetype*, 8>;

    // Appends the entry to the registry; a null name gives an empty one.
    qzvaluetype(uint64_t typeId, const char* name);
    qzvaluetype(const qzvaluetype&) = delete;
    qzvaluetype& operator=(const qzvaluetype&) = delete;
    // Destroys the members list's elements, then removes the entry's first occurrence from the registry.
    virtual ~qzvaluetype();

    // One counted value set to the type's default; null when the allocation failed. The caller owns it.
    virtual void* CreateValue() const = 0;

    // A snapshot of the registry in registration order, taken under its mutex.
    static Registry GetRegistered();

    uint64_t GetTypeId() const { return m_TypeId; }

    const qzstring& GetName() const { return m_Name; }

    const qzlist<qzvaluetype*, 8>& GetBases() const { return m_Bases; }

    const qzlist<qzvaluetype*, 8>& GetDerived() const { return m_Derived; }

    const qzlist<qzmemberbase*, 8>& GetMembers() const { return m_Members; }

private:
    uint64_t m_TypeId = 0; // the descriptor's or chunk type's id of the same name
    qzstring m_Name;
    // Always empty for value types; kept so the entry has the shape of a class descriptor.
    qzlist<qzvaluetype*, 8> m_Bases;
    qzlist<qzvaluetype*, 8> m_Derived;
    qzlist<qzmemberbase*, 8> m_Members; // owned
};
