/*
 * Checks a gauge that derives vertical speed from the difference between a capsule pressure, its
 * one continuous state, and the static pressure it is bound to. The capsule follows the static
 * pressure with a lag, so a steady pressure reads zero and a changing one does not. Most tests
 * bind a local variable by address, which must outlive the gauge's use of it; the last one links
 * the gauge to a pitot tube in a loaded model.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/vertical_speed_indicator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(vertical_speed_indicator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(vertical_speed_indicator::GetType(), {{"StaticPressure", 0x4000000, "qzgetinput<double>"},
                                                                   {"VerticalSpeed", 0x8000000, "float64()"}});
    vertical_speed_indicator gauge;
    EXPECT_EQ(gauge.GetContinuousStateCount(), 1);
    EXPECT_EQ(gauge.GetCapsulePressure(), 101325.0);
}

TEST(vertical_speed_indicator, SettlesToZeroAtConstantPressure)
{
    for (const double pressure : {101325.0, 80000.0, 50000.0})
    {
        SCOPED_TRACE(pressure);
        vertical_speed_indicator gauge;
        instrument_BindInput(gauge, "StaticPressure", &pressure);
        body_stepper stepper;
        stepper.Add(&gauge);
        stepper.Prepare();
        // 40 s is about 20 time constants even at 50000 Pa, where the lag is slowest, so the
        // initial gap of 51325 Pa shrinks to far less than the 0.1 Pa allowed.
        stepper.Step(0.01, 4000);
        EXPECT_NEAR(gauge.GetVerticalSpeed(), 0.0, 0.01);
        EXPECT_NEAR(gauge.GetCapsulePressure(), pressure, 0.1);
    }
}

TEST(vertical_speed_indicator, CapsuleLagsWithTheTimeConstant101325PaOverThePressure)
{
    for (const double pressure : {101325.0, 50000.0})
    {
        SCOPED_TRACE(pressure);
        vertical_speed_indicator gauge;
        instrument_BindInput(gauge, "StaticPressure", &pressure);
        const double start = pressure + 100.0;
        // Sets the capsule directly, so the reading can be checked before any step is taken: 100
        // Pa above the outside gives about 8.004.
        gauge.SetStates(0.0, &start);
        EXPECT_NEAR(gauge.GetVerticalSpeed(), 100.0 * 0.08004230769230769, 1e-12); // capsule above: climbing
        body_stepper stepper;
        stepper.Add(&gauge);
        stepper.Prepare();
        stepper.Step(0.001, 2000);
        // At 101325 Pa the time constant is 1 s and 2 s leave 100 * e^-2 = 13.5 Pa. At 50000 Pa it
        // is 2.03 s and 37.3 Pa are left.
        const double expected = 100.0 * std::exp(-2.0 * pressure / 101325.0);
        EXPECT_NEAR(gauge.GetCapsulePressure() - pressure, expected, 0.01 * expected);
    }
}

TEST(vertical_speed_indicator, ReadsZeroAtOnceWhenPlacedOrReset)
{
    double pressure = 70000.0;
    vertical_speed_indicator gauge;
    instrument_BindInput(gauge, "StaticPressure", &pressure);
    // The capsule still holds its initial 101325 Pa against 70000 Pa outside, so there is a
    // reading for Place to remove.
    EXPECT_NE(gauge.GetVerticalSpeed(), 0.0);
    gauge.Place({0.0, 0.0, 3000.0}, qzmatrix3d());
    EXPECT_EQ(gauge.GetVerticalSpeed(), 0.0);
    // The gauge reads through the bound pointer, so AfterReset must pick up this new value rather
    // than the 70000 Pa it saw before.
    pressure = 60000.0;
    gauge.AfterReset();
    EXPECT_EQ(gauge.GetVerticalSpeed(), 0.0);
    EXPECT_EQ(gauge.GetCapsulePressure(), 60000.0);
}

TEST(vertical_speed_indicator, StateTravelsWithTheModelSnapshotAndResetsToZero)
{
    // Bound to a pitot tube on a falling body: the pressure it reads keeps rising.
    instrument_model m(
        instrument_Component("pitot_tube", "Pitot", {"<[string8][Body][Fuselage]>"}) +
        instrument_Component("vertical_speed_indicator", "Vario", {"<[input][StaticPressure][Pitot.StaticPressure]>"}));
    ASSERT_TRUE(m.run.IsRead());
    vertical_speed_indicator& vario = *m.run.Find<vertical_speed_indicator>("Vario");
    // Brings the capsule level with the tube's pressure first, so that the reading below comes
    // from the fall and not from a gap at the start.
    vario.AfterReset();
    instrument_ExpectSnapshotRoundTrip(m, vario);
    EXPECT_LT(vario.GetVerticalSpeed(), -0.1); // sinking

    m.run.model.Reset({0.0, 0.0, 1000.0}, qzmatrix3d());
    EXPECT_EQ(vario.GetVerticalSpeed(), 0.0);
    // Compared exactly: after a reset the capsule takes the pressure at the new position as it is,
    // without a lag.
    EXPECT_EQ(vario.GetCapsulePressure(), qzatmosphere_GetPressure({0.0, 0.0, 1000.0}));
}
