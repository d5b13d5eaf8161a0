#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qzmember_pointer.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/visual/qzgraphics.h"

// The type record of node pointers: a property holding another visual node of the same model, written in the
// definition as that node's name and set by the model's link pass through the resolver it keys. It has no members
// and no factory (nothing is ever made of it).
struct pointer
{
    QZ_DECLARE_TYPE(pointer, void, "pointer");

    pointer() = delete;
};

// A node-pointer property of the visual node class C: one qzgraphics pointer (null by default), not writable
// as text, found through the "pointer" resolver first, then by typed reference to a node.
template <typename C> qzmemberbase* qzmember_DeclareNodePointer(const qzstring_view& name, qzgraphics* C::*field)
{
    return qzmemory_Create<qzmember_pointer<qzgraphics>>(name, qzmemberbase::kFlagVisualNodeReference,
                                                         qzmember_OffsetOf(field), &qztype::Get<pointer>());
}
