/*
 * Models a gas generator blowing through a separate power turbine that drives an outside shaft
 * through links instead of pushing the body. The power turbine's speed is not integrated: it is
 * copied from the shaft, and torque and inertia are handed back to that shaft. Gas generator
 * speed, plenum pressures and fuel are states whose rates Compute writes after working through the
 * stations from inlet to exhaust. The torque of one evaluation is kept for the fuel law of the
 * next. Once the damage flag is set, Compute skips the gas path and brakes the shaft.
 */
#include "physics/power/turboshaft.h"

#include "core/types/qzmember_declare.h"
#include "physics/power/qzgasturbinecycle.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
using C = qzgasturbinecycle;

// Compressor map: limit 10·n + 1, gain 0.8·n + 0.2, 3.4 kg/s; efficiency 0.9.
constexpr double kShaftFlowScale = 3.4;
constexpr double kShaftLimitSlope = 10.0;
constexpr double kShaftGainSlope = 0.8;
constexpr double kShaftGainOffset = 0.2;
constexpr double kShaftCompressorEfficiency = 0.9;
// Small beside the 3.4 kg/s flow scale, so it hardly dilutes the combustor's heat in normal
// running.
constexpr double kShaftBurner = 0.001; // k_b
constexpr double kShaftHighTurbineK = 0.8;
constexpr double kShaftHighTurbineEfficiency = 0.9;
constexpr double kShaftPowerTurbineK = 2.0;
constexpr double kShaftSpoolFactor = 100.0;
constexpr double kShaftRunDown = 10.0; // 1/s: a damaged gas generator's rate of decay
constexpr uint32_t kShaftOutput = qzmemberbase::kFlagOutput;
constexpr uint32_t kShaftLink = qzmemberbase::kFlagInputLink;
} // namespace

void turboshaft::DeclareMembers(qztype& type)
{
    // DeclareShaftFunctions, which the turbofan and turbojet call, is left out; the torque,
    // inertia and speed links below connect this engine to its shaft.
    DeclareSpeedOutputs(type);
    type.AddMember(qzmember_Declare("AddTorque", &turboshaft::m_AddTorqueLink, kShaftLink));
    type.AddMember(qzmember_Declare("AddInertia", &turboshaft::m_AddInertiaLink, kShaftLink));
    type.AddMember(qzmember_Declare("ShaftRotationSpeed", &turboshaft::m_ShaftRotationSpeed, kShaftLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Torque", [](const void* object) { return static_cast<const turboshaft*>(object)->GetTorque(); },
        kShaftOutput));
    DeclareBodyAndThrottle(type);
    DeclareCommonRun(type);
    // Changing this rescales the compressor map, the gas generator turbine and the fuel law
    // together, because all of them work on the speed as a fraction of it.
    type.AddMember(qzmember_Declare("HighPressureDesignRotationSpeed", &turboshaft::m_HighDesignSpeed, 0));
    type.AddMember(qzmember_Declare("LowPressureDesignRotationSpeed", &turboshaft::m_LowDesignSpeed, 0));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<turboshaft*>(object)->Damage(value); }, kShaftOutput));
}

QZ_REGISTER_TYPE(turboshaft);

turboshaft::turboshaft()
    : qzgasturbine(8)
{
    // One byte, which must match what SaveDiscreteState and RestoreDiscreteState write and read.
    SetDiscreteStateSize(1);
}

double turboshaft::GetN1() const
{
    return m_LowSpeed / C::Floor(m_LowDesignSpeed);
}

double turboshaft::GetN2() const
{
    // The factor is 1/1.3. The fuel law aims for 1.30 of the design speed at throttle 1, which
    // reads here as 1, and for 0.39 at throttle 0, which reads as 0.3.
    return m_HighSpeed / C::Floor(m_HighDesignSpeed) * 0.7692307692307692;
}

double turboshaft::PowerTurbineEfficiency(double lowSpeed) const
{
    // Gives 0.1 at standstill, 0.5 at half the design speed and 0.9 at the design speed, where the
    // cap takes over.
    return std::min(0.8 * lowSpeed / C::Floor(m_LowDesignSpeed) + 0.1, 0.9);
}

void turboshaft::Initialise()
{
    qzgasturbine::Initialise();
    // Set after the base call so that these values stand. A small starting fuel value gives the
    // combustor some heat at the first evaluation.
    m_Damaged = false;
    m_Fuel = 0.01;
}

void turboshaft::FollowAssignedStates()
{
    // The power turbine turns with the shaft, and station 23 is the inlet.
    m_LowSpeed = kReduction * m_ShaftRotationSpeed.Get();
    m_Pressure23 = m_Pressure2;
}

void turboshaft::SaveDiscreteState(uint8_t* bytes)
{
    // Damage is a flag and not an integrated state, so it has to be stored apart from the rates
    // for a restored engine to come back in the same condition.
    bytes[0] = m_Damaged ? 1 : 0;
}

void turboshaft::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

void turboshaft::Damage(double)
{
    // The value written is ignored, so writing 0 damages the engine too. The flag stays set until
    // Initialise or a restored state clears it.
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
}

void turboshaft::Compute(double)
{
    if (m_Body == nullptr)
    {
        return; // inert, warned at Initialise
    }
    // Read before the damage branch because the braking torque needs the current shaft speed as
    // well.
    m_LowSpeed = kReduction * m_ShaftRotationSpeed.Get();
    if (m_Damaged)
    {
        // The gas generator runs down, the power turbine brakes the shaft; plenums and fuel freeze.
        m_Rates[kHighSpeed] = -kShaftRunDown * m_HighSpeed;
        m_Rates[kLowSpeed] = 0.0; // ωL follows the shaft (FollowAssignedStates)
        // The brake is proportional to speed, so it fades to nothing as the shaft stops and
        // opposes rotation in either direction.
        m_AddTorqueLink.Set(-m_LowSpeed);
        m_AddInertiaLink.Set(kShaftInertia);
        return;
    }
    const double throttle = GetThrottle();
    ReadInlet();
    // There is no fan: station 23 takes the inlet's values and the fan's power is zero.
    m_Pressure23 = m_Pressure2;
    m_Temperature23 = m_Temperature2;
    m_FanPower = 0.0;

    const double n = m_HighSpeed / C::Floor(m_HighDesignSpeed);
    const double theta2 = C::Theta(m_Temperature2);
    const double corrected = n / std::sqrt(C::Floor(theta2));

    // Compressor.
    const double compressorRatio = C::Ratio(m_Pressure3, m_Pressure2);
    const double phi =
        C::CompressorFlowCoefficient(corrected, compressorRatio, kShaftLimitSlope, kShaftGainSlope, kShaftGainOffset);
    m_CompressorFlow = C::CorrectedFlow(kShaftFlowScale, C::Delta(m_Pressure2), theta2, phi);
    const double rise = C::CompressorTemperatureRise(m_Temperature2, compressorRatio, kShaftCompressorEfficiency);
    m_Temperature3 = m_Temperature2 + rise;
    m_CompressorPower = m_CompressorFlow * C::kCp * rise;

    // Fuel law towards n = 0.39 + 0.91·throttle, with the torque limiter on the previous torque.
    double fuelRate = (0.9099999999999999 * throttle + 0.39 - n) * 0.05;
    // Uses the torque left by the previous evaluation, since this one's is known only after the
    // power turbine. The cut grows to 0.02 per second at 500 above the limit, 250 above giving
    // 0.01. A speed shortfall of more than 0.4 outweighs even the full cut, and fuel still rises.
    if (m_Torque > kTorqueLimit)
    {
        fuelRate -= 0.02 * std::min((m_Torque - kTorqueLimit) * 0.002, 1.0);
    }

    // Combustor.
    m_Pressure4 = C::kBurnerLoss * m_Pressure3;
    m_Temperature4 = C::CombustorTemperature(m_Temperature3, m_Fuel, m_CompressorFlow, kShaftBurner);

    // Gas-generator turbine.
    const double highRatio = C::Ratio(m_Pressure4, m_Pressure45);
    m_HighTurbineFlow =
        C::HighPressureTurbineFlow(n, highRatio, kShaftHighTurbineK, C::Delta(m_Pressure4), C::Theta(m_Temperature4));
    const double highDrop = C::TurbineTemperatureDrop(m_Temperature4, highRatio, kShaftHighTurbineEfficiency);
    m_Temperature45 = m_Temperature4 - highDrop;
    m_HighTurbinePower = m_HighTurbineFlow * C::kCp * highDrop;

    // Power turbine.
    const double lowRatio = C::Ratio(m_Pressure45, m_Pressure5);
    // Shaft speed does not enter the flow, only the efficiency used for the temperature drop
    // below.
    m_LowTurbineFlow =
        C::LowPressureTurbineFlow(lowRatio, kShaftPowerTurbineK, C::Delta(m_Pressure45), C::Theta(m_Temperature45));
    const double lowDrop = C::TurbineTemperatureDrop(m_Temperature45, lowRatio, PowerTurbineEfficiency(m_LowSpeed));
    m_Temperature5 = m_Temperature45 - lowDrop;
    m_Temperature9 = m_Temperature5;
    m_LowTurbinePower = m_LowTurbineFlow * C::kCp * lowDrop;
    m_Pressure9 = m_Pressure5;

    // Exhaust: its residual thrust is published only.
    const C::nozzle out = C::Nozzle(m_Pressure5, m_Temperature5, kNozzleArea, m_AmbientPressure, m_AxialSpeed);
    m_NozzleFlow = out.massFlow;
    m_ExitVelocity = out.exitVelocity;
    m_StaticTemperature9 = out.staticTemperature;
    m_Thrust = out.thrust;

    // A standing shaft would divide by zero: the torque is taken at no less than 1 % of the design speed.
    m_Torque = m_LowTurbinePower * kTorqueFactor / std::max(m_LowSpeed, 0.01 * m_LowDesignSpeed);
    // Keeps an infinite or undefined torque, such as zero power over a zero design speed at
    // standstill, from reaching the shaft through the link.
    if (!std::isfinite(m_Torque))
    {
        m_Torque = 0.0;
    }
    m_FuelFlow = m_Fuel;

    m_Rates[kHighSpeed] = C::SpoolRate(kShaftSpoolFactor, m_HighTurbinePower, m_CompressorPower, m_HighSpeed);
    m_Rates[kLowSpeed] = 0.0; // ωL follows the shaft (FollowAssignedStates)
    // Flow surplus fills the plenum: 0.002 kg/s more from the compressor than the turbine takes
    // raises the pressure by 2000 per second. Fuel mass is not counted in these balances.
    m_Rates[kPressure3] = 1000000.0 * (m_CompressorFlow - m_HighTurbineFlow);
    m_Rates[kPressure45] = 100000.0 * (m_HighTurbineFlow - m_LowTurbineFlow);
    m_Rates[kPressure5] = 100000.0 * (m_LowTurbineFlow - m_NozzleFlow);
    m_Rates[kFuel] = fuelRate;
    m_AddTorqueLink.Set(m_Torque);
    // The same inertia is set in the damaged branch, so the shaft's total does not jump when the
    // engine fails.
    m_AddInertiaLink.Set(kShaftInertia);
}
