#include "physics/aero/qzatmosphere.h"

#include "core/numerics/qzvector3d.h"

#include <cmath>
#include <limits>

namespace
{
// Zero until the module's Init has run.
std::array<double, qzatmosphere::kTableSize> g_Pressure = {}; // Pa
std::array<double, qzatmosphere::kTableSize> g_Density = {};  // kg/m³

// Registers the module before the program entry runs.
qzatmosphere g_AtmosphereModule;

// Table read with one linear interpolation and no power function: wings, propellers and engines ask in
// every force step.
double LookUp(const std::array<double, qzatmosphere::kTableSize>& table, double altitude)
{
    const double scaled = altitude * 0.0625;
    // Tested before the conversion to int, which is undefined for NaN and for values out of range.
    if (!(scaled < static_cast<double>(qzatmosphere::kTableSize - 1)))
    {
        return qzatmosphere::kAboveTableValue;
    }
    // Truncation towards zero; below z = 0 the first segment is extrapolated with a negative fraction.
    const int32_t i = scaled < 0.0 ? 0 : static_cast<int32_t>(scaled);
    const double f = (altitude - 16.0 * i) * 0.0625;
    return (1.0 - f) * table[i] + f * table[i + 1];
}
} // namespace

int32_t qzatmosphere::Init()
{
    FillTables();
    return 0;
}

void qzatmosphere::FillTables()
{
    // The tropospheric law (288.15 K and 101325 Pa at z = 0, 0.0065 K/m) runs over the whole table, also above
    // 11 km where the standard atmosphere turns isothermal; every aerodynamic component is tuned to these values,
    // so the tables keep the law while only GetTemperature follows the standard layers.
    for (int32_t i = 0; i < kTableSize; ++i)
    {
        const double a = 0.104 * i; // temperature drop in K at 16·i m
        // 1/288.15, and the exponent g/(R·L) with g = 9.80665 m/s², R = 287.058 J/(kg·K), L = 0.0065 K/m.
        g_Pressure[i] = 101325.0 * std::pow(1.0 - a * 0.00347041471455839, 5.255785885136052);
        g_Density[i] = g_Pressure[i] * 0.003483616551358959 / (288.15 - a); // 1/R
    }
}

const std::array<double, qzatmosphere::kTableSize>& qzatmosphere::GetPressureTable()
{
    return g_Pressure;
}

const std::array<double, qzatmosphere::kTableSize>& qzatmosphere::GetDensityTable()
{
    return g_Density;
}

double qzatmosphere_GetDensity(const qzvector3d& position)
{
    // The wings, the fuselage, the drag and the propeller of a body all ask at the body's height in one evaluation:
    // the last answer is kept per thread. Only answers from filled tables are kept (refilling writes the same values).
    thread_local double lastAltitude = std::numeric_limits<double>::quiet_NaN();
    thread_local double lastDensity = 0.0;
    const double altitude = position.z;
    if (altitude == lastAltitude)
    {
        return lastDensity;
    }
    const double density = LookUp(g_Density, altitude);
    if (g_Density[0] > 0.0)
    {
        lastAltitude = altitude;
        lastDensity = density;
    }
    return density;
}

double qzatmosphere_GetPressure(const qzvector3d& position)
{
    return LookUp(g_Pressure, position.z);
}

double qzatmosphere_GetTemperature(const qzvector3d& position)
{
    const double h = position.z;
    if (h < 11000.0)
    {
        return 288.15 - 0.0065 * h;
    }
    if (h < 20000.0)
    {
        return 216.65;
    }
    return 216.65 + 0.001 * (h - 20000.0);
}
