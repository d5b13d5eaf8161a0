#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "flight/qzflight_harness.h"
#include "graphics/bodies/graphics_wheel.h"
#include "graphics/rotors/propellergraphics.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/aerowing.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/model/qzmessagepump.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzgraphics.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace
{
const std::string kTrainerFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";
constexpr double kTrainerG = rigidbody::kGravity;

// The generator's figures the polar estimate uses (tools/make_trainer).
constexpr double kTrainerMass = 2.5;
constexpr double kTrainerWingArea = 0.375;
constexpr double kTrainerAspectRatio = 6.0;
constexpr double kTrainerCD0 = 0.045;
constexpr double kTrainerSpanEfficiency = 0.8;

constexpr double kTrainerSettle = 4.0; // s: the glide starts close to trim
constexpr double kTrainerWindow = 8.0; // s, about one period of the slow pitch oscillation

double Component(const qzvector3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Loading, flying and clearing: a take-off and climb, long enough for the wheels, the air and the power train to be
// busy. A minute of flight would cost about 18 s under the sanitizers; a quarter of it keeps the suite cheap.
constexpr double kMemoryFlight = 15.0; // s

const char* const kTrainerFiles[] = {"trainer40.qzd", "trainer40.qzc", "trainer40.qzb"};

// One drawn frame of the model as the scene makes it: every component's messages through a pump into the model's
// queue, delivered to the visual nodes, then each node's transform.
void DrawTrainerFrame(qzflight_harness& flight, qzmessagepump& pump)
{
    pump.Clear();
    for (qzuniverse* component : flight.model.GetComponents())
    {
        component->WriteMessages(pump);
    }
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record) {
            flight.model.QueueMessage(int32_t(record.GetID()), record.size, pump.GetData() + record.GetPayloadOffset());
        });
    flight.model.DeliverMessages();
    for (qzgraphics* node : flight.model.GetVisualNodes())
    {
        node->UpdateTransform();
    }
}

propellergraphics* TrainerPropellerNode(qzflight_harness& flight)
{
    for (qzgraphics* node : flight.model.GetVisualNodes())
    {
        if (auto* propeller = dynamic_cast<propellergraphics*>(node))
        {
            return propeller;
        }
    }
    return nullptr;
}

double TrainerSpeed(const rigidbody& body)
{
    const qzvector3d& v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST(trainer40, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainer40_generate");
    std::string errors;
    const std::string arguments = "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft'";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0) << errors;
    for (const char* name : kTrainerFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kTrainerFolder + "/" + name))
            << name;
    }
    // The trainer's red paint scheme comes from the generator too, all but its skin, which the texture tool paints,
    // and its preview, which make_previews draws (their tests check them).
    for (const char* name : {"red/red.tps"})
    {
        const std::vector<uint8_t> committed = qztest_tempfolder::Read(kTrainerFolder + "/" + name);
        EXPECT_FALSE(committed.empty()) << name;
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), committed) << name;
    }
}

// The wing's link to the propeller (its slipstream) is kept as the reader keeps link texts: loaded it is linked,
// and the loaded model, saved and loaded again, is linked the same way.
TEST(trainer40, WingKeepsItsPropellerLinkThroughLoadAndSave)
{
    qztest_tempfolder folder("trainer40_save");
    {
        qzflight_harness flight;
        ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
        EXPECT_EQ(flight.Find<aerowing>("Wing")->GetPropeller(), flight.Find<aeropropeller>("Propeller"));
        EXPECT_EQ(flight.Find<aerowing>("Stabiliser")->GetPropeller(), nullptr);
        ASSERT_TRUE(flight.model.SaveDefinition(qzflight_harness::Path(folder.File("trainer40.qzd"))));
    }
    for (const char* name : {"trainer40.qzc", "trainer40.qzb"})
    {
        qztest_tempfolder::Write(folder.File(name), qztest_tempfolder::Read(kTrainerFolder + "/" + name));
    }
    qzflight_harness again;
    ASSERT_TRUE(again.Load(folder.GetPath().string(), "trainer40"));
    const aeropropeller* propeller = again.Find<aeropropeller>("Propeller");
    ASSERT_NE(propeller, nullptr);
    EXPECT_EQ(again.Find<aerowing>("Wing")->GetPropeller(), propeller);
}

TEST(trainer40, MeshLoads)
{
    qzxglscene scene;
    EXPECT_GT(
        qzxgl_LoadGeometry(qzflight_harness::Path(kTrainerFolder + "/trainer40.qzb"), nullptr, false, nullptr, scene),
        0);
}

TEST(trainer40, RestsOnItsWheels)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    EXPECT_NEAR(flight.model.GetInformation().m_Mass, kTrainerMass, 1e-9);
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(2.0);
    const qzvector3d start = flight.Body().GetPosition();
    flight.Fly(10.0);
    double load = 0.0;
    for (const char* name : {"NoseWheel", "LeftWheel", "RightWheel"})
    {
        load += flight.Find<wheelhull>(name)->GetLoad();
    }
    EXPECT_NEAR(load, kTrainerMass * kTrainerG, 0.01 * kTrainerMass * kTrainerG);
    const qzvector3d end = flight.Body().GetPosition();
    EXPECT_NEAR(end.x, start.x, 0.01);
    EXPECT_NEAR(end.y, start.y, 0.01);
    EXPECT_NEAR(end.z, start.z, 0.01);
    EXPECT_LT(TrainerSpeed(flight.Body()), 0.01);
}

TEST(trainer40, ReportsItsFuselagePoseThroughItsHub)
{
    // The scene knows where an aircraft is only from its hub's position record: without one the camera, the
    // sounds and the crash handling would see the start position for ever.
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    telemetry* hub = flight.model.GetTelemetry();
    ASSERT_NE(hub, nullptr);
    for (qzuniverse* component : flight.model.GetComponents())
    {
        EXPECT_EQ(component->GetTelemetry(), hub);
    }
    flight.Place({5.0, -3.0, 0.24}, 0.0, 0.0);
    flight.Fly(0.5);
    hub->RegisterKindIDs(0);
    qzmessagepump pump;
    hub->WriteMessages(pump);
    int positions = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            if (record.GetID() != qzmessagepump::MakeID(0, 5))
            {
                return;
            }
            ++positions;
            double p[3];
            std::memcpy(p, pump.GetData() + record.GetPayloadOffset(), sizeof(p));
            const qzvector3d& body = flight.Body().GetPosition();
            EXPECT_NEAR(p[0], body.x, 1e-9); // the fuselage's reference point is its origin
            EXPECT_NEAR(p[1], body.y, 1e-9);
            EXPECT_NEAR(p[2], body.z, 1e-9);
        });
    EXPECT_EQ(positions, 1);
}

TEST(trainer40, GlideAgreesWithThePolarEstimate)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    // Started near the trimmed glide so that the slow pitch oscillation stays small.
    flight.Place({0.0, 0.0, 60.0}, -0.05, 14.0, -0.12);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(kTrainerSettle);
    const qzvector3d p0 = flight.Body().GetPosition();
    const double v0 = TrainerSpeed(flight.Body());
    flight.Fly(kTrainerWindow);
    const qzvector3d p1 = flight.Body().GetPosition();
    const double horizontal = std::hypot(p1.x - p0.x, p1.y - p0.y) / kTrainerWindow;
    // The sink of the total energy: the slow pitch oscillation trades height for speed and back.
    const double v1 = TrainerSpeed(flight.Body());
    const double sink = ((p0.z - p1.z) + (v0 * v0 - v1 * v1) / (2.0 * kTrainerG)) / kTrainerWindow;
    ASSERT_GT(sink, 0.0);
    ASSERT_GT(p1.z, 2.0);
    const double v = std::hypot(horizontal, sink);
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.5 * (p0.z + p1.z)});
    const double cl = 2.0 * kTrainerMass * kTrainerG / (rho * v * v * kTrainerWingArea);
    const double cd = kTrainerCD0 + cl * cl / (3.14159265358979 * kTrainerSpanEfficiency * kTrainerAspectRatio);
    const double ratio = horizontal / sink;
    std::printf("glide: V %.3f m/s, ratio %.3f (polar %.3f), sink %.3f m/s (polar %.3f)\n", v, ratio, cl / cd, sink,
                v * cd / cl);
    EXPECT_NEAR(ratio, cl / cd, 0.2 * cl / cd);
    EXPECT_NEAR(sink, v * cd / cl, 0.2 * v * cd / cl);
}

// Body rates: x roll (right wing down positive), y pitch (nose down positive), z yaw (nose left positive).
TEST(trainer40, TakesOffAndAnswersTheControls)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(0.5);
    flight.controller.Set("Throttle", 1.0f);
    const double x0 = flight.Body().GetPosition().x;
    double liftOff = -1.0;
    for (int i = 0; i < 60 * 12 && liftOff < 0.0; ++i)
    {
        flight.Frame(1.0 / 60.0);
        double load = 0.0;
        for (const char* name : {"NoseWheel", "LeftWheel", "RightWheel"})
        {
            load += flight.Find<wheelhull>(name)->GetLoad();
        }
        if (load == 0.0 && flight.Body().GetPosition().z > 0.24 + 0.1)
        {
            liftOff = flight.Body().GetPosition().x - x0;
        }
    }
    ASSERT_GT(liftOff, 0.0) << "no lift-off";
    EXPECT_LT(liftOff, 60.0);
    std::printf("lift-off after %.1f m\n", liftOff);
    flight.Fly(2.0);
    ASSERT_GT(flight.Body().GetPosition().z, 1.5);

    // Each input, held for a quarter second from the climb, turns the model the right way.
    const struct
    {
        const char* function;
        int axis;
        double sign;
    } inputs[] = {{"Elevator", 1, 1.0}, {"Aileron", 0, 1.0}, {"Rudder", 2, -1.0}};

    for (const auto& input : inputs)
    {
        const double before = Component(flight.BodyRates(), input.axis) * input.sign;
        flight.controller.Set(input.function, 1.0f);
        flight.Fly(0.25);
        const double after = Component(flight.BodyRates(), input.axis) * input.sign;
        std::printf("%s: %.3f -> %.3f rad/s\n", input.function, before, after);
        EXPECT_GT(after, before + 0.1) << input.function;
        flight.controller.Set(input.function, 0.0f);
        flight.Fly(1.0);
    }
}

TEST(trainer40, SameInputsGiveBitIdenticalStates)
{
    std::vector<double> runs[2];
    for (std::vector<double>& states : runs)
    {
        qzflight_harness flight;
        ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
        flight.Place({0.0, 0.0, 30.0}, 0.0, 15.0);
        flight.controller.Set("Throttle", 0.7f);
        flight.controller.Set("Aileron", 0.3f);
        flight.Fly(0.5);
        flight.controller.Set("Elevator", -0.2f);
        flight.controller.Set("Rudder", 0.4f);
        flight.Fly(0.5);
        states = flight.States();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(double)), 0);
}

TEST(trainer40, ClearingLeavesNoCountedBlock)
{
    const auto loadFlyAndClear = [](double seconds)
    {
        qzflight_harness flight;
        ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
        flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
        flight.controller.Set("Throttle", 1.0f);
        flight.Fly(seconds);
        flight.model.Clear();
    };
    // A first short round builds what lives for the whole program (type tables, shared names), so that the count
    // does not depend on which tests ran before.
    loadFlyAndClear(0.1);
    const int64_t before = qzmemory_GetLiveBlocks();
    loadFlyAndClear(kMemoryFlight);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}

// A damaged file fails to load with an error line: each of the three cut in half or with its opening bytes
// overwritten.
TEST(trainer40, DamagedFilesFailWithALogLine)
{
    const struct
    {
        const char* name;
        int damage; // 0 cut in half, 1 opening bytes overwritten
    } cases[] = {{"trainer40.qzd", 0}, {"trainer40.qzd", 1}, {"trainer40.qzc", 0},
                 {"trainer40.qzc", 1}, {"trainer40.qzb", 0}, {"trainer40.qzb", 1}};

    for (const auto& [name, damage] : cases)
    {
        {
            SCOPED_TRACE(std::string(name) + (damage == 0 ? " cut" : " overwritten"));
            qztest_tempfolder folder("trainer40_damaged");
            for (const char* other : kTrainerFiles)
            {
                std::vector<uint8_t> bytes = qztest_tempfolder::Read(kTrainerFolder + "/" + other);
                ASSERT_GT(bytes.size(), 64u);
                if (other == name && damage == 0)
                {
                    bytes.resize(bytes.size() / 2);
                }
                else if (other == name)
                {
                    std::memset(bytes.data(), 0xA5, 32);
                }
                qztest_tempfolder::Write(folder.File(other), bytes);
            }
            qzflight_harness flight;
            qzxglscene scene;
            qztest_logcapture log;
            const bool loaded =
                std::strcmp(name, "trainer40.qzb") == 0
                    ? qzxgl_LoadGeometry(qzflight_harness::Path(folder.File(name)), nullptr, false, nullptr, scene) > 0
                    : flight.Load(folder.GetPath().string(), "trainer40");
            EXPECT_FALSE(loaded) << log.GetText();
            EXPECT_NE(log.GetText().find("ERROR"), std::string::npos) << log.GetText();
        }
    }
}

// The propeller on screen follows the propeller it draws: at full throttle the drawn angle is the propeller's angle
// (no stops while it turns) and the disc fades in fully past speed 100; standing with the throttle closed it rests
// level at a multiple of π (two stops).
TEST(trainer40, PropellerNodeTurnsFadesAndRestsWithItsPropeller)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    propellergraphics* node = TrainerPropellerNode(flight);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_NumberStops, 2u);
    EXPECT_EQ(node->GetGeometries().GetCount(), 3u);
    EXPECT_EQ(node->m_GeometryBlurred.GetCount(), 1u);
    EXPECT_EQ(node->m_GeometryDisk.GetCount(), 1u);
    const aeropropeller* propeller = flight.Find<aeropropeller>("Propeller");
    ASSERT_NE(propeller, nullptr);
    qzmessagepump pump;
    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);

    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(1.0);
    DrawTrainerFrame(flight, pump);
    const double rest = node->GetDrawnAngle() / std::numbers::pi;
    EXPECT_NEAR(rest, std::round(rest), 1e-12) << node->GetDrawnAngle();
    EXPECT_NEAR(node->GetBladeFade(), 1.0, 1e-3); // the closed motor barely creeps

    flight.controller.Set("Throttle", 1.0f);
    bool faded = false;
    for (int frame = 0; frame < 120; ++frame)
    {
        flight.Frame(1.0 / 60.0);
        DrawTrainerFrame(flight, pump);
        EXPECT_FALSE(node->IsDamaged());
        if (std::fabs(propeller->GetRotationSpeed()) < 1.0)
        {
            continue;
        }
        const double difference =
            std::remainder(node->GetDrawnAngle() - propeller->GetRotationAngle(), 2.0 * std::numbers::pi);
        EXPECT_NEAR(difference, 0.0, 1e-9) << frame;
        if (std::fabs(propeller->GetRotationSpeed()) > 100.0)
        {
            EXPECT_EQ(1.0 - node->GetBladeFade(), 1.0) << frame;
            faded = true;
        }
    }
    EXPECT_TRUE(faded) << propeller->GetRotationSpeed();
}

TEST(trainer40, WheelNodesRollWithoutSlipOnTheRunway)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kTrainerFolder, "trainer40"));
    graphics_wheel* left = nullptr;
    int wheels = 0;
    for (qzgraphics* node : flight.model.GetVisualNodes())
    {
        if (auto* wheel = dynamic_cast<graphics_wheel*>(node))
        {
            ++wheels;
            EXPECT_EQ(wheel->GetGeometries().GetCount(), 1u);
            if (wheel->GetName() == qzflight_harness::Text("LeftWheelGraphics"))
            {
                left = wheel;
            }
        }
    }
    EXPECT_EQ(wheels, 3);
    ASSERT_NE(left, nullptr);
    const wheelhull* hull = flight.Find<wheelhull>("LeftWheel");
    ASSERT_NE(hull, nullptr);
    qzmessagepump pump;

    // Walking pace, motor closed (the trainer has no brakes); the first half second lets the gear settle.
    flight.Place({0.0, 0.0, 0.24}, 0.0, 1.4);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(0.5);
    DrawTrainerFrame(flight, pump);
    const double startAngle = left->GetAngle();
    qzvector3d last = flight.Body().GetPosition();
    double distance = 0.0;
    for (int frame = 0; frame < 120; ++frame)
    {
        flight.Frame(1.0 / 60.0);
        const qzvector3d p = flight.Body().GetPosition();
        distance += std::hypot(p.x - last.x, p.y - last.y);
        last = p;
        DrawTrainerFrame(flight, pump);
    }
    ASSERT_GT(distance, 1.0); // still rolling
    const double rolled = distance / hull->GetRadius();
    // Rolling forward the wheel's angle falls, so the node's turn by minus the angle about +y (the axle, pointing
    // left) carries the tyre's top forward.
    EXPECT_LT(left->GetAngle(), startAngle);
    EXPECT_NEAR(startAngle - left->GetAngle(), rolled, 0.02 * rolled);
    EXPECT_EQ(left->GetAngle(), hull->GetRotationAngle());
    // The ground direction the tyre shader gets is a unit vector, never NaN.
    const qzvector3d d = left->GetGroundDirection();
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-9);
}
