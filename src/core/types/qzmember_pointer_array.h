#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_array_storage.h"
#include "core/types/qztype.h"

#include <cstddef>

// A fixed array of N pointers to objects of the registered class C. The model loader fills it itself,
// so linking an element answers true and changes nothing.
template <qztype_registered C, size_t N> class qzmember_pointer_array final : public qzmember_array_storage<C*, N>
{
public:
    using qzmember_array_storage<C*, N>::qzmember_array_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<void*>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<void*>(); }

    bool Link(void*, const qzstring&, qzlink_context&, uint64_t) const override { return true; }

    const qztype* GetReferenceTarget() const override { return &qztype::Get<C>(); }
};
