/*
 * Computes a motor's torque from the throttle voltage less the back-voltage, then takes off the
 * no-load loss and applies a brake or a drag limit. Compute runs the chain: GetThrottle turns the
 * raw command into a fraction, GetShaftTorque combines it with the speed, and the result goes to
 * the shaft with the rotor inertia. Damage merely forces the throttle to zero, so the same formula
 * stays in use. Initialise clears the damage and warns of unusable constants, but the torque
 * formula checks them again itself.
 */
#include "physics/power/engineelectric.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ns and Ri divide: values this close to 0 would give infinite torque or current.
constexpr double kSmallest = 1e-12;

// The magnitude is tested, so negative constants pass, while infinities and values that are not
// numbers are refused.
bool IsUsable(double x)
{
    return std::isfinite(x) && std::fabs(x) > kSmallest;
}

} // namespace

void engineelectric::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("I0", &engineelectric::m_I0, 0x137));
    type.AddMember(qzmember_Declare("U0", &engineelectric::m_U0, 0x127));
    type.AddMember(qzmember_Declare("Ns", &engineelectric::m_Ns, 0x157));
    type.AddMember(qzmember_Declare("Ri", &engineelectric::m_Ri, 0x147));
    type.AddMember(qzmember_Declare("Brake", &engineelectric::m_Brake, 7));
    type.AddMember(qzmember_Declare("ThrottleControl", &engineelectric::m_ThrottleControl, 0x4000000));
    type.AddMember(qzmember_Declare("RotationSpeed", &engineelectric::m_RotationSpeed, 0x4000000));
    type.AddMember(qzmember_Declare("RotationInertia", &engineelectric::m_RotationInertia, 0x44));
    type.AddMember(qzmember_Declare("AddTorque", &engineelectric::m_AddTorque, 0x4000000));
    type.AddMember(qzmember_Declare("AddInertia", &engineelectric::m_AddInertia, 0x4000000));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed",
        [](const void* object) { return static_cast<const engineelectric*>(object)->GetRotationSpeed(); }, 0x8000000,
        {"RotationSpeed"}));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<engineelectric*>(object)->Damage(value); }, 0x8000000));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(engineelectric);

engineelectric::engineelectric()
{
    SetDiscreteStateSize(1);
}

void engineelectric::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

double engineelectric::GetThrottle() const
{
    if (m_Damaged)
    {
        return 0.0;
    }
    if (!m_ThrottleControl.IsConnected())
    {
        return 0.5;
    }
    return qzbodymath_Clamp((m_ThrottleControl.Get() + 1.0) * 0.5, 0.0, 1.0);
}

double engineelectric::GetShaftTorque(double speed, double throttle) const
{
    // A definition with Ns or Ri at 0 gets a motor without torque (logged once by Initialise).
    if (!IsUsable(m_Ns) || !IsUsable(m_Ri))
    {
        return 0.0;
    }
    // In SI units the same k also gives the back-voltage per rad/s, which is why it appears twice
    // below.
    const double k = 1.0 / m_Ns; // torque constant, N·m/A
    // With the default constants k is 0.01. Full throttle at 500 rad/s leaves 10 - 5 = 5 V, so 100
    // A flow and the torque is 0.01 × 99 = 0.99 N·m. It reaches zero at 995 rad/s, where the
    // current just covers the no-load current.
    const double current = (throttle * m_U0 - k * speed) / m_Ri;
    // The no-load current always opposes the rotation.
    double torque = speed >= 0.0 ? k * (current - m_I0) : k * (current + m_I0);
    // At zero throttle and 500 rad/s the default constants give -1.01 N·m: the brake makes it
    // -4.04, while a motor without the brake is held to -0.04. With the brake set, the drag limit
    // is skipped at higher throttle too.
    if (m_Brake)
    {
        if (throttle < 0.02)
        {
            torque *= 4.0;
        }
    }
    else
    {
        // A free-running motor drags the shaft with at most four times its no-load torque.
        torque = std::max(torque, -4.0 * m_I0 * k);
    }
    return torque;
}

void engineelectric::Compute(double)
{
    // A damaged motor keeps computing at zero throttle, so it still brakes by its back-voltage.
    m_Torque = GetShaftTorque(m_RotationSpeed.Get(), GetThrottle());
    m_AddTorque.Set(m_Torque);
    m_AddInertia.Set(m_RotationInertia);
}

void engineelectric::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

void engineelectric::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

// The factors keep the motor equations consistent: current scales like the no-load current, and k
// times current like length^4 × mass. At a length factor of 4 and a mass factor of 1, U0 grows 8
// times, Ns falls to a sixteenth and Ri halves, so the no-load speed U0 × Ns halves.
void engineelectric::ApplyScale(double lengthFactor, double massFactor)
{
    const double rootMass = std::sqrt(massFactor);
    m_U0 *= std::pow(lengthFactor, 1.5) * rootMass;
    m_Ns *= 1.0 / (lengthFactor * lengthFactor * rootMass);
    m_I0 *= lengthFactor * lengthFactor * rootMass;
    m_RotationInertia *= std::pow(lengthFactor, 5.0) * massFactor;
    m_Ri *= 1.0 / std::sqrt(lengthFactor);
}

void engineelectric::Initialise()
{
    // Call this before RestoreDiscreteState, not after it, or the restored damage is lost.
    m_Damaged = false;
    if (!IsUsable(m_Ns) || !IsUsable(m_Ri))
    {
        qzsysdebug::Debug(false, "engineelectric",
                          "WARNING: engineelectric '%s' has Ns=%f and Ri=%f; the motor gives no torque\n", GetName(),
                          m_Ns, m_Ri);
    }
}

void engineelectric::Damage(double)
{
    // Holds until Initialise or RestoreDiscreteState; telemetry is told only if there is a hub.
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
}

void engineelectric::WriteMessages(qzmessagepump& pump)
{
    // A damaged motor still reports the commanded throttle here, although GetThrottle returns 0.
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed.Get());
    // The raw command, not clamped: an unbound throttle reports 0.5.
    pump.SendFloat64(m_ThrottleMessageID, (m_ThrottleControl.Get() + 1.0) * 0.5);
}

void engineelectric::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void engineelectric::RegisterMessageNames(qzmessage_names& names)
{
    // The ids remain 0 until this runs, so registration must precede WriteMessages.
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
    m_ThrottleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".ThrottlePosition")));
}
