/*
 * Turns the wind at the rotor into torques and a force on two bodies, and integrates one extra
 * angle. Initialise decides whether the component is inert; Compute then applies the loads and
 * leaves the angle's rate in a member that GetDerivatives hands to the integrator, so Compute has
 * to come first in an evaluation. The message ids must be registered before WriteMessages sends
 * under them.
 */
#include "physics/bodies/windmill_adaptive.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void windmill_adaptive::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Area", &windmill_adaptive::m_Area));
    type.AddMember(qzmember_Declare("DriveFactor", &windmill_adaptive::m_DriveFactor));
    type.AddMember(qzmember_Declare("DragFactor", &windmill_adaptive::m_DragFactor));
    type.AddMember(qzmember_Declare("ForceFactor", &windmill_adaptive::m_ForceFactor));
    type.AddMember(qzmember_Declare("Axis", &windmill_adaptive::m_Axis));
    type.AddMember(qzmember_Declare("SuspensionAxis", &windmill_adaptive::m_SuspensionAxis));
    type.AddMember(qzmember_Declare("OptimalPitch", &windmill_adaptive::m_OptimalPitch));
    type.AddMember(qzmember_Declare("Radius", &windmill_adaptive::m_Radius));
    type.AddMember(qzmember_DeclareReference("Rotor", &windmill_adaptive::m_Rotor));
    type.AddMember(qzmember_DeclareReference("Suspension", &windmill_adaptive::m_Suspension));
}

QZ_REGISTER_TYPE(windmill_adaptive);

windmill_adaptive::windmill_adaptive()
{
    // Must match the single element that GetStates, SetStates and GetDerivatives read or write.
    SetContinuousStateCount(1);
}

void windmill_adaptive::GetStates(double* y)
{
    y[0] = m_AdditionalRotationAngle;
}

void windmill_adaptive::SetStates(double, const double* y)
{
    m_AdditionalRotationAngle = y[0];
}

void windmill_adaptive::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_AdditionalRotationOmega;
}

void windmill_adaptive::Initialise()
{
    m_Inert = m_Rotor == nullptr || m_Suspension == nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(false, "windmill_adaptive",
                          "WARNING: windmill_adaptive '%s' lacks a Rotor or a Suspension; it is inert\n", GetName());
    }
}

double windmill_adaptive::ComputeBladeAngle(double axisSpin, double axialWind) const
{
    // The spin counts as the speed at half the radius. With Radius 2, spin −5 and axial wind −5
    // this is atan2(−5, 5) = −π/4, so without OptimalPitch the angle is π/4; a spin of +5 gives
    // 3π/4, which is clamped to π/2.
    const double angle = std::atan2(0.5 * m_Radius * axisSpin, -axialWind) + 0.5 * std::numbers::pi - m_OptimalPitch;
    // Tested before the clamp, whose comparisons are false for NaN and would let it through.
    if (std::isnan(angle))
    {
        return 0.0;
    }
    return std::clamp(angle, 0.0, 0.5 * std::numbers::pi);
}

void windmill_adaptive::Compute(double t)
{
    // Cleared before the inert test, so that an inert component reports a zero derivative and its
    // angle stands still.
    m_AdditionalRotationOmega = 0.0;
    if (m_Inert)
    {
        return;
    }
    qzvector3d w = {0.0, 0.0, 0.0};
    if (qzwindinterface* field = qzwindinterface::GetCurrent())
    {
        field->GetWind(w, t, m_Rotor->GetPosition(), kWindFlags, GetObjectID(), kWindTimeTolerance);
    }
    const qzvector3d& rotorSpin = m_Rotor->GetAngularVelocity();
    const qzvector3d a = m_Rotor->BodyToWorldVector(m_Axis);
    const double axialWind = qzbodymath_Dot(a, w);
    const double windSquared = qzbodymath_Dot(w, w);
    // The limit is a squared speed, so 0.0001 means 0.01 m/s. Below it the blade angle alone is
    // held; the loads that follow are still applied.
    if (windSquared > kCalmWindSquared)
    {
        m_BladeAngle = ComputeBladeAngle(qzbodymath_Dot(a, rotorSpin), axialWind);
    }

    m_Rotor->AddTorque(qzbodymath_Scale(a, m_Area * m_DriveFactor * axialWind));
    // Drag about every axis, not only the rotor's: it also steadies a rotor hanging on loose hinges.
    m_Rotor->AddTorque(qzbodymath_Scale(rotorSpin, -m_Area * m_DragFactor));
    // The force takes the wind relative to the rotor's own motion, so a rotor drifting along with
    // the wind gets none. The drive torque above uses the plain wind.
    const double relativeAxial = qzbodymath_Dot(qzbodymath_Subtract(w, m_Rotor->GetVelocity()), a);
    m_Rotor->AddForce(qzbodymath_Scale(a, m_Area * m_ForceFactor * relativeAxial));

    // Turning into the wind: the misalignment n × a about S, at full size once the wind comes along the axis.
    const qzvector3d& s = m_SuspensionAxis;
    // With no wind at all, kTiny makes this 0 times a large finite number, hence a zero vector
    // instead of NaN.
    const qzvector3d n = qzbodymath_Scale(w, 1.0 / std::sqrt(windSquared + kTiny));
    // This is a true projection on S only for a unit SuspensionAxis; a length of 2 would make it
    // four times as large.
    qzvector3d turn = qzbodymath_Scale(s, qzbodymath_Dot(qzbodymath_Cross(n, a), s));
    if (axialWind > 0.0)
    {
        // Unit length however small the misalignment; exact alignment stays zero through kTiny. In
        // the other case the size follows the sine of the angle: 150° between wind and axis, with
        // a unit S normal to both, gives 0.5 and thus 25 N m.
        turn = qzbodymath_Scale(turn, 1.0 / std::sqrt(qzbodymath_Dot(turn, turn) + kTiny));
    }
    const double suspensionSpin = qzbodymath_Dot(s, m_Suspension->GetAngularVelocity());
    // At 5 rad/s about S the damping term is 0.2 × 5 = 1, which balances a full turning term.
    m_Suspension->AddTorque(qzbodymath_Scale(
        qzbodymath_Subtract(turn, qzbodymath_Scale(s, kTurningDamping * suspensionSpin)), kTurningTorque));

    m_AdditionalRotationOmega = -std::sqrt(windSquared);
}

void windmill_adaptive::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(static_cast<uint32_t>(m_BladeAngleMessageID), m_BladeAngle);
    pump.SendFloat64(static_cast<uint32_t>(m_AngleMessageID), m_AdditionalRotationAngle);
    pump.SendFloat64(static_cast<uint32_t>(m_OmegaMessageID), m_AdditionalRotationOmega);
}

void windmill_adaptive::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void windmill_adaptive::RegisterMessageNames(qzmessage_names& names)
{
    m_BladeAngleMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".BladeAngle"));
    m_AngleMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".AdditionalRotationAngle"));
    m_OmegaMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".AdditionalRotationOmega"));
}
