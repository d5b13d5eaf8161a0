#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzxglgeometry_base;

// A geometry drawn at a placement (p' = M p), scaled first; an instance when a named placement repeats it. Plain
// record: it refers to the geometry, which its scene owns.
struct qzxgl_placedgeometry
{
    qzxglgeometry_base* geometry = nullptr; // a full geometry brings its patches; a bare one only collides
    qzmatrix4d placement;
    qzvector3d scale{1.0, 1.0, 1.0};
    bool instance = false;
    int32_t reserved = 0;
};
