/*
 * Integrates a shaft's angle and speed from the torque and inertia that coupled components push
 * into it. Each evaluation needs SetStates first, then the Compute of all coupled components, then
 * GetDerivatives. The contributions are plain additions, so the shaft's own Compute may run before
 * or after the others.
 */
#include "physics/power/driveshaft.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

void driveshaft::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed", [](const void* object) { return static_cast<const driveshaft*>(object)->m_RotationSpeed; },
        0x8000007));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddTorque", [](void* object, double torque) { static_cast<driveshaft*>(object)->AddTorque(torque); },
        0x8000007));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddInertia", [](void* object, double inertia) { static_cast<driveshaft*>(object)->AddInertia(inertia); },
        0x8000007));
    type.AddMember(qzmember_Declare("Friction", &driveshaft::m_Friction, 4));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(driveshaft);

driveshaft::driveshaft()
{
    // The count must match the indices used in the four state methods below, since callers such as
    // the state snapshot size their arrays by it.
    SetContinuousStateCount(2);
}

void driveshaft::DescribeStates(int32_t* kinds)
{
    kinds[0] = (2 << 16) | 1; // the angle follows the speed one place further
    kinds[1] = 2 << 16;
}

void driveshaft::GetStates(double* y)
{
    y[0] = m_RotationAngle;
    y[1] = m_RotationSpeed;
}

void driveshaft::SetStates(double, const double* y)
{
    m_RotationAngle = y[0];
    m_RotationSpeed = y[1];
    m_TorqueSum = 0.0;
    m_InertiaSum = 0.0;
}

// With a Friction of 0.5, a shaft at 0.2 rad/s gets -0.2 N·m and one at -30 rad/s gets +0.5 N·m.
void driveshaft::Compute(double)
{
    // A clamp of the speed, not Friction × sign(speed): 1 N·m per rad/s near standstill, so a resting
    // shaft is not kicked back and forth by a full friction torque.
    m_TorqueSum -= qzbodymath_Clamp(m_RotationSpeed, -m_Friction, m_Friction);
}

void driveshaft::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_RotationSpeed;
    // Uses the totals, so a torque added after this call has no effect on this evaluation's rate.
    dy[1] = qzbodymath_SpeedRate(m_TorqueSum, m_InertiaSum);
}

void driveshaft::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(m_AngleMessageID, m_RotationAngle);
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed);
}

void driveshaft::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// The ids belong to the component's name at the time of this call; a later rename does not change
// them. Until it runs, both are 0.
void driveshaft::RegisterMessageNames(qzmessage_names& names)
{
    m_AngleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationAngle")));
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
}
