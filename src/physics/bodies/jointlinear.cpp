/*
 * Holds two rigid bodies together at a shared point with springs and dampers along and about three
 * joint axes, until a limit breaks the joint. Initialise stores the point and frame in each body's
 * coordinates; Compute turns them into world axes, derives force and torque from their mismatch
 * and applies them to both bodies in opposite directions. The break state links the methods:
 * Compute moves it from Intact to Broken, WriteMessages from Broken to Reported, and the discrete
 * state methods save and restore it. RegisterMessages supplies the ID that WriteMessages sends.
 */
#include "physics/bodies/jointlinear.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzdebugdraw.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// Scales v to unit length; false, leaving it as it is, when it has no length to scale.
bool NormaliseInPlace(qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    // The negated test also catches a NaN length, and isfinite one that overflowed; scaling by the
    // inverse of either would spoil the axis.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return false;
    }
    v = qzbodymath_Scale(v, 1.0 / length);
    return true;
}

double JointVectorLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// The signed square root of a product, so that stiffness signs survive as the loader gave them (negative
// stiffnesses are not refused); for non-negative parameters the plain √(a b).
double CrossStiffness(double a, double b)
{
    // The pair 4 and 9 gives 6, -4 and 9 gives -6, and two negatives give a positive result.
    // Without the branch a negative product would make the root NaN, and the joint torque with it.
    const double product = a * b;
    return product < 0.0 ? -std::sqrt(-product) : std::sqrt(product);
}
} // namespace

void jointlinear::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body0", &jointlinear::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &jointlinear::m_Body1));
    type.AddMember(qzmember_Declare("R0", &jointlinear::m_R0));
    type.AddMember(qzmember_Declare("X0", &jointlinear::m_X0));
    type.AddMember(qzmember_Declare("Y0", &jointlinear::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &jointlinear::m_Z0));
    type.AddMember(qzmember_Declare("Kfx", &jointlinear::m_Kfx));
    type.AddMember(qzmember_Declare("Kfy", &jointlinear::m_Kfy));
    type.AddMember(qzmember_Declare("Kfz", &jointlinear::m_Kfz));
    type.AddMember(qzmember_Declare("Dfx", &jointlinear::m_Dfx));
    type.AddMember(qzmember_Declare("Dfy", &jointlinear::m_Dfy));
    type.AddMember(qzmember_Declare("Dfz", &jointlinear::m_Dfz));
    type.AddMember(qzmember_Declare("Ktx", &jointlinear::m_Ktx));
    type.AddMember(qzmember_Declare("Kty", &jointlinear::m_Kty));
    type.AddMember(qzmember_Declare("Ktz", &jointlinear::m_Ktz));
    type.AddMember(qzmember_Declare("Dtx", &jointlinear::m_Dtx));
    type.AddMember(qzmember_Declare("Dty", &jointlinear::m_Dty));
    type.AddMember(qzmember_Declare("Dtz", &jointlinear::m_Dtz));
    type.AddMember(qzmember_Declare("ForceMax", &jointlinear::m_ForceMax));
    type.AddMember(qzmember_Declare("TorqueMax", &jointlinear::m_TorqueMax));
    type.AddMember(
        qzmember_Declare("Rotation0Control", &jointlinear::m_Rotation0Control, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Rotation0Axis", &jointlinear::m_Rotation0Axis));
    type.AddMember(qzmember_Declare("Rotation0Angle", &jointlinear::m_Rotation0Angle));
    type.AddMember(
        qzmember_Declare("Rotation1Control", &jointlinear::m_Rotation1Control, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("Rotation1Axis", &jointlinear::m_Rotation1Axis));
    type.AddMember(qzmember_Declare("Rotation1Angle", &jointlinear::m_Rotation1Angle));
    type.AddMember(qzmember_Declare("ShiftControl", &jointlinear::m_ShiftControl, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("PreLoad", &jointlinear::m_PreLoad));
    type.AddMember(qzmember_Declare("PreTension", &jointlinear::m_PreTension));
    type.AddMember(qzmember_Declare("FreeDirection", &jointlinear::m_FreeDirection));
    type.AddMember(qzmember_Declare("Rigid", &jointlinear::m_Rigid));
}

QZ_REGISTER_TYPE(jointlinear);

jointlinear::jointlinear()
{
    // RestoreDiscreteState reads an int32_t, so the enum has to keep exactly that size.
    static_assert(sizeof(BreakState) == 4, "the break state is the joint's 4 discrete state bytes");
    SetDiscreteStateSize(static_cast<int32_t>(sizeof(BreakState)));
}

void jointlinear::Initialise()
{
    // A zero axis cannot be normalised; it is left as given (the joint then has no stiffness along it).
    const bool xOk = NormaliseInPlace(m_X0);
    const bool yOk = NormaliseInPlace(m_Y0);
    const bool zOk = NormaliseInPlace(m_Z0);
    if (!xOk || !yOk || !zOk)
    {
        qzsysdebug::Debug(false, "jointlinear", "WARNING: joint '%s' has a frame axis of zero length (%s%s%s)\n",
                          GetName(), xOk ? "" : "X0 ", yOk ? "" : "Y0 ", zOk ? "" : "Z0");
    }
    if (m_Body0 != nullptr)
    {
        // Comes after the normalisation, so both bodies hold the same axes, each in its own
        // coordinates. While the bodies keep their load poses relative to each other, the two
        // stored frames coincide in the world.
        m_Frame0[0] = m_Body0->ModelToBodyVector(m_X0);
        m_Frame0[1] = m_Body0->ModelToBodyVector(m_Y0);
        m_Frame0[2] = m_Body0->ModelToBodyVector(m_Z0);
        m_Point0 = m_Body0->ModelToBody(m_R0);
        m_Axis0InBody = m_Body0->ModelToBodyVector(m_Rotation0Axis);
        m_Axis1InBody = m_Body0->ModelToBodyVector(m_Rotation1Axis);
    }
    if (m_Body1 != nullptr)
    {
        m_Frame1[0] = m_Body1->ModelToBodyVector(m_X0);
        m_Frame1[1] = m_Body1->ModelToBodyVector(m_Y0);
        m_Frame1[2] = m_Body1->ModelToBodyVector(m_Z0);
        m_Point1 = m_Body1->ModelToBody(m_R0);
    }
    // A repeated Initialise makes a broken joint whole again.
    m_BreakState = BreakState::Intact;
    // Each axis pair gets the root of the product of the other two stiffnesses. Ktx 1, Kty 4 and
    // Ktz 9 give 6, 3 and 2, so a small turn about x meets 3 + 2 = 5. With Ktx 0 the y and z terms
    // vanish and no spring resists a turn about x. Later changes to the Kt values have no effect
    // until this runs again.
    m_CrossStiffness = {CrossStiffness(m_Kty, m_Ktz), CrossStiffness(m_Ktx, m_Ktz), CrossStiffness(m_Ktx, m_Kty)};
    m_LastForce = {};
    m_LastTorque = {};
}

void jointlinear::Compute(double)
{
    // Broken and Reported both stop here. m_LastForce and m_LastTorque keep the values of the last
    // evaluation that acted.
    if (m_Rigid != 0 || m_BreakState != BreakState::Intact || m_Body0 == nullptr || m_Body1 == nullptr)
    {
        return;
    }
    rigidbody& body0 = *m_Body0;
    rigidbody& body1 = *m_Body1;
    const qzvector3d p0 = body0.BodyToWorldPoint(m_Point0);
    const qzvector3d p1 = body1.BodyToWorldPoint(m_Point1);
    const qzvector3d r0 = qzbodymath_Subtract(p0, body0.GetPosition());
    const qzvector3d r1 = qzbodymath_Subtract(p1, body1.GetPosition());
    qzvector3d separation = qzbodymath_Subtract(p1, p0);
    const qzvector3d relativeVelocity = qzbodymath_Subtract(body1.GetPointVelocity(r1), body0.GetPointVelocity(r0));

    // The controls turn each body's rest frame by −c·angle about its axis, right-handed.
    const qzmatrix3d turn0 = qzmatrix3d::FromAxisAngle(-m_Rotation0Control.Get() * m_Rotation0Angle, m_Axis0InBody);
    const qzmatrix3d turn1 = qzmatrix3d::FromAxisAngle(-m_Rotation1Control.Get() * m_Rotation1Angle, m_Axis1InBody);
    qzvector3d axes0[3];
    qzvector3d axes1[3];
    for (int i = 0; i < 3; ++i)
    {
        // The axis of turn0 is in body coordinates, so the turn has to come before the change to
        // world axes.
        axes0[i] = body0.BodyToWorldVector(qzbodymath_Multiply(turn0, m_Frame0[i]));
        axes1[i] = body1.BodyToWorldVector(qzbodymath_Multiply(turn1, m_Frame1[i]));
    }
    if (m_ShiftControl.IsConnected())
    {
        // The shift moves the rest position: at 0.02 the z spring is slack when the Body1 point
        // lies 0.02 m from the Body0 point along minus z. It also enters the release test through
        // dz.
        separation = qzbodymath_Add(separation, qzbodymath_Scale(axes0[2], m_ShiftControl.Get()));
    }

    const double dz = qzbodymath_Dot(axes0[2], separation);
    // Measured along Body0's turned axes. Kfx 1000 at 0.01 m of separation gives 10 and Dfx 5 at
    // 0.2 m/s adds 1; the sign change below makes this 11 N on Body1, back toward Body0.
    const double fx =
        m_Kfx * qzbodymath_Dot(axes0[0], separation) + m_Dfx * qzbodymath_Dot(axes0[0], relativeVelocity) + m_PreLoad.x;
    const double fy =
        m_Kfy * qzbodymath_Dot(axes0[1], separation) + m_Dfy * qzbodymath_Dot(axes0[1], relativeVelocity) + m_PreLoad.y;
    const double fz = m_Kfz * dz + m_Dfz * qzbodymath_Dot(axes0[2], relativeVelocity) + m_PreLoad.z;
    // The force on Body1 at its joint point; Body0 gets the opposite at its own.
    const qzvector3d force =
        qzbodymath_Scale(qzbodymath_Add(qzbodymath_Add(qzbodymath_Scale(axes0[0], fx), qzbodymath_Scale(axes0[1], fy)),
                                        qzbodymath_Scale(axes0[2], fz)),
                         -1.0);

    const qzvector3d relativeSpin = qzbodymath_Subtract(body1.GetAngularVelocity(), body0.GetAngularVelocity());
    // Only damping and pre-tension appear here; the springs against rotation come from the cross
    // products below.
    const double tx = m_Dtx * qzbodymath_Dot(axes0[0], relativeSpin) + m_PreTension.x;
    const double ty = m_Dty * qzbodymath_Dot(axes0[1], relativeSpin) + m_PreTension.y;
    const double tz = m_Dtz * qzbodymath_Dot(axes0[2], relativeSpin) + m_PreTension.z;
    // Each cross product is sin of the misalignment of a pair of axes; a small turn θ about joint x moves the
    // y and z pairs, so it meets (cy + cz) θ.
    qzvector3d torque = qzbodymath_Scale(qzbodymath_Cross(axes0[0], axes1[0]), m_CrossStiffness.x);
    torque = qzbodymath_Add(torque, qzbodymath_Scale(qzbodymath_Cross(axes0[1], axes1[1]), m_CrossStiffness.y));
    torque = qzbodymath_Add(torque, qzbodymath_Scale(qzbodymath_Cross(axes0[2], axes1[2]), m_CrossStiffness.z));
    torque = qzbodymath_Add(torque, qzbodymath_Scale(axes0[0], tx));
    torque = qzbodymath_Add(torque, qzbodymath_Scale(axes0[1], ty));
    torque = qzbodymath_Add(torque, qzbodymath_Scale(axes0[2], tz));

    // A limit of 0 or less turns off the force or torque test. The last test looks at the z spring
    // alone, without damping or preload: Kfz 1000 and dz -0.03 give 30, which exceeds a
    // FreeDirection.z of 25. For a positive Kfz a positive dz never releases the joint this way.
    if ((m_ForceMax > 0.0 && JointVectorLength(force) > m_ForceMax) ||
        (m_TorqueMax > 0.0 && JointVectorLength(torque) > m_TorqueMax) ||
        (m_FreeDirection.z > kMinReleaseThreshold && -m_Kfz * dz > m_FreeDirection.z))
    {
        m_BreakState = BreakState::Broken;
    }
    // This evaluation still acts; from the next one on a broken joint is gone.
    body0.AddForceAtPoint(qzbodymath_Scale(force, -1.0), r0);
    // The cross products point along the turn that brings Body0's axes onto Body1's, so Body0
    // takes the torque as it stands and Body1 its opposite.
    body0.AddTorque(torque);
    body1.AddForceAtPoint(force, r1);
    body1.AddTorque(qzbodymath_Scale(torque, -1.0));
    // Kept as the force on Body1 but the torque on Body0.
    m_LastForce = force;
    m_LastTorque = torque;
}

void jointlinear::GetDerivatives(double, const double*, double*)
{
    // The unturned joint frame at the Body0 point, whatever the Rigid flag and the break state.
    if (!qzdebugdraw::Get().IsDrawing() || m_Body0 == nullptr)
    {
        return;
    }
    const qzvector3d p0 = m_Body0->BodyToWorldPoint(m_Point0);
    for (const qzvector3d& axis : m_Frame0)
    {
        qzdebugdraw_Line(p0, qzbodymath_Add(p0, qzbodymath_Scale(m_Body0->BodyToWorldVector(axis), kDebugAxisLength)),
                         {1.0f, 0.0f, 0.0f, 1.0f});
    }
}

void jointlinear::SaveDiscreteState(uint8_t* bytes)
{
    std::memcpy(bytes, &m_BreakState, sizeof(m_BreakState));
}

void jointlinear::RestoreDiscreteState(const uint8_t* bytes)
{
    // Goes through a plain integer so that the range is checked before the value becomes a
    // BreakState: 0 to 2 pass, while 7 or -1 turns into Broken. WriteMessages reports a restored
    // Broken again but stays silent on Reported.
    int32_t saved = 0;
    std::memcpy(&saved, bytes, sizeof(saved));
    // A damaged snapshot must not leave a state the machine does not know; anything else counts as broken.
    m_BreakState = saved >= 0 && saved <= 2 ? static_cast<BreakState>(saved) : BreakState::Broken;
}

void jointlinear::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    const double k = massFactor;
    // With s = 2 and k = 1 stiffness grows 4 times, force 8 times and torque 16 times, so the
    // stretch under load doubles along with the size. Damping takes a further √s, as time scales
    // with the root of length.
    const double translationalStiffness = k * s * s;
    const double translationalDamping = k * s * s * std::sqrt(s);
    const double force = k * s * s * s;
    const double torque = force * s;
    const double rotationalDamping = torque * std::sqrt(s);
    m_R0 = qzbodymath_Scale(m_R0, s);
    for (double* stiffness : {&m_Kfx, &m_Kfy, &m_Kfz})
    {
        *stiffness *= translationalStiffness;
    }
    for (double* damping : {&m_Dfx, &m_Dfy, &m_Dfz})
    {
        *damping *= translationalDamping;
    }
    // Angles do not change with size, so rotational stiffness scales like torque. m_CrossStiffness
    // is built from these values in Initialise, so scaling reaches the springs only if Initialise
    // runs after it.
    for (double* stiffness : {&m_Ktx, &m_Kty, &m_Ktz})
    {
        *stiffness *= torque;
    }
    for (double* damping : {&m_Dtx, &m_Dty, &m_Dtz})
    {
        *damping *= rotationalDamping;
    }
    m_ForceMax *= force;
    m_TorqueMax *= torque;
    m_PreLoad = qzbodymath_Scale(m_PreLoad, force);
    m_PreTension = qzbodymath_Scale(m_PreTension, torque);
}

void jointlinear::WriteMessages(qzmessagepump& pump)
{
    // Intact has no event to send and Reported has already sent its own.
    if (m_BreakState != BreakState::Broken)
    {
        return;
    }
    // Reported only once it is in the pump, so a full pump retries with the next frame's messages.
    if (pump.BeginMessage(static_cast<uint32_t>(m_CrashMessageID), false, false, qzmessagepump::ValueType::Event, 0))
    {
        m_BreakState = BreakState::Reported;
    }
}

void jointlinear::RegisterMessages(qzmodel& model)
{
    SetModelIndex(model.GetModelID());
}

void jointlinear::SetModelIndex(int32_t modelIndex)
{
    // Combines the model index with the message kind, so joints of one model share an ID. It has
    // to be set before WriteMessages sends.
    m_CrashMessageID =
        static_cast<int32_t>(qzmessagepump::MakeID(static_cast<uint32_t>(modelIndex), kCrashMessageKind));
}
