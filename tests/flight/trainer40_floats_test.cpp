#include "flight/qzflight_harness.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/swimmer.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const std::string kFloatsFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40floats";
const char* const kFloatsFiles[] = {"trainer40floats.qzd", "trainer40floats.qzc", "trainer40floats.qzb"};

// The generator's figures (tools/make_trainer).
constexpr double kFloatsMass = 2.5;                 // kg
constexpr double kBottomArea = 2.0 * 0.9 * 0.06;    // m², both float bottoms, also their waterplane
constexpr double kBottomZ = -0.20 - 0.5 * 0.045;    // m, float bottoms below the centre of gravity
constexpr double kFloatCentreX = 4.0 * 0.045 / 4.0; // m, the floats' waterplane centre ahead of it
constexpr double kFloatCentreY = 0.25;              // m, either side
constexpr double kRho = swimmer::kWaterDensity;     // kg/m³
constexpr double kLakeBottom = -3.0;                // m: the floats' hulls stand on the ground under the water
constexpr double kFloatsPi = 3.14159265358979323846;
const double kRestDepth = kFloatsMass / (kRho * kBottomArea); // m, Archimedes

// The depth of the float bottoms below the water at level 0 at the centre of gravity.
double Immersion(const qzflight_harness& flight)
{
    return -(flight.Body().GetPosition().z + kBottomZ);
}

// The mean depth of the two bottoms below the wavy surface the swimmers see (level 0 less the wave offset), at the
// centres of their waterplanes.
double ImmersionBelowTheWaves(const qzflight_harness& flight)
{
    double sum = 0.0;
    for (const double y : {kFloatCentreY, -kFloatCentreY})
    {
        const qzvector3d p = flight.Body().BodyToWorldPoint({kFloatCentreX, y, kBottomZ});
        sum += -p.z - swimmer::GetWaveOffset(p.y, flight.GetTime());
    }
    return sum / 2.0;
}

// Heading of the nose in the level plane, rad from +x.
double Heading(const qzflight_harness& flight)
{
    const qzvector3d nose = flight.Body().GetAxisX();
    return std::atan2(nose.y, nose.x);
}

// Set on calm water with the bottoms at the given depth, engine off.
void SetOnWater(qzflight_harness& flight, double depth)
{
    qzflight_harness::SetWater(0.0);
    flight.Place({0.0, 0.0, -kBottomZ - depth}, 0.0, 0.0);
    flight.controller.Set("Throttle", -1.0f);
}

// In-water event records the model's swimmers write in one message round.
int InWaterEvents(qzflight_harness& flight)
{
    qzmessagepump pump;
    int events = 0;
    for (const char* name : {"LeftFloat", "RightFloat"})
    {
        swimmer* float_ = flight.Find<swimmer>(name);
        float_->WriteMessages(pump);
        pump.ForEachRecord([&](const qzmessagepump_record& record)
                           { events += record.GetID() == uint32_t(float_->GetEventID()) ? 1 : 0; });
        pump.Clear();
    }
    return events;
}
} // namespace

TEST(trainer40floats, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainer40floats_generate");
    std::string errors;
    const std::string arguments =
        "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft' trainer40floats";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0) << errors;
    for (const char* name : kFloatsFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kFloatsFolder + "/" + name))
            << name;
    }
}

TEST(trainer40floats, GeneratorFailsCleanlyIntoAFolderThatCannotBeWritten)
{
    qztest_tempfolder folder("trainer40floats_unwritable");
    // A plain file where the output folder should be: nothing can be written below it, whoever runs the test.
    qztest_tempfolder::Write(folder.File("blocker"), {'x'});
    std::vector<std::vector<uint8_t>> committed;
    for (const char* name : kFloatsFiles)
    {
        committed.push_back(qztest_tempfolder::Read(kFloatsFolder + "/" + name));
    }
    std::string errors;
    const std::string arguments =
        "'" + folder.File("blocker") + "/out' '" + QZ_SOURCE_DIR + "/data/aircraft' trainer40floats";
    EXPECT_NE(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0);
    EXPECT_NE(errors.find("make_trainer: cannot write"), std::string::npos) << errors;
    EXPECT_EQ(qztest_tempfolder::Read(folder.File("blocker")), std::vector<uint8_t>{'x'});
    for (size_t i = 0; i < std::size(kFloatsFiles); ++i)
    {
        EXPECT_EQ(qztest_tempfolder::Read(kFloatsFolder + "/" + kFloatsFiles[i]), committed[i]) << kFloatsFiles[i];
    }
}

TEST(trainer40floats, IsAFloatPlaneWhoseFloatsHaveTheirMeshes)
{
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(kFloatsFolder, "trainer40floats"));
    EXPECT_NE(flight.model.GetInformation().m_Flags & modelinformation::kFloatPlane, 0u);
    for (const char* name : {"LeftFloat", "RightFloat"})
    {
        const swimmer* float_ = flight.Find<swimmer>(name);
        ASSERT_NE(float_, nullptr) << name;
        EXPECT_FALSE(float_->IsInert()) << name;
        EXPECT_EQ(float_->GetTriangleCount(), 12u) << name;
    }
}

// Outside reference: Archimedes. At rest the displaced water weighs what the model weighs: the bottoms sit
// m / (ρ A) deep, averaged over the slow waves.
TEST(trainer40floats, FloatsAtTheDepthWhereTheDisplacedWaterWeighsTheModel)
{
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(kFloatsFolder, "trainer40floats"));
    SetOnWater(flight, kRestDepth);
    flight.Fly(5.0);
    double sum = 0.0;
    int samples = 0;
    for (int i = 0; i < 300; ++i)
    {
        flight.Frame(1.0 / 60.0);
        sum += ImmersionBelowTheWaves(flight);
        ++samples;
    }
    const double depth = sum / samples;
    std::printf("immersion %.5f m, Archimedes %.5f m\n", depth, kRestDepth);
    EXPECT_NEAR(depth, kRestDepth, 0.02 * kRestDepth);
    EXPECT_LT(std::fabs(flight.BodyRates().y), 0.05);
}

// Outside reference: a wall-sided float heaves like a spring of stiffness ρ g A: T = 2π √(m / (ρ g A)).
TEST(trainer40floats, HeavesWithThePeriodOfItsWaterplaneStiffness)
{
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(kFloatsFolder, "trainer40floats"));
    SetOnWater(flight, kRestDepth);
    flight.Fly(5.0);
    const double rest = ImmersionBelowTheWaves(flight);
    const qzvector3d at = flight.Body().GetPosition();
    flight.Place({at.x, at.y, at.z + 0.02}, 0.0, 0.0);
    const double period = 2.0 * kFloatsPi * std::sqrt(kFloatsMass / (kRho * swimmer::kGravity * kBottomArea));
    // Crossings of the rest immersion either way, interpolated between frames of 1 ms: five span two periods.
    std::vector<double> crossings;
    const double d = 0.001;
    double before = ImmersionBelowTheWaves(flight) - rest;
    for (int i = 0; i < 2000 && crossings.size() < 5; ++i)
    {
        flight.Frame(d);
        const double now = ImmersionBelowTheWaves(flight) - rest;
        if ((before < 0.0) != (now < 0.0))
        {
            crossings.push_back(flight.GetTime() - d * now / (now - before));
        }
        before = now;
    }
    ASSERT_EQ(crossings.size(), 5u);
    const double measured = (crossings[4] - crossings[0]) / 2.0;
    std::printf("heave period %.4f s, expected %.4f s\n", measured, period);
    EXPECT_NEAR(measured, period, 0.05 * period);
}

// The pilot opens the throttle, holds a little up elevator and keeps the wings level and the nose on its heading with
// the sticks, as on any take-off; the water rudder keeps the floats tracking behind the nose.
TEST(trainer40floats, TakesOffFromTheWaterRunningStraight)
{
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(kFloatsFolder, "trainer40floats"));
    SetOnWater(flight, kRestDepth);
    flight.Fly(2.0);
    EXPECT_EQ(InWaterEvents(flight), 2);
    const double heading = Heading(flight);
    flight.controller.Set("Throttle", 1.0f);
    flight.controller.Set("Elevator", -0.3f);
    double airborne = -1.0;
    double worstHeading = 0.0;
    for (int i = 0; i < 60 * 30 && airborne < 0.0; ++i)
    {
        const double error = Heading(flight) - heading;
        flight.controller.Set("Aileron", float(-2.0 * flight.Body().GetAxisY().z));
        flight.controller.Set("Rudder", float(10.0 * error));
        flight.Frame(1.0 / 60.0);
        worstHeading = std::max(worstHeading, std::fabs(Heading(flight) - heading));
        const bool wet =
            flight.Find<swimmer>("LeftFloat")->IsInWater() || flight.Find<swimmer>("RightFloat")->IsInWater();
        if (!wet && Immersion(flight) < -0.05)
        {
            airborne = flight.GetTime();
        }
    }
    ASSERT_GT(airborne, 0.0) << "still on the water after 30 s at " << flight.Body().GetVelocity().x << " m/s";
    std::printf("airborne after %.1f s at %.1f m/s, heading within %.1f degrees\n", airborne - 2.0,
                flight.Body().GetVelocity().x, worstHeading * 180.0 / kFloatsPi);
    EXPECT_LT(worstHeading, 5.0 * kFloatsPi / 180.0);
    EXPECT_EQ(InWaterEvents(flight), 0);
    const double z = flight.Body().GetPosition().z;
    flight.Fly(2.0);
    EXPECT_GT(flight.Body().GetPosition().z, z + 1.0) << "climbs";
    EXPECT_EQ(InWaterEvents(flight), 0);
}

TEST(trainer40floats, AFloatWithoutItsGeometryIsInertAndTheOtherStillFloats)
{
    qztest_tempfolder folder("trainer40floats_lost");
    std::vector<uint8_t> definition = qztest_tempfolder::Read(kFloatsFolder + "/trainer40floats.qzd");
    std::string text(definition.begin(), definition.end());
    const std::string from = "<[string8][Geometry][rightfloat]>";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "<[string8][Geometry][nosuchfloat]>");
    qztest_tempfolder::Write(folder.File("trainer40floats.qzd"), std::vector<uint8_t>(text.begin(), text.end()));
    for (const char* name : {"trainer40floats.qzc", "trainer40floats.qzb"})
    {
        qztest_tempfolder::Write(folder.File(name), qztest_tempfolder::Read(kFloatsFolder + "/" + name));
    }
    qztest_logcapture log;
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(folder.GetPath().string(), "trainer40floats"));
    EXPECT_TRUE(flight.Find<swimmer>("RightFloat")->IsInert());
    EXPECT_FALSE(flight.Find<swimmer>("LeftFloat")->IsInert());
    EXPECT_EQ(log.Count("swimmer 'RightFloat' has no hull mesh"), 1) << log.GetText();
    SetOnWater(flight, kRestDepth);
    flight.Fly(1.0);
    EXPECT_TRUE(flight.Find<swimmer>("LeftFloat")->IsInWater());
    EXPECT_FALSE(flight.Find<swimmer>("RightFloat")->IsInWater());
}

// The water contacts come from the floats' waterlines: both floats send one in every frame, at rest and taxiing
// under throttle alike, not only when the model drops onto the water.
TEST(trainer40floats, BothFloatsSendTheirWaterlineInEveryFrameAtRestAndTaxiing)
{
    qzflight_harness flight(kLakeBottom);
    ASSERT_TRUE(flight.Load(kFloatsFolder, "trainer40floats"));
    SetOnWater(flight, kRestDepth);
    flight.Fly(2.0);
    for (const float throttle : {-1.0f, 0.3f, 0.6f})
    {
        SCOPED_TRACE(throttle);
        flight.controller.Set("Throttle", throttle);
        int waterlines = 0;
        const int frames = 120;
        for (int i = 0; i < frames; ++i)
        {
            flight.Frame(1.0 / 60.0);
            qzmessagepump pump;
            for (const char* name : {"LeftFloat", "RightFloat"})
            {
                swimmer* float_ = flight.Find<swimmer>(name);
                float_->WriteMessages(pump);
                pump.ForEachRecord([&](const qzmessagepump_record& record)
                                   { waterlines += record.GetID() == uint32_t(float_->GetWaterlineID()) ? 1 : 0; });
                pump.Clear();
            }
        }
        EXPECT_EQ(waterlines, 2 * frames);
    }
    EXPECT_GT(flight.Body().GetVelocity().x, 2.0) << "taxiing";
}
