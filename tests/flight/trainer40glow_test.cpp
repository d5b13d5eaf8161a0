/*
 * Tests the glow-engined trainer against its generator, its engine's published power curve and the
 * electric trainer. PublishedPower turns a shaft speed into the power expected there, which the
 * held run compares with what the engine delivers and the propeller absorbs. TakeOff flies one
 * aircraft from standstill through lift-off, and the last test runs it on both trainers so that
 * their rolls and climbs come from the same procedure.
 */
#include "core/memory/qzmemory.h"
#include "flight/qzflight_harness.h"
#include "physics/aero/aeropropeller.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/power/driveshaft.h"
#include "physics/power/enginebasic.h"
#include "physics/power/fueltank.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const std::string kGlowFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40glow";
const std::string kElectricFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";
constexpr double kGlowPi = 3.14159265358979323846;

// The engine's full-throttle curve as its maker publishes it (tools/make_trainer): rpm and W.
constexpr double kCurveRpm[] = {4000.0, 6000.0, 8000.0, 10000.0, 12000.0, 14000.0, 16000.0, 18000.0};
constexpr double kCurvePower[] = {230.0, 390.0, 540.0, 680.0, 800.0, 890.0, 930.0, 870.0};

// The published curve read at a shaft speed (rad/s), straight between its points.
double PublishedPower(double speed)
{
    const double rpm = speed * 60.0 / (2.0 * kGlowPi);
    const size_t n = std::size(kCurveRpm);
    // Outside the table the curve is held flat at its end values: 3000 rpm reads 230 W, 20,000 rpm
    // reads 870 W.
    if (rpm <= kCurveRpm[0])
    {
        return kCurvePower[0];
    }
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // The points ascend and rpm is already above the first, so the first upper end beyond it
        // closes the right interval.
        if (rpm < kCurveRpm[i + 1])
        {
            // At 13,000 rpm, f = (13,000 − 12,000) / 2000 = 0.5, giving 800 + 0.5 · 90 = 845 W.
            const double f = (rpm - kCurveRpm[i]) / (kCurveRpm[i + 1] - kCurveRpm[i]);
            return kCurvePower[i] + f * (kCurvePower[i + 1] - kCurvePower[i]);
        }
    }
    return kCurvePower[n - 1];
}

const char* const kGlowFiles[] = {"trainer40glow.qzd", "trainer40glow.qzc", "trainer40glow.qzb"};

// Takes off from rest at full throttle; the distance rolled to lift-off (negative: none within 12 s) and the height
// gained in the 5 s after it.
struct take_off
{
    double roll = -1.0; // m
    double climb = 0.0; // m in 5 s
};

take_off TakeOff(const std::string& folder, const char* name)
{
    take_off result;
    qzflight_harness flight;
    if (!flight.Load(folder, name))
    {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the caller gets a roll of −1.
        ADD_FAILURE() << name;
        return result;
    }
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    // Half a second with the throttle at the bottom lets the airplane settle on its wheels before
    // x0 is read.
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(0.5);
    flight.controller.Set("Throttle", 1.0f);
    const double x0 = flight.Body().GetPosition().x;
    for (int i = 0; i < 60 * 12 && result.roll < 0.0; ++i)
    {
        flight.Frame(1.0 / 60.0);
        double load = 0.0;
        for (const char* wheel : {"NoseWheel", "LeftWheel", "RightWheel"})
        {
            load += flight.Find<wheelhull>(wheel)->GetLoad();
        }
        // Unloaded wheels alone could be a bounce, so the body must also be above 0.34 m, 0.1 m
        // over the height it was placed at. Setting roll ends the loop.
        if (load == 0.0 && flight.Body().GetPosition().z > 0.24 + 0.1)
        {
            result.roll = flight.Body().GetPosition().x - x0;
        }
    }
    // The loop may also have ended at the 12 s limit, so climb counts as height after lift-off
    // only when roll is not negative.
    const double z0 = flight.Body().GetPosition().z;
    flight.Fly(5.0);
    result.climb = flight.Body().GetPosition().z - z0;
    return result;
}
} // namespace

TEST(trainer40glow, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainer40glow_generate");
    std::string errors;
    const std::string arguments =
        "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft' trainer40glow";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0) << errors;
    for (const char* name : kGlowFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kGlowFolder + "/" + name))
            << name;
    }
}

TEST(trainer40glow, FliesOnAGlowEngineAndATankInPlaceOfTheBatteryAndMotor)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kGlowFolder, "trainer40glow"));
    EXPECT_EQ(flight.Find<qzuniverse>("Battery"), nullptr);
    EXPECT_EQ(flight.Find<qzuniverse>("Motor"), nullptr);
    enginebasic* engine = flight.Find<enginebasic>("Engine");
    fueltank* tank = flight.Find<fueltank>("Tank");
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(tank, nullptr);
    // The highest entry of kCurvePower, reached at 16,000 rpm.
    EXPECT_EQ(engine->GetPowerMax(), 930.0);
    qzmodel_summary summary;
    for (qzuniverse* component : flight.model.GetComponents())
    {
        component->AccumulateSummary(summary);
    }
    EXPECT_EQ(summary.engineCount, 1);
    // The tank runs down by one a second of flight.
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    flight.Fly(3.0);
    EXPECT_NEAR(tank->GetFuelQuantity(), 600.0 - 3.0, 1e-6);
}

TEST(trainer40glow, HeldAtFullThrottleTheShaftSettlesWhereThePropellerMeetsTheCurve)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kGlowFolder, "trainer40glow"));
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    flight.Body().SetHeld(true);
    flight.controller.Set("Throttle", 1.0f);
    flight.Fly(4.0);
    const driveshaft* shaft = flight.Find<driveshaft>("Shaft");
    const enginebasic* engine = flight.Find<enginebasic>("Engine");
    const aeropropeller* propeller = flight.Find<aeropropeller>("Propeller");
    ASSERT_NE(shaft, nullptr);
    const double before = shaft->GetRotationSpeed();
    flight.Fly(1.0);
    const double speed = shaft->GetRotationSpeed();
    // The power balance below holds only at constant speed, since a shaft still accelerating takes
    // up part of the engine's power. Near 13,000 rpm, about 1361 rad/s, the allowed change over
    // the second is about 1.4 rad/s.
    EXPECT_NEAR(speed, before, 1e-3 * speed) << "the shaft speed has not settled";
    const double enginePower = engine->GetTorque() * speed;
    // The propeller's torque opposes the rotation, so the minus sign makes the power it absorbs
    // positive.
    const double propellerPower = -propeller->GetShaftTorque() * speed;
    std::printf("held at full throttle: %.0f rpm, engine %.1f W, curve %.1f W, propeller %.1f W, thrust %.2f N\n",
                speed * 60.0 / (2.0 * kGlowPi), enginePower, PublishedPower(speed), propellerPower,
                propeller->GetThrust());
    EXPECT_NEAR(enginePower, PublishedPower(speed), 0.01 * PublishedPower(speed));
    EXPECT_NEAR(enginePower, propellerPower, 0.01 * propellerPower);
    // The 12 × 6 inch propeller holds the engine below its peak on the ground, between 12,000 and 14,000 rpm.
    EXPECT_GT(speed * 60.0 / (2.0 * kGlowPi), 12000.0);
    EXPECT_LT(speed * 60.0 / (2.0 * kGlowPi), 14000.0);
}

TEST(trainer40glow, TakesOffAndClimbsAsTheElectricTrainerDoes)
{
    const take_off glow = TakeOff(kGlowFolder, "trainer40glow");
    const take_off electric = TakeOff(kElectricFolder, "trainer40");
    std::printf("lift-off after %.1f m (electric %.1f m), then %.1f m climbed in 5 s (electric %.1f m)\n", glow.roll,
                electric.roll, glow.climb, electric.climb);
    // This has to come before the comparisons: a roll of −1, meaning no lift-off, would pass both
    // upper limits below.
    ASSERT_GT(glow.roll, 0.0) << "no lift-off";
    ASSERT_GT(electric.roll, 0.0);
    // The same airframe with about three times the electric trainer's shaft power: airborne sooner, climbing faster.
    EXPECT_LT(glow.roll, 60.0);
    EXPECT_LE(glow.roll, electric.roll);
    EXPECT_GT(glow.climb, 1.5);
    EXPECT_GE(glow.climb, electric.climb);
}
