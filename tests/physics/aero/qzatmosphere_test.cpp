/*
 * Checks the air pressure, density and temperature lookups against the 1976 standard atmosphere
 * and against the tables behind them. Pressure and density come from 2048 nodes spaced 16 m apart,
 * with linear interpolation between them, extrapolation of the first segment below zero and a
 * fixed value from the last node up. The tables have to be filled before these two are read, which
 * the fixture does in SetUp; temperature is tested without the fixture.
 */
#include "core/numerics/qzvector3d.h"
#include "physics/aero/qzatmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace
{
qzvector3d At(double z)
{
    return {0.0, 0.0, z};
}

class qzatmosphere_Tables : public testing::Test
{
protected:
    void SetUp() override { qzatmosphere::FillTables(); }

    // These references are bound before SetUp runs, but they see the filled values because they
    // refer to the tables themselves.
    const std::array<double, 2048>& p = qzatmosphere::GetPressureTable();
    const std::array<double, 2048>& rho = qzatmosphere::GetDensityTable();
};
} // namespace

TEST(qzatmosphere, RegistersAsModuleOfOrderOne)
{
    qzmodule* atmosphere = nullptr;
    // The loop runs on after a match so that a second registration is noticed.
    for (qzmodule* module : qzmodule::GetModuleList())
    {
        if (std::string_view(module->GetName()) == "qzatmosphere")
        {
            EXPECT_EQ(atmosphere, nullptr) << "registered twice";
            atmosphere = module;
        }
    }
    ASSERT_NE(atmosphere, nullptr);
    EXPECT_EQ(atmosphere->GetOrder(), 1);
    EXPECT_EQ(atmosphere->Init(), 0);
    EXPECT_EQ(qzatmosphere::GetPressureTable()[0], 101325.0);
    EXPECT_GT(qzatmosphere::GetDensityTable()[2047], 0.0);
    EXPECT_LT(qzatmosphere::GetDensityTable()[2047], qzatmosphere::GetDensityTable()[0]);
}

TEST_F(qzatmosphere_Tables, MatchesStandardAtmosphere1976)
{
    // U.S. Standard Atmosphere 1976, geopotential altitude. The tables use R = 287.058 J/(kg·K) against the
    // standard's 287.053, hence the tolerance.
    struct Case
    {
        double z, pressure, density;
    };

    const Case cases[] = {{0.0, 101325.0, 1.2250},
                          {1000.0, 89874.6, 1.11164},
                          {2000.0, 79495.2, 1.00649},
                          {5000.0, 54019.9, 0.73612},
                          {11000.0, 22632.1, 0.36392}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        EXPECT_NEAR(qzatmosphere_GetPressure(At(c.z)) / c.pressure, 1.0, 5e-5);
        EXPECT_NEAR(qzatmosphere_GetDensity(At(c.z)) / c.density, 1.0, 5e-5);
    }
}

TEST(qzatmosphere, TemperatureFollowsStandardLayers)
{
    // The temperature falls 6.5 K per km up to 11 km, stays level to 20 km, then rises 1 K per km:
    // 216.65 + 5 = 221.65 at 25 km.
    const std::pair<double, double> cases[] = {{0.0, 288.15},     {1000.0, 281.65},  {11000.0, 216.65},
                                               {19999.0, 216.65}, {20000.0, 216.65}, {25000.0, 221.65}};
    for (const auto& [z, kelvin] : cases)
    {
        SCOPED_TRACE(z);
        EXPECT_EQ(qzatmosphere_GetTemperature(At(z)), kelvin);
    }
    EXPECT_DOUBLE_EQ(qzatmosphere_GetTemperature(At(-100.0)), 288.8);
}

TEST_F(qzatmosphere_Tables, TableNodesObeyIdealGasLawBelow11km)
{
    // The last node checked is i = 687 at 10992 m. Altitudes that are multiples of 16 m hit a node
    // with a fraction of zero, so the lookups must return the entries exactly.
    for (int i = 0; 16 * i < 11000; ++i)
    {
        SCOPED_TRACE(i);
        const double z = 16.0 * i;
        EXPECT_NEAR(p[i] / (rho[i] * 287.058 * qzatmosphere_GetTemperature(At(z))), 1.0, 1e-12);
        EXPECT_EQ(qzatmosphere_GetPressure(At(z)), p[i]);
        EXPECT_EQ(qzatmosphere_GetDensity(At(z)), rho[i]);
    }
}

TEST_F(qzatmosphere_Tables, InterpolatesHalfwayAsMeanOfEntries)
{
    // Each altitude lies midway between two nodes, for example 1000 / 16 = 62.5, between entries
    // 62 and 63.
    const std::pair<double, int> cases[] = {{8.0, 0}, {1000.0, 62}, {11000.0, 687}};
    for (const auto& [z, i] : cases)
    {
        SCOPED_TRACE(z);
        EXPECT_EQ(qzatmosphere_GetPressure(At(z)), (p[i] + p[i + 1]) / 2);
        EXPECT_EQ(qzatmosphere_GetDensity(At(z)), (rho[i] + rho[i + 1]) / 2);
    }
}

TEST_F(qzatmosphere_Tables, SeaLevelValuesAreExact)
{
    // This density follows from the ideal gas law: 101325 / (287.058 · 288.15).
    EXPECT_EQ(qzatmosphere_GetDensity(At(0.0)), 1.2249781262066513);
    EXPECT_EQ(qzatmosphere_GetPressure(At(0.0)), 101325.0);
    EXPECT_EQ(qzatmosphere_GetTemperature(At(0.0)), 288.15);
}

TEST_F(qzatmosphere_Tables, TopSegmentInterpolatesAndAboveIsFixed)
{
    // This is 0.1 m below the last node at 16 · 2047 = 32752 m, so f = 15.9 / 16 = 0.99375.
    const double z = 32751.9;
    const double f = (z - 16.0 * 2046) * 0.0625;
    EXPECT_EQ(qzatmosphere_GetPressure(At(z)), (1.0 - f) * p[2046] + f * p[2047]);
    EXPECT_EQ(qzatmosphere_GetDensity(At(z)), (1.0 - f) * rho[2046] + f * rho[2047]);
    EXPECT_GT(qzatmosphere_GetDensity(At(z)), 0.001);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last node itself already counts as above. NaN fails every ordered comparison, so the
    // range check must send a failed comparison to the fixed value and never on to an index.
    for (double above : {32752.0, 40000.0, 1e300, inf, nan})
    {
        SCOPED_TRACE(above);
        EXPECT_EQ(qzatmosphere_GetPressure(At(above)), 0.001);
        EXPECT_EQ(qzatmosphere_GetDensity(At(above)), 0.001);
    }
    EXPECT_TRUE(std::isnan(qzatmosphere_GetTemperature(At(nan))));
}

TEST_F(qzatmosphere_Tables, ExtrapolatesFirstSegmentBelowZero)
{
    // -100 / 16 = -6.25 is the fraction on the first segment, which gives the weights 1 + 6.25 =
    // 7.25 and -6.25.
    EXPECT_EQ(qzatmosphere_GetPressure(At(-100.0)), 7.25 * p[0] - 6.25 * p[1]);
    EXPECT_EQ(qzatmosphere_GetDensity(At(-100.0)), 7.25 * rho[0] - 6.25 * rho[1]);
    EXPECT_GT(qzatmosphere_GetDensity(At(-100.0)), rho[0]);
    EXPECT_GT(qzatmosphere_GetPressure(At(-100.0)), p[0]);
    // A far negative altitude must stay defined (no integer conversion out of range).
    EXPECT_GT(qzatmosphere_GetPressure(At(-1e12)), p[0]);
}

TEST_F(qzatmosphere_Tables, HorizontalPositionHasNoEffect)
{
    // The altitudes cover the extrapolated range, a node, and points between nodes in lower and
    // higher layers.
    for (double z : {-50.0, 0.0, 1234.5, 15000.0, 30000.0})
    {
        SCOPED_TRACE(z);
        const qzvector3d moved = {-7.5e4, 3.2e5, z};
        EXPECT_EQ(qzatmosphere_GetDensity(moved), qzatmosphere_GetDensity(At(z)));
        EXPECT_EQ(qzatmosphere_GetPressure(moved), qzatmosphere_GetPressure(At(z)));
        EXPECT_EQ(qzatmosphere_GetTemperature(moved), qzatmosphere_GetTemperature(At(z)));
    }
}
