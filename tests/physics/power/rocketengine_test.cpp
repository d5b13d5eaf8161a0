/*
 * Tests the rocket engine, mostly on the shared one-body bench: throttle response, thrust
 * vectoring, the motion of a free body, a missing Body and scaling. Controls are bound by address
 * to local variables, which must live as long as the engine is evaluated. Expected forces rest on
 * the default MaximumThrust of 100.
 */
#include "physics/power/qzthrustengine_testing.h"
#include "physics/power/rocketengine.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
using rocket_bench = qzthrust_bench<rocketengine>;
} // namespace

TEST(rocketengine, ThrustFollowsTheThrottleWithoutLag)
{
    // The command is limited to 0..1, so 2.0 gives the full 100 and -1.0 gives 0. An unbound
    // control and a NaN also give zero thrust, so a bad command cannot reach the body as a NaN
    // force.
    const struct
    {
        bool bound;
        double command;
        double thrust;
    } cases[] = {{false, 0.0, 0.0},  {true, 0.25, 25.0}, {true, 1.0, 100.0},
                 {true, 2.0, 100.0}, {true, -1.0, 0.0},  {true, std::numeric_limits<double>::quiet_NaN(), 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        rocket_bench b;
        double command = c.command;
        if (c.bound)
        {
            b.Bind("ThrottleControl", &command);
        }
        b.Start();
        b.body.SetVelocity({300.0, 0.0, 0.0}, {}); // no axial factor
        EXPECT_NEAR(b.Thrust().x, c.thrust, 1e-12);
        EXPECT_EQ(b.SpoolRate(), 0.0);
    }
}

TEST(rocketengine, VectorsLikeTheTurbine)
{
    rocket_bench b;
    double command = 1.0;
    double deflection = -1.0;
    b.Bind("ThrottleControl", &command);
    b.Bind("VectorZControl", &deflection);
    b.Property("VectorZAmount") = 1.0;
    b.Start();
    const qzvector3d force = b.Thrust();
    EXPECT_NEAR(qzthrust_Length(force), 100.0, 1e-12);
    // A deflection of -1 times an amount of 1 turns the force by -45 degrees towards -z: about
    // 70.7 along x and -70.7 along z, with the length still 100.
    EXPECT_NEAR(std::atan2(force.z, force.x), -std::numbers::pi / 4.0, 1e-12);
}

TEST(rocketengine, FreeBodyReachesThrustTimesTimeOverMass)
{
    rocket_bench b(4.0);
    double command = 1.0;
    b.Bind("ThrottleControl", &command);
    b.Property("MaximumThrust") = 30.0;
    b.Start();
    b.Group();
    b.group.Step(0.000175, 4000); // 0.7 s
    const double t = b.group.GetTime();
    // After 0.7 s the speed is 30 · 0.7 / 4 = 5.25 m/s. The force is constant, so Euler steps add
    // no error beyond rounding.
    EXPECT_NEAR(b.body.GetVelocity().x, 30.0 * t / 4.0, 1e-9);
    // The spool and the shaft stay at rest: nothing couples to a rocket.
    EXPECT_EQ(b.engine.GetSpool(), 0.0);
    EXPECT_EQ(b.engine.GetShaftSpeed(), 0.0);
    EXPECT_EQ(b.engine.GetShaftAngle(), 0.0);
}

TEST(rocketengine, WithoutABodyItAppliesNothingAndSaysSoOnce)
{
    rocketengine engine;
    engine.SetName("Booster");
    double command = 1.0;
    qzpowertrain_SetInput(engine, "ThrottleControl", &command);
    // The capture must exist before Initialise, which is where the warning is logged.
    qztest_logcapture log;
    engine.Initialise();
    EXPECT_EQ(log.Count("WARNING: rocketengine 'Booster' has no Body; it produces no thrust"), 1) << log.GetText();
    engine.Compute(0.0);
    EXPECT_EQ(qzthrust_Length(engine.GetForce()), 0.0);
}

TEST(rocketengine, ScalesItsThrustAsTheModelsWeight)
{
    rocket_bench b;
    b.engine.ApplyScale(0.5, 1.0);
    // Thrust scales with the cube of the length factor: 100 · 0.5³ = 12.5.
    EXPECT_DOUBLE_EQ(b.Property("MaximumThrust"), 12.5);
}
