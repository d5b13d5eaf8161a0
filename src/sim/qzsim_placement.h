#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

struct qzsim_groundmodel;

// Setting models down on the scenery's ground. Poses are rigid transforms: the rotation's columns are the model's
// forward, side and up axes, the translation its position. The ground is the current static collision world
// (none counts as height 0, not found); with scenery water a ground below the water level counts as the water
// level, in single precision. A lake's surface and the water level are both water. Render thread, between frames.
namespace qzsim
{
constexpr int32_t kGroundWater = 3; // the kind of a water surface, a lake's or below the water level

struct ground_height
{
    double height = 0.0; // m
    int32_t kind = 0;    // 0 nothing found, kGroundWater, else the collision world's hit
};

// The rotation part of a pose, and a pose from a rotation and a position.
qzmatrix3d GetPoseRotation(const qzmatrix4d& pose);
qzmatrix4d MakePose(const qzmatrix3d& rotation, const qzvector3d& position);
// Ground straight down from the point, or from 10000 m when fromAbove; water rule applied.
ground_height GetGroundHeight(const qzvector3d& point, bool fromAbove);

// Settles the model on three of its contact points at the pose's horizontal position and heading; a model whose
// contact points all lie on one line stands upright on the lowest instead. False (logged) with placed equal to
// pose when the pose or the contact points are not finite, the heading is zero, no ground lies under a start
// below -1000 m, fewer than three contact points exist or no stage finds a touch; never true with a pose that is
// not finite.
bool PlaceModelOnGround(const qzsim_groundmodel& model, const qzmatrix4d& pose, qzmatrix4d& placed);

// The rigid transform carrying the triangle p0 p1 p2 onto the congruent triangle q0 q1 q2.
qzmatrix4d AlignTriangles(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& q0,
                          const qzvector3d& q1, const qzvector3d& q2);

// Whether a contact point at this pose would lie under a surface (within the half-diagonal above it) or over none.
bool NeedsGroundPlacement(const qzsim_groundmodel& model, const qzvector3d& position, const qzmatrix3d& rotation);

// The model's height over the ground (or water) under it.
double GetHeightAboveGround(const qzsim_groundmodel& model);

// Whether another flying pilot's aircraft stands within twice its own bounding radius of the position.
bool IsStartPositionOccupied(const qzvector2d& position, int32_t slot);
} // namespace qzsim
