/*
 * Ties a hook to a point on the hand's body by force and torque, then lets it go after a launch.
 * Initialise puts the joint into body coordinates. The launch progress is a continuous state:
 * GetDerivatives gives its rate, SetStates stores it, and Compute reads it to place the held point
 * and fade the springs. StepAccepted starts the launch on the hook's release input and clears the
 * hook pointer at the end, after which Compute does nothing.
 */
#include "physics/bodies/jointhand.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

namespace
{
// e^-3 is about 0.05, so one twentieth of the hold is left when the hook goes free, which keeps
// the jump in force small.
constexpr double kLaunchFade = 3.0;     // the springs fall to e^-3 by the end of the launch
constexpr double kRollStiffness = 10.0; // the x axes align ten times as stiffly as y and z
} // namespace

void jointhand::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body0", &jointhand::m_Body0));
    type.AddMember(qzmember_DeclareReference("Hook1", &jointhand::m_Hook1));
    type.AddMember(qzmember_Declare("R0", &jointhand::m_R0));
    type.AddMember(qzmember_Declare("X0", &jointhand::m_X0));
    type.AddMember(qzmember_Declare("Y0", &jointhand::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &jointhand::m_Z0));
    type.AddMember(qzmember_Declare("Kf", &jointhand::m_Kf));
    type.AddMember(qzmember_Declare("Df", &jointhand::m_Df));
    type.AddMember(qzmember_Declare("Kt", &jointhand::m_Kt));
    type.AddMember(qzmember_Declare("Dt", &jointhand::m_Dt));
    type.AddMember(qzmember_Declare("MaxLaunchForce", &jointhand::m_MaxLaunchForce));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "SetLaunchStarted",
        [](void* object, double value) { static_cast<jointhand*>(object)->SetLaunchStarted(value); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "SetLaunchSpeed", [](void* object, double value) { static_cast<jointhand*>(object)->SetLaunchSpeed(value); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "SetMaxLaunchForce",
        [](void* object, double value) { static_cast<jointhand*>(object)->SetMaxLaunchForce(value); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_Declare("LaunchDuration", &jointhand::m_LaunchDuration));
}

QZ_REGISTER_TYPE(jointhand);

jointhand::jointhand()
{
    // One state, matching the single entry that the four state methods read or write at index 0.
    SetContinuousStateCount(1);
}

void jointhand::SetJoint(const qzvector3d& r0, const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0)
{
    m_R0 = r0;
    m_X0 = x0;
    m_Y0 = y0;
    m_Z0 = z0;
}

void jointhand::SetSprings(double kf, double df, double kt, double dt)
{
    m_Kf = kf;
    m_Df = df;
    m_Kt = kt;
    m_Dt = dt;
}

void jointhand::DescribeStates(int32_t* kinds)
{
    kinds[0] = kStateKind;
}

void jointhand::GetStates(double* y)
{
    y[0] = m_Progress;
}

void jointhand::SetStates(double, const double* y)
{
    m_Progress = y[0];
}

void jointhand::Initialise()
{
    m_Progress = 0.0;
    if (m_Body0 == nullptr)
    {
        qzsysdebug::Debug(true, "jointhand", "(hand joint '%s' has no Body0; it holds nothing)\n", GetName());
        return;
    }
    m_Axes[0] = m_Body0->ModelToBodyVector(m_X0);
    m_Axes[1] = m_Body0->ModelToBodyVector(m_Y0);
    m_Axes[2] = m_Body0->ModelToBodyVector(m_Z0);
    m_Point = m_Body0->ModelToBody(m_R0);
}

void jointhand::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    const double s2 = massFactor * s * s;
    // Torque stiffness gains s² over force stiffness: s = 4 with a massFactor of 1 multiplies Kf
    // by 16, Df by 32, Kt by 256 and Dt by 512.
    const double s4 = s2 * s * s;
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_Kf *= s2;
    m_Df *= s2 * std::sqrt(s);
    m_Kt *= s4;
    m_Dt *= s4 * std::sqrt(s);
}

qzvector3d jointhand::GetHeldPoint() const
{
    if (m_Body0 == nullptr)
    {
        return m_R0;
    }
    // The held point's speed along the axis is u times the launch speed, and its integral over
    // time is this travel. At 10 m/s and 0.3 s it is 0.375 m at u = 0.5 and 1.5 m at u = 1.
    const double travel = 0.5 * m_LaunchSpeed * m_Progress * m_Progress * m_LaunchDuration;
    return qzbodymath_Add(m_Body0->BodyToWorldPoint(m_Point), qzbodymath_Scale(m_Body0->GetAxisX(), travel));
}

void jointhand::Compute(double)
{
    if (m_Hook1 == nullptr || m_Body0 == nullptr)
    {
        return;
    }
    rigidbody& hand = *m_Body0;
    hook& held = *m_Hook1;
    const double u = m_Progress;
    const double v = std::exp(-kLaunchFade * u);
    const qzvector3d ax = hand.GetAxisX();
    const double speed = u * m_LaunchSpeed;
    const qzvector3d stretch = qzbodymath_Subtract(held.GetPosition(), GetHeldPoint());
    const qzvector3d heldVelocity = qzbodymath_Add(hand.GetVelocity(), qzbodymath_Scale(ax, speed));
    const qzvector3d slip = qzbodymath_Subtract(held.GetPointVelocity(), heldVelocity);
    // Stretch and slip are both hook minus held point, so f pulls the hand toward the hook and its
    // negative pulls the hook back.
    const qzvector3d f = qzbodymath_Add(qzbodymath_Scale(stretch, v * m_Kf), qzbodymath_Scale(slip, v * m_Df));
    hand.AddForce(f);
    held.AddForce(qzbodymath_Scale(f, -1.0));

    const qzmatrix3d frame = held.GetFrame();
    qzvector3d twist;
    for (int i = 0; i < 3; ++i)
    {
        // For unit axes the cross product is as long as the sine of their angle and points along
        // the turn from the hand's axis to the hook's. At 30 degrees it is 0.5, which the factor
        // raises to 5 for the x pair.
        const qzvector3d cross = qzbodymath_Cross(hand.BodyToWorldVector(m_Axes[i]), qzbodymath_Column(frame, i));
        twist = qzbodymath_Add(twist, qzbodymath_Scale(cross, i == 0 ? kRollStiffness : 1.0));
    }
    rigidbody* heldBody = held.GetBody();
    const qzvector3d heldSpin = heldBody != nullptr ? heldBody->GetAngularVelocity() : qzvector3d{};
    const qzvector3d torque =
        qzbodymath_Add(qzbodymath_Scale(twist, v * m_Kt),
                       qzbodymath_Scale(qzbodymath_Subtract(heldSpin, hand.GetAngularVelocity()), v * m_Dt));
    hand.AddTorque(torque);
    if (heldBody != nullptr)
    {
        heldBody->AddTorque(qzbodymath_Scale(torque, -1.0));
    }
}

void jointhand::GetDerivatives(double, const double*, double* dy)
{
    // Without a positive duration the progress stands; StepAccepted lets go instead of integrating 1 / 0.
    dy[0] = m_LaunchStarted > 0.5 && m_LaunchDuration > 0.0 ? 1.0 / m_LaunchDuration : 0.0;
}

void jointhand::StepAccepted(double*)
{
    if (m_Hook1 == nullptr)
    {
        return;
    }
    // Read before the release input, so a launch without a positive duration that starts in this
    // call is ended by the next accepted step, not by this one.
    const bool running = m_LaunchStarted > 0.5;
    if (m_Hook1->GetRelease() > 0.5)
    {
        m_LaunchStarted = 1.0;
    }
    if (m_Progress > 1.0 || (running && !(m_LaunchDuration > 0.0)))
    {
        // Zeroing the flag stops the progress where it is. Clearing the pointer ends the forces
        // until a hook is set again.
        m_LaunchStarted = 0.0;
        m_Hook1 = nullptr;
    }
}
