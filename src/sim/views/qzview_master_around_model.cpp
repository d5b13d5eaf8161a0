#include "sim/views/qzview_master_around_model.h"

#include "sim/views/qzview_math.h"
#include "system/qzsyskeycodes.h"

#include <cmath>

using namespace qzview_math;

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr qzvector3d kUpAxis{0.0, 0.0, 1.0};
constexpr double kSpeedStep = 0.0025; // turns or cycles per second per key press
constexpr double kSpeedLimit = 0.1;   // turns or cycles per second
constexpr double kSteepDirection = 0.85;
} // namespace

qzview_master_around_model::qzview_master_around_model()
    : qzview("view_master_around_model", "Master view around model")
{
}

void qzview_master_around_model::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    m_Zoom = halfWidth;
}

void qzview_master_around_model::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 2.0, kZoomLow, kZoomHigh);
}

qzvector3d qzview_master_around_model::TurnDirection(const qzvector3d& direction, double yaw, double pitch)
{
    qzvector3d turned = Turn(direction, yaw, kUpAxis);
    if ((pitch > 0.0 && turned.z > -kSteepDirection) || (pitch < 0.0 && turned.z < kSteepDirection))
    {
        turned = Turn(turned, pitch, Normalized(Cross(kUpAxis, turned)));
    }
    return turned;
}

void qzview_master_around_model::Drag(double dx, double dy)
{
    m_TargetDirection = TurnDirection(m_TargetDirection, 5.0 * dx, 5.0 * dy);
    m_Direction = m_TargetDirection;
}

void qzview_master_around_model::Step(double dx, double dy)
{
    m_TargetDirection = TurnDirection(m_TargetDirection, 0.7853981633974483 * dx, 0.3141592653589793 * dy);
}

void qzview_master_around_model::Click(double, double)
{
    m_RotationSpeed = 0.0;
    m_BobSpeed = 0.0;
    m_Direction = qzvector3d{0.0, -1.0, 0.0};
    m_TargetDirection = m_Direction;
}

bool qzview_master_around_model::HandleKey(int32_t key, int32_t, int32_t, int32_t)
{
    switch (key)
    {
    case kKeyUp:
        m_DistanceFactor *= 0.9;
        break;
    case kKeyDown:
        m_DistanceFactor *= 1.1;
        break;
    case kKeyLeft:
        m_RotationSpeed -= kSpeedStep;
        break;
    case kKeyRight:
        m_RotationSpeed += kSpeedStep;
        break;
    case kKeyPageUp:
        m_BobSpeed += kSpeedStep;
        break;
    case kKeyPageDown:
        m_BobSpeed -= kSpeedStep;
        break;
    default:
        return false;
    }
    m_RotationSpeed = Clamp(m_RotationSpeed, -kSpeedLimit, kSpeedLimit);
    m_BobSpeed = Clamp(m_BobSpeed, -kSpeedLimit, kSpeedLimit);
    m_DistanceFactor = Clamp(m_DistanceFactor, 0.5, 10.0);
    return true;
}

void qzview_master_around_model::Update(double aspect, double dt, qzview_groundquery ground)
{
    m_Direction = Normalized(Turn(m_Direction, m_RotationSpeed * kTwoPi * dt, kUpAxis));
    m_BobPhase += m_BobSpeed * kTwoPi * dt;

    // The direction is kept in the model's heading frame; turned into the world it gives the line of sight.
    const double heading = Heading(m_Model.orientation);
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    qzvector3d toCamera{m_Direction.x * c - m_Direction.y * s, m_Direction.x * s + m_Direction.y * c, m_Direction.z};
    // The bob lifts the camera but not its line of sight, so the model rises and sinks in the picture.
    const qzvector3d bobbed{toCamera.x, toCamera.y, toCamera.z + 0.3 * std::sin(5.0 * m_BobPhase)};
    qzvector3d eye = Add(m_Model.position, Scale(bobbed, 2.0 * m_DistanceFactor * m_Model.size));
    const double h = QueryGround(ground, qzvector3d{eye.x, eye.y, m_Model.position.z}, true);
    if (eye.z < h)
    {
        // Lifted clear of the ground, the camera looks at the model again from where it now stands.
        eye.z = h + 0.1;
        toCamera = Direction(m_Model.position, eye);
    }
    FinishUpdate(eye, Scale(toCamera, -1.0), kUpAxis, m_Zoom, aspect);
}
