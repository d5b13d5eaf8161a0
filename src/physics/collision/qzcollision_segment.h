#pragma once
#include "core/numerics/qzvector3d.h"

// A query segment of the static collision world, float64 throughout. Plain value; any thread.
struct qzcollision_segment
{
    // Start, end, the unit direction between them and the length; a zero-length segment gets direction 0.
    static qzcollision_segment FromPoints(const qzvector3d& from, const qzvector3d& to);

    // Bounding-sphere test: the segment point nearest the box centre lies within the box's half-diagonal
    // widened as |half-diagonal|^2 + r^2 (strictly). Cheap and generous; it may accept a box it misses.
    bool NearBox(double r, const qzvector3d& boxMin, const qzvector3d& boxMax) const;

    qzvector3d start;
    qzvector3d end;
    qzvector3d direction; // unit, start to end
    double length = 0.0;  // m
};

// Separating test on the three coordinate axes only: true unless on some axis the segment p -> q, widened by
// r, lies apart from the box (equality passes).
bool qzcollision_SegmentOverlapsBox(const qzvector3d& p, const qzvector3d& q, double r, const qzvector3d& boxMin,
                                    const qzvector3d& boxMax);
