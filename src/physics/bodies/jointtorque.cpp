/*
 * Couples two bodies about one axis that is fixed in Body0 and turns with it. Initialise stores
 * that axis in body coordinates; speed reading and torque both turn it back to world coordinates
 * on each call, so they agree on direction and sign. Compute closes the loop by feeding the speed
 * through the friction law into AddTorque.
 */
#include "physics/bodies/jointtorque.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

void jointtorque::DeclareMembers(qztype& type)
{
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_Declare("Z0", &jointtorque::m_Z0));
    type.AddMember(qzmember_DeclareReference("Body0", &jointtorque::m_Body0));
    type.AddMember(qzmember_DeclareReference("Body1", &jointtorque::m_Body1));
    // Speed can be read under two names, RotationSpeed here and GetRotationSpeed below, both
    // served by the same method.
    type.AddMember(qzmember_DeclareOutput<double>(
        "RotationSpeed", [](const void* object) { return static_cast<const jointtorque*>(object)->GetRotationSpeed(); },
        kOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddTorque", [](void* object, double torque) { static_cast<jointtorque*>(object)->AddTorque(torque); },
        kOutput));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddInertia", [](void* object, double inertia) { static_cast<jointtorque*>(object)->AddInertia(inertia); },
        kOutput));
    type.AddMember(qzmember_Declare("Friction", &jointtorque::m_Friction));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed",
        [](const void* object) { return static_cast<const jointtorque*>(object)->GetRotationSpeed(); }, kOutput));
}

QZ_REGISTER_TYPE(jointtorque);

void jointtorque::Initialise()
{
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        qzsysdebug::Debug(false, "jointtorque", "WARNING: jointtorque '%s' lacks Body0 or Body1; it is inert\n",
                          GetName());
        return;
    }
    m_AxisInBody = m_Body0->ModelToBodyVector(m_Z0);
}

double jointtorque::GetRotationSpeed() const
{
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        return 0.0;
    }
    const qzvector3d axis = m_Body0->BodyToWorldVector(m_AxisInBody);
    // Positive when Body1 turns faster than Body0 about the axis. With a Z0 of length 2, a
    // relative turn of 3 rad/s reads as 6.
    return qzbodymath_Dot(qzbodymath_Subtract(m_Body1->GetAngularVelocity(), m_Body0->GetAngularVelocity()), axis);
}

void jointtorque::AddTorque(double torque)
{
    if (m_Body0 == nullptr || m_Body1 == nullptr)
    {
        return;
    }
    const qzvector3d turn = qzbodymath_Scale(m_Body0->BodyToWorldVector(m_AxisInBody), torque);
    m_Body1->AddTorque(turn);
    // The opposite torque on Body0 keeps the pair's total angular momentum unchanged.
    m_Body0->AddTorque(qzbodymath_Scale(turn, -1.0));
}

double jointtorque::GetFrictionTorque(double speed) const
{
    if (!(m_Friction > 0.0))
    {
        return 0.0;
    }
    // The linear ramp lets friction pass smoothly through zero instead of jumping when the turn
    // reverses. With Friction 5, a speed of 2 gives -2 N m and a speed of 8 is held at -5. The
    // test above also keeps the lower clamp bound below the upper.
    return qzbodymath_Clamp(-speed * kFrictionPerSpeed, -m_Friction, m_Friction);
}

void jointtorque::Compute(double)
{
    const double friction = GetFrictionTorque(GetRotationSpeed());
    if (friction != 0.0)
    {
        AddTorque(friction);
    }
}

void jointtorque::ApplyScale(double lengthFactor, double massFactor)
{
    // Torque is force times length, massFactor·s³ times s: doubling the length at massFactor 1
    // makes the limit 16 times larger.
    const double s2 = lengthFactor * lengthFactor;
    m_Friction *= massFactor * s2 * s2;
}
