/*
 * Simulates an engine with one continuous state, the manifold pressure, and pushes torque and
 * inertia into the shaft it drives. Initialise derives the full-density torque and must run before
 * the first Compute. In an evaluation, Compute turns pressure and shaft speed into torque and fuel
 * flow, while GetDerivatives sets throttle inflow against cylinder outflow to get the pressure's
 * rate. StepAccepted then caps the pressure at that of the outside air. Damage or the throttle cut
 * replaces the driving torque with braking, but the manifold flows go on as before.
 */
#include "physics/power/engine.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kInverseGasConstant = 0.003483616551358959;   // 1 / 287.058
constexpr double kInverseSeaLevelDensity = 0.8163265147242933; // 1 / 1.225 rounded to single precision
constexpr double kInverseEfficiency = 1.075268817204301;       // 1 / 0.93
constexpr double kFuelPerWork = 1.1671270005162621e-10;        // fuel flow per W of indicated power
constexpr double kSweptPerRadian = 0.07957747154594767;        // 1 / (4π): one swept volume per two revolutions
constexpr double kManifoldPerDisplacement = 5.0;               // a manifold of one fifth of the swept volume
constexpr double kThrottleFlowCoefficient = 0.15;
} // namespace

void engine::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("ThrottleControl", &engine::m_ThrottleControl, 0x4000000));
    type.AddMember(qzmember_Declare("ThrottleCut", &engine::m_ThrottleCut, 0x4000007));
    type.AddMember(qzmember_Declare("RotationSpeed", &engine::m_RotationSpeed, 0x4000000));
    type.AddMember(qzmember_Declare("RotationInertia", &engine::m_RotationInertia, 0x44));
    type.AddMember(qzmember_Declare("ThrottleIdle", &engine::m_ThrottleIdle, 0xf7));
    type.AddMember(qzmember_Declare("AddTorque", &engine::m_AddTorque, 0x4000000));
    type.AddMember(qzmember_Declare("AddInertia", &engine::m_AddInertia, 0x4000000));
    type.AddMember(qzmember_Declare("FuelAmount", &engine::m_FuelAmount, 0x4000000));
    type.AddMember(qzmember_Declare("FuelNormal", &engine::m_FuelNormal, 0x4000000));
    type.AddMember(qzmember_Declare("AddCapacity", &engine::m_AddCapacity, 0x4000000));
    // The trailing list names the bound input that the getter reads.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed", [](const void* object) { return static_cast<const engine*>(object)->GetRotationSpeed(); },
        0x8000000, {"RotationSpeed"}));
    // Reads -1 once the engine is damaged, which no command in 0..1 can give.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetThrottle", [](const void* object) { return static_cast<const engine*>(object)->GetThrottle(); }, 0x8000000,
        {"ThrottleControl"}));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<engine*>(object)->Damage(value); }, 0x8000000));
    type.AddMember(qzmember_DeclareOutput<double>(
        "ManifoldPressure",
        [](const void* object) { return static_cast<const engine*>(object)->GetManifoldPressure(); }, 0x8000000));
    type.AddMember(qzmember_DeclareOutput<double>(
        "FuelFlow", [](const void* object) { return static_cast<const engine*>(object)->GetFuelFlow(); }, 0x8000000));
    type.AddMember(qzmember_Declare("Friction", &engine::m_Friction, 0));
    type.AddMember(qzmember_Declare("Displacement", &engine::m_Displacement, 0));
    type.AddMember(qzmember_Declare("RatedRotationSpeed", &engine::m_RatedRotationSpeed, 0));
    type.AddMember(qzmember_Declare("RatedPower", &engine::m_RatedPower, 0));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(engine);

engine::engine()
{
    SetContinuousStateCount(1);
    SetDiscreteStateSize(1);
}

void engine::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

void engine::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void engine::GetStates(double* y)
{
    y[0] = m_ManifoldPressure;
}

void engine::SetStates(double, const double* y)
{
    m_ManifoldPressure = y[0];
}

// Telemetry and body are looked up on each call, so the air follows the body's current position.
// The fallback gives the torque and flow formulas a temperature to divide by.
double engine::GetAirTemperature() const
{
    const rigidbody* body = GetTelemetry() != nullptr ? GetTelemetry()->GetBody() : nullptr;
    return body != nullptr ? qzatmosphere_GetTemperature(body->GetPosition()) : kSeaLevelTemperature;
}

double engine::GetAirPressure() const
{
    const rigidbody* body = GetTelemetry() != nullptr ? GetTelemetry()->GetBody() : nullptr;
    return body != nullptr ? qzatmosphere_GetPressure(body->GetPosition()) : kSeaLevelPressure;
}

bool engine::IsStopped() const
{
    // An unconnected cut input never stops the engine, and its value is read only once it is known
    // to be connected. Exactly 0.5 still runs.
    return m_Damaged || (m_ThrottleCut.IsConnected() && m_ThrottleCut.Get() > 0.5);
}

double engine::GetShaftTorque(double speed, double temperature)
{
    const double tc = m_FullDensityTorque;
    if (IsStopped())
    {
        // A stopped engine burns nothing; its compression brakes the shaft, limited to four times Tc.
        m_FuelFlow = 0.0;
        // The braking opposes the rotation and grows by Tc per rad/s up to 4 rad/s. With the
        // default values Tc is about 610 N·m, so the limit is about 2440 N·m; at standstill the
        // torque is zero.
        return qzbodymath_Clamp(-tc * speed, -4.0 * tc, 4.0 * tc);
    }
    // Initialise keeps the rated speed at 10 or more, so this cannot divide by zero afterwards.
    const double q = speed / m_RatedRotationSpeed;
    // Tc scaled by the manifold air's density over the sea-level density.
    const double indicated = m_ManifoldPressure * kInverseGasConstant / temperature * kInverseSeaLevelDensity * tc;
    // Taken from the indicated torque, before friction, so an engine whose net torque is zero
    // still burns fuel while it turns.
    m_FuelFlow = indicated * speed * kFuelPerWork;
    // The friction doubles from standstill to the rated speed.
    return indicated - (1.0 + (q + 1.0) * q * 0.5) * m_Friction;
}

void engine::Compute(double)
{
    m_Torque = GetShaftTorque(m_RotationSpeed.Get(), GetAirTemperature());
    m_AddTorque.Set(m_Torque);
    // Pushed whether the engine runs or is stopped, because the shaft empties its inertia sum in
    // each evaluation as well.
    m_AddInertia.Set(m_RotationInertia);
}

double engine::GetCylinderFlow(double speed, double temperature) const
{
    // Air density times swept volume times half the revolutions per second. In sea-level air at
    // the default 282.7 rad/s this is 0.0059 · 1.225 · 282.7 / (4π), about 0.163 kg/s.
    return m_Displacement * (m_ManifoldPressure / (temperature * kGasConstant)) * speed * kSweptPerRadian;
}

double engine::GetThrottleFlow(double command, double temperature, double pressure) const
{
    const double rt = temperature * kGasConstant;
    // A manifold above the outside pressure counts as ratio 1, which makes the flow zero rather
    // than negative.
    const double ratio = qzbodymath_Clamp(m_ManifoldPressure / pressure, 0.0, 1.0);
    // Maps the command onto the range from idle to fully open: with ThrottleIdle 0.01, command 0
    // gives 0.01, 0.5 gives 0.505 and 1 gives 1. The clamp catches commands outside 0..1.
    const double opening = qzbodymath_Clamp((1.0 - m_ThrottleIdle) * command + m_ThrottleIdle, 0.0, 1.0);
    double flow = pressure * opening * opening * kThrottleFlowCoefficient * m_Displacement / std::sqrt(rt);
    // Choked below half the outside pressure; above it the flow falls to zero as the manifold reaches it.
    if (ratio > 0.5)
    {
        // The factor is 1 at ratio 0.5, so the flow has no jump where choking ends; it is 0.8 at
        // ratio 0.8 and 0 at ratio 1.
        flow *= 2.0 * std::sqrt(ratio - ratio * ratio);
    }
    return flow;
}

// The state vector is ignored: the flows read the pressure from the member, so SetStates must have
// stored this evaluation's value first.
void engine::GetDerivatives(double, const double*, double* dy)
{
    // Without a swept volume there is no manifold to fill (warned at Initialise).
    if (!(m_Displacement > 0.0))
    {
        dy[0] = 0.0;
        return;
    }
    const double temperature = GetAirTemperature();
    const double rt = temperature * kGasConstant;
    const double inflow = GetThrottleFlow(m_ThrottleControl.Get(), temperature, GetAirPressure());
    const double outflow = GetCylinderFlow(m_RotationSpeed.Get(), temperature);
    // The ideal gas law for a fixed volume: R·T / V times the net mass flow. The default
    // displacement gives V = 0.00118 m³, so at 288.15 K a surplus of 0.001 kg/s raises the
    // pressure by about 70 kPa per second.
    dy[0] = kManifoldPerDisplacement / m_Displacement * rt * (inflow - outflow);
}

void engine::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

// Restoring a snapshot taken before the damage makes the engine run again. The crash that Damage
// reported to the telemetry is not taken back here.
void engine::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

void engine::StepAccepted(double* y)
{
    // The throttle flow falls to zero only as the square root of the gap, so with the shaft still a sub-step can
    // carry the manifold past the outside pressure, which a throttle cannot do. The member follows the vector, so
    // what SetStates would set from it is unchanged.
    const double outside = GetAirPressure();
    if (y[0] > outside)
    {
        y[0] = outside;
        m_ManifoldPressure = outside;
    }
}

void engine::Initialise()
{
    // Written as a negated comparison so that a NaN is replaced too. It has to come before the
    // division by the rated speed below.
    if (!(m_RatedRotationSpeed >= 10.0))
    {
        m_RatedRotationSpeed = 10.0;
    }
    // The friction is twice Friction at rated speed, so adding that here cancels it: in sea-level
    // air the shaft then gets RatedPower / RatedRotationSpeed / 0.93, about 510 N·m by default.
    // Later changes to these members count only after another Initialise.
    m_FullDensityTorque = m_RatedPower / m_RatedRotationSpeed * kInverseEfficiency + 2.0 * m_Friction;
    if (!(m_Displacement > 0.0))
    {
        qzsysdebug::Debug(false, "engine",
                          "WARNING: engine '%s' has Displacement=%f; its manifold pressure stays where it is\n",
                          GetName(), m_Displacement);
    }
    if (GetTelemetry() == nullptr || GetTelemetry()->GetBody() == nullptr)
    {
        qzsysdebug::Debug(false, "engine",
                          "WARNING: engine '%s' has no telemetry Body to take the air from; it runs in sea-level "
                          "air (288.15 K, 101325 Pa)\n",
                          GetName());
    }
}

// The flag stays set until RestoreDiscreteState overwrites it. Without telemetry the engine still
// stops, but no crash is reported.
void engine::Damage(double)
{
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
}

void engine::WriteMessages(qzmessagepump& pump)
{
    // Sent as read from the input, in rad/s.
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed.Get());
    // The raw command: this engine's throttle is not remapped.
    pump.SendFloat64(m_ThrottleMessageID, m_ThrottleControl.Get());
}

void engine::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// Must run before WriteMessages, which otherwise sends both values under id 0.
void engine::RegisterMessageNames(qzmessage_names& names)
{
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RPM")));
    m_ThrottleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".ThrottlePosition")));
}
