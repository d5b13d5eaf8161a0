/*
 * Answers height, sweep and proximity queries against a list of static objects. AddObject and
 * RemoveObject raise m_Rebuild; Update then builds a quadtree over the objects' world boxes, and
 * the queries read that tree, not the list. Each query narrows from tree boxes to objects to
 * triangles. An object can sit in several leaves, so repeats are dropped: the height query keeps a
 * list on its stack, the other two write query numbers into the objects.
 */
#include "physics/collision/qzcollision.h"

#include "physics/collision/qzcollision_log.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_segment.h"

#include <cmath>
#include <limits>

namespace
{
// Query numbers written into the objects' marks so that an object reached through several leaves is examined
// once per query without clearing marks in between. Unsigned, so wrapping is defined.
uint32_t g_ContactQuery = 0;   // CollectObjects, compute thread
uint32_t g_ProximityQuery = 0; // TouchesSphere

constexpr double kHeightTop = 10000.0;    // m, start of a from-above height query
constexpr double kHeightBottom = -1000.0; // m, end of every height query
// The height walk's bounding-sphere filter: a flat object's box has no height, so a point on its corner lies
// exactly on the sphere and rounding alone would decide; a millimetre keeps such a point in.
constexpr double kHeightReach = 0.001; // m

// Working storage of CollectObjects, made on first use and reused; compute thread only.
qzlist<qzcollision_object*, 8>& CandidateList()
{
    static qzlist<qzcollision_object*, 8> candidates;
    return candidates;
}

qzvector3f ToFloat(const qzvector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Grows the box by r on each side without rounding its corners, so near a corner it accepts points
// farther than r away; the triangle tests decide later. A NaN in any operand gives false.
bool WidenedBoxContains(const qzvector3d& lo, const qzvector3d& hi, const qzvector3d& p, double r)
{
    return p.x >= lo.x - r && p.x <= hi.x + r && p.y >= lo.y - r && p.y <= hi.y + r && p.z >= lo.z - r &&
           p.z <= hi.z + r;
}
} // namespace

// The order of the rules decides between several matches: a name with both "_road" and "_damage"
// gets 34, as the road rule stands before the damage rule. The search is case-sensitive, so a name
// in capitals falls through to 32.
int32_t qzcollision_GetSurfaceKind(std::string_view lowercasedName)
{
    struct rule
    {
        const char* texts[4];
        int32_t kind;
    };

    // clang-format off
    static constexpr rule kRules[] = {
        {{"_water", "_sea", "_lake", "_ocean"}, 33},
        {{"runway", "_road", "_asphalt", "_street"}, 34},
        {{"_damage"}, 40},
        {{"_dirt"}, 37},
        {{"_meadow"}, 38},
        {{"_gras"}, 35},
        {{"_highgras"}, 36},
        {{"_hardroll"}, 39},
    };
    // clang-format on
    for (const rule& r : kRules)
    {
        for (const char* text : r.texts)
        {
            // Rules with fewer than four texts leave the remaining pointers null, and find must
            // not be given those.
            if (text != nullptr && lowercasedName.find(text) != std::string_view::npos)
            {
                return r.kind;
            }
        }
    }
    return 32;
}

qzcollision::qzcollision()
{
    m_Tree.SetName(qzstring_u8("invalid"));
}

void qzcollision::AddObject(qzcollision_object* object)
{
    // The object must not be null, because Update reads the box of each listed object unchecked.
    m_Objects.PushBack(object);
    m_Rebuild = true;
}

void qzcollision::Update(const qzvector3d& minCell)
{
    if (!m_Rebuild)
    {
        return;
    }
    // Cleared before the build, so a build that fails is not tried again until the list changes.
    m_Rebuild = false;

    if (m_Objects.count == 0)
    {
        if (m_Tree.GetObjects().count > 0)
        {
            qzcollision_Log("  clearing static collisionobjects quadtree\n");
            m_Tree.Clear();
        }
        return;
    }

    // The corners start inside out, so the first box with real bounds replaces both; from then on
    // the box only grows.
    const double huge = std::numeric_limits<double>::max();
    qzvector3d boxMin = {huge, huge, huge};
    qzvector3d boxMax = {-huge, -huge, -huge};
    for (const qzcollision_object* object : m_Objects)
    {
        const qzvector3d& lo = object->GetWorldMin();
        const qzvector3d& hi = object->GetWorldMax();
        // fmin/fmax pass over NaN, so one broken object cannot spoil the root box of the others.
        boxMin = {std::fmin(boxMin.x, lo.x), std::fmin(boxMin.y, lo.y), std::fmin(boxMin.z, lo.z)};
        boxMax = {std::fmax(boxMax.x, hi.x), std::fmax(boxMax.y, hi.y), std::fmax(boxMax.z, hi.z)};
    }

    m_Tree.ResetWithObjects(m_Objects.data, m_Objects.count);
    if (!m_Tree.BuildFromObjects(minCell, boxMin, boxMax, qzmatrix4d(), qzmatrix4d()))
    {
        qzcollision_Log("WARNING:  no objects in quadtree\n");
        m_Tree.Clear();
    }
}

void qzcollision::RemoveObject(qzcollision_object*& slot)
{
    if (slot == nullptr)
    {
        return;
    }
    const uint64_t index = m_Objects.Find(slot);
    // An object that is not in the list is still taken out of the tree and deleted below.
    if (index < m_Objects.count)
    {
        m_Objects.RemoveAt(index);
    }
    // The object tree keeps its layout until the next Update but must not lead a query to freed memory.
    m_Tree.ForgetObject(slot);
    delete slot;
    slot = nullptr;
    m_Rebuild = true;
}

// Works in two passes: the walk gathers the distinct objects from leaves near the vertical
// segment, then the segment is cast against each in its own frame and the highest accepted hit
// wins.
qzcollision_heightresult qzcollision::GetHeight(const qzvector3d& point, bool fromAbove) const
{
    qzcollision_heightresult result;
    // The whole point has to be finite, even with fromAbove, where its z is otherwise unused.
    if (m_Tree.GetObjects().count == 0 || qzvector3d_IsInvalid(point))
    {
        return result;
    }

    qzcollision_segment segment;
    segment.start = {point.x, point.y, fromAbove ? kHeightTop : point.z};
    segment.end = {point.x, point.y, kHeightBottom};
    segment.direction = {0.0, 0.0, -1.0};
    segment.length = segment.start.z - kHeightBottom;

    const qzcollision_object* candidates[kMaxHeightCandidates];
    int candidateCount = 0;
    const qzlist<qzcollision_object*>& objects = m_Tree.GetObjects();
    const uint32_t* refs = m_Tree.GetItemRefs().data;
    m_Tree.Walk<kObjectWalkStack>([&](const qzcollision_quadtree_node& child)
                                  { return segment.NearBox(kHeightReach, child.box_min, child.box_max); },
                                  [&](const qzcollision_quadtree_node& leaf)
                                  {
                                      if (!segment.NearBox(kHeightReach, leaf.box_min, leaf.box_max))
                                      {
                                          return false;
                                      }
                                      // Once 32 candidates are held, the rest are dropped in the
                                      // order the walk reaches them, whatever their height.
                                      for (int32_t i = leaf.first;
                                           i < leaf.end && candidateCount < kMaxHeightCandidates; ++i)
                                      {
                                          const qzcollision_object* object = objects.data[refs[i]];
                                          // A null entry counts as known and is passed over.
                                          // Repeats are found by searching the stack list, since a
                                          // mark in the object would be a write shared between
                                          // threads.
                                          bool known = object == nullptr;
                                          for (int j = 0; j < candidateCount && !known; ++j)
                                          {
                                              known = candidates[j] == object;
                                          }
                                          if (!known)
                                          {
                                              candidates[candidateCount++] = object;
                                          }
                                      }
                                      return false;
                                  });

    // One metre below the segment's end, so a hit anywhere along the segment beats it. The final
    // test then asks for more than -1000 m: a surface at exactly -1000 m is reported as not found.
    double best = kHeightBottom - 1.0;
    int32_t bestKind = 0;
    for (int i = 0; i < candidateCount; ++i)
    {
        const qzcollision_object* object = candidates[i];
        qzcollision_segment local;
        local.start = object->ToLocal(segment.start);
        local.end = object->ToLocal(segment.end);
        // Divided by the world length, not the local one, so that a distance along the local ray
        // still means world metres. If ToLocal halved all lengths, an 11000 m segment would be
        // 5500 long locally and its direction 0.5.
        local.direction = {(local.end.x - local.start.x) / segment.length,
                           (local.end.y - local.start.y) / segment.length,
                           (local.end.z - local.start.z) / segment.length};
        local.length = segment.length;
        const qzcollision_hit hit = object->CastSegment(local);
        if (!hit.hit)
        {
            continue;
        }
        const double h = hit.point.z;
        // On equal heights the first candidate keeps its surface kind. With two objects whose
        // surfaces lie at 12 m and 30 m and a point at 20 m, the result is 12 m, or 30 m with
        // fromAbove.
        if (h > best && (fromAbove || h < point.z))
        {
            best = h;
            bestKind = hit.surface_kind;
        }
    }
    if (best > kHeightBottom)
    {
        result.height = best;
        result.found = 1;
        result.surface_kind = bestKind;
    }
    return result;
}

// Tests the leaf's triangles in single precision. The buffer is carried from leaf to leaf of one
// object, so its count has to be 0 before the first leaf.
bool qzcollision_CollectLeafTriangles(const qzcollision_object& object, const qzcollision_quadtree_node& leaf,
                                      const qzvector3d& localStart, const qzvector3d& localEnd, double radius,
                                      qzcollision_nearobject& buffer)
{
    const qzvector3f p = ToFloat(localStart);
    const qzvector3f q = ToFloat(localEnd);
    const float r = static_cast<float>(radius);
    const qzcollision_triangle* triangles = object.GetTriangles().data;
    const uint32_t* refs = object.GetItemRefs().data;
    for (int32_t i = leaf.first; i < leaf.end; ++i)
    {
        const qzcollision_triangle* triangle = &triangles[refs[i]];
        if (!triangle->TouchesCapsule(p, q, r))
        {
            continue;
        }
        // A call with a full buffer must not write: index 128 is one past the array.
        if (buffer.triangle_count >= qzcollision_nearobject::kMaxTriangles)
        {
            return true;
        }
        // The buffer is its own set: at most 128 entries, so a linear search beats any hashing.
        bool known = false;
        for (uint64_t j = 0; j < buffer.triangle_count && !known; ++j)
        {
            // Repeats are recognised by address: the buffer holds pointers into the object's
            // triangle array and is valid only while that array stays in place.
            known = buffer.triangles[j] == triangle;
        }
        if (known)
        {
            continue;
        }
        buffer.triangles[buffer.triangle_count++] = triangle;
        if (buffer.triangle_count == qzcollision_nearobject::kMaxTriangles)
        {
            return true;
        }
    }
    return false;
}

void qzcollision::CollectObjects(const qzvector3d& start, const qzvector3d& end, double radius,
                                 qzcollision_nearstatic& out)
{
    const uint32_t query = ++g_ContactQuery;
    // Set before the input is checked, so an invalid sweep or an empty tree leaves an empty result
    // rather than the previous one.
    out.count = 0;
    if (qzvector3d_IsInvalid(start) || qzvector3d_IsInvalid(end) || !std::isfinite(radius) ||
        m_Tree.GetObjects().count == 0)
    {
        return;
    }

    qzvector3d to = end;
    if (std::fabs(start.x - to.x) <= 1e-8 && std::fabs(start.y - to.y) <= 1e-8 && std::fabs(start.z - to.z) <= 1e-8)
    {
        to.z += 0.001; // a resting sphere still needs a segment with a direction
    }

    const qzvector3d treeStart = qzcollision_quadtree::TransformPoint(m_Tree.GetWorldToLocal(), start);
    const qzvector3d treeEnd = qzcollision_quadtree::TransformPoint(m_Tree.GetWorldToLocal(), to);
    const qzvector3d boxMin = {std::fmin(treeStart.x, treeEnd.x) - radius, std::fmin(treeStart.y, treeEnd.y) - radius,
                               std::fmin(treeStart.z, treeEnd.z) - radius};
    const qzvector3d boxMax = {std::fmax(treeStart.x, treeEnd.x) + radius, std::fmax(treeStart.y, treeEnd.y) + radius,
                               std::fmax(treeStart.z, treeEnd.z) + radius};
    qzlist<qzcollision_object*, 8>& candidates = CandidateList();
    candidates.Clear();
    m_Tree.CollectObjectsInBox(boxMin, boxMax, candidates);

    const qzcollision_segment segment = qzcollision_segment::FromPoints(start, to);
    for (qzcollision_object* object : candidates)
    {
        if (object->m_ContactMark == query)
        {
            continue;
        }
        // Marked before the tests below, so an object that fails them is not tested again when it
        // comes up a second time.
        object->m_ContactMark = query;
        if (!object->IsEnabled() || !segment.NearBox(radius, object->GetWorldMin(), object->GetWorldMax()))
        {
            continue;
        }
        const qzvector3d localStart = object->ToLocal(start);
        const qzvector3d localEnd = object->ToLocal(to);
        // The next free entry is filled in place and count moves on only if a triangle was found;
        // otherwise the next object overwrites it. The index stays at 7 or below, because the
        // function returns as soon as count reaches 8.
        qzcollision_nearobject& buffer = out.entries[out.count];
        buffer.object = object;
        buffer.triangle_count = 0;
        object->Walk<kTriangleWalkStack>(
            [&](const qzcollision_quadtree_node& child)
            { return qzcollision_SegmentOverlapsBox(localStart, localEnd, radius, child.box_min, child.box_max); },
            [&](const qzcollision_quadtree_node& leaf)
            { return qzcollision_CollectLeafTriangles(*object, leaf, localStart, localEnd, radius, buffer); });
        if (buffer.triangle_count > 0 && out.count < qzcollision_nearstatic::kMaxObjects)
        {
            ++out.count;
            // The warning comes with the eighth object itself, even if no candidate is left; any
            // remaining ones are not examined.
            if (out.count == qzcollision_nearstatic::kMaxObjects)
            {
                qzcollision_Log("WARNING:  too many static collision objects (%u)\n", out.count);
                return;
            }
        }
    }
}

// Has its own counter and mark, so it leaves the marks of a CollectObjects query running meanwhile
// untouched.
bool qzcollision::TouchesSphere(const qzvector3d& point, double radius)
{
    const uint32_t query = ++g_ProximityQuery;
    if (qzvector3d_IsInvalid(point) || !std::isfinite(radius))
    {
        return false;
    }
    const qzlist<qzcollision_object*>& objects = m_Tree.GetObjects();
    const uint32_t* refs = m_Tree.GetItemRefs().data;
    const qzvector3d pointMin = {point.x - radius, point.y - radius, point.z - radius};
    const qzvector3d pointMax = {point.x + radius, point.y + radius, point.z + radius};
    bool touches = false;
    m_Tree.Walk<kObjectWalkStack>([&](const qzcollision_quadtree_node& child)
                                  { return WidenedBoxContains(child.box_min, child.box_max, point, radius); },
                                  [&](const qzcollision_quadtree_node& leaf)
                                  {
                                      if (!WidenedBoxContains(leaf.box_min, leaf.box_max, point, radius))
                                      {
                                          return false;
                                      }
                                      for (int32_t i = leaf.first; i < leaf.end; ++i)
                                      {
                                          qzcollision_object* object = objects.data[refs[i]];
                                          if (object == nullptr || object->m_ProximityMark == query)
                                          {
                                              continue;
                                          }
                                          object->m_ProximityMark = query;
                                          if (!object->IsEnabled())
                                          {
                                              continue;
                                          }
                                          const qzvector3d& lo = object->GetWorldMin();
                                          const qzvector3d& hi = object->GetWorldMax();
                                          // Strict, unlike the widened box test above: with the
                                          // point at x = 10 and radius 2, an object box that
                                          // begins at x = 12 is passed over.
                                          if (!(lo.x < pointMax.x && hi.x > pointMin.x && lo.y < pointMax.y &&
                                                hi.y > pointMin.y && lo.z < pointMax.z && hi.z > pointMin.z))
                                          {
                                              continue;
                                          }
                                          if (object->TouchesSphere(point, radius))
                                          {
                                              touches = true;
                                              return true;
                                          }
                                      }
                                      return false;
                                  });
    return touches;
}
