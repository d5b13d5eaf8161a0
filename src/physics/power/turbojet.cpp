#include "physics/power/turbojet.h"

#include "physics/power/qzgasturbinecycle.h"

#include <cmath>

namespace
{
using C = qzgasturbinecycle;

// Compressor map: limit 8·n/√θ + 1, gain 1.1·n/√θ, flow scale 26.8 kg/s; efficiency 0.85.
constexpr double kJetLimitSlope = 8.0;
constexpr double kJetGainSlope = 1.1;
constexpr double kJetFlowScale = 26.8;
constexpr double kJetEfficiency = 0.85;
constexpr double kJetTurbineK = 10.0;
constexpr double kJetBurner = 1.0;      // k_b
constexpr double kJetSpoolFactor = 2.0; // J of the spool law
constexpr double kJetHotLimit = 1020.0; // K, exhaust temperature above which fuel is taken back
constexpr double kJetColdLimit = 473.0; // K, exhaust temperature below which fuel is added
} // namespace

void turbojet::DeclareMembers(qztype& type)
{
    DeclareSpeedOutputs(type);
    DeclareShaftFunctions(type);
    DeclareBodyAndThrottle(type);
    DeclareCommonRun(type);
}

QZ_REGISTER_TYPE(turbojet);

turbojet::turbojet()
    : qzgasturbine(8)
{
}

void turbojet::Initialise()
{
    qzgasturbine::Initialise();
    m_HighSpeed = 800.0;
    m_Fuel = 0.0;
}

void turbojet::FollowAssignedStates()
{
    // No fan, no second turbine: station 23 is the inlet and station 5 the turbine exit.
    m_Pressure23 = m_Pressure2;
    m_Pressure5 = m_Pressure45;
}

void turbojet::Compute(double)
{
    const double throttle = GetThrottle();
    if (!ReadInlet())
    {
        return;
    }
    m_Pressure23 = m_Pressure2;

    const double n = m_HighSpeed * 0.0003333333333333333;
    const double theta2 = C::Theta(m_Temperature2);
    const double delta2 = C::Delta(m_Pressure2);
    const double corrected = n / std::sqrt(C::Floor(theta2));

    // Compressor.
    const double compressorRatio = C::Ratio(m_Pressure3, m_Pressure2);
    const double phi = C::CompressorFlowCoefficient(corrected, compressorRatio, kJetLimitSlope, kJetGainSlope, 0.0);
    m_CompressorFlow = C::CorrectedFlow(kJetFlowScale, delta2, theta2, phi);
    const double rise = C::CompressorTemperatureRise(m_Temperature2, compressorRatio, kJetEfficiency);
    m_Temperature3 = m_Temperature2 + rise;
    m_CompressorPower = m_CompressorFlow * C::kCp * rise;

    // Fuel law, limited by the exhaust temperature the previous step left.
    double fuelRate = (0.62 * throttle + 0.4 - n) * 0.3;
    if (m_Temperature45 > kJetHotLimit)
    {
        fuelRate += (kJetHotLimit - m_Temperature45) * 0.1;
    }
    else if (m_Temperature45 < kJetColdLimit)
    {
        fuelRate += 0.5;
    }

    // Combustor.
    m_Pressure4 = C::kBurnerLoss * m_Pressure3;
    m_Temperature4 = C::CombustorTemperature(m_Temperature3, m_Fuel, m_CompressorFlow, kJetBurner);

    // Turbine, whose exit is also the nozzle's entry.
    const double turbineRatio = C::Ratio(m_Pressure4, m_Pressure45);
    const double theta4 = C::Theta(m_Temperature4);
    m_HighTurbineFlow = C::HighPressureTurbineFlow(n, turbineRatio, kJetTurbineK, C::Delta(m_Pressure4), theta4);
    m_Pressure5 = m_Pressure45;
    m_Pressure9 = m_Pressure45;
    const double drop = C::TurbineTemperatureDrop(m_Temperature4, turbineRatio, kJetEfficiency);
    m_Temperature45 = m_Temperature4 - drop;
    m_Temperature5 = m_Temperature45;
    m_Temperature9 = m_Temperature45;
    m_HighTurbinePower = m_HighTurbineFlow * C::kCp * drop;

    // Nozzle.
    const C::nozzle out = C::Nozzle(m_Pressure45, m_Temperature45, kNozzleArea, m_AmbientPressure, m_AxialSpeed);
    m_NozzleFlow = out.massFlow;
    m_ExitVelocity = out.exitVelocity;
    m_StaticTemperature9 = out.staticTemperature;
    m_Thrust = out.thrust;
    m_FuelFlow = m_Fuel;

    m_Rates[kHighSpeed] = C::SpoolRate(kJetSpoolFactor, m_HighTurbinePower, m_CompressorPower, m_HighSpeed);
    m_Rates[kLowSpeed] = 0.0;
    m_Rates[kPressure3] = 1000000.0 * (m_CompressorFlow - m_HighTurbineFlow);
    m_Rates[kPressure45] = 100000.0 * (m_HighTurbineFlow - m_NozzleFlow);
    m_Rates[kFuel] = fuelRate;

    ApplyThrust(m_Thrust);
}
