#pragma once
#include "core/numerics/qzvector3d.h"

// Small shared geometry routines in float64. Any thread; nothing shared.

// Angle of the vector (x, y) in [0, 2 pi); the zero vector gives 3 pi / 2.
double qzmath_Atan2Positive(double x, double y);

// Velocity that a ring vortex (centre centre, unit axis axis, strength a, ring radius ringRadius, core radius
// coreRadius) induces at point; the ring is modelled as its two straight sides in the plane through the axis and
// the point, each with a solid core, and weakened by ringRadius / distance beyond the ring.
void qzmath_VortexRingVelocity(qzvector3d& out, const qzvector3d& centre, const qzvector3d& axis, double a,
                               double ringRadius, double coreRadius, const qzvector3d& point);
