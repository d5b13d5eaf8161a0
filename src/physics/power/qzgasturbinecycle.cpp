/*
 * Computes the station-by-station thermodynamics of a gas turbine: ram inlet, compressor,
 * combustor, turbines, nozzle and spool. Each function is stateless, so a caller chains them by
 * passing one block's temperatures, pressures and flows to the next. The flow laws take theta and
 * delta, which are temperature and pressure relative to 288.15 K and 101325 Pa.
 */
#include "physics/power/qzgasturbinecycle.h"

#include <algorithm>
#include <cmath>

qzgasturbinecycle::inlet qzgasturbinecycle::Inlet(double p0, double t0, double axialSpeed)
{
    inlet result;
    // The speed enters squared, so its sign does not matter. At 288.15 K and 300 m/s the rise is
    // about 44.8 K, which multiplies the pressure by about 1.66.
    result.totalTemperature = t0 + axialSpeed * axialSpeed * kRam;
    result.totalPressure = p0 * std::pow(result.totalTemperature / Floor(t0), kPressureExponent);
    return result;
}

double qzgasturbinecycle::CompressorFlowCoefficient(double n, double pressureRatio, double a, double b, double c)
{
    const double limit = a * n + 1.0;
    // The negated comparison also sends a NaN ratio or limit to zero flow.
    if (!(pressureRatio < limit))
    {
        return 0.0;
    }
    const double gain = b * n + c;
    // For a positive gain the inner 0.1 / gain makes the coefficient reach exactly 0 at the limit,
    // so it meets the early return without a jump. With gain 1 and a ratio 1 below the limit it is
    // 1 - 0.1 / 1.1, about 0.91.
    return gain - 0.1 / Floor(0.1 / Floor(gain) + limit - pressureRatio);
}

double qzgasturbinecycle::CorrectedFlow(double scale, double delta, double theta, double coefficient)
{
    return scale * delta / std::sqrt(Floor(theta)) * coefficient;
}

double qzgasturbinecycle::CompressorTemperatureRise(double inletTemperature, double pressureRatio, double efficiency)
{
    // A ratio of 10 at 288.15 K and efficiency 0.85 gives a rise of about 316 K.
    return inletTemperature * (std::pow(pressureRatio, kKappa) - 1.0) / Floor(efficiency);
}

double qzgasturbinecycle::HighPressureTurbineFlow(double n, double pressureRatio, double k, double delta, double theta)
{
    const double root = std::sqrt(Floor(theta));
    const double limit = 2.0 * n / root + 1.0;
    const double excess = pressureRatio - limit;
    // The flow saturates towards k: an excess of 0.1 gives k / 2, and 0.9 gives 0.9 k.
    const double psi = excess > 0.0 ? k * excess / (excess + 0.1) : 0.1;
    return delta / root * psi;
}

double qzgasturbinecycle::LowPressureTurbineFlow(double pressureRatio, double k, double delta, double theta)
{
    // The law's pole at P = 0.9 (a turbine driven backwards hard) is floored like every other denominator.
    const double psi = k * (pressureRatio - 1.0) / Floor(pressureRatio - 1.0 + 0.1);
    return delta / std::sqrt(Floor(theta)) * psi;
}

double qzgasturbinecycle::TurbineTemperatureDrop(double inletTemperature, double pressureRatio, double efficiency)
{
    // A ratio of 1 gives no drop, and a ratio below 1 gives a negative one.
    return efficiency * inletTemperature * (1.0 - std::pow(1.0 / Floor(pressureRatio), kKappa));
}

double qzgasturbinecycle::CombustorTemperature(double compressorTemperature, double fuel, double compressorFlow,
                                               double burnerConstant)
{
    // With fuel 0.5 and a denominator of 25 the rise is 0.02 * 42786, about 856 K.
    return compressorTemperature + fuel * kHeatingOverCp / Floor(compressorFlow + burnerConstant);
}

qzgasturbinecycle::nozzle qzgasturbinecycle::Nozzle(double totalPressure, double totalTemperature, double area,
                                                    double p0, double axialSpeed)
{
    nozzle result;
    // Ambient 100 kPa against 300 kPa total gives 0.333, which is raised to 0.528: the exit stays
    // at about 158 kPa and the excess over ambient adds thrust through the area term.
    const double r = std::max(p0 / Floor(totalPressure), kCriticalPressureRatio);
    result.staticPressure = totalPressure * r;
    const double expansion = std::pow(r, kKappa);
    result.staticTemperature = totalTemperature * expansion;
    // Upstream pressure at or below the ambient drives no flow out (the law would take a root of a negative).
    const double energy = std::max(1.0 / Floor(expansion) - 1.0, 0.0);
    // Static temperature times energy equals total minus static temperature, so this is the square
    // root of 2 cp times that drop.
    result.exitVelocity = std::sqrt(energy * std::max(result.staticTemperature, 0.0) * kNozzleCp2);
    const double density = result.staticPressure * kInverseGasConstant / Floor(result.staticTemperature);
    result.massFlow = density * area * result.exitVelocity;
    result.thrust =
        result.massFlow * result.exitVelocity - result.massFlow * axialSpeed + (result.staticPressure - p0) * area;
    return result;
}

double qzgasturbinecycle::SpoolRate(double inertiaFactor, double turbinePower, double compressorPower, double speed)
{
    // Dividing power by speed gives torque. The floor lets a spool at rest start, since its
    // divisor is then 1.
    return inertiaFactor * (turbinePower - compressorPower) / (speed > kSlowestSpool ? speed : kSlowestSpool);
}

double qzgasturbinecycle::Ratio(double numerator, double denominator)
{
    return numerator / Floor(denominator);
}

double qzgasturbinecycle::Finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}
