/*
 * Steps through the gas path of a two-spool fan engine from inlet to nozzles on each Compute. The
 * spool speeds and the pressures at stations 23, 3, 45 and 5 are taken as states; temperatures,
 * flows and powers are worked out from them in station order, and each section needs the
 * temperature the section before it wrote. Flow differences then become pressure rates, and power
 * differences become spool rates, in m_Rates. Fuel comes from a governor whose command, m_Command,
 * carries over from one call to the next, and the two nozzles' summed thrust goes to the body.
 */
#include "physics/power/turbofan.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/power/qzgasturbinecycle.h"

#include <algorithm>
#include <cmath>

namespace
{
using C = qzgasturbinecycle;

// Fan map: limit 2·n + 1, gain 0.8·n + 0.2, 70 kg/s; compressor map: limit 12·n + 1, gain 0.8·n + 0.2, 10 kg/s.
constexpr double kFanFlowScale = 70.0;
constexpr double kFanLimitSlope = 2.0;
constexpr double kCompressorFlowScale = 10.0;
constexpr double kCompressorLimitSlope = 12.0;
constexpr double kMapGainSlope = 0.8;
constexpr double kMapGainOffset = 0.2;
constexpr double kCompressorEfficiency = 0.9;
constexpr double kHighTurbineK = 1.7;
constexpr double kHighTurbineEfficiency = 0.9;
constexpr double kLowTurbineK = 6.0;
// Added to the compressor flow, in kg/s, wherever combustor heat is spread over the air, so that
// the sum is still 1 when the compressor delivers nothing.
constexpr double kFanBurner = 1.0;        // k_b
constexpr double kFanSpoolFactor = 100.0; // J of both spool laws
constexpr double kReverserThreshold = 0.01;
} // namespace

void turbofan::DeclareMembers(qztype& type)
{
    DeclareSpeedOutputs(type);
    DeclareShaftFunctions(type);
    DeclareBodyAndThrottle(type);
    type.AddMember(
        qzmember_Declare("ThrustReverseControl", &turbofan::m_ThrustReverseControl, qzmemberbase::kFlagInputLink));
    DeclareCommonRun(type);
}

QZ_REGISTER_TYPE(turbofan);

// The turbojet and turboshaft, which integrate m_Fuel, pass 8. Here fuel is computed afresh in
// each Compute and no kFuel rate is written.
turbofan::turbofan()
    : qzgasturbine(7)
{
}

// Gives 0.3 at rest and 0.9 at 2000 rad/s, the speed at which GetN1 reads 1.
double turbofan::FanEfficiency(double lowSpeed)
{
    // The linear laws pass 1 above 2333 rad/s (fan) and 2000 rad/s (turbine) and would create energy: held at 1.
    return std::min(0.3 + 0.0003 * lowSpeed, 1.0);
}

// Gives 0.2 at rest, 0.6 at 1000 rad/s and 1 from 2000 rad/s up, which is the governor's highest
// command.
double turbofan::LowTurbineEfficiency(double lowSpeed)
{
    return std::min(0.2 + 0.0004 * lowSpeed, 1.0);
}

void turbofan::Compute(double)
{
    // Power lever: the reverser's command spools the engine up as well.
    const double reverse = m_ThrustReverseControl.Get();
    // With the throttle at 0 and the reverser at 1 the lever is 0.75, which asks the governor for
    // 1600 rad/s.
    const double lever = qzbodymath_Clamp(m_ThrottleControl.Get() + 0.75 * reverse, 0.0, 1.0);
    if (!ReadInlet())
    {
        return;
    }

    // Fan.
    const double theta2 = C::Theta(m_Temperature2);
    const double delta2 = C::Delta(m_Pressure2);
    // Refers the speed to the inlet temperature: 2000 rad/s at theta 1 gives 1, hence a map limit
    // of 3 and a gain of 1.
    const double fanSpeed = m_LowSpeed * 0.0005 / std::sqrt(C::Floor(theta2));
    const double fanRatio = C::Ratio(m_Pressure23, m_Pressure2);
    const double fanPhi =
        C::CompressorFlowCoefficient(fanSpeed, fanRatio, kFanLimitSlope, kMapGainSlope, kMapGainOffset);
    m_FanFlow = C::CorrectedFlow(kFanFlowScale, delta2, theta2, fanPhi);
    const double fanRise = C::CompressorTemperatureRise(m_Temperature2, fanRatio, FanEfficiency(m_LowSpeed));
    // Must be set before the core compressor and the bypass nozzle, since both start from this
    // temperature.
    m_Temperature23 = m_Temperature2 + fanRise;
    m_FanPower = m_FanFlow * C::kCp * fanRise;

    // High-pressure compressor.
    const double theta23 = C::Theta(m_Temperature23);
    const double compressorSpeed = m_HighSpeed * 0.0003333333333333333 / std::sqrt(C::Floor(theta23));
    const double compressorRatio = C::Ratio(m_Pressure3, m_Pressure23);
    const double phi = C::CompressorFlowCoefficient(compressorSpeed, compressorRatio, kCompressorLimitSlope,
                                                    kMapGainSlope, kMapGainOffset);
    m_CompressorFlow = C::CorrectedFlow(kCompressorFlowScale, C::Delta(m_Pressure23), theta23, phi);
    const double rise = C::CompressorTemperatureRise(m_Temperature23, compressorRatio, kCompressorEfficiency);
    m_Temperature3 = m_Temperature23 + rise;
    m_CompressorPower = m_CompressorFlow * C::kCp * rise;

    m_Pressure4 = C::kBurnerLoss * m_Pressure3;

    // Governor: the command moves once per evaluation towards 400 + 1600·λ; fuel by the low spool's lag.
    m_Command += (400.0 + 1600.0 * lever - m_Command) * 0.0005;
    // On the commanded speed the value is 0.1. It reaches 0 at 50 rad/s above the command and 1 at
    // 450 rad/s below it.
    double fuel = qzbodymath_Clamp(0.1 - (m_LowSpeed - m_Command) * 0.002, 0.0, 1.0);

    // Combustor, held within its temperature limits by taking the fuel value back.
    const double burnerFlow = C::Floor(m_CompressorFlow + kFanBurner);
    m_Temperature4 = C::CombustorTemperature(m_Temperature3, fuel, m_CompressorFlow, kFanBurner);
    // The turbines below must see the limited temperature, so it is held here, and fuel is solved
    // back from the held temperature rise to keep the reported fuel flow consistent with it.
    if (m_Temperature4 > kHottest)
    {
        m_Temperature4 = kHottest;
        fuel = (kHottest - m_Temperature3) * burnerFlow * C::kCpOverHeating;
    }
    // Applies even when the governor asks for no fuel, so an engine running above its command
    // still burns enough to hold kCoolest.
    if (m_Temperature4 < kCoolest)
    {
        m_Temperature4 = kCoolest;
        fuel = (kCoolest - m_Temperature3) * burnerFlow * C::kCpOverHeating;
    }
    m_FuelValue = fuel;

    // High-pressure turbine.
    const double highRatio = C::Ratio(m_Pressure4, m_Pressure45);
    // Not divided by the root of theta as the compressor's speed is; the turbine's own inlet theta
    // is passed to the flow law separately.
    const double highN = m_HighSpeed * 0.0003333333333333333;
    m_HighTurbineFlow =
        C::HighPressureTurbineFlow(highN, highRatio, kHighTurbineK, C::Delta(m_Pressure4), C::Theta(m_Temperature4));
    const double highDrop = C::TurbineTemperatureDrop(m_Temperature4, highRatio, kHighTurbineEfficiency);
    m_Temperature45 = m_Temperature4 - highDrop;
    m_HighTurbinePower = m_HighTurbineFlow * C::kCp * highDrop;

    // Low-pressure turbine.
    const double lowRatio = C::Ratio(m_Pressure45, m_Pressure5);
    m_LowTurbineFlow =
        C::LowPressureTurbineFlow(lowRatio, kLowTurbineK, C::Delta(m_Pressure45), C::Theta(m_Temperature45));
    const double lowDrop = C::TurbineTemperatureDrop(m_Temperature45, lowRatio, LowTurbineEfficiency(m_LowSpeed));
    m_Temperature5 = m_Temperature45 - lowDrop;
    m_Temperature9 = m_Temperature5;
    m_LowTurbinePower = m_LowTurbineFlow * C::kCp * lowDrop;
    m_Pressure9 = m_Pressure5;

    // Core and bypass nozzles.
    const C::nozzle core = C::Nozzle(m_Pressure5, m_Temperature5, kCoreNozzleArea, m_AmbientPressure, m_AxialSpeed);
    m_NozzleFlow = core.massFlow;
    m_ExitVelocity = core.exitVelocity;
    m_StaticTemperature9 = core.staticTemperature;
    const C::nozzle bypass =
        C::Nozzle(m_Pressure23, m_Temperature23, kBypassNozzleArea, m_AmbientPressure, m_AxialSpeed);
    m_BypassFlow = bypass.massFlow;
    m_Thrust = core.thrust + bypass.thrust;
    // The factor is 1.2/17500, so at the reference thrust the fuel flow is 1.2 times the fuel
    // value, and it grows in proportion to MaximumThrust.
    m_FuelFlow = m_MaximumThrust * 6.857142857142857e-05 * m_FuelValue;

    m_Rates[kHighSpeed] = C::SpoolRate(kFanSpoolFactor, m_HighTurbinePower, m_CompressorPower, m_HighSpeed);
    m_Rates[kLowSpeed] = C::SpoolRate(kFanSpoolFactor, m_LowTurbinePower, m_FanPower, m_LowSpeed);
    // Each plenum's pressure follows its mass balance: 0.01 kg/s more in than out raises this one
    // by 1000 per second. Station 3 has ten times the gain, so it reacts fastest to a flow
    // mismatch.
    m_Rates[kPressure23] = 100000.0 * (m_FanFlow - m_CompressorFlow - m_BypassFlow);
    m_Rates[kPressure3] = 1000000.0 * (m_CompressorFlow - m_HighTurbineFlow);
    m_Rates[kPressure45] = 100000.0 * (m_HighTurbineFlow - m_LowTurbineFlow);
    m_Rates[kPressure5] = 100000.0 * (m_LowTurbineFlow - m_NozzleFlow);

    // The factor is 1/17500: a MaximumThrust of 35000 applies twice the cycle's thrust, while
    // m_Thrust keeps the unscaled figure.
    double applied = m_Thrust * m_MaximumThrust * 5.714285714285714e-05;
    // The reverser acts as a switch here: beyond the threshold half the thrust pushes backwards,
    // 10000 N becoming -5000 N, however far the control is moved.
    if (reverse > kReverserThreshold)
    {
        applied = -0.5 * applied;
    }
    ApplyThrust(applied);
}
