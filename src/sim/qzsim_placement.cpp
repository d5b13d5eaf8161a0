#include "sim/qzsim_placement.h"

#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcontact.h"
#include "physics/model/qzsimenvironment.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr qzstring_view kPlacementModule = "sim";
constexpr int kSettleSteps = 1000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSmallestNormalFloat = 1.1754943508222875e-38; // 2^-126
constexpr double kAxisEpsilon = 2.220446049250313e-16;          // 2^-52
constexpr double kLowestStart = -1000.0;                        // m: a start below this lies under the world
constexpr double kHighestStart = 10000.0;                       // m: above this a start asks for the ground

qzvector3d Sum(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

qzvector3d Sub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d CrossProduct(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double LengthSquared(const qzvector3d& a)
{
    return a.x * a.x + a.y * a.y + a.z * a.z;
}

qzvector3d Scaled(const qzvector3d& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

qzvector3d Normalise(const qzvector3d& a)
{
    return Scaled(a, 1.0 / std::sqrt(LengthSquared(a)));
}

qzvector3d Apply(const qzmatrix3d& r, const qzvector3d& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// Turns about an axis through a pivot; the identity at angle 0.
struct pivot_turn
{
    qzmatrix3d rotation;
    qzvector3d pivot;

    qzvector3d Apply(const qzvector3d& p) const { return Sum(::Apply(rotation, Sub(p, pivot)), pivot); }
};

struct contact
{
    qzvector3d offset; // rotated into the world, m
    double radius = 0.0;
    bool free = true;
};

bool Touches(const qzvector3d& p, double radius)
{
    return std::fabs(p.z - qzsim::GetGroundHeight(p, false).height) < radius;
}

// Contact points closer than this (m) to each other, or to the line through two others, give no triangle frame.
constexpr double kDegenerate = 1e-6;

bool Coincide(const qzvector3d& a, const qzvector3d& b)
{
    return LengthSquared(Sub(a, b)) <= kDegenerate * kDegenerate;
}

// Whether c lies on the line through a and b (a and b apart).
bool OnLine(const qzvector3d& a, const qzvector3d& b, const qzvector3d& c)
{
    const qzvector3d edge = Sub(b, a);
    return LengthSquared(CrossProduct(edge, Sub(c, a))) <= kDegenerate * kDegenerate * LengthSquared(edge);
}

// Whether any three contact points span a triangle.
bool HasTriangle(const qzlist<qzvector4d, 4>& points)
{
    const auto at = [&](uint64_t i) { return qzvector3d{points[i].x, points[i].y, points[i].z}; };
    const uint64_t count = points.GetCount();
    uint64_t second = 1;
    while (second < count && Coincide(at(0), at(second)))
    {
        ++second;
    }
    for (uint64_t i = second + 1; i < count; ++i)
    {
        if (!OnLine(at(0), at(second), at(i)))
        {
            return true;
        }
    }
    return false;
}

bool IsFinitePose(const qzmatrix4d& pose)
{
    return std::all_of(std::begin(pose.m), std::end(pose.m), [](double v) { return std::isfinite(v); });
}

// Level, heading along the horizontal part of forward, which must not be zero.
qzmatrix3d Upright(const qzvector3d& forward)
{
    const double inverse = 1.0 / std::sqrt(forward.x * forward.x + forward.y * forward.y + kSmallestNormalFloat);
    const double fx = forward.x * inverse;
    const double fy = forward.y * inverse;
    qzmatrix3d rotation;
    rotation.m[0] = fx, rotation.m[1] = fy, rotation.m[2] = 0.0;
    rotation.m[3] = -fy, rotation.m[4] = fx, rotation.m[5] = 0.0;
    rotation.m[6] = 0.0, rotation.m[7] = 0.0, rotation.m[8] = 1.0;
    return rotation;
}

// Where the settling cannot place a model: upright with the requested heading at the requested horizontal place,
// its lowest contact point (without any, its half-diagonal under its origin) on the ground there, or on the
// start's own height where no ground lies under it and that height is a sane one. Never buried, and never left up
// where a start "from above" asked. Logged as a warning.
qzmatrix4d OnGroundHeight(const qzsim_groundmodel& model, const qzmatrix4d& pose)
{
    const qzvector3d forward = {pose.m[0], pose.m[1], pose.m[2]};
    const qzmatrix3d rotation = forward.x != 0.0 || forward.y != 0.0 ? Upright(forward) : qzmatrix3d();
    const qzvector3d requested = {pose.m[12], pose.m[13], pose.m[14]};
    const qzsim::ground_height ground = qzsim::GetGroundHeight(qzvector3d{requested.x, requested.y, 0.0}, true);
    double height = 0.0;
    if (ground.kind != 0)
    {
        height = ground.height;
    }
    else if (requested.z >= kLowestStart && requested.z <= kHighestStart)
    {
        height = requested.z;
    }
    double clearance = std::isfinite(model.half_diagonal) ? model.half_diagonal : 0.0;
    if (model.contact_points.GetCount() > 0)
    {
        clearance = -1e10;
        for (const qzvector4d& c : model.contact_points)
        {
            clearance = std::max(clearance, c.w - Apply(rotation, qzvector3d{c.x, c.y, c.z}).z);
        }
    }
    const qzvector3d position = {requested.x, requested.y, height + clearance};
    qzsysdebug::Debug(false, kPlacementModule, "WARNING: model '%s' stands on the ground height at %.2f %.2f %.2f\n",
                      model.name.c_str(), position.x, position.y, position.z);
    return qzsim::MakePose(rotation, position);
}
} // namespace

namespace qzsim
{
qzmatrix3d GetPoseRotation(const qzmatrix4d& pose)
{
    qzmatrix3d r;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            r.m[column * 3 + row] = pose.m[column * 4 + row];
        }
    }
    return r;
}

qzmatrix4d MakePose(const qzmatrix3d& rotation, const qzvector3d& position)
{
    qzmatrix4d pose;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            pose.m[column * 4 + row] = rotation.m[column * 3 + row];
        }
    }
    pose.m[12] = position.x;
    pose.m[13] = position.y;
    pose.m[14] = position.z;
    return pose;
}

ground_height GetGroundHeight(const qzvector3d& point, bool fromAbove)
{
    ground_height result;
    if (const qzcollision* world = qzcollision_GetCurrent())
    {
        const qzcollision_heightresult hit = world->GetHeight(point, fromAbove);
        result.height = hit.height;
        result.kind = hit.found;
        // A lake's surface is water as much as the scenery's water level is.
        if (hit.found != 0 && qzcontact_IsWaterSurface(uint32_t(hit.surface_kind)))
        {
            result.kind = kGroundWater;
        }
    }
    if (qzsimenvironment::HasSceneryWater())
    {
        // The scene keeps the water surface in single precision; the ground matches what is drawn.
        const double level = double(float(qzsimenvironment::GetSceneryWaterLevel()));
        if (result.height < level)
        {
            result.height = level;
            result.kind = kGroundWater;
        }
    }
    return result;
}

qzmatrix4d AlignTriangles(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& q0,
                          const qzvector3d& q1, const qzvector3d& q2)
{
    // Each triangle's frame has the columns e (along its first edge), b and n (its normal).
    const auto frame = [](const qzvector3d& a, const qzvector3d& b, const qzvector3d& c)
    {
        const qzvector3d e = Normalise(Sub(b, a));
        const qzvector3d n = Normalise(CrossProduct(e, Sub(c, a)));
        const qzvector3d side = CrossProduct(n, e);
        qzmatrix3d f;
        const qzvector3d columns[3] = {e, side, n};
        for (int i = 0; i < 3; ++i)
        {
            f.m[i * 3 + 0] = columns[i].x;
            f.m[i * 3 + 1] = columns[i].y;
            f.m[i * 3 + 2] = columns[i].z;
        }
        return f;
    };
    const qzmatrix3d fp = frame(p0, p1, p2);
    const qzmatrix3d fq = frame(q0, q1, q2);
    // M = Fq Fp^T carries each p-frame axis onto the matching q-frame axis.
    qzmatrix4d result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
            {
                sum += fq.m[k * 3 + row] * fp.m[k * 3 + column];
            }
            result.m[column * 4 + row] = sum;
        }
    }
    const qzmatrix3d rotation = GetPoseRotation(result);
    const qzvector3d translation = Sub(q0, Apply(rotation, p0));
    result.m[12] = translation.x;
    result.m[13] = translation.y;
    result.m[14] = translation.z;
    return result;
}

bool PlaceModelOnGround(const qzsim_groundmodel& model, const qzmatrix4d& pose, qzmatrix4d& placed)
{
    placed = pose;
    for (double value : pose.m)
    {
        if (!std::isfinite(value))
        {
            qzsysdebug::Debug(true, kPlacementModule, "(unable to place model '%s': the pose is not finite)\n",
                              model.name.c_str());
            return false;
        }
    }
    const qzvector3d forward = {pose.m[0], pose.m[1], pose.m[2]};
    bool contactsFinite = std::isfinite(model.half_diagonal);
    for (const qzvector4d& c : model.contact_points)
    {
        contactsFinite =
            contactsFinite && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w);
    }
    if (LengthSquared(forward) == 0.0 || !contactsFinite)
    {
        qzsysdebug::Debug(true, kPlacementModule,
                          "(unable to place model '%s': no heading or contact points not finite)\n",
                          model.name.c_str());
        return false;
    }

    // Three touch points on one line (or one point listed twice) give no frame to align: such a contact point is
    // passed over in the search, and a model with no three points off one line stands upright on its first touch.
    const bool triangle = HasTriangle(model.contact_points);

    // 1. Upright with the same heading when the model is on its side or back.
    qzmatrix3d rotation = GetPoseRotation(pose);
    if ((pose.m[10] < 0.5 || !triangle) && (forward.x != 0.0 || forward.y != 0.0))
    {
        rotation = Upright(forward);
    }

    // 2. Start height; a start far below the world is taken to the ground under it.
    const double h = model.half_diagonal;
    const qzvector3d requested = {pose.m[12], pose.m[13], pose.m[14]};
    qzvector3d origin = requested;
    bool overGround = false;
    {
        const ground_height ground = GetGroundHeight(qzvector3d{origin.x, origin.y, 0.0}, true);
        if (origin.z >= -1000.0)
        {
            overGround = ground.kind != 0;
        }
        else
        {
            origin.z = 2.0 * h + ground.height;
            if (ground.kind == 0)
            {
                qzsysdebug::Debug(
                    true, kPlacementModule,
                    "no ground area found for start position (%.2f %.2f). strange scenery.  height=%.2f\n", origin.x,
                    origin.y, origin.z);
                placed = OnGroundHeight(model, pose);
                return false;
            }
        }
    }

    // 3. How far the lowest contact point lies under the ground, and the largest contact radius.
    double depth = -1e10;
    double largestRadius = 0.0;
    for (const qzvector4d& c : model.contact_points)
    {
        const qzvector3d w = Sum(Apply(rotation, qzvector3d{c.x, c.y, c.z}), origin);
        const ground_height ground = GetGroundHeight(qzvector3d{w.x, w.y, w.z + (overGround ? h : 20000.0)}, false);
        if (ground.kind == 0)
        {
            qzsysdebug::Debug(true, kPlacementModule,
                              "no ground area found for contact point (%.2f %.2f). strange scenery (%.2f %.2f %.2f)\n",
                              w.x, w.y, requested.x, requested.y, requested.z);
        }
        depth = std::max(depth, ground.height - w.z);
        largestRadius = std::max(largestRadius, c.w);
    }

    // 4. Lift every contact point clear of the ground.
    origin.z += 2.0 * largestRadius + depth + 0.1;

    // 5. Three points are needed to rest on.
    const uint64_t count = model.contact_points.GetCount();
    if (count < 3)
    {
        qzsysdebug::Debug(true, kPlacementModule, "unable to place model. not enough contact points (%d)\n",
                          int32_t(count));
        placed = OnGroundHeight(model, pose);
        return false;
    }

    // 6. Drop until one contact touches, tip about it until a second touches, roll about both until a third does.
    // A drop moves a point by at most one step: a contact point of radius 0 (a float's corner) touches within it
    // rather than never.
    const double step = h > 0.5 ? -0.002 * h : -0.001;
    qzlist<contact> contacts;
    for (const qzvector4d& c : model.contact_points)
    {
        contacts.PushBack(contact{Apply(rotation, qzvector3d{c.x, c.y, c.z}), std::max(c.w, -step), true});
    }
    double drop = 0.0;
    pivot_turn turns[2];
    qzvector3d touch[3];
    uint64_t touched[3] = {0, 0, 0};
    const auto trialCentre = [&](const contact& c, int stage, double trialDrop, const pivot_turn& trialTurn)
    {
        qzvector3d p = Sum(c.offset, origin);
        p.z += trialDrop;
        for (int k = 1; k <= stage; ++k)
        {
            p = (k == stage ? trialTurn : turns[k - 1]).Apply(p);
        }
        return p;
    };
    const auto spansTriangle = [&](int stage, uint64_t i)
    {
        const qzvector3d& o = contacts[i].offset;
        return stage == 0 || (stage == 1 && !Coincide(contacts[touched[0]].offset, o)) ||
               (stage == 2 && !OnLine(contacts[touched[0]].offset, contacts[touched[1]].offset, o));
    };
    const int stages = triangle ? 3 : 1;
    for (int stage = 0; stage < stages; ++stage)
    {
        qzvector3d axis = {0.0, 0.0, 1.0};
        if (stage == 1)
        {
            const qzvector3d toOrigin = Sub(qzvector3d{origin.x, origin.y, origin.z + drop}, touch[0]);
            const qzvector3d n = LengthSquared(toOrigin) <= 1e-20 ? qzvector3d{0.0, 0.0, 1.0} : Normalise(toOrigin);
            const qzvector3d a = CrossProduct(n, qzvector3d{0.2, 0.0, 1.0});
            if (std::sqrt(LengthSquared(a)) > kAxisEpsilon)
            {
                axis = Normalise(a);
            }
        }
        else if (stage == 2)
        {
            const qzvector3d a = Sub(touch[0], touch[1]);
            if (std::sqrt(LengthSquared(a)) > kAxisEpsilon)
            {
                axis = Normalise(a);
            }
        }
        bool found = false;
        for (int a = 0; a < kSettleSteps && !found; ++a)
        {
            const int candidates = stage == 0 ? 1 : 2;
            for (int candidate = 0; candidate < candidates && !found; ++candidate)
            {
                double trialDrop = drop;
                pivot_turn trialTurn;
                if (stage == 0)
                {
                    trialDrop = a * step;
                }
                else
                {
                    const double angle = (candidate == 0 ? -1.0 : 1.0) * a * (kPi / 3.0) / kSettleSteps;
                    trialTurn.rotation = qzmatrix3d::FromAxisAngle(angle, axis);
                    trialTurn.pivot = touch[0];
                }
                for (uint64_t i = 0; i < count && !found; ++i)
                {
                    if (!contacts[i].free || !spansTriangle(stage, i))
                    {
                        continue;
                    }
                    const qzvector3d p = trialCentre(contacts[i], stage, trialDrop, trialTurn);
                    if (Touches(p, contacts[i].radius))
                    {
                        found = true;
                        touch[stage] = p;
                        touched[stage] = i;
                        contacts[i].free = false;
                        drop = trialDrop;
                        if (stage > 0)
                        {
                            turns[stage - 1] = trialTurn;
                        }
                    }
                }
            }
        }
        if (!found)
        {
            // 7. Not an error, but the pose asked for may lie far above the ground or in it.
            qzsysdebug::Debug(false, kPlacementModule,
                              "no ground start position found for model '%s' = %.2f %.2f %.2f\n", model.name.c_str(),
                              requested.x, requested.y, requested.z);
            placed = OnGroundHeight(model, pose);
            return false;
        }
    }

    qzmatrix4d result;
    if (triangle)
    {
        // 8. The rigid motion that carries the three contacts from their places at the start to their touch points.
        const qzmatrix4d align =
            AlignTriangles(contacts[touched[0]].offset, contacts[touched[1]].offset, contacts[touched[2]].offset,
                           Sub(touch[0], origin), Sub(touch[1], origin), Sub(touch[2], origin));
        qzmatrix3d placedRotation;
        qzmatrix3d::Multiply(GetPoseRotation(align), placedRotation, rotation);
        result = MakePose(placedRotation,
                          qzvector3d{origin.x + align.m[12], origin.y + align.m[13], origin.z + align.m[14]});
    }
    else
    {
        qzsysdebug::Debug(false, kPlacementModule,
                          "WARNING: the contact points of model '%s' lie on one line; it stands upright on the "
                          "ground\n",
                          model.name.c_str());
        result = MakePose(rotation, qzvector3d{origin.x, origin.y, origin.z + drop});
    }
    if (!IsFinitePose(result))
    {
        qzsysdebug::Debug(true, kPlacementModule, "(unable to place model '%s': the settled pose is not finite)\n",
                          model.name.c_str());
        return false;
    }
    placed = result;
    return true;
}

bool NeedsGroundPlacement(const qzsim_groundmodel& model, const qzvector3d& position, const qzmatrix3d& rotation)
{
    for (const qzvector4d& c : model.contact_points)
    {
        const qzvector3d w = Sum(Apply(rotation, qzvector3d{c.x, c.y, c.z}), position);
        const ground_height below = GetGroundHeight(w, false);
        const ground_height above = GetGroundHeight(qzvector3d{w.x, w.y, w.z + model.half_diagonal}, false);
        if (below.kind == 0 || std::fabs(above.height - below.height) > 0.001)
        {
            return true;
        }
    }
    return false;
}

double GetHeightAboveGround(const qzsim_groundmodel& model)
{
    return model.position.z - GetGroundHeight(model.position, true).height;
}

bool IsStartPositionOccupied(const qzvector2d& position, int32_t slot)
{
    const active_players active = GetActivePlayers();
    for (int32_t i = 0; i < active.count; ++i)
    {
        const qzsimplayer* pilot = active.players[i];
        const qzsim_followedmodel* aircraft = pilot != nullptr ? pilot->GetAircraft() : nullptr;
        if (aircraft == nullptr || pilot->GetSlot() == slot)
        {
            continue;
        }
        const qzvector3d p = aircraft->GetPosition();
        // The other aircraft's own radius, counted twice, keeps a second start clear of it.
        if (std::hypot(position.x - p.x, position.y - p.y) < 2.0 * aircraft->GetReach())
        {
            return true;
        }
    }
    return false;
}
} // namespace qzsim
