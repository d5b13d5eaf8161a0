/*
 * Tests an autopilot that turns a body's attitude and an airspeed into aileron and elevator
 * commands, with one integral state on the airspeed error. The first tests set attitude, airspeed
 * and integral directly and compare the outputs with the formulas. Others load the autopilot from
 * a model definition. The last two close the loop: simple surfaces turn the commands into torque,
 * a speed model follows the nose angle, and a stepper advances them together.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/autopilot.h"
#include "physics/signal/signalblock_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
const qzvector3d kAxisX = {1.0, 0.0, 0.0};
const qzvector3d kAxisY = {0.0, 1.0, 0.0};

// The pointer is written through the type's property table; 4 is the length of "Body".
void SetBody(autopilot& pilot, rigidbody* body)
{
    *static_cast<rigidbody**>(autopilot::GetType().FindProperty("Body", 4)->GetAddress(&pilot)) = body;
}

// An autopilot on a body at rest, turned from level by angle about a world axis, with its airspeed read from
// the rig.
struct autopilot_rig
{
    // The autopilot keeps the addresses of the rig's own body and airspeed, so a rig has to stay
    // where it was constructed. Attitude and inertia are set before the body is initialised.
    explicit autopilot_rig(double angle = 0.0, const qzvector3d& axis = kAxisX)
    {
        body.SetB0(qzmatrix3d::FromAxisAngle(angle, axis));
        body.SetInertia({{0.1, 0.0, 0.0, 0.0, 0.1, 0.0, 0.0, 0.0, 0.1}});
        body.Initialise();
        SetBody(pilot, &body);
        qzpowertrain_SetInput(pilot, "InputAirspeed", &airspeed);
    }

    // This goes through SetStates, so values beyond ±2.5 are held at the bound.
    void SetIntegral(double s) { pilot.SetStates(0.0, &s); }

    rigidbody body;
    autopilot pilot;
    double airspeed = autopilot::kTargetAirspeed; // m/s
};

// Control surfaces of a test airplane: roll torque from the aileron, pitch torque from the elevator, and damping
// of every turn, about the body axes.
class autopilot_surfaces : public qzuniverse
{
public:
    autopilot_surfaces(rigidbody& body, const autopilot& pilot)
        : m_Body(body)
        , m_Pilot(pilot)
    {
    }

    // The damping and command torques are formed about the body axes, but AddTorque is given a
    // world vector, so the rate is turned into body axes and the result back.
    void Compute(double) override
    {
        const qzvector3d omega = m_Body.WorldToBodyVector(m_Body.GetAngularVelocity());
        const qzvector3d torque = {kGain * m_Pilot.GetOutputAileron() - kDamping * omega.x,
                                   kGain * m_Pilot.GetOutputElevator() - kDamping * omega.y, -kDamping * omega.z};
        m_Body.AddTorque(m_Body.BodyToWorldVector(torque));
    }

    static constexpr double kGain = 0.5;     // N m per unit command
    static constexpr double kDamping = 0.45; // N m s/rad

private:
    rigidbody& m_Body;
    const autopilot& m_Pilot;
};

// Flight speed along the path: thrust less drag less the weight's share along the nose, per unit mass.
class autopilot_speedmodel : public qzuniverse
{
public:
    autopilot_speedmodel(const rigidbody& body, double speed)
        : m_Body(body)
        , m_Speed(speed)
    {
        // The speed is declared as one continuous state, which the stepper integrates through the
        // three methods below.
        SetContinuousStateCount(1);
    }

    void GetStates(double* y) override { y[0] = m_Speed; }

    void SetStates(double, const double* y) override { m_Speed = y[0]; }

    void GetDerivatives(double, const double*, double* dy) override
    {
        // The derivative uses the stored speed, not the state passed in, so it refers to the
        // values last given to SetStates.
        dy[0] = kThrust - kDrag * m_Speed * m_Speed - rigidbody::kGravity * m_Body.GetAxisX().z;
    }

    static constexpr double kThrust = 2.0; // m/s²
    static constexpr double kDrag = 0.002; // 1/m

    const rigidbody& m_Body;
    double m_Speed = 0.0; // m/s
};
} // namespace

TEST(autopilot, CommandsFollowBankPitchAndAirspeed)
{
    const double level = autopilot::kTargetAirspeed;

    struct Case
    {
        const char* what;
        double angle;
        qzvector3d axis;
        double airspeed, integral;
        double pitchTerm; // e
    };

    // The pitch term is 0.1 * (airspeed + integral - target), held within -0.2 and 0.5. The
    // 0.501808 at 40 m/s implies a target of about 34.98 m/s, so the slow row gives 0.1 * (30 - 2
    // - 34.98) = -0.698, held at -0.2.
    const Case cases[] = {
        {"level at the target speed", 0.0, kAxisX, level, 0.0, 0.0},
        {"nose up at the target speed", -std::asin(0.1), kAxisY, level, 0.0, 0.0},
        {"40 m/s: 0.501808 clamped", -std::asin(0.1), kAxisY, 40.0, 0.0, 0.5},
        {"slow: clamped below", std::asin(0.2), kAxisY, 30.0, -2.0, -0.2},
        {"integral adds to the speed", 0.0, kAxisX, 35.0, 1.0, 0.1 * (36.0 - level)},
        {"bank y.z = 0.5", std::asin(0.5), kAxisX, level, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        autopilot_rig rig(c.angle, c.axis);
        rig.airspeed = c.airspeed;
        rig.SetIntegral(c.integral);
        const double xz = rig.body.GetAxisX().z;
        const double yz = rig.body.GetAxisY().z;
        EXPECT_NEAR(rig.pilot.GetPitchTerm(), c.pitchTerm, 1e-12);
        // At 40 m/s with the nose up by 0.1 this is 4 * (0.1 - 0.5) = -1.6. In the slow row the
        // nose already sits at -0.2, equal to the pitch term, so the elevator is 0.
        EXPECT_NEAR(rig.pilot.GetOutputElevator(), 4.0 * (xz - c.pitchTerm), 1e-12);
        EXPECT_DOUBLE_EQ(rig.pilot.GetOutputAileron(), -2.0 * yz);
    }

    autopilot_rig level0;
    EXPECT_EQ(level0.pilot.GetOutputElevator(), 0.0); // exactly: the target term is 0 at the target speed

    autopilot_rig nose(-std::asin(0.1), kAxisY);
    ASSERT_NEAR(nose.body.GetAxisX().z, 0.1, 1e-12);
    EXPECT_EQ(nose.pilot.GetOutputElevator(), 4.0 * nose.body.GetAxisX().z);

    autopilot_rig bank(std::asin(0.5), kAxisX);
    ASSERT_NEAR(bank.body.GetAxisY().z, 0.5, 1e-12);
    EXPECT_NEAR(bank.pilot.GetOutputAileron(), -1.0, 1e-12);
}

TEST(autopilot, OutputIsTwiceTheWorldVerticalPartOfZ0)
{
    autopilot_rig rig(0.3, kAxisX);
    EXPECT_DOUBLE_EQ(rig.pilot.GetOutput(), 2.0 * rig.body.GetAxisZ().z);
    EXPECT_NEAR(rig.pilot.GetOutput(), 2.0 * std::cos(0.3), 1e-12);
    *qzpowertrain_Property<qzvector3d>(rig.pilot, "Z0") = {0.0, 1.0, 0.0};
    // Z0 is taken in body axes and read anew at each call, so changing it needs no Initialise.
    EXPECT_NEAR(rig.pilot.GetOutput(), 2.0 * rig.body.GetAxisY().z, 1e-15);
    *qzpowertrain_Property<qzvector3d>(rig.pilot, "Z0") = {0.5, 0.0, 0.5};
    // Z0 is not scaled to unit length: 2 * (0.5 * x.z + 0.5 * z.z) leaves just the sum, while a
    // normalised axis would give √2 times as much.
    EXPECT_NEAR(rig.pilot.GetOutput(), rig.body.GetAxisX().z + rig.body.GetAxisZ().z, 1e-15);
}

TEST(autopilot, GyroKeysAreStoredAndChangeNothing)
{
    autopilot_rig rig(0.2, {1.0, 1.0, 0.0});
    // 36 m/s with an integral of 0.7 puts the pitch term near 0.17, between its bounds, so an
    // effect of the keys could not be hidden by the clamping.
    rig.airspeed = 36.0;
    rig.SetIntegral(0.7);
    const double before[] = {rig.pilot.GetOutput(), rig.pilot.GetOutputAileron(), rig.pilot.GetOutputElevator()};
    double dsBefore = 0.0;
    // No state array is passed: the derivative has to come from the airspeed alone.
    rig.pilot.GetDerivatives(0.0, nullptr, &dsBefore);

    const char* keys[] = {"PirouetteSpeed", "GainAngle", "GainOmega", "Offset", "Kd"};
    for (const char* key : keys)
    {
        double* value = qzpowertrain_Property<double>(rig.pilot, key);
        ASSERT_NE(value, nullptr) << key;
        *value = 123.0;
    }
    double gyro = 0.9;
    qzpowertrain_SetInput(rig.pilot, "Input", &gyro);
    qzpowertrain_SetInput(rig.pilot, "InputShutdown", &gyro);

    EXPECT_EQ(rig.pilot.GetOutput(), before[0]);
    EXPECT_EQ(rig.pilot.GetOutputAileron(), before[1]);
    EXPECT_EQ(rig.pilot.GetOutputElevator(), before[2]);
    double dsAfter = 0.0;
    rig.pilot.GetDerivatives(0.0, nullptr, &dsAfter);
    EXPECT_EQ(dsAfter, dsBefore);
    for (const char* key : keys)
    {
        EXPECT_EQ(*qzpowertrain_Property<double>(rig.pilot, key), 123.0) << key;
    }
}

TEST(autopilot, AirspeedIntegralIsOneBoundedState)
{
    autopilot pilot;
    EXPECT_EQ(pilot.GetContinuousStateCount(), 1);
    EXPECT_EQ(pilot.GetDiscreteStateSize(), 0);
    int32_t kind = 0;
    pilot.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The integral is held to ±2.5. NaN goes to the lower bound, so it cannot stay in the state
    // and spread to the outputs.
    const std::pair<double, double> cases[] = {{1.5, 1.5}, {3.0, 2.5}, {-7.0, -2.5}, {nan, -2.5}};
    for (const auto& [set, held] : cases)
    {
        SCOPED_TRACE(set);
        pilot.SetStates(0.0, &set);
        EXPECT_EQ(pilot.GetIntegral(), held);
        double y = 0.0;
        pilot.GetStates(&y);
        EXPECT_EQ(y, held);
    }
}

TEST(autopilot, UnconnectedAirspeedRunsTheIntegralAndPitchTermToTheirLowerBounds)
{
    autopilot_rig rig;
    *static_cast<qzgetinput<double>*>(autopilot::GetType().FindProperty("InputAirspeed", 13)->GetAddress(&rig.pilot)) =
        qzgetinput<double>();
    double ds = 0.0;
    rig.pilot.GetDerivatives(0.0, nullptr, &ds);
    // An unconnected airspeed reads 0, so the integral's rate, airspeed less target, is the
    // negative target.
    EXPECT_DOUBLE_EQ(ds, -autopilot::kTargetAirspeed);

    body_stepper stepper;
    stepper.Add(&rig.body);
    stepper.Add(&rig.pilot);
    stepper.Prepare();
    // At about -35 per second the integral reaches -2.5 after some 0.07 s, well within these 0.2
    // s. The pitch term would then be near -3.75 and is held at -0.2.
    stepper.Step(0.01, 20);
    EXPECT_EQ(rig.pilot.GetIntegral(), -2.5);
    EXPECT_EQ(rig.pilot.GetPitchTerm(), -0.2);
    // No surfaces are stepped here, so the command turns nothing; with the nose level it is 4 *
    // 0.2 = 0.8.
    EXPECT_NEAR(rig.pilot.GetOutputElevator(), 4.0 * (rig.body.GetAxisX().z + 0.2), 1e-12);
}

TEST(autopilot, WithoutBodyReadsZeroAndLogsOnceAtInitialise)
{
    qztest_logcapture log;
    qzmodel_testrun run(
        "<[file][][]\n<[section][dynamics][]\n<[autopilot][][autopilot]\n<[string8][Name][AP]>\n>\n>\n>\n");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING: autopilot 'AP' has no Body; its outputs read 0\n"), 1) << log.GetText();
    autopilot* pilot = run.Find<autopilot>("AP");
    ASSERT_NE(pilot, nullptr);
    run.Step(0.01, 10);
    EXPECT_EQ(pilot->GetOutput(), 0.0);
    EXPECT_EQ(pilot->GetOutputAileron(), 0.0);
    EXPECT_EQ(pilot->GetOutputElevator(), 0.0);
    // The count is still one after ten steps: the warning belongs to initialisation, not to each
    // reading.
    EXPECT_EQ(log.Count("has no Body"), 1);
}

TEST(autopilot, DefinitionLinksBodyAndAirspeedAndKeepsItsKeysInOrder)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Plane]>\n<[float64][Mass][1]>\n>\n"
                        "<[constant][][constant]\n<[string8][Name][Speed]>\n<[float64][Value][40]>\n>\n"
                        "<[autopilot][][autopilot]\n<[string8][Name][AP]>\n<[string8][Body][Plane]>\n"
                        "<[string8][InputAirspeed][Speed.Output]>\n<[float64][GainAngle][3]>\n>\n>\n>\n");
    ASSERT_TRUE(run.IsRead());
    autopilot* pilot = run.Find<autopilot>("AP");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(log.Count("has no Body"), 0) << log.GetText();
    // 40 m/s reaches the autopilot through the constant's output and drives the pitch term to its
    // upper bound.
    EXPECT_EQ(pilot->GetPitchTerm(), 0.5);
    // The loaded body is level, so z.z is 1 and the output twice that.
    EXPECT_EQ(pilot->GetOutput(), 2.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*pilot, "GainAngle"), 3.0);

    EXPECT_EQ(autopilot::GetType().GetCategory(), 32u);
    EXPECT_EQ(MemberNames(autopilot::GetType()),
              (std::vector<std::string>{"Z0", "Kd", "Body", "Input", "Output", "PirouetteSpeed", "GainAngle",
                                        "GainOmega", "Offset", "InputShutdown", "GetOutputAileron", "GetOutputElevator",
                                        "InputAirspeed"}));
}

TEST(autopilot, LevelsTheWingsOfABankedBody)
{
    autopilot_rig rig(0.4, kAxisX);
    rig.airspeed = autopilot::kTargetAirspeed;
    autopilot_surfaces surfaces(rig.body, rig.pilot);
    body_stepper stepper;
    stepper.Add(&rig.body);
    stepper.Add(&rig.pilot);
    stepper.Add(&surfaces);
    stepper.Prepare();
    // Bank is taken from the vertical parts of the body's y and z axes: a turn by a about x gives
    // sin a and cos a, so atan2 returns a.
    const auto bank = [&rig] { return std::atan2(rig.body.GetAxisY().z, rig.body.GetAxisZ().z); };
    ASSERT_NEAR(bank(), 0.4, 1e-12);
    // Ten seconds are ample. The roll torque is 0.5 * -2 * sin(bank) less 0.45 times the rate;
    // with an inertia of 0.1 that is a swing of about 3.2 rad/s damped at 0.71 of critical, so the
    // start of 0.4 rad fades within a few seconds.
    for (int i = 0; i < 1000; ++i)
    {
        stepper.Step(0.01);
    }
    EXPECT_LT(std::abs(bank()), 0.05);
}

TEST(autopilot, PitchHoldsTheTargetAirspeed)
{
    autopilot_rig rig;
    autopilot_surfaces surfaces(rig.body, rig.pilot);
    autopilot_speedmodel flight(rig.body, 30.0);
    // This replaces the rig's fixed airspeed with the model's speed and closes the loop: too much
    // speed raises the pitch term, the elevator lifts the nose, and the weight's share slows the
    // flight.
    qzpowertrain_SetInput(rig.pilot, "InputAirspeed", &flight.m_Speed);
    body_stepper stepper;
    stepper.Add(&rig.body);
    stepper.Add(&flight);
    stepper.Add(&rig.pilot);
    stepper.Add(&surfaces);
    stepper.Prepare();
    for (int i = 0; i < 6000; ++i)
    {
        stepper.Step(0.01);
    }
    // The integral comes to rest only where airspeed equals target, so no steady error remains.
    // The speed starts about 5 m/s low and has 60 s to settle.
    EXPECT_NEAR(flight.m_Speed, autopilot::kTargetAirspeed, 0.05);
    // Level speed of the model: thrust equals drag plus the climb's share of the weight, so the nose sits low.
    const double climb = (autopilot_speedmodel::kThrust -
                          autopilot_speedmodel::kDrag * autopilot::kTargetAirspeed * autopilot::kTargetAirspeed) /
                         rigidbody::kGravity;
    // (2 - 0.002 * 34.98²) / 9.81 is about -0.046. In steady flight the nose matches the pitch
    // term, which needs an integral near -0.46, well inside its bounds.
    EXPECT_NEAR(rig.body.GetAxisX().z, climb, 0.01);
}
