/*
 * Turns pointer positions and movements into picks and new poses. The picks project a world point
 * into the viewport and compare the pointer with the resulting pixel. The drags turn a pixel
 * movement into a distance or an angle, apply the user's factors and keep the result within
 * limits. Nothing is stored between calls: each drag takes the old value and returns the new one,
 * or the old one again when the result is not finite.
 */
#include "sim/qzsim_mousedrag.h"

#include "renderer/qzcamera.h"
#include "sim/views/qzview_math.h"

#include <algorithm>
#include <cmath>

using qzview_math::Add;
using qzview_math::Dot;
using qzview_math::IsFinite;
using qzview_math::Length;
using qzview_math::Normalized;
using qzview_math::Scale;
using qzview_math::Subtract;
using qzview_math::Turn;

namespace
{
constexpr double kDragPi = 3.14159265358979323846;
constexpr double kPickMinimumTolerance = 16.0; // pixels: a far model can still be grabbed
constexpr double kPickSizeShare = 0.35;        // of the model's size on screen that counts as the model
constexpr double kDragSlowGain = 0.3;          // moving and sideways lifting while the view looks elsewhere
constexpr double kDragSlowLift = 0.1;          // lifting while the view looks elsewhere
constexpr double kMarkerHitWidth = 0.14;       // normalised window units the marker's sprite covers
constexpr double kMarkerHitHeight = 0.24;      //
constexpr double kTurnLookLimit = 0.99;        // vertical part of the look beyond which it turns no further
constexpr double kTurnSmallest = 1e-6;         // rad

// Half the camera's window at distance 1 over the window's size in pixels: metres a pixel covers at distance 1.
double DragPixelScale(const qzcamera& camera, double size)
{
    // A window_width of 2.0 over 1000 pixels gives 0.001, so 10 pixels at a distance of 50 m make
    // 0.5 m before the factors. A size of zero gives 0, which stops the movement instead of
    // dividing.
    return size > 0.0 ? 0.5 * camera.window_width / size : 0.0;
}

bool IsUsablePixel(double value)
{
    return std::isfinite(value);
}
} // namespace

// The array order is fixed by the stored settings; moving an index would give a user's saved
// factor to another movement.
qzsim_dragfactors qzsim_dragfactors::FromSettings(const double (&factors)[8])
{
    qzsim_dragfactors result;
    result.side = factors[0];
    result.depth = factors[1];
    result.yaw = factors[2];
    result.pitch = factors[3];
    result.lift_side = factors[4];
    result.lift_vertical = factors[5];
    result.distance_limit = factors[6];
    result.camera_turn = factors[7];
    return result;
}

namespace qzsim
{
bool ProjectToViewport(const qzcamera& camera, const qzsim_viewport& area, const qzvector3d& point, double& x,
                       double& y)
{
    const qzvector3d d = Subtract(point, camera.position);
    const double depth = Dot(d, camera.direction);
    // A point level with the camera or behind it has no place on screen, and the depth is divided
    // by below. The negated comparisons also turn away NaN.
    if (!(depth > 0.0) || !(camera.window_width > 0.0) || !(camera.window_height > 0.0))
    {
        return false;
    }
    // The camera's left axis points away from the screen's x.
    const double u = (-Dot(d, camera.left) / depth - camera.window_center_x) / (0.5 * camera.window_width);
    // Up on the camera raises v and with it y, so y counts from the lower edge. In an area 600
    // high starting at 0, v = 0.5 lands at 450.
    const double v = (Dot(d, camera.up) / depth - camera.window_center_y) / (0.5 * camera.window_height);
    x = area.x + (u + 1.0) * 0.5 * area.width;
    y = area.y + (v + 1.0) * 0.5 * area.height;
    return IsUsablePixel(x) && IsUsablePixel(y);
}

int32_t PickAircraftZone(const qzcamera& camera, const qzsim_viewport& area, const qzvector3d& position, double size,
                         bool waitingInHand, int32_t x, int32_t y)
{
    double px = 0.0;
    double py = 0.0;
    if (!ProjectToViewport(camera, area, position, px, py))
    {
        return kHitNone;
    }
    const double distance = Length(Subtract(position, camera.position));
    // The model's share of the viewport, shrinking with distance. With window_width 2.0, a size of
    // 2 m and a distance of 20 m it is 0.035, which in an 800 by 600 viewport allows 28 pixels
    // sideways and 21 up or down.
    const double share = 2.0 / camera.window_width * size / distance * kPickSizeShare;
    const double limit = 0.25 * area.height;
    // The upper limit is applied last and wins: a close model cannot claim more than a quarter of
    // the viewport's height on either side, and in a viewport under 64 pixels high the tolerance
    // falls below the 16-pixel minimum.
    const double toleranceX = std::min(std::max(kPickMinimumTolerance, share * area.width), limit);
    const double toleranceY = std::min(std::max(kPickMinimumTolerance, share * area.height), limit);
    const double offsetX = std::fabs(px - x);
    const double offsetY = std::fabs(py - y);
    if (!(offsetX <= toleranceX) || !(offsetY <= toleranceY))
    {
        return kHitNone;
    }
    const bool middleX = offsetX <= toleranceX / 3.0;
    const bool middleY = offsetY <= toleranceY / 3.0;
    // The area is split into thirds of the tolerance: the centre moves, above and below it lifts,
    // left and right rotates, and the corners hit nothing. For a model waiting in the hand the
    // whole middle row rotates and the rest hits nothing.
    if (!waitingInHand && middleX)
    {
        return middleY ? kHitMove : kHitLift;
    }
    return middleY ? kHitRotate : kHitNone;
}

bool IsOnMarker(const qzcamera& camera, const qzsim_viewport& area, const qzsim_viewport& window,
                const qzvector3d& point, int32_t x, int32_t y)
{
    double px = 0.0;
    double py = 0.0;
    if (window.width <= 0 || window.height <= 0 || !ProjectToViewport(camera, area, point, px, py))
    {
        return false;
    }
    // The viewport's own normalised position decides whether the marker is on screen at all.
    const double u = 2.0 * (px - area.x) / area.width - 1.0;
    const double v = 2.0 * (py - area.y) / area.height - 1.0;
    // A limit of 1.2 admits points up to a tenth of the viewport's size beyond its edge.
    if (std::fabs(u) > 1.2 || std::fabs(v) > 1.2)
    {
        return false;
    }
    // Measured against the whole window, so the hit area has the same pixel size in each split
    // view. The projected point is its lower left corner, not its centre: in a window 1000 pixels
    // wide it reaches 70 pixels to the right.
    const double p = 2.0 * px / window.width - 1.0;
    const double q = 2.0 * py / window.height - 1.0;
    const double mx = 2.0 * x / window.width - 1.0;
    const double my = 2.0 * y / window.height - 1.0;
    return mx >= p && mx < p + kMarkerHitWidth && my >= q && my < q + kMarkerHitHeight;
}

qzvector3d DragMove(const qzcamera& camera, const qzvector3d& position, double reach, double dx, double dy, double size,
                    bool following, const qzsim_dragfactors& factors)
{
    // Height is left out, so pushing and pulling keep the model's altitude when the camera looks
    // down on it.
    const qzvector3d away{position.x - camera.position.x, position.y - camera.position.y, 0.0};
    const double distance = Length(away);
    const double k = DragPixelScale(camera, size) * distance * (following ? 1.0 : kDragSlowGain);
    const double side = dx * k;
    double depth = dy * k;
    const double farthest = factors.distance_limit * reach;
    // Past a limit only the movement leading back is kept: too far away the model can still be
    // pulled in, too near it can still be pushed out.
    if ((depth > 0.0 && distance > farthest) || (depth <= 0.0 && distance < reach) || !(distance > 0.0))
    {
        depth = 0.0;
    }
    double along = depth * factors.depth;
    // A step that would cross a limit stops on it: nearer than the reach the model could pass behind the camera.
    if (along < 0.0)
    {
        // With a reach of 5 and a distance of 6, a step of -3 is cut to -1. The inner minimum
        // keeps the bound from turning positive when the model is already nearer than the reach.
        along = std::max(along, std::min(0.0, reach - distance));
    }
    else if (along > 0.0)
    {
        // With a farthest distance of 50 and the model at 48, a step of 4 is cut to 2.
        along = std::min(along, std::max(0.0, farthest - distance));
    }
    // Directly above or below the camera there is no horizontal direction; the zero vector avoids
    // a division by zero.
    const qzvector3d ahead = distance > 0.0 ? Scale(away, 1.0 / distance) : qzvector3d{};
    const qzvector3d moved = Add(Subtract(position, Scale(camera.left, side * factors.side)), Scale(ahead, along));
    return IsFinite(moved) ? moved : position;
}

qzvector3d DragLift(const qzcamera& camera, const qzvector3d& position, double reach, double dx, double dy, double size,
                    bool following, const qzsim_dragfactors& factors)
{
    // The full distance counts here, height included, unlike the horizontal one in DragMove.
    const double distance = Length(Subtract(position, camera.position));
    const double k = DragPixelScale(camera, size) * distance;
    double rise = dy * k * (following ? 1.0 : kDragSlowLift);
    const double side = dx * k * (following ? 1.0 : kDragSlowGain);
    const double highest = camera.position.z + factors.distance_limit * reach;
    // Above the ceiling the model may still sink; nearer than the reach it neither rises nor
    // sinks, but sideways movement goes on.
    if ((rise > 0.0 && position.z > highest) || distance < reach)
    {
        rise = 0.0;
    }
    qzvector3d lifted = Subtract(position, Scale(camera.left, side * factors.lift_side));
    double up = rise * factors.lift_vertical;
    if (up > 0.0)
    {
        // With the ceiling at 52 and the model at 51.5, a rise of 2 is cut to 0.5.
        up = std::min(up, std::max(0.0, highest - position.z));
    }
    lifted.z += up;
    return IsFinite(lifted) ? lifted : position;
}

qzmatrix3d DragRotate(const qzmatrix3d& rotation, double dx, double dy, double size, bool ctrl, bool grounded,
                      const qzsim_dragfactors& factors)
{
    if (!(size > 0.0))
    {
        return rotation;
    }
    // At a factor of 1 a drag over the full size is one whole turn: with 800 pixels, 100 pixels
    // turn the model by 45 degrees.
    const double turn = 2.0 * kDragPi / size;
    qzvector3d firstAxis{0.0, 0.0, 1.0};
    qzvector3d secondAxis = qzbodymath_Column(rotation, 0);
    double first = factors.yaw * turn * dx;
    double second = factors.pitch * turn * (grounded ? 0.0 : dy);
    // With ctrl the pointer turns the model about its own first two axes. The second angle is
    // computed anew, so the pitch factor and grounded count only without ctrl.
    if (ctrl)
    {
        firstAxis = qzbodymath_Column(rotation, 0);
        secondAxis = qzbodymath_Column(rotation, 1);
        second = factors.yaw * turn * dy;
    }
    // Both axes are the old orientation's.
    const qzmatrix3d both = qzbodymath_Multiply(qzmatrix3d::FromAxisAngle(second, Normalized(secondAxis)),
                                                qzmatrix3d::FromAxisAngle(first, Normalized(firstAxis)));
    const qzmatrix3d turned = qzbodymath_Multiply(both, rotation);
    // One bad element spoils the whole orientation, and the next drag would start from it, so the
    // old matrix is returned.
    for (const double element : turned.m)
    {
        if (!std::isfinite(element))
        {
            return rotation;
        }
    }
    return turned;
}

qzvector3d TurnLook(const qzcamera& camera, const qzvector3d& look, double dx, double dy, double size,
                    const qzsim_dragfactors& factors)
{
    // Turning slows as the camera tilts: an up.z of 1 gives full speed, 0.25 half, and zero or
    // less none. The maximum keeps the root from receiving a negative number.
    const double k = std::sqrt(std::max(0.0, camera.up.z)) * DragPixelScale(camera, size);
    double pitch = dy * k * factors.camera_turn;
    // 0.99 is about 82 degrees above or below the horizon. Beyond it only turning back is
    // possible, so the look cannot be dragged on over the vertical.
    if ((pitch > 0.0 && camera.direction.z > kTurnLookLimit) || (pitch < 0.0 && camera.direction.z < -kTurnLookLimit))
    {
        pitch = 0.0;
    }
    qzvector3d turned = look;
    // About the camera's left axis a negative turn raises the look: the look follows the pointer up.
    if (std::fabs(pitch) >= kTurnSmallest)
    {
        turned = Turn(turned, -pitch, camera.left);
    }
    const double yaw = dx * k * factors.camera_turn;
    if (std::fabs(yaw) >= kTurnSmallest)
    {
        turned = Turn(turned, -yaw, qzvector3d{0.0, 0.0, 1.0});
    }
    // Made unit length again so that rounding does not build up over many small turns.
    return IsFinite(turned) ? Normalized(turned) : look;
}
} // namespace qzsim
