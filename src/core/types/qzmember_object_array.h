#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember_array_storage.h"
#include "core/types/qztype.h"

#include <cstddef>

// A fixed array of N objects of the registered class C, at an offset or a static address; the property
// files fill each element through C's members.
template <qztype_registered C, size_t N> class qzmember_object_array final : public qzmember_array_storage<C, N>
{
public:
    using qzmember_array_storage<C, N>::qzmember_array_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    bool IsComposite() const override { return true; }
};
