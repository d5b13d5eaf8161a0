#pragma once
#include "core/qzlist.h"
#include "core/qzstring_u8.h"
#include "core/qztype.h"
#include "physics/qzxglgeometry_base.h"
#include "xgl/qzxglpatch.h"

#include <cstdint>

// A named geometry of a mesh file: its patches, placement and collision mesh. One allocation each, owned by its
// scene; loading thread, then read by the drawing and compute threads.
class qzxglgeometry : public qzxglgeometry_base
{
public:
    QZ_DECLARE_TYPE(qzxglgeometry, qzxglgeometry_base, "qzxglgeometry");

    qzxglgeometry() = default;
    // Takes the patches over (the source list is left empty).
    qzxglgeometry(const qzstring_u8& geometryName, const qzmatrix4d& placement, qzlist<qzxglpatch>& patches);

    int32_t id = -1; // target of references' ref_id within the file
    qzstring_u8 tag;
    qzlist<qzxglpatch> patch_list;
};
