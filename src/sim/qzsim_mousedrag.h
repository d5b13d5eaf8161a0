#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzcamera;

// A part of the window in pixels, origin lower left, y up: the viewport of one pilot's camera.
struct qzsim_viewport
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The gains of dragging with the mouse, the simulator settings' mouse_factors in order.
struct qzsim_dragfactors
{
    double side = 15.0;            // move: sideways gain
    double depth = 15.0;           // move: gain away from the camera
    double yaw = 2.0;              // rotate: turns per window size of travel
    double pitch = 0.0;            // rotate: nose up and down without Ctrl
    double lift_side = 10.0;       // lift: sideways gain
    double lift_vertical = 10.0;   // lift: vertical gain
    double distance_limit = 100.0; // reaches from the camera a drag may take the model
    double camera_turn = 15.0;     // turning the fixed camera

    static qzsim_dragfactors FromSettings(const double (&factors)[8]);
};

// The arithmetic of picking and dragging a model with the mouse in the fixed view, and of turning that view.
// Pixel steps dx, dy have y up; size is the window's mean of width and height (pixels), the scale of a step.
// Positions in m, world; cameras as the views leave them. Pure functions; render thread.
namespace qzsim
{
constexpr int32_t kHitNone = 0;
constexpr int32_t kHitMove = 1;
constexpr int32_t kHitRotate = 2;
constexpr int32_t kHitLift = 3;
constexpr int32_t kHitMarker = 4;

// The pixel of a world point in the viewport through the camera; false behind it (or level with it).
bool ProjectToViewport(const qzcamera& camera, const qzsim_viewport& area, const qzvector3d& point, double& x,
                       double& y);

// Which part of a model of this size (m) the pixel (x, y) lands on: the middle third moves it, above or below
// that lifts it, beside it rotates it; a model in the launcher's hand can only be rotated. kHitNone outside.
int32_t PickAircraftZone(const qzcamera& camera, const qzsim_viewport& area, const qzvector3d& position, double size,
                         bool waitingInHand, int32_t x, int32_t y);

// Whether the pixel lies on the marker drawn at a world point: its sprite stands up and to the right of the point.
// window: the whole window (the viewport's offsets are taken into the point).
bool IsOnMarker(const qzcamera& camera, const qzsim_viewport& area, const qzsim_viewport& window,
                const qzvector3d& point, int32_t x, int32_t y);

// Moving: sideways along the camera's side, and away from or towards it along the ground; never nearer than
// reach nor farther than the distance limit. following: the fixed view still follows the model (full gain).
qzvector3d DragMove(const qzcamera& camera, const qzvector3d& position, double reach, double dx, double dy, double size,
                    bool following, const qzsim_dragfactors& factors);

// Lifting: up and down, sideways as moving does; never higher above the camera than the distance limit.
qzvector3d DragLift(const qzcamera& camera, const qzvector3d& position, double reach, double dx, double dy, double size,
                    bool following, const qzsim_dragfactors& factors);

// Rotating (rotation columns forward, side, up): about the vertical, with Ctrl about the model's own forward and
// side axes. grounded: the model touches the ground, so it does not pitch.
qzmatrix3d DragRotate(const qzmatrix3d& rotation, double dx, double dy, double size, bool ctrl, bool grounded,
                      const qzsim_dragfactors& factors);

// The fixed view's look direction turned by a drag: the look follows the pointer, and does not pass straight
// up or down.
qzvector3d TurnLook(const qzcamera& camera, const qzvector3d& look, double dx, double dy, double size,
                    const qzsim_dragfactors& factors);
} // namespace qzsim
