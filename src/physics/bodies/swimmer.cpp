#include "physics/bodies/swimmer.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzxglgeometry_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr double kSurfaceMargin = 0.1;      // m: a hull this far above the surface cannot touch a wave
constexpr double kWaterlineWeld = 1e-6;     // m: waterline ends closer than this are one point
constexpr double kPressureMoment = 0.8175;  // 9.81 / 12, the triangle's second-moment factor
constexpr double kBoxStart = 10000.0;       // m, the vertex box starts inverted at this size
constexpr int32_t kUsedSegment = -1;        // a chained segment; no point index is negative
constexpr double kWavePhasePerMetre = 10.0; // 1/m along world y
constexpr double kWavePhasePerSecond = 5.0; // 1/s
constexpr int32_t kMaxChainPasses = 64;

struct wavetable
{
    double heights[swimmer::kWaveTableSize] = {};

    wavetable()
    {
        const double a = 0.0030679615757712823; // 2π / 2048
        for (uint32_t k = 0; k < swimmer::kWaveTableSize; ++k)
        {
            const double ka = static_cast<double>(k) * a;
            heights[k] = 0.003 * std::sin(117.0 * ka) + 0.002 * std::sin(53.0 * ka) +
                         0.001 * (std::sin(31.0 * ka) + std::sin(72.0 * ka));
        }
    }
};

// Shared by all swimmers and never changed after it is built, so swimmers of models on different threads can
// read it without a lock.
const wavetable& GetWaveTable()
{
    static const wavetable table;
    return table;
}

qzvector3d SwimmerLerp(const qzvector3d& a, const qzvector3d& b, double f)
{
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

double SwimmerVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

bool SwimmerIsFinite(const qzvector3f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The fraction from a submerged corner (height below 0) towards a dry one where the height is 0.
double CrossingFraction(double submergedHeight, double dryHeight)
{
    return submergedHeight / (submergedHeight - dryHeight);
}
} // namespace

void swimmer::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("K", &swimmer::m_K));
    type.AddMember(qzmember_Declare("D", &swimmer::m_D));
    type.AddMember(qzmember_Declare("R", &swimmer::m_R));
    type.AddMember(qzmember_DeclareReference("Body", &swimmer::m_Body, 0x810000));
    type.AddMember(qzmember_DeclareReference("Geometry", &swimmer::m_Geometry, qzmemberbase::kFlagGeometryReference));
    type.AddMember(qzmember_Declare("DynamicFriction", &swimmer::m_DynamicFriction));
}

QZ_REGISTER_TYPE(swimmer);

swimmer::swimmer()
    : m_ContactRecord(qzmemory_Create<qzcontactsolver_sphere>())
{
}

swimmer::~swimmer()
{
    delete m_ContactRecord;
}

double swimmer::GetWaveHeight(uint32_t k)
{
    return GetWaveTable().heights[k % kWaveTableSize];
}

double swimmer::GetWaveOffset(double worldY, double t)
{
    const double phase = worldY * kWavePhasePerMetre + kWavePhasePerSecond * t;
    if (!std::isfinite(phase))
    {
        return 0.0;
    }
    // Floor and a non-negative remainder: negative y or t must still land inside the table and interpolate
    // between the two entries around the phase.
    const double whole = std::floor(phase);
    const double f = phase - whole;
    double index = std::fmod(whole, static_cast<double>(kWaveTableSize));
    if (index < 0.0)
    {
        index += kWaveTableSize;
    }
    const auto i = static_cast<uint32_t>(index);
    const double* table = GetWaveTable().heights;
    return (1.0 - f) * table[i] + f * table[(i + 1) % kWaveTableSize];
}

void swimmer::SetHull(rigidbody* body, qzlist<qzvector3f>&& points, qzlist<uint32_t>&& indices)
{
    m_Body = body;
    m_HullMesh.Clear();
    m_HullMesh.ResetBounds();
    m_HullMesh.point_list.Swap(points);
    m_HullMesh.face_indices_list.Swap(indices);
}

bool swimmer::SetHull(rigidbody* body, const qzlist<float>& vertices, const qzlist<int32_t>& triangles)
{
    m_Body = body;
    m_HullMesh.Clear();
    m_HullMesh.ResetBounds();
    const bool negative = std::any_of(triangles.begin(), triangles.end(), [](int32_t index) { return index < 0; });
    if (vertices.count % 3 != 0 || triangles.count % 3 != 0 || negative)
    {
        qzsysdebug::Debug(true, "swimmer", "(swimmer '%s': hull of %u floats and %u indices is not whole triples)\n",
                          GetName(), static_cast<uint32_t>(vertices.count), static_cast<uint32_t>(triangles.count));
        return false;
    }
    m_HullMesh.point_list.Reserve(vertices.count / 3);
    for (uint64_t i = 0; i + 2 < vertices.count; i += 3)
    {
        m_HullMesh.point_list.PushBack(qzvector3f{vertices[i], vertices[i + 1], vertices[i + 2]});
    }
    m_HullMesh.face_indices_list.Reserve(triangles.count);
    for (int32_t index : triangles)
    {
        m_HullMesh.face_indices_list.PushBack(static_cast<uint32_t>(index));
    }
    return true;
}

void swimmer::GiveGeometryAMesh()
{
    if (m_Geometry->mesh_collision.HasFaces())
    {
        return;
    }
    // Many mesh files bring no collision mesh; the drawn patches give the hull then.
    qzxglmesh built = m_Geometry->CreateMeshFromPatchList();
    if (built.HasFaces())
    {
        m_Geometry->mesh_collision.Swap(built);
    }
}

void swimmer::Initialise()
{
    m_Inert = true;
    m_InWater = false;
    m_TriangleCount = 0;
    m_WaterlinePoints.Clear();
    m_WaterlineSegments.Clear();
    if (m_HullMesh.face_indices_list.count < 3 && m_Geometry != nullptr)
    {
        GiveGeometryAMesh();
        // A copy: the geometry keeps its collision mesh for the hulls and the scene.
        m_HullMesh = m_Geometry->mesh_collision;
    }
    if (m_HullMesh.face_indices_list.count < 3 || m_HullMesh.point_list.IsEmpty())
    {
        qzsysdebug::Debug(true, "swimmer", "(swimmer '%s' has no hull mesh)\n", GetName());
        return;
    }
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(true, "swimmer", "(swimmer '%s' has no Body)\n", GetName());
        return;
    }
    if (!std::all_of(m_HullMesh.point_list.begin(), m_HullMesh.point_list.end(), SwimmerIsFinite))
    {
        qzsysdebug::Debug(true, "swimmer", "(swimmer '%s' has a hull point that is not finite)\n", GetName());
        return;
    }

    const uint64_t pointCount = m_HullMesh.point_list.count;
    m_BodyVertices.Clear();
    m_BodyVertices.Reserve(pointCount);
    m_BoundingRadius = 0.0;
    qzvector3d low = {kBoxStart, kBoxStart, kBoxStart};
    qzvector3d high = {-kBoxStart, -kBoxStart, -kBoxStart};
    for (const qzvector3f& p : m_HullMesh.point_list)
    {
        const qzvector3d v = m_Body->ModelToBody({p.x, p.y, p.z});
        m_BodyVertices.PushBack(v);
        m_BoundingRadius = std::max(m_BoundingRadius, SwimmerVectorLength(v));
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    for (int corner = 0; corner < 8; ++corner)
    {
        m_BoxCorners[corner] = {(corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                                (corner & 4) != 0 ? high.z : low.z};
    }
    m_WorldOffsets.AssignFill(pointCount, qzvector3d{});
    m_Submerged.AssignFill(pointCount, 0u);

    // Triangles naming a point that does not exist are left out, so bad input cannot read past the vertices.
    const uint64_t given = m_HullMesh.face_indices_list.count / 3;
    m_TriangleIndices.Clear();
    m_TriangleIndices.Reserve(given * 3);
    m_TriangleNormals.Clear();
    m_TriangleNormals.Reserve(given);
    m_TriangleAreas.Clear();
    m_TriangleAreas.Reserve(given);
    uint32_t dropped = 0;
    for (uint64_t k = 0; k < given; ++k)
    {
        const uint32_t* index = &m_HullMesh.face_indices_list[3 * k];
        if (index[0] >= pointCount || index[1] >= pointCount || index[2] >= pointCount)
        {
            ++dropped;
            continue;
        }
        const qzvector3d& p0 = m_BodyVertices[index[0]];
        const qzvector3d cross = qzbodymath_Cross(qzbodymath_Subtract(m_BodyVertices[index[1]], p0),
                                                  qzbodymath_Subtract(m_BodyVertices[index[2]], p0));
        const double length = SwimmerVectorLength(cross);
        for (int c = 0; c < 3; ++c)
        {
            m_TriangleIndices.PushBack(static_cast<int32_t>(index[c]));
        }
        // A triangle without area has no direction; it stays with a zero normal and adds nothing.
        m_TriangleNormals.PushBack(length > 0.0 ? qzbodymath_Scale(cross, 1.0 / length) : qzvector3d{});
        m_TriangleAreas.PushBack(0.5 * length);
    }
    if (dropped != 0)
    {
        qzsysdebug::Debug(true, "swimmer", "(swimmer '%s': %u triangles name points beyond the %u hull points)\n",
                          GetName(), dropped, static_cast<uint32_t>(pointCount));
    }
    m_TriangleCount = static_cast<uint32_t>(m_TriangleAreas.count);
    if (m_TriangleCount == 0)
    {
        return;
    }
    m_WaterlinePoints.Reserve(2 * static_cast<uint64_t>(m_TriangleCount));
    m_WaterlineSegments.Reserve(2 * static_cast<uint64_t>(m_TriangleCount));
    GetWaveTable();
    m_Inert = false;
}

void swimmer::ApplyScale(double lengthFactor, double)
{
    if (m_Geometry != nullptr)
    {
        GiveGeometryAMesh(); // scaled with the collision points, so it must exist first
        qzmatrix4d scale;
        scale.m[0] = lengthFactor;
        scale.m[5] = lengthFactor;
        scale.m[10] = lengthFactor;
        m_Geometry->TransformCollisionMesh(scale);
    }
}

void swimmer::RegisterMessages(qzmodel& model)
{
    SetModelIndex(model.GetModelID());
}

void swimmer::SetModelIndex(int32_t modelIndex)
{
    const auto index = static_cast<uint32_t>(modelIndex);
    m_EventID = static_cast<int32_t>(qzmessagepump::MakeID(index, kEventMessageKind));
    m_WaterlineID = static_cast<int32_t>(qzmessagepump::MakeID(index, kWaterlineMessageKind));
}

void swimmer::CollideStatic(double timeSpan)
{
    if (m_Inert || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        return;
    }
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), qzvector3d{},
                                  m_BoundingRadius, timeSpan);
}

void swimmer::Compute(double t)
{
    m_WaterlinePoints.Clear();
    m_WaterlineSegments.Clear();
    // Cleared before any early return, so the flag never outlives the water that set it.
    m_InWater = false;
    if (m_Inert || m_Body == nullptr)
    {
        return;
    }
    const qzvector3d& position = m_Body->GetPosition();
    const qzvector3d bottom = {position.x, position.y, position.z - m_BoundingRadius};
    // Without a record (its allocation failed) only the scenery's water level is known.
    if (m_ContactRecord != nullptr && m_ContactRecord->CollideSegment(position, bottom))
    {
        for (uint64_t i = 0; i < m_ContactRecord->GetActiveListCount(); ++i)
        {
            for (const qzcontact& contact : *m_ContactRecord->GetActiveList(i))
            {
                if (qzcontact_IsWaterSurface(contact.surface))
                {
                    RunWaterStep(t, contact.point.z);
                    return;
                }
            }
        }
    }
    if (qzsimenvironment::HasSceneryWater())
    {
        RunWaterStep(t, qzsimenvironment::GetSceneryWaterLevel());
    }
}

void swimmer::RunWaterStep(double t, double level)
{
    m_WaterLevel = level;
    const qzvector3d& position = m_Body->GetPosition();
    const double ceiling = level + kSurfaceMargin;
    if (position.z > ceiling + m_BoundingRadius)
    {
        return;
    }
    const qzmatrix3d& axes = m_Body->GetAxes();
    bool anyCornerLow = false;
    for (const qzvector3d& corner : m_BoxCorners)
    {
        if (qzbodymath_Multiply(axes, corner).z + position.z < ceiling)
        {
            anyCornerLow = true;
            break;
        }
    }
    if (!anyCornerLow)
    {
        return;
    }

    const double bodyAboveLevel = position.z - level;
    for (uint64_t i = 0; i < m_BodyVertices.count; ++i)
    {
        const qzvector3d w = qzbodymath_Multiply(axes, m_BodyVertices[i]);
        const double h = w.z + bodyAboveLevel + GetWaveOffset(w.y + position.y, t);
        m_WorldOffsets[i] = {w.x, w.y, h};
        m_Submerged[i] = h < 0.0 ? 1u : 0u;
    }

    qzvector3d force;
    qzvector3d torque;
    for (uint32_t k = 0; k < m_TriangleCount; ++k)
    {
        const int32_t* index = &m_TriangleIndices[3 * static_cast<uint64_t>(k)];
        const uint32_t code = m_Submerged[index[0]] + 2 * m_Submerged[index[1]] + 4 * m_Submerged[index[2]];
        if (code == 0)
        {
            continue;
        }
        m_InWater = true;
        const double area = m_TriangleAreas[k];
        const qzvector3d n = qzbodymath_Multiply(axes, m_TriangleNormals[k]);
        const qzvector3d& p0 = m_WorldOffsets[index[0]];
        const qzvector3d& p1 = m_WorldOffsets[index[1]];
        const qzvector3d& p2 = m_WorldOffsets[index[2]];
        if (code == 7)
        {
            AddTriangleForce(p0, p1, p2, n, area, bodyAboveLevel, force, torque);
            continue;
        }
        // Rotate the corners so that the odd one out (the one wet corner, or the one dry corner) comes first;
        // the rotation keeps the winding.
        const qzvector3d* c[3] = {&p0, &p1, &p2};
        int odd = 0;
        if (code == 2 || code == 5)
        {
            odd = 1;
        }
        else if (code == 4 || code == 3)
        {
            odd = 2;
        }
        const qzvector3d& a = *c[odd];
        const qzvector3d& b = *c[(odd + 1) % 3];
        const qzvector3d& d = *c[(odd + 2) % 3];
        const bool oneWet = code == 1 || code == 2 || code == 4;
        const double s1 = oneWet ? CrossingFraction(a.z, b.z) : CrossingFraction(b.z, a.z);
        const double s2 = oneWet ? CrossingFraction(a.z, d.z) : CrossingFraction(d.z, a.z);
        // Measured from the odd corner in both cases.
        const double f1 = oneWet ? s1 : 1.0 - s1;
        const double f2 = oneWet ? s2 : 1.0 - s2;
        qzvector3d q1 = SwimmerLerp(a, b, f1);
        qzvector3d q2 = SwimmerLerp(a, d, f2);
        q1.z = 0.0;
        q2.z = 0.0;
        if (oneWet)
        {
            AddTriangleForce(a, q1, q2, n, area * f1 * f2, bodyAboveLevel, force, torque);
        }
        else
        {
            // The wet quadrilateral b, d, q2, q1 as (b, d, q2) and (b, q2, q1).
            AddTriangleForce(b, d, q2, n, area * (1.0 - f2), bodyAboveLevel, force, torque);
            AddTriangleForce(b, q2, q1, n, area * f2 * (1.0 - f1), bodyAboveLevel, force, torque);
        }
        AddWaterline(q1, q2, bodyAboveLevel);
    }
    m_Body->AddForce(qzbodymath_Scale(force, kWaterDensity));
    m_Body->AddTorque(qzbodymath_Scale(torque, kWaterDensity));
    if (m_InWater && m_ReportFlag && GetTelemetry() != nullptr)
    {
        GetTelemetry()->SetSecondCrash();
    }
}

void swimmer::AddTriangleForce(const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& p3, const qzvector3d& n,
                               double area, double bodyAboveLevel, qzvector3d& force, qzvector3d& torque) const
{
    const qzvector3d c = qzbodymath_Scale(qzbodymath_Add(qzbodymath_Add(p1, p2), p3), 1.0 / 3.0);
    const double pressure = kGravity * c.z; // per unit density; negative below the surface
    const qzvector3d r = {c.x, c.y, c.z - bodyAboveLevel};
    const qzvector3d v = m_Body->GetPointVelocity(r);
    const double vn = qzbodymath_Dot(n, v);
    const qzvector3d vt = qzbodymath_Subtract(v, qzbodymath_Scale(n, vn));
    qzvector3d drag = qzbodymath_Scale(vt, -0.5 * m_DynamicFriction * SwimmerVectorLength(vt));
    if (vn > 0.0)
    {
        // The face pushes into the water: it meets a dynamic pressure on top of the hydrostatic one.
        drag = qzbodymath_Subtract(drag, qzbodymath_Scale(n, vn * vn));
    }
    force = qzbodymath_Add(force, qzbodymath_Scale(qzbodymath_Add(drag, qzbodymath_Scale(n, pressure)), area));
    torque = qzbodymath_Add(torque, qzbodymath_Scale(qzbodymath_Cross(r, drag), area));
    // The pressure moment of the triangle about the body position from the second moments of its corners
    // (∫ y² dA = a/6 (Σ yi² + Σ yi yj)); it carries the hull's righting moment.
    const double yy = p1.y * p1.y + p2.y * p2.y + p3.y * p3.y + p1.y * p2.y + p1.y * p3.y + p2.y * p3.y;
    const double xx = p1.x * p1.x + p2.x * p2.x + p3.x * p3.x + p1.x * p2.x + p1.x * p3.x + p2.x * p3.x;
    torque.x += area * kPressureMoment * n.y * yy;
    torque.y -= area * kPressureMoment * n.x * xx;
}

int32_t swimmer::FindOrAddWaterlinePoint(const qzvector3d& offset)
{
    for (uint64_t i = 0; i < m_WaterlinePoints.count; ++i)
    {
        const qzvector3d d = qzbodymath_Subtract(m_WaterlinePoints[i], offset);
        if (qzbodymath_Dot(d, d) < kWaterlineWeld * kWaterlineWeld)
        {
            return static_cast<int32_t>(i);
        }
    }
    m_WaterlinePoints.PushBack(offset);
    return static_cast<int32_t>(m_WaterlinePoints.count - 1);
}

void swimmer::AddWaterline(const qzvector3d& q1, const qzvector3d& q2, double bodyAboveLevel)
{
    // Both lists keep a reserve of two entries: nothing joins once either is within two of its capacity.
    const uint64_t capacity = 2 * static_cast<uint64_t>(m_TriangleCount);
    if (m_WaterlinePoints.count + 2 >= capacity || m_WaterlineSegments.count + 2 >= capacity)
    {
        return;
    }
    // The points lie on the surface: height 0, so their offset below the body is the body's height above it.
    const int32_t a = FindOrAddWaterlinePoint({q1.x, q1.y, -bodyAboveLevel});
    const int32_t b = FindOrAddWaterlinePoint({q2.x, q2.y, -bodyAboveLevel});
    if (a != b)
    {
        m_WaterlineSegments.PushBack(a);
        m_WaterlineSegments.PushBack(b);
    }
}

void swimmer::WriteMessages(qzmessagepump& pump)
{
    if (m_InWater)
    {
        pump.SendEvent(static_cast<uint32_t>(m_EventID));
    }
    if (m_WaterlineSegments.count < 2 || m_Body == nullptr)
    {
        m_WaterlinePoints.Clear();
        m_WaterlineSegments.Clear();
        return;
    }

    // Chain the segments into one polyline that grows both ways from the first segment in the middle.
    int32_t chain[kMaxChainPoints];
    uint32_t head = kMaxChainPoints / 2;
    uint32_t tail = head + 1;
    int32_t* segments = m_WaterlineSegments.data;
    const uint64_t segmentCount = m_WaterlineSegments.count / 2;
    chain[head] = segments[0];
    chain[tail] = segments[1];
    segments[0] = kUsedSegment;
    segments[1] = kUsedSegment;
    for (int32_t pass = 0; pass < kMaxChainPasses; ++pass)
    {
        bool added = false;
        for (uint64_t s = 1; s < segmentCount; ++s)
        {
            int32_t* segment = &segments[2 * s];
            if (segment[0] == kUsedSegment)
            {
                continue;
            }
            for (int end = 0; end < 2; ++end)
            {
                const int32_t other = segment[1 - end];
                if (segment[end] == chain[tail] && tail + 1 < kMaxChainPoints)
                {
                    chain[++tail] = other;
                }
                else if (segment[end] == chain[head] && head > 0)
                {
                    chain[--head] = other;
                }
                else
                {
                    continue;
                }
                segment[0] = kUsedSegment;
                segment[1] = kUsedSegment;
                added = true;
                break;
            }
        }
        if (!added)
        {
            break;
        }
    }

    // Points closer than a hundredth of the span are one point at their midpoint.
    const double mergeDistance = GetTelemetry() != nullptr ? 0.01 * GetTelemetry()->GetWingspan() : 0.0;
    qzvector3d points[kMaxChainPoints];
    uint32_t count = 0;
    for (uint32_t k = head; k <= tail; ++k)
    {
        const qzvector3d& p = m_WaterlinePoints[static_cast<uint64_t>(chain[k])];
        if (count > 0 && SwimmerVectorLength(qzbodymath_Subtract(p, points[count - 1])) < mergeDistance)
        {
            points[count - 1] = qzbodymath_Scale(qzbodymath_Add(points[count - 1], p), 0.5);
        }
        else
        {
            points[count++] = p;
        }
    }

    unsigned char bytes[12 + 12 * kMaxChainPoints];
    const int32_t header[3] = {static_cast<int32_t>(count), 1, 1};
    std::memcpy(bytes, header, sizeof(header));
    const qzvector3d& position = m_Body->GetPosition();
    for (uint32_t k = 0; k < count; ++k)
    {
        const float world[3] = {static_cast<float>(position.x + points[k].x),
                                static_cast<float>(position.y + points[k].y),
                                static_cast<float>(position.z + points[k].z)};
        std::memcpy(bytes + 12 + 12 * k, world, sizeof(world));
    }
    pump.SendBytesMarked(static_cast<uint32_t>(m_WaterlineID), bytes, 12 + 12 * count);
    m_WaterlinePoints.Clear();
    m_WaterlineSegments.Clear();
}
