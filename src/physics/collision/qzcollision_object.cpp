/*
 * Builds an object's triangle quadtree in a float32 frame centred on its world box, and answers
 * segment and sphere queries against it. The build passes over the input twice: first to find the
 * world box and with it the centre, then to move the corners into that frame, store them and
 * measure the local box. The queries walk the inherited tree and test the triangles of the leaves
 * they reach. CastSegment expects local coordinates, while TouchesSphere takes a world point and
 * converts it itself.
 */
#include "physics/collision/qzcollision_object.h"

#include "core/numerics/qzmatrixnd.h"
#include "physics/collision/qzcollision_log.h"

#include <cmath>
#include <limits>

namespace
{
bool ObjectIsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

qzvector3f ObjectToFloat(const qzvector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

qzvector3d ToDouble(const qzvector3f& v)
{
    return {v.x, v.y, v.z};
}

// The callers start lo at the largest double and hi at its negative, so the first point sets both
// bounds.
void Extend(qzvector3d& lo, qzvector3d& hi, const qzvector3d& p)
{
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
}

void Pad(qzvector3d& lo, qzvector3d& hi, double padding)
{
    lo = {lo.x - padding, lo.y - padding, lo.z - padding};
    hi = {hi.x + padding, hi.y + padding, hi.z + padding};
}

double DistanceSquared(const qzvector3d& u, const qzvector3d& v)
{
    const double dx = u.x - v.x;
    const double dy = u.y - v.y;
    const double dz = u.z - v.z;
    return dx * dx + dy * dy + dz * dz;
}

float DistanceSquared(const qzvector3f& u, const qzvector3f& v)
{
    const float dx = u.x - v.x;
    const float dy = u.y - v.y;
    const float dz = u.z - v.z;
    return dx * dx + dy * dy + dz * dz;
}

double ObjectMaxAbs(const qzvector3d& v)
{
    return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
}

// Grows the box by r on each axis, bounds included. Near a corner this admits points farther away
// than r, which costs time but not correctness, since the triangle test decides.
bool NodeWidenedBoxContains(const qzcollision_quadtree_node& node, const qzvector3d& p, double r)
{
    return p.x >= node.box_min.x - r && p.x <= node.box_max.x + r && p.y >= node.box_min.y - r &&
           p.y <= node.box_max.y + r && p.z >= node.box_min.z - r && p.z <= node.box_max.z + r;
}
} // namespace

// The local box is the world box shifted to the origin: x from 10 to 30 has its centre at 20 and
// becomes -10 to 10.
void qzcollision_object::SetFrame(const qzvector3d& worldMin, const qzvector3d& worldMax)
{
    m_WorldMin = worldMin;
    m_WorldMax = worldMax;
    const qzvector3d centre = {(worldMin.x + worldMax.x) / 2.0, (worldMin.y + worldMax.y) / 2.0,
                               (worldMin.z + worldMax.z) / 2.0};
    m_LocalMin = {worldMin.x - centre.x, worldMin.y - centre.y, worldMin.z - centre.z};
    m_LocalMax = {worldMax.x - centre.x, worldMax.y - centre.y, worldMax.z - centre.z};
}

bool qzcollision_object::BuildFromWorldTriangles(const qzcollision_worldtriangle* triangles, uint64_t count,
                                                 uint32_t maxPerLeaf, const qzvector3d& minCell, bool logStats,
                                                 double worldPadding, double localPadding)
{
    const double huge = std::numeric_limits<double>::max();
    qzvector3d worldMin = {huge, huge, huge};
    qzvector3d worldMax = {-huge, -huge, -huge};
    uint64_t finiteCount = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzcollision_worldtriangle& t = triangles[i];
        if (ObjectIsFinite(t.a) && ObjectIsFinite(t.b) && ObjectIsFinite(t.c))
        {
            Extend(worldMin, worldMax, t.a);
            Extend(worldMin, worldMax, t.b);
            Extend(worldMin, worldMax, t.c);
            ++finiteCount;
        }
    }
    // Without a finite triangle the bounds are still inverted, so an empty box at the origin takes
    // their place.
    if (finiteCount == 0)
    {
        worldMin = {};
        worldMax = {};
    }
    else
    {
        Pad(worldMin, worldMax, worldPadding);
    }
    SetFrame(worldMin, worldMax);

    const qzvector3d centre = {(worldMin.x + worldMax.x) / 2.0, (worldMin.y + worldMax.y) / 2.0,
                               (worldMin.z + worldMax.z) / 2.0};
    qzmatrix4d localToWorld;
    // Elements 12 to 14 are the ones TransformPoint adds as the translation.
    localToWorld.m[12] = centre.x;
    localToWorld.m[13] = centre.y;
    localToWorld.m[14] = centre.z;
    qzmatrix4d worldToLocal;
    if (!qzmatrixnd_Inverse(localToWorld.m, worldToLocal.m, 4))
    {
        // The inverse of a pure shift is the opposite shift, so the fallback needs no general
        // inversion.
        worldToLocal.m[12] = -centre.x;
        worldToLocal.m[13] = -centre.y;
        worldToLocal.m[14] = -centre.z;
    }

    // The local box is taken over the stored float32 corners, so rounding never puts a corner outside the root.
    qzvector3d localMin = {huge, huge, huge};
    qzvector3d localMax = {-huge, -huge, -huge};
    qzlist<qzcollision_triangle>& stored = GetTriangles();
    stored.Clear();
    stored.Reserve(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzcollision_worldtriangle& t = triangles[i];
        const qzvector3f a = ObjectToFloat(TransformPoint(worldToLocal, t.a));
        const qzvector3f b = ObjectToFloat(TransformPoint(worldToLocal, t.b));
        const qzvector3f c = ObjectToFloat(TransformPoint(worldToLocal, t.c));
        // Triangles with non-finite corners are stored too, which keeps the stored order equal to
        // the input order; BuildFromTriangles leaves them out of the tree.
        stored.EmplaceBack()->Set(a, b, c, t.surface_kind);
        if (ObjectIsFinite(t.a) && ObjectIsFinite(t.b) && ObjectIsFinite(t.c))
        {
            Extend(localMin, localMax, ToDouble(a));
            Extend(localMin, localMax, ToDouble(b));
            Extend(localMin, localMax, ToDouble(c));
        }
    }
    if (finiteCount > 0)
    {
        // The measured box replaces the one from SetFrame, because that one was computed in double
        // and does not follow the rounded corners.
        Pad(localMin, localMax, localPadding);
        m_LocalMin = localMin;
        m_LocalMax = localMax;
    }

    if (!BuildFromTriangles(maxPerLeaf, minCell, m_LocalMin, m_LocalMax, localToWorld, worldToLocal, logStats))
    {
        qzcollision_Log("  WARNING: empty quadtree.  num triangles=%u\n", count);
        return false;
    }
    return true;
}

qzcollision_hit qzcollision_object::CastSegment(const qzcollision_segment& localSegment) const
{
    qzcollision_hit hit;
    // Starting at the segment's end makes its length the first distance to beat; from then on the
    // point is the nearest crossing so far.
    hit.point = localSegment.end;
    const qzvector3f p = ObjectToFloat(localSegment.start);
    const qzvector3f q = ObjectToFloat(localSegment.end);
    // The triangles see the float32 segment and accept a crossing up to their rounding slack outside their edges.
    // The walk follows that same segment, widened by the largest such slack, so that a crossing on the border of
    // a cell or of the root box (whose corners are float32 too) still reaches the triangles that meet there.
    const qzvector3d from = ToDouble(p);
    const qzvector3d to = ToDouble(q);
    // The sum of the axis differences is at least the segment's length. From (0, 0, 0) to (3, 4,
    // 0) it is 7 against a length of 5; with box corners up to 10 the slack is taken for 17.
    const double extent = std::fabs(to.x - from.x) + std::fabs(to.y - from.y) + std::fabs(to.z - from.z);
    const double scale = std::fmax(std::fmax(ObjectMaxAbs(from), ObjectMaxAbs(to)),
                                   std::fmax(ObjectMaxAbs(m_LocalMin), ObjectMaxAbs(m_LocalMax)));
    const double reach = qzcollision_triangle::RoundingSlack(static_cast<float>(scale + extent));
    const qzlist<qzcollision_triangle>& triangles = GetTriangles();
    const uint32_t* refs = GetItemRefs().data;
    Walk<64>([&](const qzcollision_quadtree_node& child)
             { return qzcollision_SegmentOverlapsBox(from, to, reach, child.box_min, child.box_max); },
             [&](const qzcollision_quadtree_node& leaf)
             {
                 // Read again for each leaf, since an earlier leaf may have brought the nearest
                 // crossing closer. A triangle listed in several leaves is tested again and yields
                 // the same crossing, so no visit mark is needed.
                 double best = DistanceSquared(localSegment.start, hit.point);
                 for (int32_t i = leaf.first; i < leaf.end; ++i)
                 {
                     const qzcollision_triangle& triangle = triangles.data[refs[i]];
                     qzvector3f crossing;
                     if (triangle.IntersectFrontFace(p, q, crossing))
                     {
                         const double distance = DistanceSquared(p, crossing);
                         if (distance < best)
                         {
                             best = distance;
                             hit.point = ToDouble(crossing);
                             hit.surface_kind = triangle.surface_kind;
                             hit.hit = true;
                         }
                     }
                 }
                 // Leaves are not relied on to come in order along the segment, so a hit does not
                 // end the search: another leaf may hold a nearer one.
                 return false;
             });
    if (hit.hit)
    {
        hit.point = TransformPoint(GetLocalToWorld(), hit.point);
    }
    return hit;
}

// The radius is used unchanged in the local frame. That holds because BuildFromWorldTriangles
// makes the frame a pure shift; a scaled frame would need a scaled radius.
bool qzcollision_object::TouchesSphere(const qzvector3d& worldPoint, double radius) const
{
    const qzvector3d local = ToLocal(worldPoint);
    const qzvector3f p = ObjectToFloat(local);
    const float r = static_cast<float>(radius);
    const qzlist<qzcollision_triangle>& triangles = GetTriangles();
    const uint32_t* refs = GetItemRefs().data;
    bool touches = false;
    Walk<32>([&](const qzcollision_quadtree_node& child) { return NodeWidenedBoxContains(child, local, radius); },
             [&](const qzcollision_quadtree_node& leaf)
             {
                 for (int32_t i = leaf.first; i < leaf.end; ++i)
                 {
                     qzvector3f normal;
                     float distance = 0.0f;
                     if (triangles.data[refs[i]].TestPoint(p, 0.0f, r, normal, distance))
                     {
                         touches = true;
                         // One touching triangle settles the answer, so the visitor returns true
                         // here, unlike the one in CastSegment.
                         return true;
                     }
                 }
                 return false;
             });
    return touches;
}
