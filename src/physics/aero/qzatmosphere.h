#pragma once
#include "core/threads/qzmodule.h"

#include <array>
#include <cstdint>

struct qzvector3d;

// The standard atmosphere by altitude, the world z in metres above z = 0 (no scenery offset). A program
// module: its Init fills the pressure and density tables once on the main thread before any other thread
// exists; afterwards the look-ups below read them from any thread without a lock.
class qzatmosphere : public qzmodule
{
public:
    int32_t Init() override; // fills the tables; never fails, returns 0

    const char* GetName() const override { return "qzatmosphere"; }

    int32_t GetOrder() const override { return 1; }

    // The work of Init, also for programs and tests that start no modules. Repeating it changes nothing.
    static void FillTables();

    static constexpr int32_t kTableSize = 2048;       // entries 16 m apart from z = 0
    static constexpr double kAboveTableValue = 0.001; // density and pressure from 32752 m up

    static const std::array<double, kTableSize>& GetPressureTable(); // Pa, entry i at z = 16·i m
    static const std::array<double, kTableSize>& GetDensityTable();  // kg/m³, same altitudes
};

// Only position.z is read. Between table entries the value is interpolated linearly; below z = 0 the first
// segment is extrapolated, from 32752 m up (and for a non-finite z) the result is 0.001.
double qzatmosphere_GetDensity(const qzvector3d& position);  // kg/m³
double qzatmosphere_GetPressure(const qzvector3d& position); // Pa
// Computed from z directly: lapse rate to 11 km, isothermal to 20 km, warming above.
double qzatmosphere_GetTemperature(const qzvector3d& position); // K
