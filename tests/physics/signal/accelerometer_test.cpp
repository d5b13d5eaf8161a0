/*
 * Tests an accelerometer that measures through a small test mass tied to a body by a spring and
 * damper. The meter creates the mass through CreateDependent, derives its reading from the mass's
 * displacement, and in Compute tracks the extremes and applies the force. Tests that drive the
 * parts by hand initialise the meter, create and initialise the mass, then place it. The others
 * run a whole model or leave out the body or the mass to check that the meter stays at 0.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/pointmass.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/signal/accelerometer.h"
#include "physics/signal/instrument_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The key is looked up with length 2, so it has to be one of the two-character vector members such
// as R0 or Z0.
void SetAccelerometerVector(accelerometer& meter, const char* key, const qzvector3d& value)
{
    *static_cast<qzvector3d*>(accelerometer::GetType().FindProperty(key, 2)->GetAddress(&meter)) = value;
}

// The test mass put at position with velocity, its force reset to its weight, as a sub-step starts.
void PutTestMass(pointmass& mass, const qzvector3d& position, const qzvector3d& velocity = {})
{
    // The state holds the position first, then the velocity.
    const double y[6] = {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z};
    mass.SetStates(0.0, y);
}
} // namespace

TEST(accelerometer, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(accelerometer::GetType(), {{"Body", 0x10000, "pointer"},
                                                        {"R0", 0x10, "vector3_float64"},
                                                        {"X0", 0x10, "vector3_float64"},
                                                        {"Y0", 0x10, "vector3_float64"},
                                                        {"Z0", 0x10, "vector3_float64"},
                                                        {"Acceleration", 0x8000000, "float64()"},
                                                        {"MaximumPositiveAcceleration", 0x8000000, "float64()"},
                                                        {"MaximumNegativeAcceleration", 0x8000000, "float64()"}});
}

TEST(accelerometer, MakesItsTestMassOnceAndOnlyWithABody)
{
    rigidbody body;
    instrument_PrepareBody(body);
    accelerometer meter;
    meter.SetName("G");
    meter.SetBody(&body);
    SetAccelerometerVector(meter, "R0", {0.5, 0.25, -0.1});
    qzuniverse* made = meter.CreateDependent();
    ASSERT_NE(made, nullptr);
    pointmass* mass = qzuniverse_As<pointmass>(made);
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass, meter.GetTestBody());
    EXPECT_EQ(mass->GetName(), qzstring("GTestBody"));
    EXPECT_EQ(mass->GetMass(), 0.01);
    EXPECT_EQ(mass->GetR0().x, 0.5);
    EXPECT_EQ(mass->GetR0().z, -0.1);
    // The meter already has its test mass, so a second call makes nothing. The caller owns the
    // first one and destroys it below.
    EXPECT_EQ(meter.CreateDependent(), nullptr);
    qzmemory_Destroy(made);

    accelerometer loose;
    EXPECT_EQ(loose.CreateDependent(), nullptr);
}

TEST(accelerometer, AtRestReadsGravityAlongZ0)
{
    // The reading is 9.81 times the z part of Z0 after scaling to unit length: "0 0 -2" gives
    // -9.81 rather than -19.62, and "0 1 1" gives 9.81 * 0.7071 = 6.937.
    const struct
    {
        const char* z0;
        double reading;
    } cases[] = {{"0 0 1", 9.81}, {"0 0 -2", -9.81}, {"1 0 0", 0.0}, {"0 1 1", 9.81 * std::sqrt(0.5)}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z0);
        instrument_model m(instrument_Component("accelerometer", "G",
                                                {"<[string8][Body][Fuselage]>", "<[vector3][R0][0.2 0 0.1]>",
                                                 std::string("<[vector3][Z0][") + c.z0 + "]>"}));
        ASSERT_TRUE(m.run.IsRead());
        m.GetBody().SetHeld(true);
        accelerometer& meter = *m.run.Find<accelerometer>("G");
        m.run.model.Reset({0.0, 0.0, 100.0}, qzmatrix3d());
        // 2500 steps of 0.0002 s are 0.5 s. With 0.01 kg on 100 N/m and 2 N s/m the mass is
        // critically damped at a rate of 100 per second, so the start-up motion has died out long
        // before the reading is taken.
        m.run.Step(0.0002, 2500);
        EXPECT_NEAR(meter.GetAcceleration(), c.reading, 1e-6);
        EXPECT_EQ(instrument_Read(meter, "Acceleration"), meter.GetAcceleration());
    }
}

TEST(accelerometer, ExtremesStartAtGravityAfterAResetAndMoveOneAtATime)
{
    rigidbody body;
    instrument_PrepareBody(body);
    accelerometer meter;
    meter.SetBody(&body);
    meter.Initialise();
    pointmass* mass = qzuniverse_As<pointmass>(meter.CreateDependent());
    ASSERT_NE(mass, nullptr);
    mass->Initialise();
    // Both extremes start at 9.81, the reading at rest, not at 0; otherwise a meter at rest would
    // report a minimum of 0 it never measured.
    meter.AfterReset();
    EXPECT_EQ(meter.GetMaximumPositiveAcceleration(), 9.81);
    EXPECT_EQ(meter.GetMaximumNegativeAcceleration(), 9.81);

    // The test mass 2 mm below its anchor reads 20 m/s²: only the maximum rises.
    PutTestMass(*mass, {0.0, 0.0, -0.002});
    meter.Compute(0.0);
    // 100 N/m * 0.002 m / 0.01 kg = 20 m/s².
    EXPECT_NEAR(meter.GetAcceleration(), 20.0, 1e-9);
    EXPECT_NEAR(meter.GetMaximumPositiveAcceleration(), 20.0, 1e-9);
    EXPECT_EQ(meter.GetMaximumNegativeAcceleration(), 9.81);
    // The spring pulls it back up and the damper brakes it: −100·e − 2·ė on top of its weight.
    EXPECT_NEAR(mass->GetForce().z, 0.2 - 0.01 * 9.81, 1e-12);

    // 0.5 mm above: −5 m/s² lowers only the minimum.
    PutTestMass(*mass, {0.0, 0.0, 0.0005}, {0.0, 0.0, 1.0});
    // The upward velocity of 1 m/s adds 2 N of damping to the force but does not enter the
    // reading, which stays at -100 * 0.0005 / 0.01 = -5.
    meter.Compute(0.0);
    EXPECT_NEAR(meter.GetMaximumPositiveAcceleration(), 20.0, 1e-9);
    EXPECT_NEAR(meter.GetMaximumNegativeAcceleration(), -5.0, 1e-9);
    EXPECT_NEAR(mass->GetForce().z, -0.05 - 2.0 - 0.01 * 9.81, 1e-12);

    meter.AfterReset();
    EXPECT_EQ(meter.GetMaximumPositiveAcceleration(), 9.81);
    EXPECT_EQ(meter.GetMaximumNegativeAcceleration(), 9.81);
    qzmemory_Destroy(mass);
}

TEST(accelerometer, AxisOfNoLengthFallsBackWithAWarning)
{
    rigidbody body;
    instrument_PrepareBody(body);
    accelerometer meter;
    meter.SetName("G");
    meter.SetBody(&body);
    SetAccelerometerVector(meter, "Z0", {0.0, 0.0, 0.0});
    // The capture has to exist before Initialise, which writes the warning.
    qztest_logcapture log;
    meter.Initialise();
    EXPECT_EQ(log.Count("WARNING: accelerometer 'G' has an axis X0, Y0 or Z0 of no length; the default axis is used\n"),
              1)
        << log.GetText();
    pointmass* mass = qzuniverse_As<pointmass>(meter.CreateDependent());
    ASSERT_NE(mass, nullptr);
    mass->Initialise();
    // 0.000981 m is the sag at rest: 0.01 kg * 9.81 / 100 N/m. The reading is taken without a
    // Compute, so it follows the mass's present position.
    PutTestMass(*mass, {0.0, 0.0, -0.000981});
    EXPECT_NEAR(meter.GetAcceleration(), 9.81, 1e-9); // along the default Z0, up
    qzmemory_Destroy(mass);
}

TEST(accelerometer, KeepsItsTestMassAcrossLoadingWritingAndResets)
{
    instrument_ExpectDependentLifecycle<pointmass>("accelerometer", "G", "TestBody", 0.01, {0.3, 0.1, 0.2});
}

TEST(accelerometer, WithoutBodyOrTestMassIsInert)
{
    qztest_logcapture log;
    accelerometer loose;
    loose.SetName("G");
    loose.Initialise();
    EXPECT_EQ(log.Count("WARNING: accelerometer 'G' has no Body; it reads 0\n"), 1) << log.GetText();
    loose.Compute(0.0);
    loose.AfterReset();
    EXPECT_EQ(loose.GetAcceleration(), 0.0);
    // Without a body, AfterReset leaves the extremes at 0 instead of setting them to 9.81.
    EXPECT_EQ(loose.GetMaximumPositiveAcceleration(), 0.0);

    // A body but no test mass (its allocation failed): nothing is read or pushed.
    rigidbody body;
    instrument_PrepareBody(body);
    accelerometer bare;
    bare.SetBody(&body);
    bare.Initialise();
    bare.Compute(0.0);
    EXPECT_EQ(bare.GetAcceleration(), 0.0);
    EXPECT_EQ(bare.GetMaximumNegativeAcceleration(), 0.0);
    // Compute must not load the body either when there is no test mass to react against.
    EXPECT_EQ(body.GetForce().z, 0.0);
}
