#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_list_storage.h"

#include <cstddef>
#include <cstdint>

// The storage the fixed-array kinds share: N elements E at an offset or a static address, their addresses
// and count. Each kind adds its type names, its text and binary forms and its links; by default the text
// is one placeholder per element.
template <typename E, size_t N> class qzmember_array_storage : public qzmember
{
public:
    qzmember_array_storage(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_array_storage(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    void* GetElementAddress(void* object, uint64_t index) const override
    {
        E* elements = Elements(object);
        return elements != nullptr && index < N ? elements + index : nullptr;
    }

    uint64_t GetCount(const void*) const override { return N; }

    void ToText(qzstring& text, const void*) const override { qzmember_NoConversionText(text, N); }

    bool IsArray() const override { return true; }

protected:
    E* Elements(const void* object) const { return static_cast<E*>(GetAddress(const_cast<void*>(object))); }
};
