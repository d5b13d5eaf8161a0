/*
 * Checks a single-spool turbojet on the shared bench: where it settles, how its fuel rate is
 * formed and how its thrust becomes a force. Fuel is an integrated state here. Its rate follows
 * the spool's speed error, corrected by the exhaust temperature left over from the previous
 * evaluation, so the order and number of evaluations decide which correction a test sees.
 */
#include "physics/power/qzgasturbine_testing.h"
#include "physics/power/turbojet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using turbojet_bench = qzgasturbine_bench<turbojet>;
} // namespace

TEST(turbojet, SpoolSettlesWhereTheFuelLawPointsItAndTheCycleBalances)
{
    const struct
    {
        double throttle;
        double n; // 0.4 + 0.62·throttle
    } cases[] = {{1.0, 1.02}, {0.0, 0.4}, {0.5, 0.71}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.throttle);
        turbojet_bench b;
        b.Bind("ThrottleControl", &c.throttle);
        b.Start();
        // Because the speed error drives the rate of fuel and not fuel itself, the spool rests
        // only where the error is zero, provided the exhaust is within its limits. Half throttle
        // therefore ends at 0.71, or 2130 rad/s, with no steady lag.
        b.Run(40.0);
        EXPECT_NEAR(b.Output("N2"), c.n, 1e-3);
        EXPECT_NEAR(b.Output("HighPressureRotationSpeed"), 3000.0 * c.n, 3.0);
        // Settled: the turbine drives the compressor, and each plenum passes what it receives.
        EXPECT_NEAR(b.engine.GetHighTurbinePower(), b.engine.GetCompressorPower(),
                    1e-3 * b.engine.GetCompressorPower());
        EXPECT_NEAR(b.engine.GetHighTurbineFlow(), b.engine.GetCompressorFlow(), 1e-3 * b.engine.GetCompressorFlow());
        EXPECT_NEAR(b.engine.GetNozzleFlow(), b.engine.GetHighTurbineFlow(), 1e-3 * b.engine.GetHighTurbineFlow());
        // The frame's outputs: N1 and the low-pressure turbine power do not move; the stations after the turbine
        // are one.
        EXPECT_EQ(b.Output("N1"), 0.25);
        EXPECT_EQ(b.Output("LowPressureRotationSpeed"), 500.0);
        EXPECT_EQ(b.Output("LowPressureTurbinePower"), 0.0);
        EXPECT_EQ(b.Output("TotalPressure5"), b.Output("TotalPressure45"));
        EXPECT_NEAR(b.Output("TotalPressure9"), b.Output("TotalPressure45"), 1e-6 * b.Output("TotalPressure45"));
        EXPECT_EQ(b.Output("TotalPressure23"), b.Output("TotalPressure2"));
        EXPECT_EQ(b.Output("TotalTemperature9"), b.Output("TotalTemperature45"));
        EXPECT_NEAR(b.Output("FuelFlow"), b.engine.GetState(qzgasturbine::kFuel), 1e-6);
        EXPECT_GT(b.Output("Thrust"), 0.0);
    }
}

TEST(turbojet, ExhaustTemperatureLimitsTheFuelRate)
{
    const double throttle = 0.5;

    const struct
    {
        double fuel;     // state F that sets the exhaust temperature of the first evaluation
        const char* why; // which limit acts
    } cases[] = {{2.0, "hot"}, {0.01, "between"}, {0.0, "cold"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        turbojet_bench b;
        b.Bind("ThrottleControl", &throttle);
        b.Start();
        b.SetState(qzgasturbine::kFuel, c.fuel);
        // The first evaluation produces the exhaust temperature from the chosen fuel; the second
        // uses it in the fuel rate. Reading the temperature after the second would pair the rate
        // with the wrong value.
        b.Evaluate();
        const double exhaust = b.engine.GetTemperature(45);
        b.Evaluate();
        const double n = b.engine.GetState(qzgasturbine::kHighSpeed) / 3000.0;
        double expected = (0.62 * throttle + 0.4 - n) * 0.3;
        // Above 1020 the correction grows with the excess, so 1030 takes off 1.0. Below 473 it is
        // a constant 0.5, and exactly on either limit nothing is added.
        if (exhaust > 1020.0)
        {
            expected += (1020.0 - exhaust) * 0.1;
        }
        else if (exhaust < 473.0)
        {
            expected += 0.5;
        }
        EXPECT_NEAR(b.engine.GetRate(qzgasturbine::kFuel), expected, 1e-12);
        // Confirms that each row really reached its branch; otherwise the expected rate could
        // match without the limit having acted.
        if (c.why[0] == 'h')
        {
            EXPECT_GT(exhaust, 1020.0);
        }
        else if (c.why[0] == 'c')
        {
            EXPECT_LT(exhaust, 473.0);
        }
        else
        {
            EXPECT_TRUE(exhaust >= 473.0 && exhaust <= 1020.0) << exhaust;
        }
    }
    // Right after construction the exhaust temperature reads 0: the first evaluation adds the cold limit's 0.5.
    turbojet_bench fresh;
    fresh.Bind("ThrottleControl", &throttle);
    fresh.Start();
    fresh.Evaluate();
    // The speed term is (0.71 − 0.2667)·0.3, about 0.133, so the whole rate is about 0.633.
    EXPECT_NEAR(fresh.engine.GetRate(qzgasturbine::kFuel), (0.62 * 0.5 + 0.4 - 800.0 / 3000.0) * 0.3 + 0.5, 1e-12);
}

TEST(turbojet, NozzleThrustPushesAlongTheAxisWithoutTheMaximumThrust)
{
    const double throttle = 1.0;
    turbojet_bench b;
    b.Bind("ThrottleControl", &throttle);
    b.Start();
    b.Run(10.0);
    b.Evaluate();
    const double thrust = b.engine.GetThrust();
    EXPECT_NEAR(b.engine.GetForce().x, thrust, 1e-9 * thrust);
    EXPECT_EQ(b.engine.GetForce().y, 0.0);
    for (const double maximum : {1.0, 1e6})
    {
        b.Property("MaximumThrust") = maximum;
        b.Evaluate();
        // Exact equality holds because the states do not move between evaluations and the maximum
        // does not enter the force.
        EXPECT_EQ(b.engine.GetForce().x, thrust);
    }
    // Clamped throttle: above 1 is full, below 0 idle.
    turbojet_bench over;
    // Unclamped, a lever at 3 would aim the spool at 0.4 + 1.86 = 2.26 instead of 1.02.
    const double beyond = 3.0;
    over.Bind("ThrottleControl", &beyond);
    over.Start();
    over.Run(40.0);
    EXPECT_NEAR(over.Output("N2"), 1.02, 1e-3);
}
