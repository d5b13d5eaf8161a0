/*
 * Checks an altimeter that converts static pressure to a standard atmosphere height and shifts it
 * by its setting. Inputs are bound by address and readings are computed on request. Reference
 * heights come from fixed figures and from the simulator's own pressure tables, which have to be
 * filled before a pressure is asked for.
 */
#include "core/types/qzmemberbase.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/signal/altimeter.h"
#include "physics/signal/instrument_testing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(altimeter, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(altimeter::GetType(), {{"StaticPressure", 0x4000000, "qzgetinput<double>"},
                                                    {"AltimeterSetting", 0x4000000, "qzgetinput<double>"},
                                                    {"PressureAltitude", 0x8000000, "float64()"}});
}

TEST(altimeter, ReadsTheStandardAtmosphereHeightOfItsPressure)
{
    // The standard atmosphere's own pressures: 89874.6 Pa at 1000 m, 54019.9 Pa at 5000 m, 26436.3 Pa at 10000 m.
    const struct
    {
        // Each row has its own tolerance because the reference pressures are rounded: 0.1 Pa is
        // already about 1 cm near 1000 m and more higher up.
        double pressure;
        double height;
        double tolerance;
    } cases[] = {{101325.0, 0.0, 1e-9},
                 {89874.76, 1000.02, 0.005},
                 {89874.6, 1000.0, 0.05},
                 {54019.9, 5000.0, 0.5},
                 {26436.3, 10000.0, 0.5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pressure);
        altimeter gauge;
        instrument_BindInput(gauge, "StaticPressure", &c.pressure);
        EXPECT_NEAR(gauge.GetPressureAltitude(), c.height, c.tolerance);
        EXPECT_EQ(instrument_Read(gauge, "PressureAltitude"), gauge.GetPressureAltitude());
    }
}

TEST(altimeter, FollowsTheSimulatorsOwnAtmosphereTables)
{
    qzatmosphere::FillTables();
    for (double height = 0.0; height <= 11000.0; height += 500.0)
    {
        SCOPED_TRACE(height);
        const double pressure = qzatmosphere_GetPressure({0.0, 0.0, height});
        altimeter gauge;
        instrument_BindInput(gauge, "StaticPressure", &pressure);
        // The gauge's formula and the tables need not agree exactly: the margin is 1 cm at the
        // ground and grows by 0.2 % of the height, to 22.01 m at 11000 m.
        EXPECT_NEAR(gauge.GetPressureAltitude(), height, 0.002 * height + 0.01);
    }
}

TEST(altimeter, SettingAbove101325PaAddsExactly83_245MetresPer1000Pa)
{
    const double pressure = 95000.0;
    const double settings[] = {101325.0, 102325.0, 100325.0};
    const double shifts[] = {0.0, 83.245, -83.245};
    altimeter standard;
    // The reference gauge leaves its setting unbound. Subtracting its reading cancels the height
    // due to 95000 Pa and leaves the shift alone: (102325 - 101325) / 1000 * 83.245 = 83.245 m.
    // The first row binds 101325 and must match the unbound default.
    instrument_BindInput(standard, "StaticPressure", &pressure);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(settings[i]);
        altimeter gauge;
        instrument_BindInput(gauge, "StaticPressure", &pressure);
        instrument_BindInput(gauge, "AltimeterSetting", &settings[i]);
        EXPECT_NEAR(gauge.GetPressureAltitude() - standard.GetPressureAltitude(), shifts[i], 1e-9);
    }
}

TEST(altimeter, UnboundReadsTheTopOfTheTablesAndNegativePressureIsNoNumberTrap)
{
    // The setting holds 101325 Pa while unbound; the pressure reads 0.
    altimeter unbound;
    // The value equals 288.15 K / 0.0065 K/m, the height at which the standard atmosphere's linear
    // temperature profile reaches zero.
    EXPECT_DOUBLE_EQ(unbound.GetPressureAltitude(), 44330.76923076923);

    // A pressure input bound to something that goes negative reads as none, not as NaN.
    const double negative = -500.0;
    altimeter wrong;
    instrument_BindInput(wrong, "StaticPressure", &negative);
    // Same reading as with no pressure at all: raising a negative ratio to a fractional power
    // would give NaN.
    EXPECT_DOUBLE_EQ(wrong.GetPressureAltitude(), 44330.76923076923);

    // Above the tables the pressure is 0.001 Pa: a finite reading near the scale's top.
    qzatmosphere::FillTables();
    const double thin = qzatmosphere_GetPressure({0.0, 0.0, 40000.0});
    altimeter high;
    instrument_BindInput(high, "StaticPressure", &thin);
    EXPECT_TRUE(std::isfinite(high.GetPressureAltitude()));
    // The reading may lie at most about 1330 m below the value for zero pressure.
    EXPECT_GT(high.GetPressureAltitude(), 43000.0);
}
