/*
 * Finds the nearest point of a triangle by projecting p onto two edge vectors from each corner and
 * testing the regions in turn: corners, then edges, then the interior. The six dot products d1 to
 * d6 are shared by these tests, and each later test relies on the earlier ones having failed. One
 * template serves both the double and the float entry point, so the two follow the same steps.
 */
#include "physics/collision/qzclosestpointontriangle.h"

namespace
{
template <typename V> V ClosestPointSub(const V& u, const V& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

template <typename V, typename T> V AddScaled(const V& u, const V& v, T s)
{
    return {u.x + v.x * s, u.y + v.y * s, u.z + v.z * s};
}

template <typename V> auto ClosestPointDot(const V& u, const V& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

// Nearest point of the segment from -> to; a zero-length segment gives its start.
template <typename V> V ClosestOnSegment(const V& p, const V& from, const V& to)
{
    const V edge = ClosestPointSub(to, from);
    const auto length2 = ClosestPointDot(edge, edge);
    auto t = ClosestPointDot(ClosestPointSub(p, from), edge);
    // Written as negated comparisons so that a NaN also gives the start instead of reaching the
    // division.
    if (!(length2 > 0) || !(t > 0))
    {
        return from;
    }
    if (t >= length2)
    {
        return to;
    }
    return AddScaled(from, edge, t / length2);
}

template <typename V> V ClosestOnEdges(const V& p, const V& a, const V& b, const V& c)
{
    const V candidates[3] = {ClosestOnSegment(p, a, b), ClosestOnSegment(p, a, c), ClosestOnSegment(p, b, c)};
    V best = candidates[0];
    auto bestDistance2 = ClosestPointDot(ClosestPointSub(p, best), ClosestPointSub(p, best));
    for (int i = 1; i < 3; ++i)
    {
        const auto distance2 = ClosestPointDot(ClosestPointSub(p, candidates[i]), ClosestPointSub(p, candidates[i]));
        // Strict, so on a tie the earlier edge keeps its point, in the order ab, ac, bc.
        if (distance2 < bestDistance2)
        {
            best = candidates[i];
            bestDistance2 = distance2;
        }
    }
    return best;
}

// The region tests of Ericson, Real-Time Collision Detection, 5.1.5. A divisor that is not positive only occurs
// for a degenerate triangle; the edges then answer.
template <typename V> V ClosestPoint(const V& p, const V& a, const V& b, const V& c)
{
    const V ab = ClosestPointSub(b, a);
    const V ac = ClosestPointSub(c, a);
    const V ap = ClosestPointSub(p, a);
    const auto d1 = ClosestPointDot(ab, ap);
    const auto d2 = ClosestPointDot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
    {
        return a;
    }
    const V bp = ClosestPointSub(p, b);
    const auto d3 = ClosestPointDot(ab, bp);
    const auto d4 = ClosestPointDot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
    {
        return b;
    }
    const V cp = ClosestPointSub(p, c);
    const auto d5 = ClosestPointDot(ab, cp);
    const auto d6 = ClosestPointDot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
    {
        return c;
    }
    const auto vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
    {
        // With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 is 4 and d3 is -12, so
        // the fraction is 4 / 16 and the result (1,0,0).
        const auto denominator = d1 - d3;
        return denominator > 0 ? AddScaled(a, ab, d1 / denominator) : ClosestOnEdges(p, a, b, c);
    }
    const auto vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
    {
        const auto denominator = d2 - d6;
        return denominator > 0 ? AddScaled(a, ac, d2 / denominator) : ClosestOnEdges(p, a, b, c);
    }
    const auto va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    {
        const auto denominator = (d4 - d3) + (d5 - d6);
        return denominator > 0 ? AddScaled(b, ClosestPointSub(c, b), (d4 - d3) / denominator)
                               : ClosestOnEdges(p, a, b, c);
    }
    const auto sum = va + vb + vc;
    // A NaN in p fails every comparison above and arrives here too; the edges then give a.
    if (!(sum > 0))
    {
        return ClosestOnEdges(p, a, b, c);
    }
    // For the same triangle and p = (1,1,5), va is 128 and vb and vc are 64 each, so v = w = 0.25
    // and the result is (1,1,0).
    const auto v = vb / sum;
    const auto w = vc / sum;
    return AddScaled(AddScaled(a, ab, v), ac, w);
}
} // namespace

qzvector3d qzClosestPointOnTriangle(const qzvector3d& p, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c)
{
    return ClosestPoint(p, a, b, c);
}

qzvector3f qzClosestPointOnTriangleF(const qzvector3f& p, const qzvector3f& a, const qzvector3f& b, const qzvector3f& c)
{
    return ClosestPoint(p, a, b, c);
}
