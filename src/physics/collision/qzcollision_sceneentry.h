#pragma once
#include "core/numerics/qzmatrix4d.h"

#include <cstdint>

class qzxglgeometry_base;

// One collidable geometry of the scenery: the geometry (its name and collision mesh), where it stands in the world
// (p' = M p) and a word that belongs to the scenery loader. The geometry stays owned by its scene.
struct qzcollision_sceneentry
{
    qzxglgeometry_base* geometry = nullptr;
    qzmatrix4d matrix;
    int64_t tag = 0;
};
