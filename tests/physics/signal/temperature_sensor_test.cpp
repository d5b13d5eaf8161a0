/*
 * Checks that the temperature sensor follows the air temperature at its body's position.
 * AfterReset puts the reading on the air temperature at once; while stepping, the reading
 * approaches it exponentially at the rate TimeConstant. The remaining tests cover the declared
 * members, a sensor without a body, and the sensor inside a loaded model with snapshot and reset.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/temperature_sensor.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(temperature_sensor, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(
        temperature_sensor::GetType(),
        {{"Body", 0x10000, "pointer"}, {"TimeConstant", 0, "float64"}, {"Temperature", 0x8000000, "float64()"}});
    temperature_sensor sensor;
    EXPECT_EQ(sensor.GetContinuousStateCount(), 1);
}

TEST(temperature_sensor, ReadsTheStandardAtmosphereAtOnceAfterAReset)
{
    rigidbody body;
    instrument_PrepareBody(body, {0.0, 0.0, 1000.0});
    temperature_sensor sensor;
    sensor.SetBody(&body);
    EXPECT_EQ(sensor.GetTemperature(), 288.0); // before the first reset
    sensor.AfterReset();
    // The standard atmosphere loses 6.5 K per 1000 m: 288.15 − 6.5 = 281.65 K.
    EXPECT_NEAR(sensor.GetTemperature(), 281.65, 1e-9);
}

TEST(temperature_sensor, FollowsAStepOfTheAirTemperatureWithItsLag)
{
    // TimeConstant is a rate: 0.1/s lags by 10 s, 1/s by 1 s.
    const struct
    {
        double rate;
        double seconds;
    } cases[] = {{0.1, 10.0}, {1.0, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        rigidbody body;
        instrument_PrepareBody(body);
        temperature_sensor sensor;
        sensor.SetBody(&body);
        *static_cast<double*>(temperature_sensor::GetType().FindProperty("TimeConstant", 12)->GetAddress(&sensor)) =
            c.rate;
        // The reset settles the sensor at sea level first, so the later jump in height is the only
        // thing it has to follow.
        sensor.AfterReset();
        EXPECT_NEAR(sensor.GetTemperature(), instrument_IsaTemperature(0.0), 1e-9);

        // The body is carried to 1000 m at once: the air is 6.5 K colder there.
        body.SetMotion({0.0, 0.0, 1000.0}, {}, qzquaterniond(), {});
        body_stepper stepper;
        // Only the sensor is stepped. The body is not, so it stays at 1000 m and the air
        // temperature is constant.
        stepper.Add(&sensor);
        stepper.Prepare();
        const int steps = static_cast<int>(std::lround(c.seconds / 0.001));
        stepper.Step(0.001, steps);
        // After one time constant 1/e of the 6.5 K is left, about 2.39 K.
        const double expected = 6.5 * std::exp(-1.0);
        EXPECT_NEAR(sensor.GetTemperature() - instrument_IsaTemperature(1000.0), expected, 0.01 * expected);
    }
}

TEST(temperature_sensor, WithoutBodyWarnsOnceAndReadsZero)
{
    // The capture has to exist before Initialise, which writes the warning.
    qztest_logcapture log;
    temperature_sensor sensor;
    sensor.SetName("Thermo");
    sensor.Initialise();
    EXPECT_EQ(log.Count("WARNING: temperature_sensor 'Thermo' has no Body; it reads 0\n"), 1) << log.GetText();
    sensor.AfterReset();
    // Starts at 1 so that the 0 below proves the derivative was written. The state pointer is
    // null, so the call must manage without reading it.
    double dy = 1.0;
    sensor.GetDerivatives(0.0, nullptr, &dy);
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(sensor.GetTemperature(), 0.0);
}

TEST(temperature_sensor, StateTravelsWithTheModelSnapshotAndResetsToTheAir)
{
    instrument_model m(instrument_Component("temperature_sensor", "Thermo", {"<[string8][Body][Fuselage]>"}));
    ASSERT_TRUE(m.run.IsRead());
    temperature_sensor& sensor = *m.run.Find<temperature_sensor>("Thermo");
    instrument_ExpectSnapshotRoundTrip(m, sensor); // from 288.0 K toward the 288.15 K of sea level
    m.run.model.Reset({0.0, 0.0, 1000.0}, qzmatrix3d());
    EXPECT_NEAR(sensor.GetTemperature(), 281.65, 1e-9);
}
