/*
 * Integrates a rotor's angle and axial momentum and couples them to the chassis that carries it.
 * Initialise first decides whether the rotor is inert and caches the inverse inertia and the
 * body-frame offset. In each evaluation SetStates unpacks the two states and clears the axis
 * torque, Compute loads the chassis, and GetDerivatives hands back the spin and the torque summed
 * since then. WriteMessages sends the resulting pose under the ids that RegisterMessageNames
 * obtained.
 */
#include "physics/bodies/spinningbody.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cmath>

namespace
{
// Run-time values: the model editor does not write them into a definition.
constexpr uint32_t kSpinningBodyNotWritten = 0x80000;
} // namespace

void spinningbody::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Chassis", &spinningbody::m_Chassis));
    type.AddMember(qzmember_Declare("Axis", &spinningbody::m_Axis));
    type.AddMember(qzmember_Declare("Mass", &spinningbody::m_Mass));
    type.AddMember(qzmember_Declare("Inertia1D", &spinningbody::m_Inertia1D));
    type.AddMember(qzmember_Declare("RelativePosition", &spinningbody::m_RelativePosition));
    type.AddMember(qzmember_Declare("ActualRPM", &spinningbody::m_ActualRPM, kSpinningBodyNotWritten));
    type.AddMember(qzmember_Declare("ActualAlpha", &spinningbody::m_ActualAlpha, kSpinningBodyNotWritten));
}

QZ_REGISTER_TYPE(spinningbody);

spinningbody::spinningbody()
{
    // Must match the two entries that the state methods index: angle at 0, momentum at 1.
    SetContinuousStateCount(kStateCount);
}

void spinningbody::DescribeStates(int32_t* kinds)
{
    kinds[0] = kStateKind;
    kinds[1] = kStateKind;
}

void spinningbody::GetStates(double* y)
{
    y[0] = m_ActualAlpha;
    y[1] = m_AngularMomentum;
}

void spinningbody::SetStates(double, const double* y)
{
    m_ActualAlpha = y[0];
    m_AngularMomentum = y[1];
    // Momentum is the state and spin follows from it: with Inertia1D 0.000025, a momentum of
    // 0.0025 gives 0.0025 * 40000 = 100 rad/s, about 955 rev/min.
    m_Spin = m_AngularMomentum * m_InverseInertia;
    // Torque adds up within one evaluation, so without this reset the previous evaluation's sum
    // would be integrated again.
    m_AxisTorque = 0.0;
    m_ActualRPM = m_Spin * kRadiansToRPM;
    if (!m_Inert)
    {
        m_WorldAxis = m_Chassis->BodyToWorldVector(m_Axis);
    }
}

void spinningbody::Compute(double)
{
    AddGyroscopicTorque();
}

void spinningbody::AddGyroscopicTorque()
{
    if (m_Inert)
    {
        return;
    }
    // The chassis turns the rotor's momentum h at Ω × h, so the rotor pushes back on it with h × Ω: the same sign as
    // the −ω × L of the body's own Euler equation, which makes a gyroscope precess about h × τ. The change of L
    // itself pushes nothing onto the chassis.
    const qzvector3d h = qzbodymath_Scale(m_WorldAxis, m_AngularMomentum);
    // For h = (2, 0, 0) and a chassis turning at (0, 0, 3), the torque is (0, -6, 0).
    m_Chassis->AddTorque(qzbodymath_Cross(h, m_Chassis->GetAngularVelocity()));
}

void spinningbody::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_Spin;
    // Stays 0 unless a derived class added torque, so the momentum is then constant.
    dy[1] = m_AxisTorque;
}

void spinningbody::Initialise()
{
    // The negated comparison also catches NaN; infinity would pass it and needs its own test.
    m_Inert = m_Chassis == nullptr || !(m_Inertia1D > 0.0) || !std::isfinite(m_Inertia1D);
    if (m_Inert)
    {
        qzsysdebug::Debug(false, "spinningbody",
                          "WARNING: spinningbody '%s' lacks a Chassis or has an Inertia1D that is not positive "
                          "(%f); it is inert\n",
                          GetName(), m_Inertia1D);
        // A zero inverse keeps the spin at 0 whatever momentum is loaded.
        m_InverseInertia = 0.0;
        return;
    }
    m_InverseInertia = 1.0 / m_Inertia1D;
    // In the chassis's body axes, so that the offset turns with it whatever its load orientation.
    m_Offset = m_Chassis->ModelToBody(m_RelativePosition);
    m_WorldAxis = m_Chassis->BodyToWorldVector(m_Axis);
}

qzquaterniond spinningbody::GetRotorOrientation() const
{
    // Quaternions take half the angle: a turn of π about a unit x axis gives (0, 1, 0, 0).
    const double half = 0.5 * m_ActualAlpha;
    const double s = std::sin(half);
    const qzquaterniond spin = {std::cos(half), s * m_Axis.x, s * m_Axis.y, s * m_Axis.z};
    const qzquaterniond chassis = m_Chassis != nullptr ? m_Chassis->GetOrientation() : qzquaterniond();
    // The chassis stands on the left because the spin is expressed in its body axes.
    return qzbodymath_Multiply(chassis, spin);
}

qzvector3d spinningbody::GetRotorPosition() const
{
    return m_Chassis != nullptr ? m_Chassis->BodyToWorldPoint(m_Offset) : m_RelativePosition;
}

void spinningbody::WriteMessages(qzmessagepump& pump)
{
    if (m_Inert)
    {
        return;
    }
    pump.SendQuaternion(static_cast<uint32_t>(m_OrientationMessageID), GetRotorOrientation());
    pump.SendVector3(static_cast<uint32_t>(m_PositionMessageID), GetRotorPosition());
    pump.SendFloat64(static_cast<uint32_t>(m_AngleMessageID), m_ActualAlpha);
}

void spinningbody::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void spinningbody::RegisterMessageNames(qzmessage_names& names)
{
    m_PositionMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".R"));
    m_OrientationMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Q"));
    m_AngleMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Angle"));
}
