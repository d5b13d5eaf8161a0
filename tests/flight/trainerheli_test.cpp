#include "core/numerics/qzrandom.h"
#include "flight/qzflight_harness.h"
#include "graphics/rotors/rotorbladegraphics.h"
#include "graphics/rotors/rotorgraphics.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/bladeforce.h"
#include "physics/aero/paddleforce.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/bodies/bodysystem.h"
#include "physics/bodies/jointlinear.h"
#include "physics/bodies/jointtorque.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/engineelectric.h"
#include "physics/signal/enginecontroller.h"
#include "physics/signal/gyrolinear.h"
#include "physics/signal/mixheli.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace
{
const std::string kHeliFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainerheli";
const char* const kHeliFiles[] = {"trainerheli.qzd", "trainerheli.qzc", "trainerheli.qzb"};

// The generator's figures (tools/make_heli).
constexpr double kHeliMass = 1.5;              // kg
constexpr double kHeliRotorRadius = 0.6;       // m
constexpr double kHeliBladeRoot = 0.15;        // m
constexpr double kHeliBladeChord = 0.045;      // m
constexpr double kHeliCollectiveTravel = 0.15; // rad per unit collective

// The helicopter loaded, its frame held at height (10 m unless given) in still air, idle-up selected and the given
// collective.
struct heli_stand
{
    explicit heli_stand(float collective, double height = 10.0)
    {
        // The tail gyro's rate noise comes from the telemetry's table, drawn from the shared generator at load: every
        // stand draws the same table, whatever ran before.
        qzrandom_generator.Seed(162);
        loaded = flight.Load(kHeliFolder, "trainerheli");
        if (!loaded)
        {
            return;
        }
        head = flight.Find<rotorhead>("RotorHead");
        mast = flight.Find<jointtorque>("Mast");
        blades[0] = flight.Find<bladeforce>("Blade1Force");
        blades[1] = flight.Find<bladeforce>("Blade2Force");
        paddles = flight.Find<paddleforce>("Paddles");
        mixer = flight.Find<mixheli>("Mixer");
        speedController = flight.Find<enginecontroller>("SpeedController");
        motor = flight.Find<engineelectric>("Motor");
        flight.Place({0.0, 0.0, height}, 0.0, 0.0);
        flight.controller.Set("Flight-Mode", 1.0f);
        flight.controller.Set("Pitch", collective);
        flight.Body().SetHeld(true);
    }

    // One more evaluation of the rotor's forces at the present state: the head's sums refilled by the blades and
    // paddles. Returns the thrust along the shaft (N) and the air's torque on the blades about it (N·m).
    std::pair<double, double> Measure()
    {
        double y[rotorhead::kStateCount];
        head->GetStates(y);
        head->SetStates(flight.GetTime(), y);
        rigidbody* bodies[2] = {flight.Find<rigidbody>("Blade1"), flight.Find<rigidbody>("Blade2")};
        for (rigidbody* body : bodies)
        {
            body->ClearAccumulators();
        }
        head->Compute(flight.GetTime());
        blades[0]->Compute(flight.GetTime());
        blades[1]->Compute(flight.GetTime());
        paddles->Compute(flight.GetTime());
        const qzvector3d shaft = flight.Body().GetAxisZ();
        const qzvector3d hub = head->GetPosition();
        double torque = 0.0;
        for (const rigidbody* body : bodies)
        {
            const qzvector3d arm = qzbodymath_Subtract(body->GetPosition(), hub);
            torque += qzbodymath_Dot(qzbodymath_Add(qzbodymath_Cross(arm, body->GetForce()), body->GetTorque()), shaft);
        }
        return {qzbodymath_Dot(head->GetSums().bladeForce, shaft), torque};
    }

    qzflight_harness flight;
    bool loaded = false;
    rotorhead* head = nullptr;
    jointtorque* mast = nullptr;
    bladeforce* blades[2] = {};
    paddleforce* paddles = nullptr;
    mixheli* mixer = nullptr;
    enginecontroller* speedController = nullptr;
    engineelectric* motor = nullptr;
};

// C_T of blade-element momentum theory with uniform inflow (rotor texts), solved by fixed-point iteration.
double ClosedFormThrustCoefficient(double solidity, double liftSlope, double pitch, double rootShare)
{
    double ct = 0.001;
    for (int i = 0; i < 200; ++i)
    {
        const double inflow = std::sqrt(ct / 2.0);
        ct = solidity * liftSlope / 2.0 *
             (pitch * (1.0 - std::pow(rootShare, 3.0)) / 3.0 - inflow * (1.0 - rootShare * rootShare) / 2.0);
    }
    return ct;
}
} // namespace

TEST(trainerheli, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("trainerheli_generate");
    std::string errors;
    const std::string arguments = "'" + folder.GetPath().string() + "'";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_HELI_PATH, arguments, errors), 0) << errors;
    for (const char* name : kHeliFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kHeliFolder + "/" + name))
            << name;
    }
}

TEST(trainerheli, MeshLoads)
{
    qzxglscene scene;
    EXPECT_GT(
        qzxgl_LoadGeometry(qzflight_harness::Path(kHeliFolder + "/trainerheli.qzb"), nullptr, false, nullptr, scene),
        0);
}

TEST(trainerheli, LoadsWithoutAWarningAsAHelicopter)
{
    qztest_logcapture log;
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kHeliFolder, "trainerheli"));
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    EXPECT_EQ(log.Count("(no "), 0) << log.GetText();
    EXPECT_NEAR(flight.model.GetInformation().m_Mass, kHeliMass, 1e-9);
    EXPECT_TRUE(flight.model.GetInformation().m_Helicopter);
    const rotorhead* head = flight.Find<rotorhead>("RotorHead");
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->IsInert());
    EXPECT_EQ(head->GetFrame(), &flight.Body());
    for (const char* name : {"Blade1Force", "Blade2Force"})
    {
        ASSERT_NE(flight.Find<bladeforce>(name), nullptr) << name;
        EXPECT_FALSE(flight.Find<bladeforce>(name)->IsInert()) << name;
    }
    ASSERT_NE(flight.Find<paddleforce>("Paddles"), nullptr);
    EXPECT_FALSE(flight.Find<paddleforce>("Paddles")->IsInert());
    // The blades sit on the rotor's Y axis and the flybar on its X axis, as their forces expect.
    EXPECT_NEAR(flight.Find<bladeforce>("Blade1Force")->GetAzimuth2(), 1.0, 1e-9);
    EXPECT_NEAR(flight.Find<bladeforce>("Blade2Force")->GetAzimuth2(), -1.0, 1e-9);
    EXPECT_NEAR(flight.Find<paddleforce>("Paddles")->GetAzimuth1(), 1.0, 1e-9);
    // Hub and blades are bolted together into one body system.
    int systems = 0;
    for (qzuniverse* component : flight.model.GetComponents())
    {
        if (const bodysystem* system = qzuniverse_As<bodysystem>(component))
        {
            ++systems;
            EXPECT_EQ(system->GetMemberCount(), 3);
        }
    }
    EXPECT_EQ(systems, 1);
}

TEST(trainerheli, SameInputsGiveBitIdenticalStates)
{
    std::vector<double> runs[2];
    for (std::vector<double>& states : runs)
    {
        heli_stand stand(0.4f); // each run starts the noise draw from the same seed
        ASSERT_TRUE(stand.loaded);
        stand.flight.Fly(1.0);
        stand.flight.Body().SetHeld(false);
        stand.flight.controller.Set("Roll", 0.1f);
        stand.flight.controller.Set("TailRotor", -0.2f);
        stand.flight.Fly(0.3);
        states = stand.flight.States();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(runs[0][i])) << i;
        EXPECT_EQ(runs[0][i], runs[1][i]) << i;
    }
}

// Outside reference: blade-element momentum theory of rotor texts, for the motor-driven rotor on its held frame.
// The head's inflow grows linearly to the tip rather than being uniform, hence the 20 % margin.
TEST(trainerheli, TestStandAgreesWithBladeElementMomentumTheory)
{
    const float collective = 0.5f;
    heli_stand stand(collective);
    ASSERT_TRUE(stand.loaded);
    stand.flight.Fly(3.0);
    const double omega = stand.mast->GetRotationSpeed();
    const auto [thrust, torque] = stand.Measure();
    const double rho = qzatmosphere_GetDensity(stand.head->GetPosition());
    const double area = std::numbers::pi * kHeliRotorRadius * kHeliRotorRadius;
    const double tipSpeed = omega * kHeliRotorRadius;
    const double ct = thrust / (rho * area * tipSpeed * tipSpeed);
    const double solidity = 2.0 * kHeliBladeChord / (std::numbers::pi * kHeliRotorRadius);
    const double liftSlope = bladeforce::GetDefaultAirfoil().GetCoefficient(airfoil_coefficient::ClAlpha);
    const double reference = ClosedFormThrustCoefficient(solidity, liftSlope, collective * kHeliCollectiveTravel,
                                                         kHeliBladeRoot / kHeliRotorRadius);
    const double ideal = std::sqrt(thrust / (2.0 * rho * area));
    const double power = std::fabs(torque * omega);
    const double merit = thrust * ideal / power;
    std::printf("trainerheli stand: %.1f rad/s, T %.2f N, C_T %.6f, closed form %.6f (ratio %.3f), v_i %.4f of %.4f "
                "m/s, P %.1f W, figure of merit %.3f\n",
                omega, thrust, ct, reference, ct / reference, stand.head->GetInducedVelocity(), ideal, power, merit);
    RecordProperty("ThrustCoefficientRatio", std::to_string(ct / reference));
    RecordProperty("FigureOfMerit", std::to_string(merit));
    ASSERT_GT(omega, 100.0);
    ASSERT_GT(thrust, 0.0);
    EXPECT_NEAR(ct, reference, 0.2 * reference);
    EXPECT_NEAR(stand.head->GetInducedVelocity(), ideal, 0.02 * ideal);
    EXPECT_LT(merit, 1.0);
    EXPECT_GT(merit, 0.3);
}

TEST(trainerheli, MoreCollectiveLiftsMoreAndSlowsTheRotor)
{
    double thrusts[2] = {};
    double speeds[2] = {};
    const float collectives[2] = {0.2f, 0.6f};
    for (int i = 0; i < 2; ++i)
    {
        heli_stand stand(collectives[i]);
        ASSERT_TRUE(stand.loaded);
        stand.flight.Fly(2.5);
        speeds[i] = stand.mast->GetRotationSpeed();
        thrusts[i] = stand.Measure().first;
    }
    EXPECT_GT(thrusts[1], thrusts[0]);
    EXPECT_LT(speeds[1], speeds[0]);
    // Full throttle and the hover collective lift the model's weight.
    EXPECT_GT(thrusts[1], kHeliMass * rigidbody::kGravity);
}

// On the held frame, the cyclic's mean moment over a second (the rotor precesses on its shaft joint meanwhile):
// right roll rolls right, nick forward (+1) lowers the nose, each with little of the other axis.
TEST(trainerheli, CyclicRollsAndPitchesTheFrameTheConventionalWay)
{
    const struct
    {
        const char* input;
        double roll;  // sign of the moment about the frame's x (right side down)
        double pitch; // sign about y (nose down)
    } cases[] = {{"Roll", 1.0, 0.0}, {"Nick", 0.0, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        const char* input = c.input;
        heli_stand stand(0.4f);
        ASSERT_TRUE(stand.loaded);
        stand.flight.Fly(2.0);
        stand.flight.controller.Set(input, 0.5f);
        jointlinear* shaft = stand.flight.Find<jointlinear>("Shaft");
        qzvector3d sum = {};
        for (int i = 0; i < 120; ++i)
        {
            stand.flight.Frame(1.0 / 120.0);
            const qzvector3d f = shaft->GetForce();
            const qzvector3d t = shaft->GetTorque();
            const qzvector3d m = qzbodymath_Add(qzbodymath_Cross({0.0, 0.0, 0.25}, qzbodymath_Scale(f, -1.0)), t);
            sum = qzbodymath_Add(sum, m);
        }
        const qzvector3d mean = qzbodymath_Scale(sum, 1.0 / 120.0);
        const double along = c.roll * mean.x + c.pitch * mean.y;
        const double across = c.roll * mean.y + c.pitch * mean.x;
        EXPECT_GT(along, 1.0); // N·m at half cyclic
        EXPECT_LT(std::fabs(across), 0.3 * along);
    }
}

namespace
{
// A small test pilot, once a frame: holds the frame level and over its spot through the cyclic (attitude, rate and
// drift feedback) and the heading through the rudder, which the tail gyro takes as a yaw-rate command (rate and
// heading feedback); the collective stays where the test puts it.
class heli_pilot
{
public:
    // tail: false leaves the rudder centred, so the tail gyro alone holds the heading.
    explicit heli_pilot(const rigidbody& body, bool tail = true)
        : m_Heading(Heading(body))
        , m_Tail(tail)
    {
    }

    void Steer(qzflight_harness& flight) const
    {
        const rigidbody& body = flight.Body();
        const qzvector3d rates = flight.BodyRates();
        // Roll positive right side down, pitch positive nose down; a drift is met by leaning against it.
        const qzvector3d drift = qzbodymath_MultiplyTransposed(body.GetAxes(), body.GetVelocity());
        const double roll = std::asin(std::clamp(body.GetAxisY().z, -1.0, 1.0)) - kDrift * drift.y;
        const double pitch = -std::asin(std::clamp(body.GetAxisX().z, -1.0, 1.0)) + kDrift * drift.x;
        const double rudder = kYawRate * rates.z + kHeading * (Heading(body) - m_Heading);
        flight.controller.Set("Roll", Stick(-(kAttitude * roll + kRate * rates.x)));
        flight.controller.Set("Nick", Stick(-(kAttitude * pitch + kRate * rates.y)));
        flight.controller.Set("TailRotor", m_Tail ? Stick(rudder) : 0.0f);
    }

    static double Heading(const rigidbody& body) { return std::atan2(body.GetAxisX().y, body.GetAxisX().x); }

private:
    static constexpr double kAttitude = 2.0; // stick per rad
    // stick per rad/s: enough damping that the attitude does not wobble up over ten seconds at the idle-up head
    // speed, where the cyclic answers more slowly than at full throttle
    static constexpr double kRate = 0.25;
    static constexpr double kDrift = 0.2;   // rad of lean per m/s of drift
    static constexpr double kYawRate = 0.3; // rudder per rad/s
    static constexpr double kHeading = 1.0; // rudder per rad

    static float Stick(double value) { return static_cast<float>(std::clamp(value, -1.0, 1.0)); }

    double m_Heading = 0.0; // rad
    bool m_Tail = true;
};

constexpr double kHeliFrame = 1.0 / 120.0; // s: the pilot steers at 120 Hz

// The helicopter spun up on its held frame at 10 m with the collective, then let go and flown by the pilot for
// seconds; the height change and the largest excursion from the release height (m).
struct hover_result
{
    double climb = 0.0;
    double excursion = 0.0;
};

hover_result Hover(double collective, double seconds)
{
    hover_result result;
    heli_stand stand(static_cast<float>(collective));
    if (!stand.loaded)
    {
        ADD_FAILURE() << "the helicopter did not load";
        return result;
    }
    stand.flight.Fly(2.0);
    stand.flight.Body().SetHeld(false);
    const heli_pilot pilot(stand.flight.Body());
    const double start = stand.flight.Body().GetPosition().z;
    const int frames = static_cast<int>(std::lround(seconds / kHeliFrame));
    for (int i = 0; i < frames; ++i)
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        const double height = stand.flight.Body().GetPosition().z - start;
        result.excursion = std::max(result.excursion, std::fabs(height));
        result.climb = height;
    }
    return result;
}
} // namespace

// Placed at 10 m in still air, the helicopter holds its height with the collective that balances its weight (found
// by bisection within the collective's travel); more collective climbs, less sinks.
TEST(trainerheli, HoversWithTheBalancingCollective)
{
    double low = -1.0;
    double high = 1.0;
    ASSERT_LT(Hover(low, 2.0).climb, 0.0);
    ASSERT_GT(Hover(high, 2.0).climb, 0.0);
    for (int i = 0; i < 9; ++i)
    {
        const double middle = 0.5 * (low + high);
        (Hover(middle, 2.0).climb > 0.0 ? high : low) = middle;
    }
    const double collective = 0.5 * (low + high);
    const hover_result hover = Hover(collective, 5.0);
    std::printf("trainerheli hover: collective %.4f, height change %.3f m, largest excursion %.3f m in 5 s\n",
                collective, hover.climb, hover.excursion);
    RecordProperty("HoverCollective", std::to_string(collective));
    EXPECT_LT(hover.excursion, 0.5);
    EXPECT_GT(Hover(collective + 0.1, 3.0).climb, 0.5);
    EXPECT_LT(Hover(collective - 0.1, 3.0).climb, -0.5);
}

namespace
{
// The generator's flight-phase figures (tools/make_heli).
constexpr double kHeliIdleUpThrottle = 0.7;
constexpr double kHeliControllerMaximum = 170.0; // rad/s
constexpr double kHeliControllerElasticity = 0.05;
} // namespace

// A load (and every reset) starts the mixer in autorotation: throttle and pitch fade in to the selected phase, which
// is reached two seconds later.
TEST(trainerheli, PhaseBlendsStartInAutorotationAfterALoad)
{
    for (const float idleUp : {1.0f, 0.0f})
    {
        SCOPED_TRACE(idleUp);
        heli_stand stand(0.4f);
        ASSERT_TRUE(stand.loaded);
        ASSERT_NE(stand.mixer, nullptr);
        stand.flight.controller.Set("Flight-Mode", idleUp);
        for (int run = 0; run < 2; ++run)
        {
            EXPECT_EQ(stand.mixer->GetAutorotationBlend(), 1.0);
            EXPECT_EQ(stand.mixer->GetIdleUpBlend(), 0.0);
            stand.flight.Fly(1.9);
            EXPECT_GT(stand.mixer->GetAutorotationBlend(), 0.0);
            stand.flight.Fly(0.1 + 1.0 / 60.0);
            EXPECT_LE(stand.mixer->GetAutorotationBlend(), 0.0);
            EXPECT_EQ(stand.mixer->GetIdleUpBlend() >= 1.0, idleUp > 0.5f);
            EXPECT_EQ(stand.mixer->GetIdleUpBlend(), idleUp > 0.5f ? stand.mixer->GetIdleUpBlend() : 0.0);
            EXPECT_NEAR(stand.mixer->GetOutputThrottle(), idleUp > 0.5f ? kHeliIdleUpThrottle : 0.5, 1e-3);
            stand.flight.Place({0.0, 0.0, 10.0}, 0.0, 0.0); // a reset returns to the loaded blends
        }
    }
}

// In idle-up hover, with the collective moving slowly over its hover range, the head speed follows the proportional
// law ω = d·MaximumSpeed − (u − input)/Elasticity, with u the throttle that the motor needs and the input the
// mixer's command (the idle-up curve plus the cyclic share, d = (input + 1)/2); over the range the need moves little,
// so the law holds the head speed within a band of a few rad/s below the curve's target.
TEST(trainerheli, SpeedControllerHoldsTheHeadSpeedInIdleUpHover)
{
    const double low = 0.3;
    const double high = 0.6;
    heli_stand stand(static_cast<float>(low));
    ASSERT_TRUE(stand.loaded);
    stand.flight.Fly(3.0);
    stand.flight.Body().SetHeld(false);
    const heli_pilot pilot(stand.flight.Body());

    struct sample
    {
        double omega, need, input;
    };

    std::vector<sample> samples;
    const double start = stand.flight.Body().GetPosition().z;
    const int frames = 600; // 5 s at 120 Hz, up and back down over the range
    for (int i = 0; i < frames; ++i)
    {
        const double phase = double(i) / frames;
        const double collective = low + (high - low) * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
        stand.flight.controller.Set("Pitch", static_cast<float>(collective));
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        samples.push_back(
            {stand.mast->GetRotationSpeed(), stand.speedController->GetOutput(), stand.mixer->GetOutputThrottle()});
    }
    double leastNeed = 1e9;
    double mostNeed = -1e9;
    for (const sample& s : samples)
    {
        leastNeed = std::min(leastNeed, s.need);
        mostNeed = std::max(mostNeed, s.need);
    }
    ASSERT_LT(mostNeed, 1.0); // never saturated, so the law holds throughout
    double slowest = 1e9;
    double fastest = 0.0;
    double bandLow = 1e9;
    double bandHigh = 0.0;
    for (const sample& s : samples)
    {
        const double target = (s.input + 1.0) * 0.5 * kHeliControllerMaximum;
        // The rotor drive's speed is what the controller measured: the law holds frame by frame.
        ASSERT_NEAR(s.omega, target - (s.need - s.input) / kHeliControllerElasticity, 1e-9);
        bandLow = std::min(bandLow, target - (mostNeed - s.input) / kHeliControllerElasticity);
        bandHigh = std::max(bandHigh, target - (leastNeed - s.input) / kHeliControllerElasticity);
        slowest = std::min(slowest, s.omega);
        fastest = std::max(fastest, s.omega);
        EXPECT_GE(s.input, kHeliIdleUpThrottle);
        EXPECT_LT(s.omega, target); // the motor needs more than the curve's command
    }
    const double curveTarget = (kHeliIdleUpThrottle + 1.0) * 0.5 * kHeliControllerMaximum;
    std::printf("trainerheli idle-up: head speed %.2f..%.2f rad/s, band %.2f..%.2f (curve target %.1f), throttle "
                "%.3f..%.3f, height change %.2f m\n",
                slowest, fastest, bandLow, bandHigh, curveTarget, leastNeed, mostNeed,
                stand.flight.Body().GetPosition().z - start);
    EXPECT_GE(slowest, bandLow);
    EXPECT_LE(fastest, bandHigh);
    EXPECT_LT(bandHigh - bandLow, 4.0);
    EXPECT_GT(bandLow, 0.95 * curveTarget);
}

// With the autorotation switch on the motor is cut; descending with the autorotation pitch the rotor keeps turning
// well above half its hover speed, and the descent settles at a rate of the order that rotor texts give, 1.7 to 2
// times the hover induced velocity v_h = sqrt(T/(2ρA)).
TEST(trainerheli, AutorotationCutsTheMotorAndTheRotorKeepsTurning)
{
    heli_stand stand(0.45f, 80.0);
    ASSERT_TRUE(stand.loaded);
    stand.flight.Fly(3.0);
    stand.flight.Body().SetHeld(false);
    const heli_pilot pilot(stand.flight.Body());
    for (int i = 0; i < 120; ++i)
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
    }
    const double hoverSpeed = stand.mast->GetRotationSpeed();
    stand.flight.controller.Set("Autorotation", 1.0f);
    stand.flight.controller.Set("Pitch", -1.0f);
    double slowest = hoverSpeed;
    const double top = stand.flight.Body().GetPosition().z;
    double lastSecondTop = top;
    const int frames = 600; // 5 s
    for (int i = 0; i < frames; ++i)
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        ASSERT_EQ(stand.speedController->GetOutput(), -1.0) << i;
        ASSERT_EQ(stand.motor->GetThrottle(), 0.0) << i;
        ASSERT_LE(stand.motor->GetTorque(), 0.0) << i;
        slowest = std::min(slowest, stand.mast->GetRotationSpeed());
        if (i == frames - 121)
        {
            lastSecondTop = stand.flight.Body().GetPosition().z;
        }
    }
    // The descent rate averaged over the last second, when it has settled.
    const double sink = lastSecondTop - stand.flight.Body().GetPosition().z;
    EXPECT_GT(top - stand.flight.Body().GetPosition().z, 2.0 * sink); // it has been descending all along
    const double rho = qzatmosphere_GetDensity(stand.head->GetPosition());
    const double area = std::numbers::pi * kHeliRotorRadius * kHeliRotorRadius;
    const double vh = std::sqrt(kHeliMass * rigidbody::kGravity / (2.0 * rho * area));
    std::printf("trainerheli autorotation: hover head speed %.1f rad/s, slowest %.1f over 5 s, steady descent %.2f m/s "
                "= %.2f v_h (v_h %.2f m/s; rotor texts 1.7 to 2)\n",
                hoverSpeed, slowest, sink, sink / vh, vh);
    RecordProperty("AutorotationDescentOverHoverInducedVelocity", std::to_string(sink / vh));
    EXPECT_GT(slowest, 0.5 * hoverSpeed);
    EXPECT_GT(sink, 0.0);
}

// Hovering with the rudder centred: the tail gyro alone holds the heading against the main rotor's torque, and a
// yaw torque pulse on the frame is worked off within two seconds.
TEST(trainerheli, TailGyroHoldsTheHeadingInHover)
{
    heli_stand stand(0.43f);
    ASSERT_TRUE(stand.loaded);
    const gyrolinear* gyro = stand.flight.Find<gyrolinear>("TailGyro");
    ASSERT_NE(gyro, nullptr);
    stand.flight.Fly(3.0);
    rigidbody& frame = stand.flight.Body();
    frame.SetHeld(false);
    const heli_pilot pilot(frame, false);
    const double held = heli_pilot::Heading(frame);
    double worst = 0.0;
    for (int i = 0; i < 1200; ++i) // 10 s
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        worst = std::max(worst, std::fabs(heli_pilot::Heading(frame) - held));
    }
    std::printf("trainerheli tail gyro: heading within %.4f rad for 10 s, held angle %.3f, output %.3f\n", worst,
                gyro->GetHeldAngle(), gyro->GetOutput());
    EXPECT_LT(worst, 0.05);
    // A pulse of 2 N·m for 0.1 s about the frame's z, given as the yaw rate it adds frame by frame.
    const double heading = heli_pilot::Heading(frame);
    const double yawInertia = frame.GetInertia().m[8];
    double pushed = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        const qzvector3d spin = qzbodymath_Scale(frame.GetAxisZ(), 2.0 * kHeliFrame / yawInertia);
        frame.SetMotion(frame.GetPosition(), frame.GetVelocity(), frame.GetOrientation(),
                        qzbodymath_Add(frame.GetAngularVelocity(), spin));
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        pushed = std::max(pushed, std::fabs(heli_pilot::Heading(frame) - heading));
    }
    for (int i = 0; i < 228; ++i) // to 2 s after the pulse began
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        pushed = std::max(pushed, std::fabs(heli_pilot::Heading(frame) - heading));
    }
    const double left = std::fabs(heli_pilot::Heading(frame) - heading);
    std::printf("trainerheli tail gyro: a yaw pulse turned the frame up to %.3f rad, %.4f rad off 2 s later\n", pushed,
                left);
    EXPECT_GT(pushed, 0.1);
    EXPECT_LT(left, 0.05);
    EXPECT_LT(std::fabs(stand.flight.BodyRates().z), 0.05);
}

namespace
{
constexpr double kHeliPi = std::numbers::pi;

// The frame's message cycle as the scene runs it: every component writes its records, the model queues them and
// hands them to its visual nodes, which then place themselves.
void DeliverFrameMessages(qzmodel& model, qzmessagepump& pump)
{
    pump.Clear();
    for (qzuniverse* component : model.GetComponents())
    {
        component->WriteMessages(pump);
    }
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        { model.QueueMessage(int32_t(record.GetID()), record.size, pump.GetData() + record.GetPayloadOffset()); });
    model.DeliverMessages();
    for (qzgraphics* node : model.GetVisualNodes())
    {
        node->UpdateTransform();
    }
}

template <typename T> T* FindNode(qzmodel& model, const char* name)
{
    for (qzgraphics* node : model.GetVisualNodes())
    {
        if (node != nullptr && node->GetName() == qzflight_harness::Text(name))
        {
            return dynamic_cast<T*>(node);
        }
    }
    return nullptr;
}
} // namespace

// Spun up and hovering, the rotor head is drawn at the head's angle message, its disc fades in with the head speed of
// the frame, its blurred blades lie along the simulated blades, and those fade out.
TEST(trainerheli, RotorVisualsFollowTheHeadInHover)
{
    heli_stand stand(0.45f);
    ASSERT_TRUE(stand.loaded);
    auto* rotor = FindNode<rotorgraphics>(stand.flight.model, "MainRotor");
    auto* blade = FindNode<rotorbladegraphics>(stand.flight.model, "Blade1");
    ASSERT_NE(rotor, nullptr);
    ASSERT_NE(blade, nullptr);
    const uint32_t angleID =
        uint32_t(stand.flight.model.GetMessageID(qzflight_harness::Text("RotorHead.RotationAngle")));
    EXPECT_EQ(rotor->m_AngleID.id, angleID);
    EXPECT_NE(angleID, 0u);

    qzmessagepump pump;
    stand.flight.Fly(2.0);
    stand.flight.Body().SetHeld(false);
    const heli_pilot pilot(stand.flight.Body());
    const rigidbody* bladeBody = stand.flight.Find<rigidbody>("Blade1");
    double turned = 0.0;
    for (int i = 0; i < 120; ++i)
    {
        pilot.Steer(stand.flight);
        stand.flight.Frame(kHeliFrame);
        const double previous = rotor->m_Angle;
        DeliverFrameMessages(stand.flight.model, pump);

        // The drawn angle is the message's: read the same record back from the pump.
        double sent = 0.0;
        pump.ForEachRecord(
            [&](const qzmessagepump_record& record)
            {
                if (record.GetID() == angleID)
                {
                    std::memcpy(&sent, pump.GetData() + record.GetPayloadOffset(), sizeof(sent));
                }
            });
        ASSERT_EQ(rotor->m_Angle, sent);
        turned += std::fabs(std::remainder(rotor->m_Angle - previous, 2.0 * kHeliPi));

        const double omega = stand.head->GetRelativeSpeed();
        EXPECT_DOUBLE_EQ(rotor->m_DiskFade, std::min(0.75, std::max(omega - 50.0, 0.0) / 300.0));
        EXPECT_DOUBLE_EQ(blade->m_BladeFade, 50.0 / (std::max(omega, 0.0) + 50.0));

        // The head's rest pose has its blades along x: turned, that line runs through the first blade's body.
        const qzmatrix4d& m = rotor->GetTransform();
        const qzvector3d hub = rotor->m_WorldCentre;
        const qzvector3d along = {m.m[0], m.m[1], m.m[2]};
        const qzvector3d toBlade = qzbodymath_Subtract(bladeBody->GetPosition(), hub);
        const double cosine = qzbodymath_Dot(along, toBlade) / std::sqrt(qzbodymath_Dot(toBlade, toBlade));
        EXPECT_GT(std::fabs(cosine), 0.99) << i;
    }
    // At hover speed the disc is well in and the rotor has turned many times over the second.
    EXPECT_GT(stand.head->GetRelativeSpeed(), 100.0);
    EXPECT_GT(rotor->m_DiskFade, 0.2);
    EXPECT_GT(turned, 20.0 * 2.0 * kHeliPi);
}
