/*
 * Exercises the multicopter controller: how it picks a flight mode, integrates attitude errors,
 * mixes them onto eight motor commands, adds sensor noise and shuts down after a crash. A
 * quad_bench builds a small model from definition text and places the body by hand; Evaluate then
 * runs one pass over states, Compute and derivatives, after which a test reads dy or the motor
 * outputs. The expected numbers are worked out here from the gains and mixes. Home-mode rows
 * depend on order: the body must stand at home when AfterReset runs, then be moved, then
 * evaluated.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/constant.h"
#include "physics/signal/multicopter.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kCopterNaN = std::numeric_limits<double>::quiet_NaN();
using mode = multicopter::flight_mode;

// An input of the controller bound to a constant block named after it, and the constant's first value.
struct CopterBinding
{
    const char* key;
    double value;
};

// lines must be empty or end each entry with a newline, since the block's closing bracket is
// appended straight after it.
std::string CopterComponent(const std::string& type, const std::string& name, const std::string& lines)
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + lines + ">\n";
}

std::string CopterNumber(double value)
{
    char text[64];
    // Seventeen significant digits are enough to recover a double exactly, so a test can compare
    // against the value it passed in without a tolerance.
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

struct Options
{
    // Extra lines for the controller's block. Tests either append to the default, which keeps the
    // 4x layout, or assign a whole new string to choose another layout or none.
    std::string keys = "<[qzstringhash][Configuration][4x]>\n";
    // False still writes a Body line, but with a name that no component bears, so the lookup
    // fails.
    bool withBody = true;
    // False leaves hub null and the controller without a noise table, so expected values can be
    // written in closed form.
    bool withTelemetry = true;
};

// A model of a body, a telemetry, the controller and one constant block per bound input, read from definition
// text. The body is moved by hand (Move), never integrated: only the controller is stepped.
class quad_bench
{
public:
    explicit quad_bench(const std::vector<CopterBinding>& inputs, const Options& options = {})
        : m_Run(Definition(inputs, options))
    {
        pilot = m_Run.Find<multicopter>("M");
        body = m_Run.Find<rigidbody>("B");
        hub = m_Run.Find<telemetry>("T");
        for (qzuniverse* component : m_Run.model.GetComponents())
        {
            // The bench does this wiring by hand, before the first reset. hub may be null here,
            // which is how a model without telemetry reaches the controller.
            component->SetAirData(m_Run.model.GetAirData());
            component->SetTelemetry(hub);
        }
        m_Stepper.Add(pilot);
        m_Stepper.Prepare();
        // Reset goes back to the snapshot taken here, so the capture comes first, while the
        // shut-down flag is still clear. The crash test relies on this.
        m_Run.model.CaptureInitialStates();
        m_Run.model.Reset({}, qzmatrix3d{});
    }

    // hub is not part of the check, because it is null by design when withTelemetry is false.
    bool IsReady() const { return m_Run.IsRead() && pilot != nullptr && body != nullptr; }

    qzmodel& GetModel() { return m_Run.model; }

    // key must be one of the inputs given to the constructor: only those have a constant block,
    // named k plus the key.
    void Set(const std::string& key, double value) { SetConstant(*m_Run.Find<constant>(("k" + key).c_str()), value); }

    // Level at position unless axes say otherwise; velocity and angular velocity in the world.
    void Move(const qzvector3d& position, const qzvector3d& velocity = {}, const qzvector3d& angularVelocity = {},
              const qzmatrix3d& axes = qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}})
    {
        body->SetMotion(position, velocity, qzquaterniond::FromMatrix3d(axes), angularVelocity);
    }

    void SetIntegrators(double pitch, double roll, double yaw)
    {
        // Overwrites all six states; the last three go to 0. SetStates clamps to ±0.9, so y may
        // differ from what the controller holds until Evaluate reads it back.
        y = {pitch, roll, yaw, 0.0, 0.0, 0.0};
        pilot->SetStates(0.0, y.data());
    }

    // One evaluation as the integrator makes it, leaving the states where they are.
    void Evaluate(double t = 0.0)
    {
        // Reading the states back first keeps them unchanged and puts the clamped values in y.
        // Compute sets the noises for t, so it runs before the derivatives are taken and before a
        // test reads the outputs.
        pilot->GetStates(y.data());
        pilot->SetStates(t, y.data());
        pilot->Compute(t);
        pilot->GetDerivatives(t, y.data(), dy.data());
    }

    void Step(double h, int count = 1) { m_Stepper.Step(h, count); }

    std::array<double, multicopter::kMotorCount> Outputs() const
    {
        std::array<double, multicopter::kMotorCount> out = {};
        for (uint32_t i = 0; i < multicopter::kMotorCount; ++i)
        {
            // A command is worked out at the call from the present states and inputs: tests change
            // either one and read again without a new Evaluate.
            out[i] = pilot->GetOutput(i);
        }
        return out;
    }

    multicopter* pilot = nullptr;
    rigidbody* body = nullptr;
    telemetry* hub = nullptr;
    // Working copies for SetIntegrators and Evaluate. Step does not refresh them, so after
    // stepping read the states from the controller.
    std::array<double, multicopter::kStateCount> y = {};
    std::array<double, multicopter::kStateCount> dy = {};

private:
    static std::string Definition(const std::vector<CopterBinding>& inputs, const Options& options)
    {
        std::string text = "<[file][][]\n<[section][dynamics][]\n";
        text += CopterComponent("rigidbody", "B", "<[float64][Mass][1]>\n<[qzvector3d][R0][0 0 10]>\n");
        if (options.withTelemetry)
        {
            text += CopterComponent("telemetry", "T", "<[string8][Body][B]>\n");
        }
        std::string lines = options.withBody ? "<[string8][Body][B]>\n" : "<[string8][Body][Nobody]>\n";
        // Each binding yields two pieces: a constant block, written at once, and an input line
        // kept for the controller's block, which follows the constants it reads. InputYaw, for
        // example, reads kInputYaw.Output.
        for (const CopterBinding& input : inputs)
        {
            const std::string source = std::string("k") + input.key;
            text += CopterComponent("constant", source, "<[float64][Value][" + CopterNumber(input.value) + "]>\n");
            lines += "<[input][" + std::string(input.key) + "][" + source + ".Output]>\n";
        }
        text += CopterComponent("multicopter", "M", lines + options.keys);
        return text + ">\n>\n";
    }

    qzmodel_testrun m_Run;
    body_stepper m_Stepper;
};

double Base(double tau)
{
    // The throttle term that reaches every motor: 0.2 gives 0.36, 0 gives 0.2 and -1 gives -0.6,
    // so idle differs from the -1 of a shut-down motor. The upper limit is met exactly at tau = 1.
    return qzbodymath_Clamp(0.8 * tau + 0.2, -1.0, 1.0);
}

// Body axes turned about world x by roll (right side down positive) then about the new y by pitch (nose up).
qzmatrix3d Tilted(double roll, double pitch)
{
    // Pitch alone sets x. Roll then turns y in the plane across x, and z = x × y completes a
    // right-handed set of unit axes. With pitch 0 and roll 0.2, y is (0, cos 0.2, -sin 0.2).
    const qzvector3d x = {std::cos(pitch), 0.0, std::sin(pitch)};
    const qzvector3d level_y = {0.0, 1.0, 0.0};
    const qzvector3d up = qzbodymath_Cross(x, level_y);
    const qzvector3d y =
        qzbodymath_Add(qzbodymath_Scale(level_y, std::cos(roll)), qzbodymath_Scale(up, -std::sin(roll)));
    const qzvector3d z = qzbodymath_Cross(x, y);
    return qzmatrix3d{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
}
} // namespace

TEST(multicopter, TypeRecordMembersAndStates)
{
    // The length is passed explicitly and must match the name's 11 characters. The caller owns the
    // new object and destroys it at the end.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("multicopter", 11);
    ASSERT_NE(made.object, nullptr);
    auto* m = static_cast<multicopter*>(made.object);
    EXPECT_EQ(made.type, &multicopter::GetType());
    EXPECT_EQ(multicopter::GetType().GetCategory(), 10u);
    EXPECT_EQ(m->GetContinuousStateCount(), 6);
    // One byte, which the crash test shows to be the shut-down flag.
    EXPECT_EQ(m->GetDiscreteStateSize(), 1);
    // Every entry is written, the sixth too, whatever the caller left in it.
    int32_t kinds[6] = {7, 7, 7, 7, 7, 7};
    m->DescribeStates(kinds);
    for (int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 0x20000);
    }
    const std::vector<std::string> expected = {
        "Body",      "Configuration", "InputThrottle", "InputPitch", "InputRoll", "InputYaw", "InputMode",
        "InputHome", "PitchRate",     "RollRate",      "YawRate",    "DPitch",    "DRoll",    "DYaw",
        "IPitch",    "IRoll",         "IYaw",          "Sensor",     "Output0",   "Output1",  "Output2",
        "Output3",   "Output4",       "Output5",       "Output6",    "Output7"};
    EXPECT_EQ(MemberNames(multicopter::GetType()), expected);
    const std::pair<const char*, double> defaults[] = {
        {"PitchRate", 4.0}, {"RollRate", 4.0}, {"YawRate", -4.0}, {"DPitch", 1.0}, {"DRoll", 1.0},
        {"DYaw", 4.0},      {"IPitch", 4.0},   {"IRoll", 4.0},    {"IYaw", 4.0},   {"Sensor", 1.0}};
    for (const auto& [key, value] : defaults)
    {
        const qzmemberbase* member = multicopter::GetType().FindProperty(key, std::strlen(key));
        ASSERT_NE(member, nullptr) << key;
        EXPECT_EQ(*static_cast<const double*>(member->GetAddress(m)), value) << key;
    }
    // An object made by name has read no Configuration, so its mixes are still zero.
    for (uint32_t i = 0; i < multicopter::kMotorCount; ++i)
    {
        EXPECT_EQ(m->GetPitchMix(i), 0.0);
        EXPECT_EQ(m->GetRollMix(i), 0.0);
        EXPECT_EQ(m->GetYawMix(i), 0.0);
    }
    qzmemory_Destroy(m);
}

// Every layout's table; each attitude column sums to 0, so an attitude command alone never changes the total of the
// motor commands.
TEST(multicopter, MixTablesOfEveryLayout)
{
    struct layout_case
    {
        const char* keyword;
        // One entry per driven motor, here and in the two columns below; the loop expects 0 for
        // motors past the end.
        std::vector<double> pitch;
        std::vector<double> roll;
        std::vector<double> yaw;
    };

    const std::vector<double> alternating = {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1};
    // clang-format off
    const layout_case cases[] = {
        {"4+", {-0.1, 0, 0.1, 0}, {0, 0.1, 0, -0.1}, {-0.1, 0.1, -0.1, 0.1}},
        {"4x", {-0.1, 0.1, 0.1, -0.1}, {0.1, 0.1, -0.1, -0.1}, {-0.1, 0.1, -0.1, 0.1}},
        {"6+", {-0.1, -0.1, 0.1, 0.1, 0.1, -0.1}, {0, 0.1, 0.1, 0, -0.1, -0.1}, {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
        {"6x", {-0.1, 0, 0.1, 0.1, 0, -0.1}, {0.1, 0.1, 0.1, -0.1, -0.1, -0.1}, {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
        {"8+", {-0.1, -0.07, 0, 0.07, 0.1, 0.07, 0, -0.07}, {0, 0.1, 0.1, 0.1, 0, -0.1, -0.1, -0.1}, alternating},
        {"8x", {-0.1, -0.05, 0.05, 0.1, 0.1, 0.05, -0.05, -0.1}, {0.05, 0.1, 0.1, 0.05, -0.05, -0.1, -0.1, -0.05},
         alternating},
    };
    // clang-format on
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        Options options;
        options.keys = std::string("<[qzstringhash][Configuration][") + c.keyword + "]>\n";
        quad_bench f({{"InputThrottle", 0.2}}, options);
        ASSERT_TRUE(f.IsReady());
        double sums[3] = {};
        for (uint32_t i = 0; i < multicopter::kMotorCount; ++i)
        {
            const bool used = i < c.pitch.size();
            EXPECT_EQ(f.pilot->GetPitchMix(i), used ? c.pitch[i] : 0.0) << i;
            EXPECT_EQ(f.pilot->GetRollMix(i), used ? c.roll[i] : 0.0) << i;
            EXPECT_EQ(f.pilot->GetYawMix(i), used ? c.yaw[i] : 0.0) << i;
            sums[0] += f.pilot->GetPitchMix(i);
            sums[1] += f.pilot->GetRollMix(i);
            sums[2] += f.pilot->GetYawMix(i);
        }
        for (double sum : sums)
        {
            // Decimal tenths are not exact in binary, so a sum may miss 0 by rounding. The pitch
            // column of 8+: -0.1 - 0.07 + 0.07 + 0.1 + 0.07 - 0.07 = 0.
            EXPECT_NEAR(sum, 0.0, 1e-15);
        }
        // A strong attitude command from full integrators and body rates moves the motors apart, not their total.
        f.Move({0.0, 0.0, 10.0}, {}, {0.7, -1.1, 0.4});
        f.Evaluate();
        double level = 0.0;
        double total = 0.0;
        for (double out : f.Outputs())
        {
            level += out;
        }
        // Puts the integrators at or near their limit of ±0.9 without a new Evaluate; the outputs
        // read below take up the new states at once. With throttle 0.2 the total must stay 8·0.36
        // = 2.88, undriven motors included.
        f.SetIntegrators(0.9, -0.9, 0.5);
        double spread = 0.0;
        for (uint32_t i = 0; i < multicopter::kMotorCount; ++i)
        {
            const double out = f.pilot->GetOutput(i);
            total += out;
            spread = std::max(spread, std::fabs(out - Base(0.2)));
        }
        // Without this check the test would also pass if the attitude terms did nothing at all.
        EXPECT_GT(spread, 0.1);
        EXPECT_NEAR(total, level, 1e-12);
        EXPECT_NEAR(total, 8.0 * Base(0.2), 1e-12);
    }
}

// A configuration that names no layout, or none, leaves the mixes at zero: every motor gets the throttle term alone.
TEST(multicopter, UnknownConfigurationGivesTheThrottleTermAlone)
{
    // The first string names a layout that does not exist; the second has no Configuration line.
    for (const char* keys : {"<[qzstringhash][Configuration][5x]>\n", ""})
    {
        SCOPED_TRACE(keys);
        Options options;
        options.keys = keys;
        quad_bench f({{"InputThrottle", 0.3}, {"InputPitch", 0.8}, {"InputMode", 1.0}}, options);
        ASSERT_TRUE(f.IsReady());
        // Body rates, integrators and the pitch stick all call for attitude terms. Multiplied by
        // zero mixes they vanish exactly, so the outputs can be compared with Base(0.3) without a
        // tolerance.
        f.Move({0.0, 0.0, 10.0}, {}, {0.5, 0.5, 0.5});
        f.SetIntegrators(0.5, 0.5, 0.5);
        f.Evaluate();
        for (double out : f.Outputs())
        {
            EXPECT_EQ(out, Base(0.3));
        }
    }
}

TEST(multicopter, ModeSelection)
{
    // A switch is on strictly above 0.5, and home wins over rate. NaN fails that comparison and so
    // counts as off.
    const struct
    {
        const char* what;
        std::vector<CopterBinding> inputs;
        mode expected;
    } cases[] = {
        {"unconnected", {}, mode::level},
        {"home and rate both on: home", {{"InputMode", 1.0}, {"InputHome", 1.0}}, mode::home},
        {"rate", {{"InputMode", 0.51}, {"InputHome", 0.0}}, mode::rate},
        {"home", {{"InputMode", 0.0}, {"InputHome", 0.51}}, mode::home},
        {"exactly 0.5 selects nothing", {{"InputMode", 0.5}, {"InputHome", 0.5}}, mode::level},
        {"NaN selects nothing", {{"InputMode", kCopterNaN}, {"InputHome", kCopterNaN}}, mode::level},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        quad_bench f(c.inputs);
        ASSERT_TRUE(f.IsReady());
        // The mode follows the inputs directly, so no Evaluate is needed before asking.
        EXPECT_EQ(f.pilot->GetMode(), c.expected);
    }
}

// The integrator derivatives of each mode for a body at rest, level unless the row tilts it, without telemetry (no
// noise: the home target does not wander).
TEST(multicopter, IntegratorDerivatives)
{
    // In radians. Self-levelling gives 8·sin(0.2) ≈ 1.59 on the tilted axis. The 0.3 turn about
    // the world vertical splits between body axes: 0.3·cos(0.2) ≈ 0.294 stays yaw and 0.3·sin(0.2)
    // ≈ 0.060 shows as pitch or roll.
    const double tilt = 0.2;
    // Weakens the pull towards home with distance, here for 5 m: 10/10.5 ≈ 0.952. The tilt asked
    // for is then 0.01·0.952·5 ≈ 0.048, and the gain of 4 makes the derivative about 0.19.
    const double g = 10.0 / (10.0 + 0.1 * 5.0);

    const struct
    {
        const char* what;
        std::vector<CopterBinding> inputs;
        std::string keys;
        qzvector3d offset; // from the home point
        double roll;
        double pitch;
        qzvector3d angularVelocity;
        // Derivatives of the pitch, roll and yaw integrators. Sticks first lose a dead band of
        // 0.02: 0.52 acts as 0.5 and -0.27 as -0.25. Level mode holds the yaw gain within -3 to 0,
        // so the default -4 gives -3·0.5 = -1.5 and a setting of 2 gives 0; rate and home modes
        // use the 2 as it stands.
        std::array<double, 3> expected;
    } cases[] = {
        {"level: stick 0.015 is inside the dead band",
         {{"InputPitch", 0.015}, {"InputRoll", -0.015}, {"InputYaw", 0.015}},
         "",
         {},
         0.0,
         0.0,
         {},
         {0.0, 0.0, 0.0}},
        {"level: sticks past the dead band",
         {{"InputPitch", 0.52}, {"InputRoll", -0.27}, {"InputYaw", 0.52}},
         "",
         {},
         0.0,
         0.0,
         {},
         {4.0 * 0.5, 4.0 * -0.25, -3.0 * 0.5}},
        {"level: positive YawRate clamps to 0",
         {{"InputYaw", 0.52}},
         "<[float64][YawRate][2]>\n",
         {},
         0.0,
         0.0,
         {},
         {0.0, 0.0, 0.0}},
        // Nose up: x·ẑ = sin, the yaw rate about the world vertical shows partly as a roll rate.
        {"level: pitched, turning",
         {},
         "",
         {},
         0.0,
         tilt,
         {0.0, 0.0, 0.3},
         {8.0 * std::sin(tilt), -0.3 * std::sin(tilt), -0.3 * std::cos(tilt)}},
        // The left side down: y·ẑ = -sin, and partly as a pitch rate.
        {"level: rolled, turning",
         {},
         "",
         {},
         tilt,
         0.0,
         {0.0, 0.0, 0.3},
         {0.3 * std::sin(tilt), 8.0 * std::sin(tilt), -0.3 * std::cos(tilt)}},
        {"rate: stick 0.015 adds nothing",
         {{"InputMode", 1.0}, {"InputPitch", 0.015}},
         "",
         {},
         0.0,
         0.0,
         {},
         {0.0, 0.0, 0.0}},
        {"rate: the gains, YawRate unclamped",
         {{"InputMode", 1.0}, {"InputPitch", 0.52}, {"InputRoll", 0.52}, {"InputYaw", 0.52}},
         "<[float64][YawRate][2]>\n<[float64][PitchRate][3]>\n",
         {},
         0.0,
         0.0,
         {},
         {3.0 * 0.5, 4.0 * 0.5, 2.0 * 0.5}},
        {"home: 5 m ahead of home tilts back",
         {{"InputHome", 1.0}},
         "",
         {5.0, 0.0, 0.0},
         0.0,
         0.0,
         {},
         {4.0 * -0.01 * g * 5.0, 0.0, 0.0}},
        {"home: 5 m left of home rolls right",
         {{"InputHome", 1.0}},
         "",
         {0.0, 5.0, 0.0},
         0.0,
         0.0,
         {},
         {0.0, 4.0 * 0.01 * g * 5.0, 0.0}},
        {"home: tilt clamps at 0.7", {{"InputHome", 1.0}}, "", {0.0, 1000.0, 0.0}, 0.0, 0.0, {}, {0.0, 4.0 * 0.7, 0.0}},
        {"home: YawRate unclamped",
         {{"InputHome", 1.0}, {"InputYaw", 0.52}},
         "<[float64][YawRate][2]>\n",
         {},
         0.0,
         0.0,
         {},
         {0.0, 0.0, 1.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Options options;
        options.keys += c.keys;
        options.withTelemetry = false;
        quad_bench f(c.inputs, options);
        ASSERT_TRUE(f.IsReady());
        const qzvector3d home = {3.0, -2.0, 10.0};
        f.Move(home);
        // Takes the body's present position as home, so it must run between the two moves. Called
        // after the second one, it would make the offset from home zero in every row.
        f.pilot->AfterReset();
        ASSERT_EQ(f.pilot->GetHome().x, home.x);
        f.Move(qzbodymath_Add(home, c.offset), {}, c.angularVelocity, Tilted(c.roll, c.pitch));
        f.Evaluate(3.0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(f.dy[i], c.expected[i], 1e-12) << i;
        }
        // The last three states are stored and clamped like the others, but in none of these rows
        // do they change.
        EXPECT_EQ(f.dy[3], 0.0);
        EXPECT_EQ(f.dy[4], 0.0);
        EXPECT_EQ(f.dy[5], 0.0);
    }
}

// The motor commands of each mode on "4x" from their attitude terms E_q, E_p, E_r and throttle τ, without noise.
TEST(multicopter, MotorCommands)
{
    // The 4x mixes written out again, so that the expected commands do not depend on the
    // controller's own tables.
    const double pitchMix[] = {-0.1, 0.1, 0.1, -0.1};
    const double rollMix[] = {0.1, 0.1, -0.1, -0.1};
    const double yawMix[] = {-0.1, 0.1, -0.1, 0.1};

    const struct
    {
        const char* what;
        std::vector<CopterBinding> inputs;
        std::string keys;
        qzvector3d velocity;
        qzvector3d angularVelocity; // world; the body is level
        std::array<double, 3> integrators;
        // In level mode pitch and roll are 32 times the integrator less 2 times the body rate. In
        // rate mode a term is D·(stick·rate gain - body rate) + I·integrator, the stick taken
        // without a dead band; the yaw term of the row with the changed gains is 4·(0.1·-4 - 0.2)
        // + 3·0.1 = -2.1.
        std::array<double, 3> terms; // E_q, E_p, E_r
        // The throttle that reaches the mixer, not the stick. Level mode takes off the climb rate,
        // at most 0.8: stick 0.4 while climbing at 2 gives -0.4, and a sink of 0.5 adds 0.5. In
        // home mode the distance row's demand of 1.5 arrives as 1.
        double tau;
    } cases[] = {
        {"level: 32 on the integrator, -2 on the rate",
         {{"InputThrottle", 0.2}},
         "",
         {},
         {0.1, 0.2, 0.0},
         {0.05, 0.0, 0.0},
         {32.0 * 0.05 - 2.0 * 0.2, -2.0 * 0.1, 0.0},
         0.2},
        {"level: the pitch and roll sticks act only through the integrators",
         {{"InputThrottle", 0.2}, {"InputPitch", 1.0}, {"InputRoll", 1.0}},
         "",
         {},
         {},
         {},
         {0.0, 0.0, 0.0},
         0.2},
        {"level: the yaw stick with Y = -3",
         {{"InputThrottle", 0.0}, {"InputYaw", 0.5}},
         "",
         {},
         {},
         {0.0, 0.0, 0.1},
         {0.0, 0.0, 4.0 * 0.1 + 4.0 * (0.5 * -3.0)},
         0.0},
        {"level: a positive YawRate leaves the yaw stick out",
         {{"InputThrottle", 0.0}, {"InputYaw", 0.5}},
         "<[float64][YawRate][2]>\n",
         {},
         {},
         {},
         {0.0, 0.0, 0.0},
         0.0},
        {"level: a climb is damped, at most by 0.8",
         {{"InputThrottle", 0.4}},
         "",
         {0.0, 0.0, 2.0},
         {},
         {},
         {0.0, 0.0, 0.0},
         0.4 - 0.8},
        {"level: a slow sink is damped in full",
         {{"InputThrottle", 0.0}},
         "",
         {0.0, 0.0, -0.5},
         {},
         {},
         {0.0, 0.0, 0.0},
         0.5},
        {"level: tau = -1 gives -0.6 on every motor",
         {{"InputThrottle", -1.0}, {"InputYaw", 1.0}},
         "",
         {},
         {1.0, 1.0, 1.0},
         {0.9, 0.9, 0.9},
         {0.0, 0.0, 0.0},
         -1.0},
        {"rate: stick 0.015 enters raw",
         {{"InputMode", 1.0}, {"InputThrottle", 0.0}, {"InputPitch", 0.015}},
         "",
         {},
         {},
         {},
         {0.015 * 4.0, 0.0, 0.0},
         0.0},
        {"rate: the gains",
         {{"InputMode", 1.0}, {"InputThrottle", 0.5}, {"InputRoll", 0.1}, {"InputYaw", 0.1}},
         "<[float64][DRoll][2]>\n<[float64][IYaw][3]>\n",
         {},
         {0.0, 0.0, 0.2},
         {0.0, 0.0, 0.1},
         {0.0, 2.0 * 0.1 * 4.0, 4.0 * (0.1 * -4.0 - 0.2) + 3.0 * 0.1},
         0.5},
        {"rate: the throttle is not damped",
         {{"InputMode", 1.0}, {"InputThrottle", 0.4}},
         "",
         {0.0, 0.0, 2.0},
         {},
         {},
         {0.0, 0.0, 0.0},
         0.4},
        // At home (dist 0) the climb demand is 0.5·(0 + 1) = 0.5; the climb rate 1 takes it to -0.5.
        {"home: the throttle stick is ignored",
         {{"InputHome", 1.0}, {"InputThrottle", 1.0}},
         "",
         {0.0, 0.0, 1.0},
         {},
         {},
         {0.0, 0.0, 0.0},
         -0.5},
        // 10 m to the side: 0.5·(2 + 1 − 0) = 1.5, less the climb rate 0.
        {"home: the demand grows with the distance", {{"InputHome", 1.0}}, "", {}, {}, {}, {0.0, 0.0, 0.0}, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Options options;
        options.keys += c.keys;
        options.withTelemetry = false;
        quad_bench f(c.inputs, options);
        ASSERT_TRUE(f.IsReady());
        f.Move({0.0, 0.0, 10.0});
        f.pilot->AfterReset();
        // The row's text decides the setup: only a description containing this word puts the body
        // 10 m to the side, so rewording that row changes what it tests.
        const bool aside = std::strstr(c.what, "distance") != nullptr;
        f.Move({0.0, aside ? 10.0 : 0.0, 10.0}, c.velocity, c.angularVelocity);
        f.SetIntegrators(c.integrators[0], c.integrators[1], c.integrators[2]);
        f.Evaluate();
        const auto out = f.Outputs();
        for (uint32_t i = 0; i < 4; ++i)
        {
            const double mixed = c.terms[0] * pitchMix[i] + c.terms[1] * rollMix[i] + c.terms[2] * yawMix[i];
            // First row, motor 0: the terms are 1.2 and -0.2, so mixed = -0.12 - 0.02 = -0.14, and
            // -0.14·1.2 + 0.36 = 0.192. The factor tau + 1 fades attitude control out towards
            // idle. The sum is not limited: motor 0 in the rate row with changed gains expects
            // 0.29·1.5 + 0.6 = 1.035.
            EXPECT_NEAR(out[i], mixed * (c.tau + 1.0) + Base(c.tau), 1e-12) << i;
        }
        // "4x" drives four motors: the others carry the base term alone.
        for (uint32_t i = 4; i < multicopter::kMotorCount; ++i)
        {
            EXPECT_EQ(out[i], Base(c.tau)) << i;
        }
    }
}

// Compute draws the rate noises from the model's table at their own speeds, scaled by Sensor; the height noise
// ignores Sensor. They enter the self-levelling output.
TEST(multicopter, NoiseValues)
{
    // Sensor scales both the size and the speed of the three rate noises, so 0 silences them while
    // the height noise remains.
    for (const double sensor : {1.0, 1.7, 0.0})
    {
        SCOPED_TRACE(sensor);
        Options options;
        options.keys += "<[float64][Sensor][" + CopterNumber(sensor) + "]>\n";
        quad_bench f({{"InputThrottle", 0.0}}, options);
        ASSERT_TRUE(f.IsReady());
        ASSERT_NE(f.hub, nullptr);
        const double t = 2.37;
        f.Evaluate(t);
        // Compared exactly, so regrouping the factors in the controller can fail these lines by a
        // rounding bit even though the formula is unchanged.
        EXPECT_EQ(f.pilot->GetNoise(0), 0.111 * sensor * f.hub->GetNoise(7.0 * sensor * t));
        EXPECT_EQ(f.pilot->GetNoise(1), 0.111 * sensor * f.hub->GetNoise(7.9 * sensor * t));
        EXPECT_EQ(f.pilot->GetNoise(2), 0.111 * sensor * f.hub->GetNoise(6.3 * sensor * t));
        EXPECT_EQ(f.pilot->GetNoise(3), 0.373 * f.hub->GetNoise(0.2763 * t));
        EXPECT_NE(f.pilot->GetNoise(3), 0.0);
        if (sensor == 0.0)
        {
            for (uint32_t i = 0; i < 3; ++i)
            {
                EXPECT_EQ(f.pilot->GetNoise(i), 0.0) << i;
            }
        }
        // Level mode's factors on the rate noises. The body is at rest with empty integrators, so
        // nothing else feeds the terms, and throttle 0 makes the tau + 1 factor 1. The height
        // noise has no part in this mode's output.
        const double eq = 2.0 * f.pilot->GetNoise(0);
        const double ep = 2.0 * f.pilot->GetNoise(1);
        const double er = 4.0 * f.pilot->GetNoise(2);
        EXPECT_NEAR(f.pilot->GetOutput(0), -0.1 * eq + 0.1 * ep - 0.1 * er + Base(0.0), 1e-15);
    }

    // Without a telemetry there is no table: no noise, and the controller still flies.
    Options alone;
    alone.withTelemetry = false;
    quad_bench f({{"InputThrottle", 0.0}}, alone);
    ASSERT_TRUE(f.IsReady());
    f.Evaluate(2.37);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(f.pilot->GetNoise(i), 0.0) << i;
    }
    EXPECT_EQ(f.pilot->GetOutput(0), Base(0.0));
}

// At idle the integrators drain at 8/s, in every mode; just above -0.9 they do not.
TEST(multicopter, IdleLeakDrainsTheIntegrators)
{
    const struct
    {
        // The leak needs a throttle strictly below -0.9. NaN reads as idle and therefore leaks
        // too.
        double throttle;
        double mode;
        bool leaks;
    } cases[] = {{-1.0, 0.0, true}, {-0.91, 1.0, true}, {-0.9, 0.0, false}, {kCopterNaN, 0.0, true}, {0.0, 1.0, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.throttle);
        Options options;
        options.withTelemetry = false;
        quad_bench f({{"InputThrottle", c.throttle}, {"InputMode", c.mode}}, options);
        ASSERT_TRUE(f.IsReady());
        f.SetIntegrators(0.5, -0.25, 0.125);
        f.Evaluate();
        // With the leak the derivatives are -4, 2 and -1, each pulling its state towards 0. The
        // body is level and at rest, so no other term adds to them.
        const double leak = c.leaks ? 8.0 : 0.0;
        EXPECT_EQ(f.dy[0], -leak * 0.5);
        EXPECT_EQ(f.dy[1], leak * 0.25);
        EXPECT_EQ(f.dy[2], -leak * 0.125);
        if (c.leaks)
        {
            // One second at 8/s leaves e^-8 ≈ 0.00034 of each state, about 0.00017 of the largest,
            // well under the bound of 0.0005.
            f.Step(0.01, 100);
            for (int32_t i = 0; i < 3; ++i)
            {
                EXPECT_LT(std::fabs(f.pilot->GetState(i)), 0.5 * 1e-3) << i;
            }
        }
    }
}

TEST(multicopter, SetStatesClampsEveryState)
{
    quad_bench f({});
    ASSERT_TRUE(f.IsReady());
    // Covers both limits, a value within them, a huge one and NaN, which the clamp takes to the
    // lower bound. The last three states are clamped in the same way as the integrators.
    const double in[multicopter::kStateCount] = {2.0, -2.0, 0.3, 1e300, kCopterNaN, -0.9};
    f.pilot->SetStates(0.0, in);
    const double expected[multicopter::kStateCount] = {0.9, -0.9, 0.3, 0.9, -0.9, -0.9};
    for (int32_t i = 0; i < multicopter::kStateCount; ++i)
    {
        EXPECT_EQ(f.pilot->GetState(i), expected[i]) << i;
    }
    // A rate held far from the command saturates the integrator rather than winding it up.
    f.Move({0.0, 0.0, 10.0}, {}, {0.0, -5.0, 0.0});
    f.pilot->SetStates(0.0, std::array<double, 6>{}.data());
    f.Step(0.01, 200);
    EXPECT_EQ(f.pilot->GetState(0), 0.9);
}

// Past 200 g the controller shuts down: every motor -1 and the model's crash flag, kept through later evaluations
// and snapshots; the model's reset restores the initial snapshot, which holds it clear.
TEST(multicopter, CrashShutsDownUntilReset)
{
    quad_bench f({{"InputThrottle", 0.5}});
    ASSERT_TRUE(f.IsReady());
    f.body->SetAcceleration({1962.0, 0.0, 0.0}); // exactly 3849444 m²/s⁴: not past it
    f.Evaluate();
    EXPECT_FALSE(f.pilot->IsShutDown());
    EXPECT_FALSE(f.hub->GetCrash());
    // Just past 200·9.81 = 1962 and along another axis: the limit applies to the length of the
    // acceleration, and reaching it exactly is not enough.
    f.body->SetAcceleration({0.0, 0.0, 1962.01});
    f.Evaluate();
    EXPECT_TRUE(f.pilot->IsShutDown());
    EXPECT_TRUE(f.hub->GetCrash());
    for (double out : f.Outputs())
    {
        EXPECT_EQ(out, -1.0);
    }

    // Starts at a value that stands for neither state, so the 1 found afterwards must have been
    // written.
    uint8_t byte = 7;
    f.pilot->SaveDiscreteState(&byte);
    EXPECT_EQ(byte, 1);
    byte = 0;
    f.pilot->RestoreDiscreteState(&byte);
    EXPECT_FALSE(f.pilot->IsShutDown());
    // A nonzero byte other than 1 also restores as shut down.
    byte = 2;
    f.pilot->RestoreDiscreteState(&byte);
    EXPECT_TRUE(f.pilot->IsShutDown());

    f.GetModel().Reset({0.0, 0.0, 10.0}, qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    EXPECT_FALSE(f.pilot->IsShutDown());
    // This evaluation would shut the controller down again if it still saw the 1962.01 set above,
    // so the reset has to replace the body's acceleration as well as the flag.
    f.Evaluate();
    EXPECT_FALSE(f.pilot->IsShutDown());
    // Motor 5 is not driven on 4x, so no noise reaches it and the exact comparison holds.
    EXPECT_EQ(f.pilot->GetOutput(5), Base(0.5));

    // Without a telemetry only the controller's own flag is set.
    Options alone;
    alone.withTelemetry = false;
    quad_bench g({{"InputThrottle", 0.5}}, alone);
    ASSERT_TRUE(g.IsReady());
    g.body->SetAcceleration({3000.0, 0.0, 0.0});
    g.Evaluate();
    EXPECT_TRUE(g.pilot->IsShutDown());
    EXPECT_EQ(g.pilot->GetOutput(0), -1.0);
}

TEST(multicopter, AfterResetTakesTheHomePosition)
{
    quad_bench f({{"InputHome", 1.0}});
    ASSERT_TRUE(f.IsReady());
    f.GetModel().Reset({12.0, -4.0, 30.0}, qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    // Compared with where the body really is after the reset, not with the numbers passed in,
    // since that is the point the controller takes as home.
    EXPECT_EQ(f.pilot->GetHome().x, f.body->GetPosition().x);
    EXPECT_EQ(f.pilot->GetHome().y, f.body->GetPosition().y);
    EXPECT_EQ(f.pilot->GetHome().z, f.body->GetPosition().z);
    // Rules out a pass in which home and body are both still at the origin.
    EXPECT_NE(f.pilot->GetHome().z, 0.0);
    // Initialise forgets it again, with the states.
    f.SetIntegrators(0.5, 0.5, 0.5);
    f.pilot->Initialise();
    EXPECT_EQ(f.pilot->GetHome().z, 0.0);
    EXPECT_EQ(f.pilot->GetState(0), 0.0);
}

// A Body that names no rigid body warns once; every motor then gets the throttle term alone (the shut-down flag
// still overrides it) and the integrators stand still.
TEST(multicopter, WithoutBodyTheThrottleAloneDrivesTheMotors)
{
    // Must exist before the bench, because the warning is logged while the bench is being built.
    qztest_logcapture log;
    Options options;
    options.withBody = false;
    quad_bench f({{"InputThrottle", 0.3}, {"InputPitch", 1.0}, {"InputMode", 1.0}}, options);
    ASSERT_NE(f.pilot, nullptr);
    EXPECT_EQ(log.Count("WARNING: multicopter 'M' has no Body; "), 1) << log.GetText();
    // The shorter text would also match a differently worded repeat, so together the two counts
    // show a single warning.
    EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();
    f.SetIntegrators(0.5, 0.5, 0.5);
    // Filled with ones so that the zeros expected below must have been written by GetDerivatives.
    f.dy.fill(1.0);
    f.Evaluate();
    for (double rate : f.dy)
    {
        EXPECT_EQ(rate, 0.0);
    }
    for (double out : f.Outputs())
    {
        EXPECT_EQ(out, Base(0.3));
    }
    f.Set("InputThrottle", 5.0);
    EXPECT_EQ(f.pilot->GetOutput(0), 1.0);
    // The throttle is clamped to -1 before the base term is formed: 0.8·-1 + 0.2 = -0.6. Clamping
    // the term alone would turn 0.8·-5 + 0.2 = -3.8 into -1, the value of a shut-down motor.
    f.Set("InputThrottle", -5.0);
    EXPECT_DOUBLE_EQ(f.pilot->GetOutput(0), -0.6);
    uint8_t down = 1;
    f.pilot->RestoreDiscreteState(&down);
    EXPECT_EQ(f.pilot->GetOutput(0), -1.0);
}

// A broken stick (NaN, infinite) reads centred and a broken throttle reads idle, as a clamp takes NaN to its lower
// bound: no NaN reaches a motor or an integrator.
TEST(multicopter, NonFiniteSticks)
{
    // 0 is level, 1 is rate, and 2 stands for home: it also turns on InputHome, which wins over
    // the rate switch.
    for (const double mode : {0.0, 1.0, 1.0 + 1.0})
    {
        for (const double bad : {kCopterNaN, std::numeric_limits<double>::infinity()})
        {
            SCOPED_TRACE(mode);
            SCOPED_TRACE(bad);
            quad_bench f({{"InputThrottle", 0.4},
                          {"InputPitch", bad},
                          {"InputRoll", bad},
                          {"InputYaw", -bad},
                          {"InputMode", mode},
                          {"InputHome", mode > 1.0 ? 1.0 : 0.0}});
            ASSERT_TRUE(f.IsReady());
            f.Move({0.0, 0.0, 10.0}, {0.5, 0.2, 0.1}, {0.1, 0.2, 0.3}, Tilted(0.1, -0.1));
            f.SetIntegrators(0.1, 0.2, 0.3);
            f.Evaluate(1.0);
            const auto dyBad = f.dy;
            const auto outBad = f.Outputs();
            // The reference run uses centred sticks with the same motion, states and time, hence
            // the same noise, so the two results can be compared exactly.
            for (const char* key : {"InputPitch", "InputRoll", "InputYaw"})
            {
                f.Set(key, 0.0);
            }
            f.Evaluate(1.0);
            EXPECT_EQ(dyBad, f.dy);
            EXPECT_EQ(outBad, f.Outputs());
            // Positive infinity must also read as idle, not as full throttle.
            f.Set("InputThrottle", bad);
            f.Evaluate(1.0);
            for (double rate : f.dy)
            {
                EXPECT_TRUE(std::isfinite(rate));
            }
            // Home mode ignores the throttle stick, so its motors need not go to idle. In the
            // other two modes tau = -1 cancels the attitude terms, whatever the integrators hold,
            // and leaves Base(-1) = -0.6.
            if (mode < 2.0)
            {
                for (double out : f.Outputs())
                {
                    EXPECT_DOUBLE_EQ(out, -0.6);
                }
            }
        }
    }
}

// The motor commands pass the controller's inputs on: an input bound to the controller's own output is refused.
TEST(multicopter, LoopThroughTheOutputsIsRefused)
{
    // Created before the model is read, since the refusals are logged during reading.
    qztest_logcapture log;
    qzmodel_testrun run(R"(<[file][][]
    <[section][dynamics][]
        <[rigidbody][][rigidbody]
            <[string8][Name][B]>
        >
        <[multicopter][][multicopter]
            <[string8][Name][M]>
            <[string8][Body][B]>
            <[qzstringhash][Configuration][4x]>
            <[input][InputThrottle][M.Output2]>
            <[input][InputHome][M.Output7]>
        >
    >
>)");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("(input 'InputThrottle' of 'M' would read itself through 'M'; left unconnected)\n"), 1)
        << log.GetText();
    // Refused as well, although 4x does not drive motor 7: an undriven output still carries the
    // throttle term and so depends on the inputs.
    EXPECT_EQ(log.Count("(input 'InputHome' of 'M' would read itself through 'M'; left unconnected)\n"), 1)
        << log.GetText();
    // Stepping after the refusals shows that the model still runs with both inputs left
    // unconnected.
    run.Step(0.002, 5);
    EXPECT_EQ(run.Find<multicopter>("M")->GetMode(), mode::level); // the home switch left unconnected
}

// The same inputs give bit-identical states and outputs (without a telemetry: each one draws its own noise table).
TEST(multicopter, RepeatsBitForBit)
{
    // Each call builds a new bench, so the two runs share no model, states or constants.
    const auto run = []()
    {
        Options options;
        options.withTelemetry = false;
        quad_bench f({{"InputThrottle", 0.3}, {"InputPitch", 0.4}, {"InputRoll", -0.2}, {"InputYaw", 0.1}}, options);
        f.Move({0.0, 0.0, 10.0}, {0.3, 0.1, -0.2}, {0.2, -0.1, 0.05}, Tilted(0.2, 0.1));
        f.Step(0.001, 500);
        // Step does not update y, so the final states are fetched here before they are copied into
        // the result.
        f.pilot->GetStates(f.y.data());
        std::vector<double> result(f.y.begin(), f.y.end());
        for (double out : f.Outputs())
        {
            result.push_back(out);
        }
        return result;
    };
    const std::vector<double> first = run();
    EXPECT_EQ(first, run());
    // A controller that did not integrate would also repeat itself, with zeros; a nonzero pitch
    // state shows that the steps had an effect.
    EXPECT_NE(first[0], 0.0);
}
