#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzrandom.h"
#include "flight/qzflight_harness.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/power/engineelectric.h"
#include "physics/signal/multicopter.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const std::string kQuadFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainerquad";
constexpr double kQuadG = rigidbody::kGravity;
constexpr double kQuadPi = 3.14159265358979323846;

// The generator's figures (tools/make_quad).
constexpr double kQuadMass = 1.2;          // kg
constexpr double kPropellerRadius = 0.127; // m
const char* const kQuadFiles[] = {"trainerquad.qzd", "trainerquad.qzc", "trainerquad.qzb"};
const qzvector3d kStart = {0.0, 0.0, 10.0}; // m

// The sample loaded, placed level in still air at kStart in self-levelling mode, its sticks centred.
class quad_flight
{
public:
    quad_flight()
    {
        loaded = flight.Load(kQuadFolder, "trainerquad");
        if (loaded)
        {
            frame = flight.Find<rigidbody>("Frame");
            controller = flight.Find<multicopter>("Controller");
            for (int i = 0; i < 4; ++i)
            {
                propellers[i] = flight.Find<aeropropeller>(("Propeller" + std::to_string(i)).c_str());
            }
            loaded = frame != nullptr && controller != nullptr;
        }
        for (const char* stick : {"Elevator", "Aileron", "Rudder"})
        {
            flight.controller.Set(stick, 0.0f);
        }
        SetModes(false, false);
    }

    // The two switches: rate mode (Acro) and return home.
    void SetModes(bool rate, bool home)
    {
        flight.controller.Set("Flight-Mode", rate ? 1.0f : -1.0f);
        flight.controller.Set("Retractable-Gear", home ? 1.0f : -1.0f);
    }

    void Place(const qzvector3d& position = kStart) { flight.Place(position, 0.0, 0.0); }

    // Roll angle: the left side (body y) above the horizon is a right roll.
    double Roll() const { return std::asin(std::clamp(frame->GetAxisY().z, -1.0, 1.0)); }

    double Tilt() const { return std::acos(std::clamp(frame->GetAxisZ().z, -1.0, 1.0)); }

    double RollRate() const { return qzbodymath_Dot(frame->GetAngularVelocity(), frame->GetAxisX()); }

    // Flies at throttle h for settle seconds, then returns the mean climb rate over the next second.
    double ClimbRate(double h, double settle)
    {
        flight.controller.Set("Throttle", float(h));
        flight.Fly(settle);
        const double z0 = frame->GetPosition().z;
        flight.Fly(1.0);
        return frame->GetPosition().z - z0;
    }

    // The self-levelling throttle that holds the height: the climb-rate damper gives τ = h − (1 − 0.9|h|)·v_z, so
    // a steady climb rate at stick h tells the τ of a hover; two rounds take out the climb's own effect on thrust.
    double FindHoverThrottle()
    {
        double h = 0.0;
        for (int round = 0; round < 3; ++round)
        {
            Place();
            const double vz = ClimbRate(h, 2.0);
            h -= (1.0 - 0.9 * std::fabs(h)) * vz;
        }
        return h;
    }

    qzflight_harness flight;
    rigidbody* frame = nullptr;
    multicopter* controller = nullptr;
    aeropropeller* propellers[4] = {};
    bool loaded = false;
};

// The momentum-theory induced velocity of a disc of the propeller's radius giving thrust T.
double MomentumInducedVelocity(double thrust, double density)
{
    return std::sqrt(std::max(thrust, 0.0) / (2.0 * density * kQuadPi * kPropellerRadius * kPropellerRadius));
}
} // namespace

TEST(trainerquad, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainerquad_generate");
    std::string errors;
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_QUAD_PATH, "'" + folder.GetPath().string() + "'", errors), 0) << errors;
    for (const char* name : kQuadFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kQuadFolder + "/" + name))
            << name;
    }
}

TEST(trainerquad, LoadsAsAQuadcopterWithItsMesh)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    EXPECT_NEAR(q.flight.model.GetInformation().m_Mass, kQuadMass, 1e-9);
    EXPECT_TRUE(q.flight.model.GetInformation().m_Quadcopter);
    EXPECT_EQ(q.controller->GetYawMix(0), -0.1); // "4x" survived the writer
    qzxglscene scene;
    EXPECT_GT(
        qzxgl_LoadGeometry(qzflight_harness::Path(kQuadFolder + "/trainerquad.qzb"), nullptr, false, nullptr, scene),
        0);
}

// At the hover throttle the test finds, the craft holds its height for 10 s; each propeller carries a quarter of
// the weight, its induced velocity is the momentum-theory value and the figure of merit stays below 1.
TEST(trainerquad, HoversAsMomentumTheorySays)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    const double hover = q.FindHoverThrottle();
    std::printf("hover throttle %.4f\n", hover);
    q.Place();
    q.flight.controller.Set("Throttle", float(hover));
    q.flight.Fly(3.0);
    const double z0 = q.frame->GetPosition().z;
    double worst = 0.0;
    // The sensor noise keeps the attitude loop busy: each propeller's figures are averaged over the 10 s.
    double thrust[4] = {};
    double induced[4] = {};
    double power[4] = {};
    constexpr int kFrames = 600;
    for (int i = 0; i < kFrames; ++i)
    {
        q.flight.Frame(1.0 / 60.0);
        worst = std::max(worst, std::fabs(q.frame->GetPosition().z - z0));
        for (int m = 0; m < 4; ++m)
        {
            // A clockwise propeller points its axis down: its thrust and induced velocity count along it.
            const aeropropeller& propeller = *q.propellers[m];
            thrust[m] += std::fabs(propeller.GetThrust()) / kFrames;
            induced[m] += std::fabs(propeller.GetInducedVelocity()) / kFrames;
            power[m] += std::fabs(propeller.GetShaftTorque() * propeller.GetRotationSpeed()) / kFrames;
        }
    }
    std::printf("height held within %.3f m over 10 s\n", worst);
    EXPECT_LT(worst, 0.5);

    const double density = qzatmosphere_GetDensity(q.frame->GetPosition());
    double ideal = 0.0;
    double shaft = 0.0;
    for (int m = 0; m < 4; ++m)
    {
        const double vi = MomentumInducedVelocity(thrust[m], density);
        std::printf("propeller %d: thrust %.4f N (W/4 %.4f), v_i %.4f m/s (momentum %.4f), shaft power %.2f W\n", m,
                    thrust[m], kQuadMass * kQuadG / 4.0, induced[m], vi, power[m]);
        EXPECT_NEAR(thrust[m], kQuadMass * kQuadG / 4.0, 0.03 * kQuadMass * kQuadG / 4.0);
        EXPECT_NEAR(induced[m], vi, 0.03 * vi);
        ideal += thrust[m] * vi;
        shaft += power[m];
    }
    const double merit = ideal / shaft;
    std::printf("figure of merit %.4f (ideal power %.2f W, shaft power %.2f W)\n", merit, ideal, shaft);
    EXPECT_GT(merit, 0.0);
    EXPECT_LT(merit, 1.0);
}

// Self-levelling mode: a 0.3 rad roll disturbance in hover decays below 0.02 rad within 2 s and stays there.
TEST(trainerquad, LevelModeRecoversFromARollDisturbance)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    const double hover = q.FindHoverThrottle();
    q.Place();
    q.flight.controller.Set("Throttle", float(hover));
    q.flight.Fly(2.0);
    const qzmatrix3d rolled = qzmatrix3d::FromAxisAngle(0.3, {1.0, 0.0, 0.0});
    q.frame->SetMotion(q.frame->GetPosition(), q.frame->GetVelocity(), qzquaterniond::FromMatrix3d(rolled), {});
    ASSERT_NEAR(std::fabs(q.Roll()), 0.3, 1e-9);
    double settled = -1.0;  // s after the disturbance when the roll last came below 0.02 rad
    double worstLate = 0.0; // rad, over the third second
    for (int i = 1; i <= 180; ++i)
    {
        q.flight.Frame(1.0 / 60.0);
        const double roll = std::fabs(q.Roll());
        if (roll >= 0.02)
        {
            settled = -1.0;
        }
        else if (settled < 0.0)
        {
            settled = i / 60.0;
        }
        if (i > 120)
        {
            worstLate = std::max(worstLate, roll);
        }
    }
    std::printf("roll below 0.02 rad %.3f s after the disturbance; at most %.4f rad in the third second\n", settled,
                worstLate);
    EXPECT_GT(settled, 0.0);
    EXPECT_LE(settled, 2.0);
    EXPECT_LT(worstLate, 0.02);
}

// Rate mode: an aileron stick of 0.27 commands RollRate·(0.27 − 0.02) = 1 rad/s; the mean roll rate holds it
// within 10 %.
TEST(trainerquad, RateModeHoldsACommandedRollRate)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    const double hover = q.FindHoverThrottle();
    q.Place({0.0, 0.0, 60.0});
    q.flight.controller.Set("Throttle", float(hover));
    q.flight.Fly(2.0);
    q.SetModes(true, false);
    q.flight.Fly(0.5);
    ASSERT_EQ(q.controller->GetMode(), multicopter::flight_mode::rate);
    q.flight.controller.Set("Aileron", 0.27f);
    q.flight.Fly(0.5);
    double mean = 0.0;
    constexpr int kFrames = 60;
    for (int i = 0; i < kFrames; ++i)
    {
        q.flight.Frame(1.0 / 60.0);
        mean += q.RollRate() / kFrames;
    }
    std::printf("rate mode: roll rate %.4f rad/s for 1 rad/s commanded\n", mean);
    EXPECT_NEAR(mean, 1.0, 0.1);
}

// Return-home mode holds the craft within 3 m of where it was placed for 30 s in still air.
TEST(trainerquad, ReturnHomeHoldsThePlacementPoint)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    q.SetModes(false, true);
    q.flight.controller.Set("Throttle", -1.0f); // ignored in return-home mode
    q.Place();
    double worst = 0.0;
    for (int i = 0; i < 30 * 60; ++i)
    {
        q.flight.Frame(1.0 / 60.0);
        ASSERT_EQ(q.controller->GetMode(), multicopter::flight_mode::home);
        worst = std::max(worst, std::sqrt(qzbodymath_Dot(qzbodymath_Subtract(q.frame->GetPosition(), kStart),
                                                         qzbodymath_Subtract(q.frame->GetPosition(), kStart))));
    }
    std::printf("return home: within %.3f m of the placement point over 30 s\n", worst);
    EXPECT_LT(worst, 3.0);
    EXPECT_FALSE(q.controller->IsShutDown());
}

// Standing on its feet at idle the integrators drain: started at 0.5 they are gone within a second.
TEST(trainerquad, IdleLeakDrainsTheIntegratorsOnTheGround)
{
    quad_flight q;
    ASSERT_TRUE(q.loaded);
    q.flight.controller.Set("Throttle", -1.0f);
    q.Place({0.0, 0.0, 0.14});
    q.flight.Fly(1.0);
    const double wound[multicopter::kStateCount] = {0.5, -0.5, 0.5, 0.0, 0.0, 0.0};
    q.controller->SetStates(q.flight.GetTime(), wound);
    q.flight.Fly(1.0);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_LT(std::fabs(q.controller->GetState(i)), 0.01) << i;
    }
    EXPECT_NEAR(q.frame->GetPosition().z, 0.14, 0.01);
}

// The same inputs give bit-identical states; each telemetry draws its noise table from the shared generator, so both
// runs start it from the same seed.
TEST(trainerquad, SameInputsGiveBitIdenticalStates)
{
    std::vector<double> runs[2];
    for (std::vector<double>& states : runs)
    {
        qzrandom_generator.Seed(164);
        quad_flight q;
        ASSERT_TRUE(q.loaded);
        q.Place();
        q.flight.controller.Set("Throttle", 0.1f);
        q.flight.controller.Set("Aileron", 0.3f);
        q.flight.Fly(0.5);
        q.flight.controller.Set("Elevator", -0.2f);
        q.flight.controller.Set("Rudder", 0.4f);
        q.SetModes(true, false);
        q.flight.Fly(0.5);
        states = q.flight.States();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(double)), 0);
}
