/*
 * Checks a one-state filter whose reading moves towards the vertical wind at its body and decays
 * to zero in still air. Most tests attach the body, add the instrument to a stepper, call Prepare
 * and then integrate; the last one runs inside a whole model. An instrument_wind is not handed to
 * the instrument: while one is in scope the queries reach it, and it records them for inspection.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/netto_variometer.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

TEST(netto_variometer, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(netto_variometer::GetType(),
                             {{"Body", 0x10000, "pointer"}, {"VerticalSpeed", 0x8000000, "float64()"}});
    netto_variometer vario;
    EXPECT_EQ(vario.GetContinuousStateCount(), 1);
}

TEST(netto_variometer, DecaysInStillAirWithAOneSecondTimeConstant)
{
    // Without a wind service and with one that answers still air.
    for (const bool service : {false, true})
    {
        SCOPED_TRACE(service);
        std::optional<instrument_wind> wind;
        if (service)
        {
            wind.emplace();
        }
        rigidbody body;
        instrument_PrepareBody(body, {0.0, 0.0, 100.0});
        netto_variometer vario;
        vario.SetBody(&body);
        const double start = 3.0;
        vario.SetStates(0.0, &start);
        body_stepper stepper;
        stepper.Add(&vario);
        stepper.Prepare();
        stepper.Step(0.001, 1000);
        // 1000 steps of 0.001 s make one time constant, so 3.0 falls to 3·e^-1, about 1.104, with
        // 1 % (0.011) allowed for integration error.
        EXPECT_NEAR(vario.GetVerticalSpeed(), 3.0 * std::exp(-1.0), 0.01 * 3.0 * std::exp(-1.0));
        EXPECT_EQ(instrument_Read(vario, "VerticalSpeed"), vario.GetVerticalSpeed());
    }
}

TEST(netto_variometer, FollowsTheRisingAirAtItsBody)
{
    instrument_wind wind({4.0, -1.0, 2.0});
    aircraft air;
    rigidbody body;
    instrument_PrepareBody(body, {10.0, 20.0, 300.0});
    netto_variometer vario;
    vario.SetAirData(&air);
    vario.SetBody(&body);
    body_stepper stepper;
    stepper.Add(&vario);
    stepper.Prepare();
    stepper.Step(0.01, 1000);
    // Over 10 s a starting gap of 2.0 shrinks by e^-10 to about 0.0001, well inside the tolerance.
    EXPECT_NEAR(vario.GetVerticalSpeed(), 2.0, 1e-3); // the horizontal wind is no lift

    ASSERT_FALSE(wind.m_Queries.empty());
    const instrument_query& last = wind.m_Queries.back();
    EXPECT_EQ(last.position.z, 300.0);
    EXPECT_EQ(last.flags, 0u);
    EXPECT_EQ(last.objectID, air.GetObjectID());
    EXPECT_EQ(last.tolerance, 0.001);
    // The slack of just over one 0.01 s step admits a last query made at 9.99 s, when the final
    // step begins.
    EXPECT_NEAR(last.time, 10.0, 0.011);
}

TEST(netto_variometer, WithoutBodyWarnsOnceAndStaysAtZero)
{
    instrument_wind wind({0.0, 0.0, 5.0});
    qztest_logcapture log;
    netto_variometer vario;
    vario.SetName("Netto");
    vario.Initialise();
    EXPECT_EQ(log.Count("WARNING: netto_variometer 'Netto' has no Body; it reads 0\n"), 1) << log.GetText();
    // Preset to 1 so that the zero below proves a write; the null state pointer means this path
    // must not read the state.
    double dy = 1.0;
    vario.GetDerivatives(0.0, nullptr, &dy);
    EXPECT_EQ(dy, 0.0);
    const double stale = 2.0;
    vario.SetStates(0.0, &stale);
    EXPECT_EQ(vario.GetVerticalSpeed(), 0.0);
    EXPECT_TRUE(wind.m_Queries.empty());
}

TEST(netto_variometer, StateTravelsWithTheModelSnapshotAndResetsToZero)
{
    instrument_wind wind({0.0, 0.0, 2.0});
    instrument_model m(instrument_Component("netto_variometer", "Netto", {"<[string8][Body][Fuselage]>"}));
    ASSERT_TRUE(m.run.IsRead());
    netto_variometer& vario = *m.run.Find<netto_variometer>("Netto");
    instrument_ExpectSnapshotRoundTrip(m, vario);
    // The state has to be clearly off zero here, or the check after Reset would prove nothing.
    EXPECT_GT(vario.GetVerticalSpeed(), 0.5);
    m.run.model.Reset({0.0, 0.0, 500.0}, qzmatrix3d());
    EXPECT_EQ(vario.GetVerticalSpeed(), 0.0);
}
