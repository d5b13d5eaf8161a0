#pragma once
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember_list_storage.h"
#include "core/types/qztype.h"
#include "physics/visual/qzxglgeometry_base.h"

// A list of geometries of the model's mesh scene, named in the definition and resolved by the loader after the
// whole definition has been read ("pointer_list_qzxglgeometry", flag 0x40000). Unlike an owned pointer list it
// never creates or deletes a geometry: the scene owns them. The text form is the loader's (it keeps the names as
// read), so none is written here. Descriptor owned by the declaring qztype.
template <uint64_t Step = qzlist_kDefaultStep<qzxglgeometry_base*>>
class qzmember_geometry_list final : public qzmember_list_storage<qzxglgeometry_base*, Step>
{
public:
    using qzmember_list_storage<qzxglgeometry_base*, Step>::qzmember_list_storage;

    qzstring_u8 GetTypeName() const override { return qzstring_u8("pointer_list_qzxglgeometry"); }

    qztype* GetValueType() const override { return &qztype::Get<qzxglgeometry_base>(); }

    // Element addresses are the geometries themselves.
    void* GetElementAddress(void* object, uint64_t index) const override
    {
        auto* list = this->List(object);
        return list != nullptr && index < list->count ? list->data[index] : nullptr;
    }

    // Only the loader appends, by name; a bare append would add a null geometry.
    void* AppendNew(void*) const override { return nullptr; }

    bool IsLink() const override { return true; }
};

// Declares a geometry list held at its offset in class C.
template <typename C, uint64_t Step>
qzmemberbase* qzmember_DeclareGeometryList(const qzstring_view& name, qzlist<qzxglgeometry_base*, Step> C::*field,
                                           uint32_t flags = qzmemberbase::kFlagGeometryList)
{
    return qzmemory_Create<qzmember_geometry_list<Step>>(name, flags, qzmember_OffsetOf(field));
}
