/*
 * Divides a fixed power, scaled by the raw throttle command, by the shaft speed and pushes the
 * resulting torque and the inertia to the shaft. Compute reads the inputs, leaves the formula to
 * GetShaftTorque and keeps the result for GetTorque. There is no idle floor or friction, so a
 * command of 0 gives no torque. Damage switches the formula to a brake and is the only state
 * saved.
 */
#include "physics/power/engineturbine.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/telemetry.h"

#include <cmath>

void engineturbine::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("ThrottleControl", &engineturbine::m_ThrottleControl, 0x4000000));
    type.AddMember(qzmember_Declare("PowerMax", &engineturbine::m_PowerMax, 0xa7));
    type.AddMember(qzmember_Declare("TorqueMax", &engineturbine::m_TorqueMax, 0));
    type.AddMember(qzmember_Declare("RotationSpeed", &engineturbine::m_RotationSpeed, 0x4000000));
    type.AddMember(qzmember_Declare("RotationInertia", &engineturbine::m_RotationInertia, 0x44));
    type.AddMember(qzmember_Declare("ThrottleIdle", &engineturbine::m_ThrottleIdle, 0xf7));
    type.AddMember(qzmember_Declare("AddTorque", &engineturbine::m_AddTorque, 0x4000000));
    type.AddMember(qzmember_Declare("AddInertia", &engineturbine::m_AddInertia, 0x4000000));
    type.AddMember(qzmember_Declare("FuelAmount", &engineturbine::m_FuelAmount, 0x4000000));
    type.AddMember(qzmember_Declare("FuelNormal", &engineturbine::m_FuelNormal, 0x4000000));
    type.AddMember(qzmember_Declare("AddCapacity", &engineturbine::m_AddCapacity, 0x4000000));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed",
        [](const void* object) { return static_cast<const engineturbine*>(object)->GetRotationSpeed(); }, 0x8000000,
        {"RotationSpeed"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetThrottle", [](const void* object) { return static_cast<const engineturbine*>(object)->GetThrottle(); },
        0x8000000, {"ThrottleControl"}));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<engineturbine*>(object)->Damage(value); }, 0x8000000));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(engineturbine);

engineturbine::engineturbine()
{
    SetDiscreteStateSize(1);
}

void engineturbine::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

double engineturbine::GetShaftTorque(double speed, double command) const
{
    if (m_Damaged)
    {
        // The torque is proportional to the speed and opposes it in either direction, whatever the
        // command: the default inertia of 100 at 10 rad/s gives -100000 N·m.
        return -100.0 * m_RotationInertia * speed; // brakes the shaft hard
    }
    const double power = kPower * command;
    // The 0.001 is 1 / kLimitSpeed, so both branches meet at the limit; change them together. A
    // command of 0.5 means 3500 W: 3.5 N·m up to 1000 rad/s and 1.75 N·m at 2000. Standstill and
    // reverse rotation take the first branch, which avoids a division by zero.
    return speed <= kLimitSpeed ? power * 0.001 : power / speed;
}

void engineturbine::Compute(double)
{
    m_Torque = GetShaftTorque(m_RotationSpeed.Get(), m_ThrottleControl.Get());
    m_AddTorque.Set(m_Torque);
    m_AddInertia.Set(m_RotationInertia);
}

void engineturbine::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

// Restores the damage alone; the torque shown by GetTorque follows at the next Compute.
void engineturbine::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

void engineturbine::ApplyScale(double lengthFactor, double massFactor)
{
    m_PowerMax *= std::pow(lengthFactor, 3.5) * massFactor;
    m_TorqueMax *= std::pow(lengthFactor, 4.0) * massFactor;
    // Inertia is mass times length squared; length^5 follows when the mass itself grows with
    // length^3 × massFactor.
    m_RotationInertia *= std::pow(lengthFactor, 5.0) * massFactor;
}

void engineturbine::Damage(double)
{
    // Stays set until a restored state clears it, and takes effect at the next Compute.
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
}

void engineturbine::WriteMessages(qzmessagepump& pump)
{
    // After damage this still sends the raw command, while GetThrottle returns -1.
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed.Get());
    // The raw command: this engine's throttle is not remapped.
    pump.SendFloat64(m_ThrottleMessageID, m_ThrottleControl.Get());
}

void engineturbine::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void engineturbine::RegisterMessageNames(qzmessage_names& names)
{
    // Looked up by the engine's name, so this must run before WriteMessages; until then both ids
    // are 0.
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RPM")));
    m_ThrottleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".ThrottlePosition")));
}
