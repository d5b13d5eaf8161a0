#include "extras/qz_scenery_runway.h"

#include <cmath>

namespace
{
// Keeps the square root of a zero direction finite: the entry then has a zero direction instead of no numbers.
constexpr double kRunwayTiny = 1.1754943508222875e-38;

double RunwayDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d RunwayDiff(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d RunwayUnit(const qzvector3d& v)
{
    const double length = std::sqrt(RunwayDot(v, v) + kRunwayTiny);
    return {v.x / length, v.y / length, v.z / length};
}

// What is left of v once its part along the unit direction u is taken out: its offset from the centre line.
qzvector3d RunwayAcross(const qzvector3d& v, const qzvector3d& u)
{
    const double along = RunwayDot(v, u);
    return {v.x - along * u.x, v.y - along * u.y, v.z - along * u.z};
}
} // namespace

void qz_scenery_runway::Build(const qzvector3d& touchdown, const qzvector3d& landingDirection, bool onGround,
                              double runwayLength, double descentTangent)
{
    pivot = touchdown;
    direction = RunwayUnit(landingDirection);
    grounding = onGround;
    length = runwayLength;
    descent_tan = descentTangent;
    half_descent_tan = descentTangent * 0.5;
    side_axis = RunwayUnit({direction.y, -direction.x, 0.0});
    up_axis = RunwayUnit({side_axis.y * direction.z - side_axis.z * direction.y,
                          side_axis.z * direction.x - side_axis.x * direction.z,
                          side_axis.x * direction.y - side_axis.y * direction.x});
    // Rows side, direction, up: the matrix takes world offsets into the approach's own axes.
    const qzvector3d rows[3] = {side_axis, direction, up_axis};
    for (int row = 0; row < 3; ++row)
    {
        frame.m[0 * 3 + row] = rows[row].x;
        frame.m[1 * 3 + row] = rows[row].y;
        frame.m[2 * 3 + row] = rows[row].z;
    }
    width = kDefaultWidth;
    threshold = {};
    for (uint64_t j = 1; j < corners.GetCount(); ++j)
    {
        const qzvector3d toCorner = RunwayDiff(pivot, corners[j]);
        const qzvector3d toPrevious = RunwayDiff(pivot, corners[j - 1]);
        const double behind = RunwayDot(direction, toPrevious);
        // The edge crosses the centre line (its corners lie on both sides) behind the pivot.
        if (RunwayDot(RunwayAcross(toCorner, direction), RunwayAcross(toPrevious, direction)) < 0.0 && behind > 0.0)
        {
            threshold = {pivot.x - behind * direction.x, pivot.y - behind * direction.y,
                         pivot.z - behind * direction.z};
            width = std::fabs(RunwayDot(RunwayDiff(corners[j], corners[j - 1]), side_axis));
        }
    }
}
