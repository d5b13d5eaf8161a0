/*
 * Checks a gauge that blends a body's yaw and roll rates into one reading and lags it through a
 * single continuous state. The settling test gives a level body a fixed rotation and lets a
 * stepper integrate that state, while the snapshot test loads body and gauge from model text. The
 * last test covers a gauge that has no body to read.
 */
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/turn_coordinator.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

TEST(turn_coordinator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(turn_coordinator::GetType(),
                             {{"Body", 0x10000, "pointer"}, {"RateOfTurn", 0x8000000, "float64()"}});
    turn_coordinator gauge;
    EXPECT_EQ(gauge.GetContinuousStateCount(), 1);
}

TEST(turn_coordinator, SettlesAtItsMixOfYawAndRollRates)
{
    // 1.0825 of the yaw rate less 0.625 of the roll rate, lagged by one second.
    const struct
    {
        qzvector3d rate; // rad/s, world, of a level body
        double reading;
    } cases[] = {{{0.0, 0.0, 0.1}, 0.10825}, {{0.1, 0.0, 0.0}, -0.0625}, {{0.0, 0.3, 0.0}, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reading);
        rigidbody body;
        instrument_PrepareBody(body);
        body.SetMotion({}, {}, qzquaterniond(), c.rate);
        turn_coordinator gauge;
        gauge.SetBody(&body);
        body_stepper stepper;
        stepper.Add(&gauge);
        stepper.Prepare();
        stepper.Step(0.001, 1000);
        // 1000 steps of 1 ms make one time constant, so a yaw rate of 0.1 should read 0.10825 *
        // 0.632 = 0.0684. The added 1e-12 gives the pitch case a tolerance, since 1 % of its zero
        // reading is nothing.
        EXPECT_NEAR(gauge.GetRateOfTurn(), c.reading * (1.0 - std::exp(-1.0)), 0.01 * std::abs(c.reading) + 1e-12);
        stepper.Step(0.01, 2000);
        // Another 20 s leave e^-21 of the gap, below 1e-10 for these readings, so the bound can be
        // tight.
        EXPECT_NEAR(gauge.GetRateOfTurn(), c.reading, 1e-9);
    }
}

TEST(turn_coordinator, StateTravelsWithTheModelSnapshotAndResets)
{
    instrument_model m(instrument_Component("turn_coordinator", "Turn", {"<[string8][Body][Fuselage]>"}));
    ASSERT_TRUE(m.run.IsRead());
    turn_coordinator& gauge = *m.run.Find<turn_coordinator>("Turn");
    m.GetBody().SetMotion({}, {}, qzquaterniond(), {0.0, 0.0, 0.5});
    instrument_ExpectSnapshotRoundTrip(m, gauge);
    // The reading heads for 0.5 * 1.0825 = 0.54. Being above 0.1 shows that the state had left
    // zero, which the reset below then has to undo.
    EXPECT_GT(gauge.GetRateOfTurn(), 0.1);
    m.run.model.Reset({}, qzmatrix3d());
    EXPECT_EQ(gauge.GetRateOfTurn(), 0.0);
}

TEST(turn_coordinator, WithoutBodyWarnsOnceAndStaysAtZero)
{
    qztest_logcapture log;
    turn_coordinator gauge;
    gauge.SetName("Turn");
    gauge.Initialise();
    EXPECT_EQ(log.Count("WARNING: turn_coordinator 'Turn' has no Body; it reads 0\n"), 1) << log.GetText();
    // Starts at 1 so that the 0 checked below must have been written by the call. The state
    // pointer is null, so this path must not read it.
    double dy = 1.0;
    gauge.GetDerivatives(0.0, nullptr, &dy);
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(gauge.GetRateOfTurn(), 0.0);
}
