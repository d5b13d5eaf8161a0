/*
 * Computes a full-circle angle and the velocity around a ring vortex from the arguments alone. The
 * vortex routine splits the offset from the centre into an axial and a radial part, then combines
 * the swirl of two opposite sides through the vector helpers at the top.
 */
#include "core/numerics/qzmath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
qzvector3d Add(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

qzvector3d Sub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d Scale(const qzvector3d& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

// std::atan covers only half a circle, so the sign of x picks the branch: (-1, -1) gives atan(1) +
// pi = 5 pi / 4. The last return serves x = 0 without dividing by it.
double qzmath_Atan2Positive(double x, double y)
{
    if (x > 0.0)
    {
        const double angle = std::atan(y / x);
        return y >= 0.0 ? angle : angle + 2.0 * std::numbers::pi;
    }
    if (x < 0.0)
    {
        return std::atan(y / x) + std::numbers::pi;
    }
    return y > 0.0 ? 0.5 * std::numbers::pi : 1.5 * std::numbers::pi;
}

void qzmath_VortexRingVelocity(qzvector3d& out, const qzvector3d& centre, const qzvector3d& axis, double a,
                               double ringRadius, double coreRadius, const qzvector3d& point)
{
    const qzvector3d d = Sub(point, centre);
    const double l = Dot(axis, d);
    const qzvector3d p = Sub(d, Scale(axis, l));
    const double t = Dot(p, p);
    // On the axis the plane through axis and point is undefined; the closed form of the two sides applies.
    if (t < 1e-6)
    {
        // Here the radial parts of the two sides cancel and the axial parts add, hence the factor
        // 2. Leaving early also keeps 1 / sqrt(t) below finite.
        out = Scale(axis, 2.0 * a * ringRadius * coreRadius / (l * l + ringRadius * ringRadius));
        return;
    }
    const qzvector3d radial = Scale(p, 1.0 / std::sqrt(t));
    const qzvector3d tangent = Cross(axis, radial);
    // r1 runs to the point from the far side of the ring, r2 from the near side.
    const qzvector3d r1 = Add(d, Scale(radial, ringRadius));
    const qzvector3d r2 = Sub(d, Scale(radial, ringRadius));
    // Inside the core the speed grows linearly with distance, so a point on a side stays finite.
    const double c2 = coreRadius * coreRadius;
    // With coreRadius 0.5, a side at distance 1 gives k = 0.5 and speed 0.5 a; at distance 0.25
    // the clamp holds k at 2, again 0.5 a.
    const double q1 = std::max(Dot(r1, r1), c2);
    const double q2 = std::max(Dot(r2, r2), c2);
    // A zero core radius with the point exactly on a side would otherwise divide 0 by 0.
    const double k1 = q1 > 0.0 ? coreRadius / q1 : 0.0;
    const double k2 = q2 > 0.0 ? coreRadius / q2 : 0.0;
    out = Scale(Sub(Scale(Cross(r1, tangent), k1), Scale(Cross(r2, tangent), k2)), a);
    const double distance = std::sqrt(Dot(d, d));
    if (distance > ringRadius)
    {
        out = Scale(out, ringRadius / distance);
    }
}
