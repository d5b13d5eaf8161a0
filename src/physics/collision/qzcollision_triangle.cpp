#include "physics/collision/qzcollision_triangle.h"

#include <cmath>

namespace
{
qzvector3f TriangleSub(const qzvector3f& u, const qzvector3f& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

float TriangleDot(const qzvector3f& u, const qzvector3f& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

qzvector3f TriangleCross(const qzvector3f& u, const qzvector3f& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Unit vector, or (0, 0, 1) when the length is not above epsilon (NaN included).
qzvector3f NormaliseOrUp(const qzvector3f& v)
{
    const float length = std::sqrt(TriangleDot(v, v));
    if (!(length > qzcollision_triangle::kEpsilon))
    {
        return {0.0f, 0.0f, 1.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

qzvector3f TriangleLerp(const qzvector3f& p, const qzvector3f& q, float t)
{
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
}

// std::fmax of two magnitudes (no sign, so equal ones are the same bits) without its library call, which the
// wheels' ground test paid several times a sub-step: a NaN loses to a number.
float Larger(float a, float b)
{
    return a >= b || std::isnan(b) ? a : b;
}

float TriangleMaxAbs(const qzvector3f& v)
{
    return Larger(std::fabs(v.x), Larger(std::fabs(v.y), std::fabs(v.z)));
}

// x, the crossing of a segment of extent d with the plane, lies on the inner side of the edge from -> to, or
// outside it by no more than its coordinates' rounding can explain: a few steps of the largest coordinate in
// play (scale), plus those of the crossing's travel along the segment as far as it shows across the edge. A
// vertical segment over level ground thus keeps the surface's border sharp even when it starts 10 km up.
bool InsideEdge(const qzvector3f& n, const qzvector3f& from, const qzvector3f& to, const qzvector3f& x,
                const qzvector3f& d, float scale)
{
    const qzvector3f across = TriangleCross(n, TriangleSub(to, from));
    const float side =
        TriangleDot(across, TriangleSub(x, from)); // |across| times the signed distance from the edge's line
    if (side >= 0.0f)
    {
        return true;
    }
    // -side <= slack(scale |across| + travel), squared to keep the rejection path free of a square root.
    const float travel = std::fabs(across.x * d.x) + std::fabs(across.y * d.y) + std::fabs(across.z * d.z);
    const float beyond = -side - qzcollision_triangle::RoundingSlack(travel);
    const float reach = qzcollision_triangle::RoundingSlack(scale);
    return beyond <= 0.0f || beyond * beyond <= reach * reach * TriangleDot(across, across);
}

// Each plane can add at most one vertex per edge, so six planes bound a triangle at 3 * 2^6 vertices even when
// rounding makes the polygon slightly non-convex.
constexpr int kMaxClipVertices = 192;

struct ClipPolygon
{
    double v[kMaxClipVertices][3];
    int count = 0;
};

// Signed distance to the inner side of a box face: positive inside, zero on the plane.
double InnerDistance(const double* v, int axis, bool isMinimum, double plane)
{
    return isMinimum ? v[axis] - plane : plane - v[axis];
}

void ClipAgainstPlane(const ClipPolygon& in, ClipPolygon& out, int axis, bool isMinimum, double plane)
{
    out.count = 0;
    for (int i = 0; i < in.count; ++i)
    {
        const double* cur = in.v[i];
        const double* next = in.v[(i + 1) % in.count];
        const double dCur = InnerDistance(cur, axis, isMinimum, plane);
        const double dNext = InnerDistance(next, axis, isMinimum, plane);
        if (dCur >= 0.0 && out.count < kMaxClipVertices)
        {
            out.v[out.count][0] = cur[0];
            out.v[out.count][1] = cur[1];
            out.v[out.count][2] = cur[2];
            ++out.count;
        }
        if (((dCur > 0.0 && dNext < 0.0) || (dCur < 0.0 && dNext > 0.0)) && out.count < kMaxClipVertices)
        {
            const double t = dCur / (dCur - dNext);
            for (int k = 0; k < 3; ++k)
            {
                out.v[out.count][k] = cur[k] + (next[k] - cur[k]) * t;
            }
            out.v[out.count][axis] = plane; // exact, so later planes see the point on this face
            ++out.count;
        }
    }
}
} // namespace

void qzcollision_triangle::Set(const qzvector3f& va, const qzvector3f& vb, const qzvector3f& vc, int32_t surfaceKind)
{
    a = va;
    b = vb;
    c = vc;
    n = NormaliseOrUp(TriangleCross(TriangleSub(b, a), TriangleSub(c, a)));
    surface_kind = surfaceKind;
}

int qzcollision_triangle::ClassifyBox(const qzvector3d& boxMin, const qzvector3d& boxMax) const
{
    const double lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    ClipPolygon polygons[2];
    ClipPolygon& start = polygons[0];
    const qzvector3f* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        start.v[i][0] = corners[i]->x;
        start.v[i][1] = corners[i]->y;
        start.v[i][2] = corners[i]->z;
    }
    start.count = 3;

    for (int k = 0; k < 3; ++k)
    {
        if (start.v[0][k] < lo[k] && start.v[1][k] < lo[k] && start.v[2][k] < lo[k])
        {
            return -1;
        }
        if (start.v[0][k] > hi[k] && start.v[1][k] > hi[k] && start.v[2][k] > hi[k])
        {
            return -1;
        }
    }

    bool allInside = true;
    for (int i = 0; i < 3 && allInside; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (!(start.v[i][k] > lo[k] && start.v[i][k] < hi[k]))
            {
                allInside = false;
                break;
            }
        }
    }
    if (allInside)
    {
        return 2;
    }

    int current = 0;
    for (int plane = 0; plane < 6; ++plane)
    {
        const int axis = plane / 2;
        const bool isMinimum = (plane % 2) == 0;
        ClipAgainstPlane(polygons[current], polygons[1 - current], axis, isMinimum, isMinimum ? lo[axis] : hi[axis]);
        current = 1 - current;
        if (polygons[current].count == 0)
        {
            return -1;
        }
    }
    return 1;
}

bool qzcollision_triangle::IntersectFrontFace(const qzvector3f& p, const qzvector3f& q, qzvector3f& crossing) const
{
    const float dp = TriangleDot(TriangleSub(p, a), n);
    if (!(dp > 0.0f))
    {
        return false;
    }
    const float dq = TriangleDot(TriangleSub(q, a), n);
    if (!(dq < 0.0f))
    {
        return false;
    }
    if (!(std::fabs(dp - dq) > kEpsilon))
    {
        return false;
    }
    const qzvector3f x = TriangleLerp(p, q, dp / (dp - dq));
    if (!ContainsCrossing(p, q, x))
    {
        return false;
    }
    crossing = x;
    return true;
}

bool qzcollision_triangle::ContainsCrossing(const qzvector3f& p, const qzvector3f& q, const qzvector3f& x) const
{
    // Query points and corners are rounded to float32 on their own (1 mm at 10 km), and each triangle evaluates
    // a shared edge from its own corner, so a point exactly on a shared edge or vertex can come out a rounding
    // step outside every triangle that meets there: holes in the ground along the grid lines. The slack closes
    // them; away from edges nothing changes.
    const float scale =
        Larger(TriangleMaxAbs(x), Larger(TriangleMaxAbs(a), Larger(TriangleMaxAbs(b), TriangleMaxAbs(c))));
    const qzvector3f d = TriangleSub(q, p);
    return InsideEdge(n, a, b, x, d, scale) && InsideEdge(n, b, c, x, d, scale) && InsideEdge(n, c, a, x, d, scale);
}

bool qzcollision_triangle::TouchesCapsule(const qzvector3f& p, const qzvector3f& q, float r) const
{
    const qzvector3f m1 = NormaliseOrUp(TriangleCross(n, TriangleSub(b, a)));
    const qzvector3f m2 = NormaliseOrUp(TriangleCross(n, TriangleSub(c, b)));
    const qzvector3f m3 = NormaliseOrUp(TriangleCross(n, TriangleSub(a, c)));
    const auto inPrism = [&](const qzvector3f& x)
    {
        return TriangleDot(TriangleSub(x, a), m1) + r >= 0.0f && TriangleDot(TriangleSub(x, b), m2) + r >= 0.0f &&
               TriangleDot(TriangleSub(x, c), m3) + r >= 0.0f;
    };

    const float dp = TriangleDot(TriangleSub(p, a), n);
    if (std::fabs(dp) < r && inPrism(p))
    {
        return true;
    }
    const float dq = TriangleDot(TriangleSub(q, a), n);
    if (std::fabs(dq) < r && inPrism(q))
    {
        return true;
    }
    if (!(dp * dq < 0.0f))
    {
        return false;
    }
    return inPrism(TriangleLerp(p, q, dp / (dp - dq)));
}

bool qzcollision_triangle::TestPoint(const qzvector3f& p, float low, float high, qzvector3f& normalOut,
                                     float& distanceOut) const
{
    const float d = TriangleDot(TriangleSub(p, a), n);
    if (!(low <= d && d <= high))
    {
        return false;
    }
    if (TriangleDot(TriangleCross(n, TriangleSub(b, a)), TriangleSub(p, a)) + high >= 0.0f &&
        TriangleDot(TriangleCross(n, TriangleSub(c, b)), TriangleSub(p, b)) + high >= 0.0f &&
        TriangleDot(TriangleCross(n, TriangleSub(a, c)), TriangleSub(p, c)) + high >= 0.0f)
    {
        normalOut = n;
        distanceOut = d;
        return true;
    }
    return false;
}
