#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qztype.h"

// The box of one wind field of a scenery, an element of scenery_info::windfields. Plain data.
class windfield
{
public:
    QZ_DECLARE_TYPE(windfield, void, "windfield");

    qzvector3d min;                      // m, world
    qzvector3d max;                      // m, world
    double resolution = 0.0;             // m per map cell
    double max_ground_height = 100000.0; // m; the large default means "no limit"
    double probe_height = 100000.0;      // m
    bool indoor = false;
};
