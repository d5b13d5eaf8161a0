/*
 * Builds query segments and tests them against axis-aligned boxes. FromPoints derives direction
 * and length once and NearBox relies on both, so changed end points call for a rebuild. The free
 * function needs only bare end points, and its pass does not prove contact: a slanted segment can
 * miss a corner.
 */
#include "physics/collision/qzcollision_segment.h"

#include <algorithm>
#include <cmath>

qzcollision_segment qzcollision_segment::FromPoints(const qzvector3d& from, const qzvector3d& to)
{
    qzcollision_segment segment;
    segment.start = from;
    segment.end = to;
    const qzvector3d d = {to.x - from.x, to.y - from.y, to.z - from.z};
    segment.length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Keeps coincident points from dividing by zero; NearBox then measures from start.
    if (segment.length > 0.0)
    {
        segment.direction = {d.x / segment.length, d.y / segment.length, d.z / segment.length};
    }
    return segment;
}

bool qzcollision_segment::NearBox(double r, const qzvector3d& boxMin, const qzvector3d& boxMax) const
{
    const qzvector3d m = {(boxMin.x + boxMax.x) / 2.0, (boxMin.y + boxMax.y) / 2.0, (boxMin.z + boxMax.z) / 2.0};
    double t = (m.x - start.x) * direction.x + (m.y - start.y) * direction.y + (m.z - start.z) * direction.z;
    // The unit direction makes t metres along the segment; clamping keeps the nearest point
    // between the ends.
    t = t < 0.0 ? 0.0 : std::min(t, length);
    const qzvector3d s = {start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t};
    const qzvector3d h = {boxMax.x - m.x, boxMax.y - m.y, boxMax.z - m.z};
    const qzvector3d e = {s.x - m.x, s.y - m.y, s.z - m.z};
    return h.x * h.x + h.y * h.y + h.z * h.z + r * r > e.x * e.x + e.y * e.y + e.z * e.z;
}

bool qzcollision_SegmentOverlapsBox(const qzvector3d& p, const qzvector3d& q, double r, const qzvector3d& boxMin,
                                    const qzvector3d& boxMax)
{
    const double ps[3] = {p.x, p.y, p.z};
    const double qs[3] = {q.x, q.y, q.z};
    const double lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int k = 0; k < 3; ++k)
    {
        const double s = (ps[k] + qs[k]) / 2.0;
        const double m = (lo[k] + hi[k]) / 2.0;
        // Centre gap against summed half extents: segment 0 to 4, box 5 to 7 and r = 1 give 3 > 3,
        // so touching passes.
        if (std::fabs(s - m) - r > std::fabs(qs[k] - s) + (hi[k] - m))
        {
            return false;
        }
    }
    return true;
}
