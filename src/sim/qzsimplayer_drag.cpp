/*
 * Turns a dragged pose into a placement and a starting velocity for PlaceModel. The launcher's
 * hand may first replace the position, then the ground may replace the whole pose, and the speed
 * follows from the nose direction of what results. Near the ground or in the hand, the model gets
 * no speed.
 */
#include "core/numerics/qzmatrix3d.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsimplayer.h"

#include <cmath>

// The pilot's side of dragging its aircraft with the mouse (the input handling is qzsim_input.cpp).

namespace
{
constexpr int32_t kDragAirplaneFlag = 1;
constexpr double kDragReleaseFactor = 1.2; // × MinimumSpeed: a model let go in the air flies off

qzvector3d LoweredBy(const qzvector3d& position, double by)
{
    return qzvector3d{position.x, position.y, position.z - by};
}
} // namespace

void qzsimplayer::PlaceHeldModel(const qzvector3d& position, const qzmatrix3d& rotation, double heightOffset)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    qzvector3d at = position;
    const bool inHand = aircraft->IsWaitingInLauncher() && HoldInLauncherHand(rotation, at);

    qzsim_groundmodel ground;
    aircraft->GetGroundModel(ground);
    ground.position = at;
    qzmatrix4d pose = qzsim::MakePose(rotation, at);
    bool setDown = false;
    if (qzsim::NeedsGroundPlacement(ground, LoweredBy(at, heightOffset), rotation))
    {
        qzmatrix4d placed = pose;
        if (qzsim::PlaceModelOnGround(ground, pose, placed))
        {
            pose = placed;
            setDown = true;
        }
    }

    const qzmatrix3d placedRotation = qzsim::GetPoseRotation(pose);
    const qzvector3d forward{placedRotation.Get(0, 0), placedRotation.Get(1, 0), placedRotation.Get(2, 0)};
    double speed = 0.0;
    if ((aircraft->GetFlags() & kDragAirplaneFlag) != 0 && !inHand)
    {
        // The steeper the nose, the slower the release: with a minimum speed of 10, a level nose
        // gives 12, forward.z of 0.5 gives 6, and a vertical one 0.
        speed = (1.0 - std::fabs(forward.z)) * kDragReleaseFactor * aircraft->GetMinimumSpeed();
    }
    const double size = aircraft->GetSize();
    const qzsim::ground_height below = qzsim::GetGroundHeight(at, true);
    // A model that was not set down still gets no speed when lowering it by half its size would
    // bring it to the ground.
    if (setDown || qzsim::NeedsGroundPlacement(ground, LoweredBy(at, 0.5 * size), rotation) ||
        (below.kind == 3 && at.z - below.height < 0.5 * size))
    {
        speed = 0.0;
    }
    PlaceModel(pose, qzvector3d{forward.x * speed, forward.y * speed, forward.z * speed}, qzvector3d{}, true);
}
