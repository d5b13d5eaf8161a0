#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "flight/qzflight_harness.h"
#include "graphics/procedural/smokegraphics.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/smoke.h"
#include "physics/power/turbofan.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const std::string kJetFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/jettrainer";
const char* const kJetFiles[] = {"jettrainer.qzd", "jettrainer.qzc", "jettrainer.qzb"};

// The generator's figures (tools/make_jet): the published static thrust of a model turbine of the jet's size class,
// and the model's mass.
constexpr double kJetPublishedThrust = 100.0; // N
constexpr double kJetMass = 8.0;              // kg
constexpr double kJetRunway = 250.0;          // m of runway ahead of the sample's start
constexpr double kJetStartHeight = 0.26;      // m, the fuselage's reference above the runway on its wheels
constexpr double kJetCruiseSpeed = 50.0;      // m/s, where the neutral elevator trims it
constexpr float kJetCruiseThrottle = -0.25f;  // the throttle stick three eighths up
constexpr double kJetLevelBand = 30.0;        // m above or below its start that 20 s at cruise may reach
constexpr double kJetLevelPitch = 0.35;       // rad (20°) of climb or dive at most

// A propelling nozzle by textbook gas dynamics (γ = 1.4, R = 287.058 J/(kg·K)): isentropic expansion from pt, Tt to
// the ambient pressure, or to the sonic state when the pressure ratio chokes it; thrust by the momentum equation
// ṁ·c − ṁ·u + (ps − p0)·A.
double JetNozzleThrust(double pt, double tt, double area, double p0, double u)
{
    const double gamma = 1.4;
    const double r = 287.058;
    const double critical = std::pow(2.0 / (gamma + 1.0), gamma / (gamma - 1.0));
    const double ps = std::max(p0, critical * pt);
    if (pt <= p0)
    {
        return 0.0;
    }
    const double ts = tt * std::pow(ps / pt, (gamma - 1.0) / gamma);
    const double c = std::sqrt(2.0 * gamma * r / (gamma - 1.0) * (tt - ts));
    const double massFlow = ps / (r * ts) * area * c;
    return massFlow * c - massFlow * u + (ps - p0) * area;
}

double JetOutput(qzflight_harness& flight, const char* engine, const char* key)
{
    qzgetinput<double> input;
    qzuniverse* component = flight.model.FindComponent(qzflight_harness::Text(engine));
    qzmemberbase* member = component->GetObjectType().FindProperty(key, std::strlen(key));
    EXPECT_TRUE(member != nullptr && member->ConnectInputIfType(component, &input, &qztype::Get<double>())) << key;
    return input.Get();
}

double JetWheelLoad(qzflight_harness& flight)
{
    double load = 0.0;
    for (const char* name : {"NoseWheel", "LeftWheel", "RightWheel"})
    {
        load += flight.Find<wheelhull>(name)->GetLoad();
    }
    return load;
}
} // namespace

TEST(jettrainer, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("jettrainer_generate");
    std::string errors;
    const std::string arguments = "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft'";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_JET_PATH, arguments, errors), 0) << errors;
    for (const char* name : kJetFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kJetFolder + "/" + name)) << name;
    }
}

TEST(jettrainer, LoadsAsAnAirplaneWithOneTurbofanAndItsMesh)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kJetFolder, "jettrainer"));
    const modelinformation& info = flight.model.GetInformation();
    EXPECT_TRUE(info.m_Airplane);
    EXPECT_NEAR(flight.Body().GetMass(), kJetMass, 1e-9);
    EXPECT_NE(flight.Find<turbofan>("Turbine"), nullptr);
    qzxglscene scene;
    EXPECT_GT(
        qzxgl_LoadGeometry(qzflight_harness::Path(kJetFolder + "/jettrainer.qzb"), nullptr, false, nullptr, scene), 0);
}

// Held on the runway at full throttle the engine spools up and pushes with the published static thrust along its
// axis; released, it runs down the runway, where the cycle's thrust is the momentum equation's for both nozzles,
// lifts off and climbs.
TEST(jettrainer, TakesOffOnItsPublishedStaticThrust)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kJetFolder, "jettrainer"));
    turbofan* engine = flight.Find<turbofan>("Turbine");
    ASSERT_NE(engine, nullptr);
    flight.Place({0.0, 0.0, kJetStartHeight}, 0.0, 0.0);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(1.0);
    flight.Body().SetHeld(true);
    flight.controller.Set("Throttle", 1.0f);
    flight.Fly(10.0);
    const qzvector3d force = engine->GetForce();
    const qzvector3d axis = flight.Body().GetAxisX();
    const double along = qzbodymath_Dot(force, axis);
    std::printf("static thrust %.2f N\n", along);
    RecordProperty("StaticThrust", std::to_string(along));
    EXPECT_NEAR(along, kJetPublishedThrust, 0.03 * kJetPublishedThrust);
    const qzvector3d across = qzbodymath_Add(force, qzbodymath_Scale(axis, -along));
    EXPECT_LT(std::sqrt(qzbodymath_Dot(across, across)), 1e-9 * along);

    flight.Body().SetHeld(false);
    const double x0 = flight.Body().GetPosition().x;
    double liftOff = -1.0;
    int checked = 0;
    for (int frame = 0; frame < 60 * 20 && liftOff < 0.0; ++frame)
    {
        flight.Frame(1.0 / 60.0);
        const rigidbody& body = flight.Body();
        const double p0 = qzatmosphere_GetPressure(body.GetPosition());
        const double u = qzbodymath_Dot(body.GetAxisX(), body.GetVelocity());
        const double core = JetNozzleThrust(JetOutput(flight, "Turbine", "TotalPressure5"),
                                            JetOutput(flight, "Turbine", "TotalTemperature5"), 0.08, p0, u);
        // The fan's exit temperature is not among the outputs; the engine's station value stands in.
        const double bypass =
            JetNozzleThrust(JetOutput(flight, "Turbine", "TotalPressure23"), engine->GetTemperature23(), 0.13, p0, u);
        const double thrust = JetOutput(flight, "Turbine", "Thrust");
        EXPECT_NEAR(core + bypass, thrust, 1e-3 * thrust) << frame;
        ++checked;
        if (JetWheelLoad(flight) == 0.0 && body.GetPosition().z > kJetStartHeight + 0.1)
        {
            liftOff = body.GetPosition().x - x0;
        }
    }
    ASSERT_GT(liftOff, 0.0) << "no lift-off";
    std::printf("lift-off after %.1f m, %d frames checked\n", liftOff, checked);
    RecordProperty("LiftOff", std::to_string(liftOff));
    EXPECT_LT(liftOff, kJetRunway);
    const double height = flight.Body().GetPosition().z;
    flight.Fly(3.0);
    EXPECT_GT(flight.Body().GetPosition().z, height + 3.0);
}

// At full throttle on the runway, held by its brakes, the exhaust trail streams out behind the nozzle: every
// particle the smoke node places lies aft of the jet pipe's end, near the fuselage's axis.
TEST(jettrainer, ExhaustTrailLiesBehindTheNozzleAtFullThrottle)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kJetFolder, "jettrainer"));
    smoke* exhaust = flight.Find<smoke>("Exhaust");
    ASSERT_NE(exhaust, nullptr);
    smokegraphics* trail = nullptr;
    for (qzgraphics* node : flight.model.GetVisualNodes())
    {
        trail = trail != nullptr ? trail : dynamic_cast<smokegraphics*>(node);
    }
    ASSERT_NE(trail, nullptr);
    {
        qztest_logcapture log; // the puff textures lie under the data folder, not beside the test
        trail->SetUp(qzstring());
    }
    flight.Place({0.0, 0.0, kJetStartHeight}, 0.0, 0.0);
    flight.Body().SetHeld(true);
    flight.controller.Set("Throttle", 1.0f);
    flight.Fly(2.0);
    double smokeFactor = 0.0;
    double throttleFactor = 0.0;
    exhaust->GetControlFactors(smokeFactor, throttleFactor);
    EXPECT_DOUBLE_EQ(throttleFactor, 1.15); // the throttle channel at its top, plus the idle share

    qzmessagepump pump;
    exhaust->WriteMessages(pump);
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record) {
            flight.model.QueueMessage(int32_t(record.GetID()), record.size, pump.GetData() + record.GetPayloadOffset());
        });
    flight.model.DeliverMessages();
    const rigidbody& body = flight.Body();
    const qzvector3d nozzle = body.BodyToWorldPoint({-0.92, 0.0, 0.0});
    int drawn = 0;
    for (int32_t k = 0; k < smokegraphics::kParticles; ++k)
    {
        const smokegraphics_particle& particle = trail->GetParticle(k);
        if (particle.tint.x == 0.0 && particle.tint.w == 0.0)
        {
            continue;
        }
        ++drawn;
        const qzvector3d from = qzbodymath_Subtract(particle.position, nozzle);
        const double aft = -qzbodymath_Dot(from, body.GetAxisX());
        const double aside = std::sqrt(std::max(0.0, qzbodymath_Dot(from, from) - aft * aft));
        EXPECT_GT(aft, -0.05) << k;
        EXPECT_LT(aside, 0.5 + 0.5 * aft) << k;
    }
    EXPECT_GT(drawn, 20);
}

// Trimmed as the other samples: at cruise (the throttle stick three eighths up, where the thrust carries the drag at
// the trimmed speed) with the elevator, ailerons and rudder neutral, the model flies on level, its height within a
// slow, shallow oscillation and its nose near the horizon; it neither climbs away nor loops.
TEST(jettrainer, FliesLevelAtCruiseWithTheSticksNeutral)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kJetFolder, "jettrainer"));
    flight.Place({0.0, 0.0, 200.0}, 0.0, kJetCruiseSpeed);
    flight.controller.Set("Throttle", kJetCruiseThrottle);
    double lowest = 200.0;
    double highest = 200.0;
    double steepest = 0.0;
    for (int frame = 0; frame < 60 * 20; ++frame)
    {
        flight.Frame(1.0 / 60.0);
        const rigidbody& body = flight.Body();
        lowest = std::min(lowest, body.GetPosition().z);
        highest = std::max(highest, body.GetPosition().z);
        steepest = std::max(steepest, std::fabs(std::asin(std::clamp(body.GetAxisX().z, -1.0, 1.0))));
    }
    const qzvector3d v = flight.Body().GetVelocity();
    std::printf("cruise: height %.1f .. %.1f m, steepest %.1f deg, speed %.1f m/s after 20 s\n", lowest, highest,
                steepest * 180.0 / 3.14159265358979, std::sqrt(qzbodymath_Dot(v, v)));
    EXPECT_GT(lowest, 200.0 - kJetLevelBand);
    EXPECT_LT(highest, 200.0 + kJetLevelBand);
    EXPECT_LT(steepest, kJetLevelPitch);
}
