/*
 * Collides a hull given as points and triangles with the static scenery by testing its vertices.
 * The constructor carries the mesh into the body frame and fits a bounding sphere around it.
 * GatherStatic uses that sphere to collect nearby objects, then picks as candidates the vertices
 * whose path over the interval comes near a triangle. CollideStatic tests only these candidates at
 * the placement it is given, so it depends on an earlier GatherStatic. ShiftVertices moves
 * vertices, triangles and sphere together, so that they keep sharing one frame.
 */
#include "physics/collision/qzcontactsolver_mesh.h"

#include "core/numerics/qzminiball.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_triangle.h"
#include "physics/collision/qzcontactsolver_math.h"

#include <cmath>

namespace
{
// Compared with the length of an edge cross product, which is twice the triangle's area.
constexpr double kMeshDegenerateLength = 2.220446049250313e-16;
constexpr double kCandidateMargin = 0.01; // m, added to the distance a vertex travels in the interval

qzvector3d MeshSub(const qzvector3d& u, const qzvector3d& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

qzvector3d MeshCross(const qzvector3d& u, const qzvector3d& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

qzcontacttriangle MakeTriangle(const qzvector3d& a, const qzvector3d& b, const qzvector3d& c)
{
    qzcontacttriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    // The order of the corners sets the side: a, b, c counterclockwise as seen by the viewer gives
    // a normal towards the viewer. Swapping two corners turns it round.
    const qzvector3d n = MeshCross(MeshSub(b, a), MeshSub(c, a));
    const double length = qzcontactsolver_Length(n);
    t.normal = length > kMeshDegenerateLength ? qzvector3d{n.x / length, n.y / length, n.z / length}
                                              : qzvector3d{0.0, 0.0, 1.0};
    return t;
}

qzmatrix4d ToMatrix(const double* elements)
{
    qzmatrix4d m;
    for (int i = 0; i < 16; ++i)
    {
        m.m[i] = elements[i];
    }
    return m;
}
} // namespace

qzcontactsolver_mesh::qzcontactsolver_mesh(const qzcontactsolver_meshsource& mesh, const double* transform)
    : qzcontactsolver_mesh(mesh, ToMatrix(transform))
{
}

qzcontactsolver_mesh::qzcontactsolver_mesh(const qzcontactsolver_meshsource& mesh, const qzmatrix4d& transform)
{
    // A missing list counts as empty, whatever count the source states, so the loops below never
    // read through a null pointer.
    const uint64_t pointCount = mesh.point_list != nullptr ? mesh.point_count : 0;
    const uint64_t indexCount = mesh.face_indices_list != nullptr ? mesh.index_count : 0;
    const double* m = transform.m;
    for (uint64_t i = 0; i < pointCount; ++i)
    {
        const double x = mesh.point_list[i].x;
        const double y = mesh.point_list[i].y;
        const double z = mesh.point_list[i].z;
        // Points are row vectors: the matrix rows hold the images of the axes, and elements 12 to
        // 14 add the translation.
        m_Vertices.PushBack({x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                             x * m[2] + y * m[6] + z * m[10] + m[14]});
    }

    qzminiball ball;
    // The sphere is fitted to the transformed vertices, so its centre is in the body frame, as
    // GatherStatic expects.
    ball.Compute(m_Vertices.data, m_Vertices.count);
    SetBoundingSphere(ball.GetCentre(), ball.GetRadius());

    // The triangles take the transformed vertices, so that they share the body frame with the vertex list.
    m_Triangles.Reserve(indexCount / 3);
    uint64_t skipped = 0;
    // The test on i + 2 drops an incomplete last triple: 7 indices give two triangles, and the
    // seventh is ignored.
    for (uint64_t i = 0; i + 2 < indexCount; i += 3)
    {
        const uint32_t i0 = mesh.face_indices_list[i];
        const uint32_t i1 = mesh.face_indices_list[i + 1];
        const uint32_t i2 = mesh.face_indices_list[i + 2];
        // The vertex list has exactly pointCount entries, so an index at or above that would read
        // past its end. Such a triangle is left out and counted for the message below.
        if (i0 >= pointCount || i1 >= pointCount || i2 >= pointCount)
        {
            ++skipped;
            continue;
        }
        m_Triangles.PushBack(MakeTriangle(m_Vertices[i0], m_Vertices[i1], m_Vertices[i2]));
    }
    if (skipped > 0)
    {
        qzsysdebug::Debug(true, "qzcontactsolver_mesh", "(mesh '%s': %u of %u triangles point beyond its %u points)\n",
                          mesh.name, skipped, indexCount / 3, pointCount);
    }
}

void qzcontactsolver_mesh::GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes,
                                        const qzvector3d& velocity, double interval)
{
    const qzvector3d centre = qzcontactsolver_BodyToWorld(bodyPosition, axes, GetBoundingCentre());
    const qzvector3d move = {interval * velocity.x, interval * velocity.y, interval * velocity.z};
    // The sphere travels along a straight line for the whole interval; the body's rotation during
    // it is not followed. A tenth is added to the radius as slack.
    GatherNear(centre, {centre.x + move.x, centre.y + move.y, centre.z + move.z}, 1.1 * GetBoundingRadius());

    // Candidates belong to one gathering and must go before new ones are added, or vertices from
    // the last interval would fill the limited array.
    ClearCandidates();
    const qzcollision_nearstatic& nearStatic = GetNearStatic();
    // The reach is the distance travelled plus the margin: speed 5 over 0.01 s gives 0.05 + 0.01 =
    // 0.06 m. A body at rest still keeps the margin.
    const float tolerance = static_cast<float>(qzcontactsolver_Length(velocity) * interval + kCandidateMargin);
    for (const qzvector3d& vertex : m_Vertices)
    {
        const qzvector3d from = qzcontactsolver_BodyToWorld(bodyPosition, axes, vertex);
        const qzvector3d to = {from.x + move.x, from.y + move.y, from.z + move.z};
        for (uint64_t k = 0; k < nearStatic.count; ++k)
        {
            const qzcollision_nearobject& near = nearStatic.entries[k];
            const qzvector3f p = ToLocal(*near.object, from);
            const qzvector3f q = ToLocal(*near.object, to);
            for (uint64_t i = 0; i < near.triangle_count; ++i)
            {
                if (near.triangles[i]->TouchesCapsule(p, q, tolerance))
                {
                    // One triangle in reach is enough for this object, so its remaining triangles
                    // need no test.
                    AddCandidate(vertex);
                    break;
                }
            }
        }
        // With the array full, later vertices could not be stored, so testing them would be wasted
        // work.
        if (GetCandidateCount() >= kMaxCandidates)
        {
            break;
        }
    }
}

bool qzcontactsolver_mesh::CollideStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes, double tolerance)
{
    if (!BeginStaticTest(bodyPosition))
    {
        return false;
    }
    const qzcollision_nearstatic& nearStatic = GetNearStatic();
    // The limits handed to the triangle test are -tolerance and 0; a tolerance of 0.1 passes -0.1
    // and 0.
    const float low = static_cast<float>(-tolerance);
    for (uint64_t v = 0; v < GetCandidateCount(); ++v)
    {
        // Candidates are stored in the body frame, so the placement given here, not the one at
        // gathering time, decides where they are tested.
        const qzvector3d world = qzcontactsolver_BodyToWorld(bodyPosition, axes, GetCandidate(v));
        for (uint64_t k = 0; k < nearStatic.count; ++k)
        {
            const qzcollision_nearobject& near = nearStatic.entries[k];
            const qzvector3f p = ToLocal(*near.object, world);
            for (uint64_t i = 0; i < near.triangle_count; ++i)
            {
                const qzcollision_triangle& triangle = *near.triangles[i];
                qzvector3f normal;
                float distance = 0.0f;
                if (!triangle.TestPoint(p, low, 0.0f, normal, distance))
                {
                    continue;
                }
                qzcontact contact;
                // Taken relative to the body's position, the point can serve directly as the lever
                // arm in qzcontact_Force.
                contact.point = MeshSub(world, bodyPosition);
                contact.normal = ToWorldVector(*near.object, normal);
                contact.depth = distance;
                contact.surface = static_cast<uint32_t>(triangle.surface_kind);
                // A full list ends all three loops, but the contacts must still be registered
                // through FinishStaticTest.
                if (AddStaticContact(contact))
                {
                    return FinishStaticTest();
                }
            }
        }
    }
    return FinishStaticTest();
}

void qzcontactsolver_mesh::ShiftVertices(const qzvector3d& offset)
{
    const auto shift = [&](qzvector3d& v)
    {
        v.x += offset.x;
        v.y += offset.y;
        v.z += offset.z;
    };
    for (qzvector3d& vertex : m_Vertices)
    {
        shift(vertex);
    }
    // Triangles hold their own copies of the corners, so moving the vertex list alone would leave
    // them behind. Their normals stay valid, since a shift turns nothing.
    for (qzcontacttriangle& triangle : m_Triangles)
    {
        shift(triangle.a);
        shift(triangle.b);
        shift(triangle.c);
    }
    // The centre moves with the mesh, while the radius is unchanged by a shift, so the sphere need
    // not be fitted again.
    qzvector3d centre = GetBoundingCentre();
    shift(centre);
    SetBoundingSphere(centre, GetBoundingRadius());
}
