/*
 * Checks the aerobatic trainer as data and in flight: the generator program must reproduce its
 * files, the loaded model must report the right flags and mass, and at full throttle it must lift
 * its own weight on thrust alone. Each flying run loads its own harness first, then places the
 * airplane, sets the throttle and steps the simulation, and only then reads the results.
 */
#include "flight/qzflight_harness.h"
#include "physics/aero/aeropropeller.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/modelinformation.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace
{
const std::string kAeroFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40aero";
const char* const kAeroFiles[] = {"trainer40aero.qzd", "trainer40aero.qzc", "trainer40aero.qzb"};
constexpr double kAeroMass = 2.5; // kg, the trainer's airframe (tools/make_trainer)
} // namespace

TEST(trainer40aero, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainer40aero_generate");
    std::string errors;
    const std::string arguments =
        "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft' trainer40aero";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0) << errors;
    for (const char* name : kAeroFiles)
    {
        // Contents are compared in full, so a change to the generator has to be committed together
        // with the files it then writes.
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kAeroFolder + "/" + name))
            << name;
    }
}

TEST(trainer40aero, IsAnAerobaticAirplane)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kAeroFolder, "trainer40aero"));
    const modelinformation& info = flight.model.GetInformation();
    EXPECT_TRUE(info.m_Airplane);
    EXPECT_TRUE(info.m_Aerobatic);
    EXPECT_NEAR(flight.Body().GetMass(), kAeroMass, 1e-9);
}

TEST(trainer40aero, StandingNoseUpAtFullThrottleItClimbsOnItsPropeller)
{
    // Held nose-up, the propeller's own thrust once the shaft has settled: at least 1.5 times the weight, so that
    // the torque trainer has a margin to hold it.
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kAeroFolder, "trainer40aero"));
    const double noseUp = 0.5 * std::numbers::pi;
    flight.Place({0.0, 0.0, 1.0}, noseUp, 0.0);
    // Holding the body keeps the airplane in place during the 4 s of spin-up, so the thrust read
    // below is the static one.
    flight.Body().SetHeld(true);
    flight.controller.Set("Throttle", 1.0f);
    flight.Fly(4.0);
    const aeropropeller* propeller = flight.Find<aeropropeller>("Propeller");
    ASSERT_NE(propeller, nullptr);
    const double ratio = propeller->GetThrust() / (kAeroMass * rigidbody::kGravity);
    std::printf("static thrust %.1f N, %.2f times the weight\n", propeller->GetThrust(), ratio);
    RecordProperty("StaticThrustOverWeight", std::to_string(ratio));
    EXPECT_GE(ratio, 1.5);

    // Let go standing on its tail, nothing holding its attitude: it rises off the ground at once.
    qzflight_harness free;
    ASSERT_TRUE(free.Load(kAeroFolder, "trainer40aero"));
    free.Place({0.0, 0.0, 1.0}, noseUp, 0.0);
    free.controller.Set("Throttle", 1.0f);
    free.Fly(1.5);
    const qzvector3d position = free.Body().GetPosition();
    std::printf("after 1.5 s: %.2f m up, %.2f m off the vertical\n", position.z - 1.0,
                std::hypot(position.x, position.y));
    // From rest, 5 m in 1.5 s takes a mean of 2 · 5 / 1.5² ≈ 4.4 m/s² upward; a steady thrust of
    // 1.5 times the weight would give about 4.9 before drag.
    EXPECT_GT(position.z - 1.0, 5.0);
}
