#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

// A named placement without geometry (an attachment point of a mesh file). Owned by its scene; loading thread.
class qzxglgeometry_virtual
{
public:
    QZ_DECLARE_TYPE(qzxglgeometry_virtual, void, "qzxglgeometry_virtual");

    qzstring_u8 name;
    qzstring_u8 tag;
    qzmatrix4d matrix;
};
