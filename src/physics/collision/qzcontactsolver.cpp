/*
 * Finds where spheres and segments meet the static triangles near a hull and keeps the results as
 * contacts. GatherNear collects the nearby objects first, and the tests then read only that set,
 * so it has to cover the region the hull can reach until the next gathering. A test that fills the
 * static list clears it through BeginStaticTest, adds contacts until the list is full and ends in
 * FinishStaticTest, which registers the list as active. Triangles are tested in single precision
 * in their object's local frame, and hits are carried back to world axes in double precision.
 */
#include "physics/collision/qzcontactsolver.h"

#include "physics/collision/qzclosestpointontriangle.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_triangle.h"
#include "physics/collision/qzcontactsolver_math.h"

#include <cmath>

namespace
{
qzvector3f SolverSub(const qzvector3f& u, const qzvector3f& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

float SolverDot(const qzvector3f& u, const qzvector3f& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

// Where the local segment p -> q crosses the triangle's plane inside its edges, with the triangle's rounding
// allowance so that a segment through a shared edge or vertex finds the ground. A segment that starts or ends on
// the plane crosses nothing. The sides are compared by sign, not by u * v, which underflows to 0 for points a
// hair off the plane.
bool CrossTriangle(const qzcollision_triangle& t, const qzvector3f& p, const qzvector3f& q, qzvector3f& crossing)
{
    // u tells the side of the plane on which the end q lies, v the side of the start p.
    const float u = SolverDot(SolverSub(q, t.a), t.n);
    const float v = SolverDot(SolverSub(p, t.a), t.n);
    // The negated condition also turns away NaN, because every ordered comparison with NaN is
    // false.
    if (!((u < 0.0f && v > 0.0f) || (u > 0.0f && v < 0.0f)))
    {
        return false;
    }
    // Opposite signs keep v - u away from zero. With v = 3 and u = -1, s is 3 / 4, so the crossing
    // lies three quarters of the way from p to q.
    const float s = v / (v - u);
    const qzvector3f x = {p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, p.z + (q.z - p.z) * s};
    if (!t.ContainsCrossing(p, q, x))
    {
        return false;
    }
    crossing = x;
    return true;
}

qzvector3d SolverNormalise(const qzvector3d& v)
{
    // Needs a vector of nonzero length, since it divides by that length.
    const double length = qzcontactsolver_Length(v);
    return {v.x / length, v.y / length, v.z / length};
}
} // namespace

void qzcontactsolver::ClearContacts()
{
    // Only the counts go to zero; contacts stored in the static and partner lists stay until those
    // lists are cleared themselves.
    m_PartnerCount = 0;
    m_ActiveCount = 0;
}

bool qzcontactsolver::RegisterActiveList(qzcontactlist* list)
{
    if (m_ActiveCount >= kMaxActiveLists)
    {
        return false;
    }
    // A list entered twice would be handed out twice by GetActiveList, and a caller summing over
    // the active lists would count its contacts double.
    for (uint64_t i = 0; i < m_ActiveCount; ++i)
    {
        if (m_ActiveLists[i] == list)
        {
            return false;
        }
    }
    m_ActiveLists[m_ActiveCount++] = list;
    return true;
}

void qzcontactsolver::SetPlacement(const qzvector3d& position, const qzmatrix3d& axes, rigidbody* body)
{
    m_Position = position;
    m_Rotation = axes;
    m_Body = body;
}

void qzcontactsolver::SetContactConstants(double stiffness, double damping)
{
    m_K = stiffness;
    m_D = damping;
}

bool qzcontactsolver::AcceptsContact(const qzcontact&, const qzcontactsolver&, const rigidbody*) const
{
    return true;
}

void qzcontactsolver::SetBoundingSphere(const qzvector3d& centre, double radius)
{
    m_BoundingCentre = centre;
    m_BoundingRadius = radius;
}

void qzcontactsolver::GatherNear(const qzvector3d& start, const qzvector3d& end, double radius)
{
    qzcollision* world = qzcollision_GetCurrent();
    if (world == nullptr)
    {
        // Without a world the count must drop to zero, or the tests would go on reading objects
        // from an earlier gathering.
        m_NearStatic.count = 0;
        return;
    }
    world->CollectObjects(start, end, radius, m_NearStatic);
}

bool qzcontactsolver::BeginStaticTest(const qzvector3d& p)
{
    // Clearing comes before the check, so that an invalid point leaves an empty list and not the
    // contacts of the previous test.
    m_StaticList.Clear();
    return !qzvector3d_IsInvalid(p);
}

bool qzcontactsolver::BeginStaticTest(const qzvector3d& p, const qzvector3d& q)
{
    m_StaticList.Clear();
    return !qzvector3d_IsInvalid(p) && !qzvector3d_IsInvalid(q);
}

bool qzcontactsolver::FinishStaticTest()
{
    if (m_StaticList.GetCount() == 0)
    {
        return false;
    }
    // Several tests between two ClearContacts calls enter the list once, because
    // RegisterActiveList turns duplicates away.
    RegisterActiveList(&m_StaticList);
    return true;
}

void qzcontactsolver::AddCandidate(const qzvector3d& vertex)
{
    // Once the array is full, further vertices are dropped without notice to the caller.
    if (m_CandidateCount < kMaxCandidates)
    {
        m_Candidates[m_CandidateCount++] = vertex;
    }
}

qzvector3f qzcontactsolver::ToLocal(const qzcollision_object& object, const qzvector3d& world)
{
    const qzvector3d local = object.ToLocal(world);
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

qzvector3d qzcontactsolver::ToWorldPoint(const qzcollision_object& object, const qzvector3f& local)
{
    return qzcollision_quadtree::TransformPoint(object.GetLocalToWorld(), {local.x, local.y, local.z});
}

qzvector3d qzcontactsolver::ToWorldVector(const qzcollision_object& object, const qzvector3f& local)
{
    // Only the axis elements are used; the translation is left out, because a direction turns with
    // the object but does not move with it.
    const double* m = object.GetLocalToWorld().m;
    const double x = local.x;
    const double y = local.y;
    const double z = local.z;
    return {x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]};
}

bool qzcontactsolver::AddSphereContact(const qzcollision_object& object, const qzcollision_triangle& triangle,
                                       const qzvector3f& localCentre, double radius, const qzvector3d& bodyPosition)
{
    const qzvector3f q = qzClosestPointOnTriangleF(localCentre, triangle.a, triangle.b, triangle.c);
    qzvector3f d = SolverSub(localCentre, q);
    const float distance2 = SolverDot(d, d);
    const float r = static_cast<float>(radius);
    // Comparing squares saves the root for misses. A sphere that touches at exactly its radius
    // makes no contact.
    if (!(distance2 < r * r))
    {
        return false;
    }
    float distance = std::sqrt(distance2);
    // For a centre behind the face, distance and direction both flip, so the normal still points
    // to the front and the depth grows with penetration. With radius 0.5, a centre 0.3 in front
    // gives depth 0.3 - 0.5 = -0.2, and one 0.3 behind gives -0.3 - 0.5 = -0.8.
    if (SolverDot(d, triangle.n) < 0.0f)
    {
        distance = -distance;
        d = {-d.x, -d.y, -d.z};
    }
    // A centre lying on the triangle has no direction of its own; the face normal pushes it out.
    const qzvector3f direction = distance2 > 0.0f ? d : triangle.n;
    qzcontact contact;
    const qzvector3d world = ToWorldPoint(object, q);
    contact.point = {world.x - bodyPosition.x, world.y - bodyPosition.y, world.z - bodyPosition.z};
    // The direction is generally as long as the centre's distance, not a unit vector, so it is
    // normalised after the change of frame.
    contact.normal = SolverNormalise(ToWorldVector(object, direction));
    contact.depth = static_cast<double>(distance) - radius;
    contact.surface = static_cast<uint32_t>(triangle.surface_kind);
    return m_StaticList.AddContact(contact);
}

template <typename Visit>
void qzcontactsolver::ForEachCrossing(const qzvector3d& start, const qzvector3d& end, bool admitWater,
                                      Visit visit) const
{
    for (uint64_t k = 0; k < m_NearStatic.count; ++k)
    {
        const qzcollision_nearobject& near = m_NearStatic.entries[k];
        // Both ends are converted once per object, since the triangles of one object share its
        // local frame.
        const qzvector3f p = ToLocal(*near.object, start);
        const qzvector3f q = ToLocal(*near.object, end);
        for (uint64_t i = 0; i < near.triangle_count; ++i)
        {
            const qzcollision_triangle& triangle = *near.triangles[i];
            if (!admitWater && qzcontact_IsWaterSurface(static_cast<uint32_t>(triangle.surface_kind)))
            {
                continue;
            }
            qzvector3f x;
            // A true result from visit ends the whole search, not just the current object.
            if (CrossTriangle(triangle, p, q, x) && visit(*near.object, triangle, x))
            {
                return;
            }
        }
    }
}

bool qzcontactsolver::CollideSegment(const qzvector3d& start, const qzvector3d& end)
{
    if (!BeginStaticTest(start, end))
    {
        return false;
    }
    ForEachCrossing(start, end, true,
                    [this](const qzcollision_object& object, const qzcollision_triangle& triangle, const qzvector3f& x)
                    {
                        // The depth keeps its default of 0, as a crossing point lies on the
                        // surface itself.
                        qzcontact contact;
                        contact.point = ToWorldPoint(object, x);
                        contact.normal = ToWorldVector(object, triangle.n);
                        contact.surface = static_cast<uint32_t>(triangle.surface_kind);
                        return m_StaticList.AddContact(contact);
                    });
    return FinishStaticTest();
}

qzcontactsolver_hit qzcontactsolver::FindNearestHit(const qzvector3d& start, const qzvector3d& end,
                                                    bool admitWater) const
{
    qzcontactsolver_hit result;
    if (qzvector3d_IsInvalid(start) || qzvector3d_IsInvalid(end))
    {
        return result;
    }
    double best = kNoHitDistance;
    ForEachCrossing(
        start, end, admitWater,
        [&](const qzcollision_object& object, const qzcollision_triangle& triangle, const qzvector3f& x)
        {
            const qzvector3d world = ToWorldPoint(object, x);
            const double distance = qzcontactsolver_Length({world.x - start.x, world.y - start.y, world.z - start.z});
            // The strict comparison keeps the first of two equally distant hits, as on an edge
            // shared by two triangles.
            if (distance < best)
            {
                best = distance;
                result.contact.point = world;
                result.contact.normal = ToWorldVector(object, triangle.n);
                result.contact.surface = static_cast<uint32_t>(triangle.surface_kind);
                result.found = true;
            }
            // Crossings arrive in storage order, not by distance, so the search has to run through
            // all of them to find the nearest.
            return false;
        });
    return result;
}
