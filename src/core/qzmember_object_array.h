#pragma once
#include "core/qzmember.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztype.h"

#include <cstddef>

// A fixed array of N objects of the registered class C, at an offset or a static address; the property
// files fill each element through C's members.
template <qztype_registered C, size_t N> class qzmember_object_array final : public qzmember
{
public:
    qzmember_object_array(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_object_array(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    void* GetElementAddress(void* object, uint64_t index) const override
    {
        C* elements = static_cast<C*>(GetAddress(object));
        return elements != nullptr && index < N ? elements + index : nullptr;
    }

    uint64_t GetCount(const void*) const override { return N; }

    void ToText(qzstring& text, const void*) const override
    {
        for (size_t i = 0; i < N; ++i)
        {
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
            text.AppendChar(u' ');
        }
    }

    bool IsComposite() const override { return true; }

    bool IsArray() const override { return true; }
};
