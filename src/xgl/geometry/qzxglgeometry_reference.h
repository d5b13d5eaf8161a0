#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstdint>

class qzxglgeometry;

// A further placement of a geometry of the same mesh file, found by its id. Owned by its scene; loading thread.
class qzxglgeometry_reference
{
public:
    QZ_DECLARE_TYPE(qzxglgeometry_reference, void, "qzxglgeometry_reference");

    qzstring_u8 name;
    qzmatrix4d matrix;
    int32_t ref_id = 0;
    qzstring_u8 ref_name;              // informative
    qzxglgeometry* geometry = nullptr; // resolved on load; not owned
};
