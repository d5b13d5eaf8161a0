#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzinlinelist.h"

class qzxglpatch;

// One source of a patch merge: the patch, the transform baked into its vertices and the scale applied before it.
struct qzxgl_patchgroupentry
{
    const qzxglpatch* patch = nullptr; // not owned
    qzmatrix4d transform;
    qzvector3d scale{1.0, 1.0, 1.0};
};

// The patches of one material and one vertex layout, as geometry merging groups them.
using qzxgl_patchgroup = qzinlinelist<qzxgl_patchgroupentry, 128>;

// Joins the group into one patch named name: the sources' vertices one after another, each scaled and then
// transformed, and their triangles. When some source has a strip the result is one strip: sources are joined by
// degenerate bridges that keep every later strip's winding, and list sources enter as restarted triangles.
// Otherwise the result is a triangle list. A source without vertices is left out with an error line. The layout
// fields come from the first entry's patch; the sources must share it. Any thread; target is overwritten.
qzxglpatch& qzxgl_MergePatches(qzxglpatch& target, const qzstring_u8& name, const qzxgl_patchgroup& group);
