/*
 * Carries an eye rigidly in the model's frame and lets the mouse turn its look. SetTarget turns
 * the model's orientation by the view angles and derives the eye from it; Update then smooths the
 * look, raises the eye over the ground and passes the result to FinishUpdate. The look directions
 * stay in the model frame until Update multiplies them by the stored orientation, so SetTarget has
 * to run before Update for a frame to show the model's present pose.
 */
#include "sim/views/qzview_follow_fixed.h"

#include "sim/views/qzview_math.h"

#include <algorithm>

using namespace qzview_math;

namespace
{
constexpr double kRadiansPerHalfTurn = 3.141592653589793;
constexpr double kDragRate = 7.5;      // rad per unit of pointer travel and zoom
constexpr double kSteepForward = 0.85; // vertical part of the forward beyond which it turns no further

qzvector3d Column(const qzmatrix3d& m, int i)
{
    return qzbodymath_Column(m, i);
}

// The frame m turned about one of its own axes.
qzmatrix3d TurnFrame(const qzmatrix3d& m, double angle, int axis)
{
    // The axis is the frame's own column in outer coordinates, so the rotation is multiplied from
    // the left; from the right it would need the unturned unit axis instead.
    return qzbodymath_Multiply(qzmatrix3d::FromAxisAngle(angle, Column(m, axis)), m);
}
} // namespace

qzview_follow_fixed::qzview_follow_fixed(double zoomMinimum, double zoomMaximum)
    : qzview_follow_fixed("view_follow_fixed", GetText(qzview_text::Follow), 1.2217304763960306, zoomMinimum,
                          zoomMaximum)
{
}

qzview_follow_fixed::qzview_follow_fixed(const qzstring& id, const qzstring& displayName, double zoom,
                                         double zoomMinimum, double zoomMaximum)
    : qzview(id, displayName)
    , m_Zoom(zoom)
    , m_ZoomMinimum(zoomMinimum)
    , m_ZoomMaximum(zoomMaximum)
{
}

bool qzview_follow_fixed::PlaceOnce()
{
    if (m_Placed)
    {
        return false;
    }
    m_Placed = true;
    // Smoothed and target forward start equal, so the first frame does not glide in from another
    // direction.
    m_SmoothedForward = m_InitialForward;
    m_TargetForward = m_InitialForward;
    return true;
}

void qzview_follow_fixed::StoreTurnedOrientation(const qzquaterniond& orientation)
{
    const qzmatrix3d m = qzmatrix3d::FromQuaternion(orientation);
    // The order matters: yaw comes first, and pitch and roll then use the axes of the frame
    // already turned. An angle of 0.5 is a quarter turn, so m_AngleB = 0.5 turns the frame by −90°
    // about its up axis.
    const qzmatrix3d m1 = TurnFrame(m, -kRadiansPerHalfTurn * m_AngleB, 2);
    const qzmatrix3d m2 = TurnFrame(m1, -kRadiansPerHalfTurn * m_AngleA, 1);
    const qzmatrix3d m3 = TurnFrame(m2, kRadiansPerHalfTurn * m_AngleC, 0);
    m_Orientation = qzquaterniond::FromMatrix3d(m3);
}

qzvector3d qzview_follow_fixed::GetExtraOffsetWorld() const
{
    const qzvector3d& f = m_SmoothedForward;
    const qzvector3d& u = m_ReferenceUp;
    // The sideways axis is not normalised: it has full length while the look is square to the
    // reference up and shrinks as the look tilts.
    const qzvector3d local =
        Add(Add(Scale(f, m_ExtraOffset.x), Scale(Cross(u, f), m_ExtraOffset.y)), Scale(u, m_ExtraOffset.z));
    return qzbodymath_Multiply(qzmatrix3d::FromQuaternion(m_Orientation), local);
}

void qzview_follow_fixed::SetTarget(const qzvector3d& modelPosition, const qzvector3d& velocity,
                                    const qzquaterniond& orientation, double size)
{
    m_Velocity = velocity;
    m_Size = size;
    // Both calls precede the position because the offsets depend on them: the extra offset follows
    // the smoothed forward, and both offsets are rotated by the turned orientation. The view
    // angles thus swing the eye around the model.
    PlaceOnce();
    StoreTurnedOrientation(orientation);
    const qzmatrix3d m = qzmatrix3d::FromQuaternion(m_Orientation);
    m_Position = Add(Add(modelPosition, qzbodymath_Multiply(m, m_Offset)), GetExtraOffsetWorld());
}

void qzview_follow_fixed::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    m_Zoom = halfWidth;
}

void qzview_follow_fixed::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 2.0, m_ZoomMinimum, m_ZoomMaximum);
}

void qzview_follow_fixed::TurnTarget(double yaw, double pitch)
{
    m_TargetForward = Turn(m_TargetForward, yaw, m_ReferenceUp);
    // Pitching stops short of straight down or up, where the turn axis would vanish.
    if ((pitch > 0.0 && m_TargetForward.z > -kSteepForward) || (pitch < 0.0 && m_TargetForward.z < kSteepForward))
    {
        m_TargetForward = Turn(m_TargetForward, pitch, Normalized(Cross(m_ReferenceUp, m_TargetForward)));
    }
}

void qzview_follow_fixed::Drag(double dx, double dy)
{
    if (m_RotationEnabled)
    {
        // Scaling by the zoom slows the turn in a narrow view: a travel of 0.1 gives 0.75 rad at
        // zoom 1 and 0.15 rad at zoom 0.2.
        TurnTarget(-kDragRate * m_Zoom * dx, kDragRate * m_Zoom * dy);
    }
    // Copying the target makes a drag act at once, without the smoothing in Update.
    m_SmoothedForward = m_TargetForward;
}

void qzview_follow_fixed::Step(double dx, double dy)
{
    m_Offset.y = Clamp(m_Offset.y - dx, -0.5 * m_Size, 0.5 * m_Size);
    // The offset's x is negative behind the model, so the lowest height grows with the distance: x
    // = −2 gives 0.5 m.
    m_Offset.z = Clamp(m_Offset.z - dy, -m_Offset.x / 4.0, m_Size);
}

void qzview_follow_fixed::Dolly(double amount)
{
    const double oldLowest = -m_Offset.x / 4.0;
    m_Offset.x = Clamp(m_Offset.x - amount, -3.0 * m_Size, -m_Size);
    const double lowest = -m_Offset.x / 4.0;
    // A camera resting on its lowest height stays there as the limit moves with the distance.
    const bool resting = m_Offset.z < oldLowest + 0.001;
    m_Offset.z = Clamp(m_Offset.z, lowest, m_Size);
    // The clamp alone would only ever raise a resting camera. With size 1, x going from −2 to −1.5
    // lowers the limit from 0.5 to 0.375, and the height has to follow it down.
    if (resting)
    {
        m_Offset.z = lowest;
    }
}

void qzview_follow_fixed::SetAngles(double first, double second)
{
    m_AngleB = first;
    m_AngleA = second;
}

void qzview_follow_fixed::Recenter()
{
    m_TargetForward = m_InitialForward;
    m_SmoothedForward = m_InitialForward;
    m_AngleA = 0.0;
    m_AngleC = 0.0;
}

qzcamera qzview_follow_fixed::BuildHeadTrackedCamera() const
{
    qzcamera camera = BuildCamera();
    // The eye stays, but the mouse-turned look gives way to the reference directions that the last
    // Update turned into the world.
    camera.SetPose(camera.position, m_HeadTrackedForward, m_HeadTrackedUp);
    return camera;
}

void qzview_follow_fixed::Update(double aspect, double dt, qzview_groundquery ground)
{
    // The factor reaches its cap of 1 at a frame time of 5 ms and never falls below 0.1, even when
    // dt is 0.
    const double k = Clamp(200.0 * dt, 0.1, 1.0);
    m_SmoothedForward = Normalized(Approach(m_SmoothedForward, m_TargetForward, k));

    const double h = QueryGround(ground, qzvector3d{m_Position.x, m_Position.y, m_Position.z + 0.1}, false);
    if (m_Position.z < h + 0.1)
    {
        m_Position.z = h + 0.1;
    }
    // The floor of 0.02 takes over for close views once m_NearSize drops below 0.25.
    const double nearDistance = m_CloseView ? std::max(0.08 * m_NearSize, 0.02) : 0.1;

    const qzmatrix3d m = qzmatrix3d::FromQuaternion(m_Orientation);
    const qzvector3d upward = qzbodymath_Multiply(m, m_ReferenceUp);
    m_HeadTrackedForward = qzbodymath_Multiply(m, m_ReferenceForward);
    m_HeadTrackedUp = upward;
    FinishUpdate(m_Position, qzbodymath_Multiply(m, m_SmoothedForward), upward, m_Zoom, aspect, nearDistance);
}
