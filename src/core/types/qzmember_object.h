#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qztype.h"

// An object of a registered class C embedded at an offset or a static address. The property files read
// and write it through C's own members (GetAddress, GetValueType); it has no text form of its own.
template <qztype_registered C> class qzmember_object final : public qzmember
{
public:
    qzmember_object(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_object(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName(qztype::Get<C>()); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    void ToText(qzstring& text, const void*) const override
    {
        text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
    }

    bool IsComposite() const override { return true; }
};
