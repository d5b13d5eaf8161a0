#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

// One contact of a contact record; a plain value copied into the record's lists. Minus depth times normal is the
// push-out: static contacts carry the signed distance to the surface (negative below it, less the radius for
// spheres and capsules), contacts between models the overlap (positive).
struct qzcontact
{
    qzvector3d point;     // m, world axes; relative to the owning body's position, except for segment hits
    qzvector3d normal;    // unit, world axes
    double depth = 0.0;   // m
    uint32_t surface = 0; // surface kind of the static triangle touched; 0 between models
};

// Water is told by the low five bits of a surface kind, whatever the higher bits say (33 is water).
constexpr bool qzcontact_IsWaterSurface(uint32_t surfaceKind)
{
    return (surfaceKind & 31u) == 1u;
}
