#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One individually placed tree or bush of a scenery's plant list. Read at scenery load, then handed to the
// tree renderer; no lock.
class plant
{
public:
    QZ_DECLARE_TYPE(plant, void, "plant");

    qzstring type;         // the plant kind, matched by its name hash
    int32_t sub_type = 0;  // a variant number; the load draws the variant at random instead
    qzvector3d position;   // m, world: the foot of the plant
    float height = 0.0f;   // m
    float rotation = 0.0f; // about the vertical
};
