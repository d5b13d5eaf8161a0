/*
 * Places the eye of one aircraft camera and gives the view its id and name. SetTarget rebuilds the
 * position from its arguments each time, so no offset adds up from call to call; the head and
 * extra offsets go on top for close views alone. MoveHeadOffset only changes state that the next
 * SetTarget reads.
 */
#include "sim/views/qzview_model.h"

#include "sim/views/qzview_math.h"

using namespace qzview_math;

namespace
{
constexpr double kHeadUnit = 0.2;                  // m per unit of head offset
constexpr double kStepYaw = -0.3141592653589793;   // −π/10 per step
constexpr double kStepPitch = 0.15707963267948966; // π/20 per step

// Keeps the last two digits of a non-negative index: 7 gives "07" and 112 gives "12".
qzstring TwoDigits(int32_t index)
{
    const char digits[3] = {char('0' + index / 10 % 10), char('0' + index % 10), 0};
    return qzstring::ConstructFromChars(2, digits);
}
} // namespace

qzview_model::qzview_model(int32_t index, uint64_t cameraKey, uint64_t cameraTag, double zoomMinimum,
                           double zoomMaximum, double nearSize)
    : qzview_follow_fixed(MakeId(index), MakeDisplayName(index), 1.2217304763960306, zoomMinimum, zoomMaximum)
    , m_CameraKey(cameraKey)
    , m_CameraTag(cameraTag)
{
    m_RotationEnabled = true;
    m_NearSize = nearSize;
}

qzstring qzview_model::MakeId(int32_t index)
{
    return qzstring("view_model_").Concat(TwoDigits(index));
}

qzstring qzview_model::MakeDisplayName(int32_t index)
{
    if (index == 0)
    {
        return GetText(qzview_text::FollowFixed);
    }
    return GetText(qzview_text::Cockpit).Concat(TwoDigits(index));
}

void qzview_model::SetTarget(bool closeView, const qzvector3d& cameraPosition, const qzvector3d& velocity,
                             const qzquaterniond& orientation, const qzvector3d& referenceForward,
                             const qzvector3d& referenceUp, const qzvector3d& initialForward,
                             const qzvector3d& cameraOffset)
{
    m_CloseView = closeView;
    m_Velocity = velocity;
    m_Orientation = orientation;
    m_ReferenceForward = referenceForward;
    m_ReferenceUp = referenceUp;
    m_InitialForward = initialForward;
    m_Position = Add(cameraPosition, qzbodymath_Multiply(qzmatrix3d::FromQuaternion(orientation), cameraOffset));
    PlaceOnce();
    // Only a cockpit camera is a head that can turn and move; a follow camera stays where its model puts it.
    if (!closeView)
    {
        return;
    }
    StoreTurnedOrientation(orientation);
    // m_Orientation is read back after the call above, in place of the argument, so the head
    // offset runs along the axes stored there.
    const qzmatrix3d turned = qzmatrix3d::FromQuaternion(m_Orientation);
    m_Position = Add(m_Position, qzbodymath_Multiply(turned, Scale(m_HeadOffset, kHeadUnit)));
    m_Position = Add(m_Position, GetExtraOffsetWorld());
}

void qzview_model::Step(double dx, double dy)
{
    // One step of dx asks for −18° of yaw, one of dy for 9° of pitch.
    TurnTarget(kStepYaw * dx, kStepPitch * dy);
}

void qzview_model::MoveHeadOffset(const qzvector3d& offset)
{
    // Each axis is limited on its own: 0.9 + 0.3 along x stops at 1.0, which SetTarget turns into
    // 0.2 m.
    m_HeadOffset = qzvector3d{Clamp(m_HeadOffset.x + offset.x, -1.0, 1.0), Clamp(m_HeadOffset.y + offset.y, -1.0, 1.0),
                              Clamp(m_HeadOffset.z + offset.z, -1.0, 1.0)};
}
