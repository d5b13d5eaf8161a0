/*
 * Turns a model's motion into a coloured trail of three strips: a wide one from wing tip to wing
 * tip and a narrow upright band at either tip. Update works out the tip points and the smoothed
 * acceleration, then either appends a pair of points to each strip or moves the newest pair. The
 * points live in the render object's rings, which that object draws. RefreshObject passes the
 * position, the active flag and the bounds of the wide strip on to it, so it belongs after Update.
 */
#include "extras/qzvisual_flightpath.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "extras/qzvisual_flightpath_object.h"
#include "renderer/qzrenderer.h"
#include "scene/qzscene.h"
#include "sim/qzsim_followedmodel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Edge colours of the tip bands: warm on the A side, cool on the B side.
constexpr qzvector4f kPathEdgeA{1.0f, 0.5f, 0.4f, 0.7f};
constexpr qzvector4f kPathEdgeB{0.3f, 0.5f, 1.0f, 0.7f};
constexpr double kPathTipReach = double(0.7f); // of the bounding radius, as the single-precision value
// Half the height of a tip band, as a share of the bounding radius: a radius of 2 m gives a band
// 0.1 m high.
constexpr double kPathEdgeReach = 0.025;
// Also a share of the bounding radius: the points are taken this far behind the model's position
// along its nose axis.
constexpr double kPathCentreBack = 0.1;

qzvector3d PathAxis(const qzmatrix3d& rotation, int axis)
{
    return {rotation.Get(0, axis), rotation.Get(1, axis), rotation.Get(2, axis)};
}

qzvector3d PathOffset(const qzvector3d& point, const qzvector3d& axis, double distance)
{
    return {point.x + axis.x * distance, point.y + axis.y * distance, point.z + axis.z * distance};
}

void PathMove(qzvisual_flightpath_ring& ring, const qzvector4f& colour, const qzvector3d& older,
              const qzvector3d& newer)
{
    const auto set = [&colour](qzrenderer_vertex1* vertex, const qzvector3d& p)
    {
        if (vertex != nullptr)
        {
            *vertex = qzrenderer_vertex1{{colour.x, colour.y, colour.z, colour.w},
                                         {float(p.x), float(p.y), float(p.z), 1.0f}};
        }
    };
    set(ring.FromNewest(1), older);
    set(ring.FromNewest(0), newer);
}
} // namespace

qzvisual_flightpath::qzvisual_flightpath()
    : m_Object(std::make_unique<qzvisual_flightpath_object>())
{
}

qzvisual_flightpath::~qzvisual_flightpath()
{
    // The stored pointer is only compared until it proves to be the current scene. The removal has
    // to happen here, while m_Object still exists, since the scene was given its plain address.
    if (m_Scene != nullptr && qzscene::GetCurrent() == m_Scene)
    {
        for (const int32_t id : m_SceneIds)
        {
            m_Scene->RemoveObject(id);
        }
    }
}

bool qzvisual_flightpath::Create(qzscene& scene)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersBegin(renderer->GetSharedObject());
        m_Object->shader.Load();
        renderer->gl_StagingBuffersEnd(renderer->GetSharedObject());
    }
    const int32_t id = scene.AddTrainingAidObject(m_Object.get());
    if (id < 0)
    {
        // m_Scene stays null on this path, so the destructor has nothing to remove.
        return false;
    }
    m_Scene = &scene;
    m_SceneIds.PushBack(id);
    return true;
}

qzvector4f qzvisual_flightpath::TrailColour(double acceleration, double radius, double referenceSpeed)
{
    // The 10 m/s keeps a model without a reference speed from dividing by zero.
    const double w = radius / (2.0 * referenceSpeed + 10.0) * acceleration;
    // At most one of up and down is above zero, so the three weights sum to 1 and no component
    // leaves 0 to 1. Radius 1, reference speed 20 and acceleration 25 give w = 0.5 and the colour
    // 0.7, 1.0, 0.75.
    const double up = acceleration > 0.0 ? std::clamp(w, 0.0, 1.0) : 0.0;
    const double down = acceleration > 0.0 ? 0.0 : std::clamp(-w, 0.0, 1.0);
    const double e = 1.0 - down - up;
    return {float(down + e + 0.4 * up), float(0.4 * down + e + up), float(0.35 * down + e + 0.5 * up), 0.5f};
}

void qzvisual_flightpath::Update(const qzsim_followedmodel& model, double frameTime, bool reset)
{
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(model.GetOrientation());
    const qzvector3d forward = PathAxis(rotation, 0);
    const qzvector3d side = PathAxis(rotation, 1);
    const qzvector3d up = PathAxis(rotation, 2);
    const double b = model.GetSize();
    const qzvector3d centre = PathOffset(model.GetPosition(), forward, -kPathCentreBack * b);
    const qzvector3d a = PathOffset(centre, side, kPathTipReach * b);
    const qzvector3d bTip = PathOffset(centre, side, -kPathTipReach * b);
    const qzvector3d aPlus = PathOffset(a, up, kPathEdgeReach * b);
    const qzvector3d aMinus = PathOffset(a, up, -kPathEdgeReach * b);
    const qzvector3d bPlus = PathOffset(bTip, up, kPathEdgeReach * b);
    const qzvector3d bMinus = PathOffset(bTip, up, -kPathEdgeReach * b);

    // A frame of no length would divide by zero, so the old acceleration and speed stay.
    if (frameTime > 0.0)
    {
        const qzvector3d v = model.GetVelocity();
        const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Short frames keep more of the old value, so the colour does not flicker with the frame rate.
        const double k = std::max((0.5 - frameTime) * 2.0, 0.0);
        // A frame of 0.02 s gives k = 0.96, so the new value counts for 4 percent; from 0.5 s on k
        // is 0 and the old value drops out.
        m_Acceleration = (speed - m_PreviousSpeed) / frameTime * (1.0 - k) + k * m_Acceleration;
        m_PreviousSpeed = speed;
    }
    qzvector4f colour = TrailColour(m_Acceleration, b, model.GetMaximumSpeed());
    // With frames of 0.01 s the sums 0.01 and 0.02 move the newest pair, and 0.03 appends a new
    // one and starts again from zero.
    m_SinceSample += frameTime;

    qzvisual_flightpath_ring* rings = m_Object->rings;
    qzvector4f edgeA = kPathEdgeA;
    qzvector4f edgeB = kPathEdgeB;
    // The timer is set to the full interval so that the next call with a frameTime above zero
    // appends a pair. Were it zero, that call would move the invisible pair and give it a visible
    // colour.
    if (reset)
    {
        // Invisible first pair: the strip from the old trail's end to the new start shows nothing.
        m_SinceSample = kSampleInterval;
        colour.w = 0.0f;
        edgeA.w = 0.0f;
        edgeB.w = 0.0f;
    }
    else if (m_SinceSample <= kSampleInterval && rings[0].vertices.count != 0)
    {
        PathMove(rings[0], colour, a, bTip);
        PathMove(rings[1], kPathEdgeA, aPlus, aMinus);
        PathMove(rings[2], kPathEdgeB, bPlus, bMinus);
        return;
    }
    else
    {
        m_SinceSample = 0.0;
    }
    // The three rings always grow together, so testing the first for being empty is enough for all
    // of them.
    rings[0].Append(colour, a);
    rings[0].Append(colour, bTip);
    rings[1].Append(edgeA, aPlus);
    rings[1].Append(edgeA, aMinus);
    rings[2].Append(edgeB, bPlus);
    rings[2].Append(edgeB, bMinus);
}

bool qzvisual_flightpath::GetBounds(qzvector3d& centre, double& radius) const
{
    const qzvisual_flightpath_ring& ring = m_Object->rings[0];
    if (ring.vertices.count == 0)
    {
        return false;
    }
    qzvector3d lo{ring.vertices[0].position[0], ring.vertices[0].position[1], ring.vertices[0].position[2]};
    // Starting from a real vertex keeps the world origin out of the box. The order of the ring
    // does not matter here, so it is read as stored.
    qzvector3d hi = lo;
    for (const qzrenderer_vertex1& vertex : ring.vertices)
    {
        lo = {std::min(lo.x, double(vertex.position[0])), std::min(lo.y, double(vertex.position[1])),
              std::min(lo.z, double(vertex.position[2]))};
        hi = {std::max(hi.x, double(vertex.position[0])), std::max(hi.y, double(vertex.position[1])),
              std::max(hi.z, double(vertex.position[2]))};
    }
    centre = {(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5};
    const double dx = hi.x - lo.x;
    const double dy = hi.y - lo.y;
    const double dz = hi.z - lo.z;
    // A box of 3 by 4 by 0 m gives a radius of 2.5 m, which reaches its corners.
    radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}

void qzvisual_flightpath::Clear()
{
    for (qzvisual_flightpath_ring& ring : m_Object->rings)
    {
        ring.Reset();
    }
    m_SinceSample = 0.0;
    m_Acceleration = 0.0;
    m_PreviousSpeed = 0.0;
}

void qzvisual_flightpath::RefreshObject(const qzvector3d& modelPosition)
{
    // This places the object for the scene only: the vertices are world points already, and
    // DrawCustom uses a matrix of its own.
    qzmatrix4d at;
    at.m[12] = modelPosition.x;
    at.m[13] = modelPosition.y;
    at.m[14] = modelPosition.z;
    m_Object->SetTransform(at);
    m_Object->enabled = m_Active;
    qzvector3d centre;
    double radius = -1.0;
    // With an empty ring the object keeps the centre and radius it had before.
    if (GetBounds(centre, radius))
    {
        m_Object->world_centre = centre;
        // A trail of one pair still has the size of its last sample.
        m_Object->world_radius = std::max(radius, 1.0);
    }
}
