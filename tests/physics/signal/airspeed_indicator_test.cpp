/*
 * Checks that an airspeed gauge turns the difference of two bound pressures into a speed, and
 * reads 0 when the difference is zero or negative or when nothing is bound.
 */
#include "physics/signal/airspeed_indicator.h"
#include "physics/signal/instrument_testing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(airspeed_indicator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(airspeed_indicator::GetType(), {{"StaticPressure", 0x4000000, "qzgetinput<double>"},
                                                             {"TotalPressure", 0x4000000, "qzgetinput<double>"},
                                                             {"IndicatedAirspeed", 0x8000000, "float64()"}});
}

TEST(airspeed_indicator, ReadsTheSpeedOfItsDynamicPressureAtSeaLevelDensity)
{
    // v = √(2Δp/ρ0) with ρ0 = 1.225 kg/m³; a total pressure below the static one shows no speed, not NaN.
    const struct
    {
        // A difference of 612.5 Pa gives √(2 * 612.5 / 1.225) = √1000 = 31.6227766 m/s. The first
        // two rows share it at different static pressures, so only the difference may count.
        double staticPressure;
        double totalPressure;
        double speed;
    } cases[] = {{101325.0, 101325.0 + 612.5, 31.6227766},
                 {90000.0, 90000.0 + 612.5, 31.6227766},
                 {101325.0, 101325.0 + 0.5 * 1.225 * 50.0 * 50.0, 50.0},
                 {101325.0, 101325.0, 0.0},
                 {101325.0, 101000.0, 0.0},
                 {0.0, -1.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.totalPressure - c.staticPressure);
        airspeed_indicator gauge;
        // The gauge is bound to the address of the case's value, which outlives it here.
        instrument_BindInput(gauge, "StaticPressure", &c.staticPressure);
        instrument_BindInput(gauge, "TotalPressure", &c.totalPressure);
        EXPECT_NEAR(gauge.GetIndicatedAirspeed(), c.speed, 1e-6);
        EXPECT_EQ(instrument_Read(gauge, "IndicatedAirspeed"), gauge.GetIndicatedAirspeed());
    }
    airspeed_indicator unbound;
    EXPECT_EQ(unbound.GetIndicatedAirspeed(), 0.0);
}
