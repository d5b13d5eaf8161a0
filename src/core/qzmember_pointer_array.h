/*
 * Describes a fixed array of object pointers to the property system. The count is N whatever the
 * object holds, while element access still checks the resolved address and the index.
 */
#pragma once
#include "core/qzlink_context.h"
#include "core/qzmember.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztype.h"

#include <cstddef>

// A fixed array of N pointers to objects of the registered class C. The model loader fills it itself,
// so linking an element answers true and changes nothing.
template <qztype_registered C, size_t N> class qzmember_pointer_array final : public qzmember
{
public:
    qzmember_pointer_array(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_pointer_array(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    // The name is built from void*, not from C, in agreement with GetValueType, so arrays of
    // different classes report the same type.
    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<void*>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<void*>(); }

    // Returns the address of the pointer slot, not of the object it points to; a caller must
    // dereference once more, and the slot itself may hold null.
    void* GetElementAddress(void* object, uint64_t index) const override
    {
        C** elements = static_cast<C**>(GetAddress(object));
        return elements != nullptr && index < N ? elements + index : nullptr;
    }

    uint64_t GetCount(const void*) const override { return N; }

    // Writes N placeholders without looking at the object, so null slots count too.
    void ToText(qzstring& text, const void*) const override
    {
        for (size_t i = 0; i < N; ++i)
        {
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
            text.AppendChar(u' ');
        }
    }

    bool Link(void*, const qzstring&, qzlink_context&, uint64_t) const override { return true; }

    bool IsArray() const override { return true; }
};
