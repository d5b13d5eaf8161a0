#include "physics/power/qzgasturbinecycle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using C = qzgasturbinecycle;

// The perfect gas of the textbook isentropic-flow tables: γ = 1.4, R = 287.058 J/(kg·K).
constexpr double kCycleGamma = 1.4;
constexpr double kCycleR = 287.058;
} // namespace

TEST(qzgasturbinecycle, InletMatchesTheIsentropicFlowTables)
{
    // At rest the inlet sees the free stream.
    const C::inlet rest = C::Inlet(101325.0, 288.15, 0.0);
    EXPECT_EQ(rest.totalTemperature, 288.15);
    EXPECT_EQ(rest.totalPressure, 101325.0);
    // 100 m/s: v²/(2·cp) = 10000/2010 K.
    EXPECT_NEAR(C::Inlet(101325.0, 288.15, 100.0).totalTemperature - 288.15, 4.975, 5e-4);

    // Tables at M = 0.5 and 1: pt/p 1.18621 and 1.89293, Tt/T 1.05 and 1.2.
    const struct
    {
        double mach;
        double pressureRatio;
        double temperatureRatio;
    } tables[] = {{0.5, 1.18621, 1.05}, {1.0, 1.89293, 1.2}};

    for (const auto& row : tables)
    {
        SCOPED_TRACE(row.mach);
        const double t = 250.0;
        const double speed = row.mach * std::sqrt(kCycleGamma * kCycleR * t);
        const C::inlet in = C::Inlet(50000.0, t, speed);
        EXPECT_NEAR(in.totalTemperature / t, row.temperatureRatio, 5e-4);
        EXPECT_NEAR(in.totalPressure / 50000.0, row.pressureRatio, 5e-4);
    }
}

TEST(qzgasturbinecycle, NozzleChokesBelowTheCriticalRatio)
{
    const double tt = 900.0;
    const double area = 0.05;

    const struct
    {
        double p0;
        double pt;
        bool choked;
    } cases[] = {{101325.0, 300000.0, true},
                 {101325.0, 101325.0 / 0.5282, true},
                 {101325.0, 150000.0, false},
                 {50000.0, 120000.0, true},
                 {80000.0, 90000.0, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pt);
        const C::nozzle n = C::Nozzle(c.pt, tt, area, c.p0, 0.0);
        EXPECT_EQ(c.choked, c.p0 / c.pt < C::kCriticalPressureRatio);
        if (c.choked)
        {
            // Sonic exit: ps = r_crit·pt, c = √(γ·R·Ts), ṁ/A = 0.0404143·pt/√Tt; the surplus pressure pushes.
            EXPECT_NEAR(n.staticPressure, 0.5282817877171742 * c.pt, 1e-9 * c.pt);
            EXPECT_NEAR(n.exitVelocity, std::sqrt(kCycleGamma * kCycleR * n.staticTemperature), 1e-9);
            EXPECT_NEAR(n.massFlow / area, 0.0404143 * c.pt / std::sqrt(tt), 1e-5 * n.massFlow / area);
            EXPECT_GT(n.staticPressure, c.p0);
        }
        else
        {
            // Expanded to the ambient pressure: c = √(2·cp·(Tt − Ts)).
            EXPECT_NEAR(n.staticPressure, c.p0, 1e-9 * c.p0);
            EXPECT_NEAR(n.exitVelocity, std::sqrt(2.0 * 1004.703 * (tt - n.staticTemperature)), 1e-9 * n.exitVelocity);
        }
        EXPECT_NEAR(n.staticTemperature, tt * std::pow(n.staticPressure / c.pt, (kCycleGamma - 1.0) / kCycleGamma),
                    1e-9 * tt);
        EXPECT_NEAR(n.massFlow, n.staticPressure / (kCycleR * n.staticTemperature) * area * n.exitVelocity,
                    1e-9 * n.massFlow);
        EXPECT_NEAR(n.thrust, n.massFlow * n.exitVelocity + (n.staticPressure - c.p0) * area, 1e-9 * n.thrust);
    }
}

TEST(qzgasturbinecycle, NozzleWithoutOverpressurePassesNothing)
{
    // A plenum at or below the ambient pressure (a spool running down) drives no flow, rather than a root of a
    // negative number.
    for (const double pt : {101325.0, 90000.0, 0.0, -5.0})
    {
        SCOPED_TRACE(pt);
        const C::nozzle n = C::Nozzle(pt, 600.0, 0.1, 101325.0, 30.0);
        EXPECT_EQ(n.massFlow, 0.0);
        EXPECT_EQ(n.exitVelocity, 0.0);
        EXPECT_TRUE(std::isfinite(n.thrust));
    }
    // A zero nozzle temperature stays finite too.
    const C::nozzle cold = C::Nozzle(300000.0, 0.0, 0.1, 101325.0, 0.0);
    EXPECT_TRUE(std::isfinite(cold.massFlow) && std::isfinite(cold.thrust));
}

TEST(qzgasturbinecycle, WorkFollowsTheIsentropicLawWithTheEfficiency)
{
    const double kappa = (kCycleGamma - 1.0) / kCycleGamma;

    const struct
    {
        double ratio;
        double efficiency;
    } cases[] = {{1.5, 0.9}, {4.0, 0.85}, {12.0, 0.3}, {1.0, 0.9}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        const double tin = 300.0;
        // An ideal compression ends at T_in·P^κ; the real one needs 1/η of that rise.
        EXPECT_NEAR(C::CompressorTemperatureRise(tin, c.ratio, c.efficiency),
                    (tin * std::pow(c.ratio, kappa) - tin) / c.efficiency, 1e-9);
        // An ideal expansion ends at T_in/P^κ; the real one recovers η of that drop.
        EXPECT_NEAR(C::TurbineTemperatureDrop(1200.0, c.ratio, c.efficiency),
                    c.efficiency * (1200.0 - 1200.0 / std::pow(c.ratio, kappa)), 1e-9);
    }
}

TEST(qzgasturbinecycle, CompressorDeliversNothingOnOrAboveItsLimitLine)
{
    // Limit line a·n + 1 = 13 at n = 1 with a = 12.
    EXPECT_EQ(C::CompressorFlowCoefficient(1.0, 13.0, 12.0, 0.8, 0.2), 0.0);
    EXPECT_EQ(C::CompressorFlowCoefficient(1.0, 20.0, 12.0, 0.8, 0.2), 0.0);
    EXPECT_GT(C::CompressorFlowCoefficient(1.0, 12.99, 12.0, 0.8, 0.2), 0.0);
    // Far below the line the coefficient reaches the gain b·n + c.
    EXPECT_NEAR(C::CompressorFlowCoefficient(1.0, -1e9, 12.0, 0.8, 0.2), 1.0, 1e-9);
    // It falls monotonically towards the line.
    double previous = 2.0;
    for (double p = 1.0; p < 13.0; p += 0.5)
    {
        const double phi = C::CompressorFlowCoefficient(1.0, p, 12.0, 0.8, 0.2);
        EXPECT_LT(phi, previous);
        previous = phi;
    }
}

TEST(qzgasturbinecycle, GuardsKeepExtremeValuesFinite)
{
    // The low-pressure turbine's pole at P = 0.9, a standing spool, a compressor with no flow and a zero gain.
    EXPECT_TRUE(std::isfinite(C::LowPressureTurbineFlow(0.9, 6.0, 1.0, 1.0)));
    EXPECT_TRUE(std::isfinite(C::SpoolRate(100.0, 1e6, 0.0, 0.0)));
    EXPECT_EQ(C::SpoolRate(100.0, 1e6, 0.0, 0.0), C::SpoolRate(100.0, 1e6, 0.0, 1.0));
    EXPECT_TRUE(std::isfinite(C::CombustorTemperature(300.0, 0.5, -0.001, 0.001)));
    EXPECT_TRUE(std::isfinite(C::CompressorFlowCoefficient(0.0, 0.5, 8.0, 1.1, 0.0)));
    EXPECT_TRUE(std::isfinite(C::TurbineTemperatureDrop(1000.0, 0.0, 0.9)));
    EXPECT_EQ(C::Finite(std::nan("")), 0.0);
    EXPECT_EQ(C::Finite(INFINITY), 0.0);
    EXPECT_EQ(C::Finite(-3.5), -3.5);
    // Inside the envelope the guards do not act.
    EXPECT_DOUBLE_EQ(C::LowPressureTurbineFlow(2.0, 6.0, 1.0, 1.0), 6.0 * 1.0 / 1.1);
    EXPECT_DOUBLE_EQ(C::SpoolRate(100.0, 2e6, 1e6, 2000.0), 100.0 * 1e6 / 2000.0);
}
