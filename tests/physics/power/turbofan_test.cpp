/*
 * Runs a turbofan on the shared gas turbine bench and checks its settled balances, its governor
 * and reverser, the combustor's temperature limits and the scaling of its force. Most tests follow
 * one path: bind the lever, start, integrate until the spools and plenums rest, evaluate, then
 * compare getters, states and named outputs. The combustor test skips the integration and writes
 * the states directly, and the efficiency test calls static functions without an engine.
 */
#include "core/numerics/qzrandomgenerator.h"
#include "physics/power/qzgasturbine_testing.h"
#include "physics/power/qzgasturbinecycle.h"
#include "physics/power/turbofan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using turbofan_bench = qzgasturbine_bench<turbofan>;

// Settles the engine at a throttle and returns it.
void SettleFan(turbofan_bench& b, const double* throttle, double seconds = 10.0)
{
    b.Bind("ThrottleControl", throttle);
    b.Start();
    b.Run(seconds);
    // One more evaluation at the state where the run stopped, so that the cycle values read
    // afterwards and the states they are compared with belong together.
    b.Evaluate();
}
} // namespace

TEST(turbofan, SettledCycleConservesPowerAndMass)
{
    for (const double throttle : {0.0, 0.6, 1.0})
    {
        SCOPED_TRACE(throttle);
        turbofan_bench b;
        SettleFan(b, &throttle);
        const turbofan& e = b.engine;
        // A spool stops accelerating only when its turbine delivers what its compressor or fan
        // absorbs. The run approaches that balance without reaching it exactly, hence tolerances
        // of a thousandth of the quantity itself.
        EXPECT_NEAR(e.GetHighTurbinePower(), e.GetCompressorPower(), 1e-3 * e.GetCompressorPower());
        EXPECT_NEAR(e.GetLowTurbinePower(), e.GetFanPower(), 1e-3 * e.GetFanPower());
        EXPECT_NEAR(e.GetFanFlow(), e.GetCompressorFlow() + e.GetBypassFlow(), 1e-3 * e.GetFanFlow());
        EXPECT_NEAR(e.GetHighTurbineFlow(), e.GetCompressorFlow(), 1e-3 * e.GetCompressorFlow());
        EXPECT_NEAR(e.GetLowTurbineFlow(), e.GetHighTurbineFlow(), 1e-3 * e.GetHighTurbineFlow());
        EXPECT_NEAR(e.GetNozzleFlow(), e.GetLowTurbineFlow(), 1e-3 * e.GetLowTurbineFlow());
        // The governor's command has reached 400 + 1600·λ.
        EXPECT_NEAR(e.GetCommand(), 400.0 + 1600.0 * throttle, 1e-3);
        // Compared exactly: stations 5 and 9 have to report the same number, so a loss introduced
        // between them would fail here.
        EXPECT_EQ(b.Output("TotalPressure9"), b.Output("TotalPressure5"));
        EXPECT_EQ(b.Output("TotalTemperature9"), b.Output("TotalTemperature5"));
        EXPECT_NEAR(b.Output("N1"), e.GetState(qzgasturbine::kLowSpeed) / 2000.0, 1e-12);
        EXPECT_NEAR(b.Output("N2"), e.GetState(qzgasturbine::kHighSpeed) / 3100.0, 1e-12);
    }
}

TEST(turbofan, GovernorAndReverserFollowThePowerLever)
{
    // No inputs: λ = 0, the command settles at 400 and the fuel value is 0.1 less 0.002 per rad/s of overspeed.
    turbofan_bench idle;
    idle.Start();
    idle.Run(10.0);
    EXPECT_NEAR(idle.engine.GetCommand(), 400.0, 1e-6);
    // Negative while the spool runs faster than commanded: at 420 against 400 the lag is −20 and
    // the law gives 0.1 − 0.04 = 0.06; from 450 upwards it clamps to 0.
    const double lag = idle.engine.GetCommand() - idle.engine.GetState(qzgasturbine::kLowSpeed);
    idle.Evaluate();
    const double f = idle.engine.GetFuelValue();
    const double tt3 = idle.engine.GetTemperature(3);
    const double tt4 = idle.engine.GetTemperature(4);
    // Strictly between the limits the governor's fuel value went through unchanged. On a limit the
    // value no longer follows the governor, so the other branch checks that it still explains the
    // rise from Tt3 to Tt4.
    if (tt4 > turbofan::kCoolest && tt4 < turbofan::kHottest)
    {
        EXPECT_NEAR(f, std::clamp(0.1 + 0.002 * lag, 0.0, 1.0), 1e-6);
    }
    else
    {
        EXPECT_NEAR(tt3 + f * qzgasturbinecycle::kHeatingOverCp / (idle.engine.GetCompressorFlow() + 1.0), tt4, 1e-9);
    }

    const struct
    {
        double throttle;
        double reverse;
        double command; // 400 + 1600·clamp(t + 0.75·r, 0, 1)
        // Reversal starts above 0.01, not at it. The 0.01 row still raises the command to 412
        // while the force stays forward; 0.8 with full reverse sums to 1.55 and is clamped to 1.
        bool backwards;
    } cases[] = {{0.0, 1.0, 1600.0, true},
                 {0.0, 0.011, 400.0 + 1600.0 * 0.75 * 0.011, true},
                 {0.0, 0.01, 400.0 + 1600.0 * 0.75 * 0.01, false},
                 {0.8, 1.0, 2000.0, true},
                 {0.5, 0.0, 1200.0, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.throttle << " " << c.reverse);
        turbofan_bench b;
        b.Bind("ThrustReverseControl", &c.reverse);
        SettleFan(b, &c.throttle);
        EXPECT_NEAR(b.engine.GetCommand(), c.command, 1e-3);
        // The expected force is the cycle's thrust times maximum/17500, here with a maximum of
        // 100. Reversed, half of it acts backwards. The tolerance takes the magnitude because a
        // negative bound could never be met.
        const double scaled = b.engine.GetThrust() * 100.0 / 17500.0;
        EXPECT_NEAR(b.engine.GetForce().x, c.backwards ? -0.5 * scaled : scaled, 1e-9 * std::fabs(scaled));
    }
}

TEST(turbofan, CombustorStaysWithinItsTemperatureLimits)
{
    // Random states across and beyond the operating range: whatever fuel the governor asks for, Tt4 stays inside.
    qzrandomgenerator random(20261216);
    auto uniform = [&random](double low, double high) { return low + (high - low) * random.NextUniform(); };
    for (int i = 0; i < 200; ++i)
    {
        turbofan_bench b;
        const double throttle = uniform(0.0, 1.0);
        b.Bind("ThrottleControl", &throttle);
        b.Start();
        // Written after Start and evaluated without a run, so the limits have to hold at once from
        // an arbitrary state and not just near equilibrium.
        b.SetState(qzgasturbine::kHighSpeed, uniform(100.0, 4000.0));
        b.SetState(qzgasturbine::kLowSpeed, uniform(0.0, 2500.0));
        b.SetState(qzgasturbine::kPressure3, uniform(120000.0, 2500000.0));
        b.SetState(qzgasturbine::kPressure23, uniform(90000.0, 200000.0));
        b.Evaluate();
        const double tt4 = b.engine.GetTemperature(4);
        EXPECT_GE(tt4, turbofan::kCoolest);
        EXPECT_LE(tt4, turbofan::kHottest);
    }
}

TEST(turbofan, MaximumThrustScalesForceAndFuelFlow)
{
    const double throttle = 1.0;
    turbofan_bench b;
    SettleFan(b, &throttle);
    const double thrust = b.engine.GetThrust();
    const double f = b.engine.GetFuelValue();

    const struct
    {
        double maximum;
        double force;
    } cases[] = {{17500.0, thrust}, {100.0, thrust / 175.0}, {35000.0, 2.0 * thrust}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        b.Property("MaximumThrust") = c.maximum;
        // No time passes between the cases: the cycle stays as settled and only the scale changes.
        // Doubling the maximum to 35000 doubles the force and gives a fuel flow of 2.4·f.
        b.Evaluate();
        EXPECT_NEAR(b.engine.GetForce().x, c.force, 1e-9 * c.force);
        EXPECT_NEAR(b.Output("FuelFlow"), 1.2 * f * c.maximum / 17500.0, 1e-9);
    }
}

TEST(turbofan, UnnormalisedAxisDoublesForceAndRamSpeed)
{
    const double throttle = 1.0;
    turbofan_bench unit;
    unit.SetSpeed(50.0);
    SettleFan(unit, &throttle);
    turbofan_bench twice;
    twice.Vector("X0") = {2.0, 0.0, 0.0};
    twice.SetSpeed(25.0); // the same axial speed u = x·v
    SettleFan(twice, &throttle);
    EXPECT_EQ(unit.engine.GetAxialSpeed(), 50.0);
    EXPECT_EQ(twice.engine.GetAxialSpeed(), 50.0);
    // Equal axial speed means an equal cycle and thrust; the force is that thrust times the axis
    // vector, whose length of 2 doubles it.
    EXPECT_NEAR(twice.engine.GetForce().x, 2.0 * unit.engine.GetForce().x, 1e-9 * unit.engine.GetForce().x);
}

TEST(turbofan, EfficienciesStopAtOneAboveTheDesignSpeed)
{
    const struct
    {
        double speed;
        double fan;
        // The fan rows lie on 0.3 + 0.0003·speed: 2333 gives 0.9999, while 2500 would give 1.05
        // and stops at 1. The turbine is already at 1 at 2000.
        double turbine;
    } cases[] = {{0.0, 0.3, 0.2}, {2000.0, 0.9, 1.0}, {2333.0, 0.9999, 1.0}, {2500.0, 1.0, 1.0}, {10000.0, 1.0, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        EXPECT_NEAR(turbofan::FanEfficiency(c.speed), c.fan, 1e-12);
        EXPECT_NEAR(turbofan::LowTurbineEfficiency(c.speed), c.turbine, 1e-12);
    }
}
