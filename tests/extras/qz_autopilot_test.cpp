/*
 * Tests an autopilot block that mixes computed targets into a model's control functions. A fake
 * controller holds those functions by name hash; AttachModel binds channels to the ones it offers,
 * the trainer laws or the test itself set channel targets, and Apply or Step writes the blend of
 * pilot value and target back. ReadFlightState copies a fake model's motion into the state the
 * laws work from, so it has to run again after a test changes the model. Some tests close the loop
 * with a small simulation in steps of 0.01 and check where it settles.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "extras/qz_autopilot.h"
#include "physics/model/modelinformation.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "sim/qzsim_fakemodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace qz_autopilot_testing
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t Hash(const char* name)
{
    // The length leaves out the closing zero, while the binding test expects a hash that includes
    // one. The two agree only if FromBytes adds that byte itself.
    return qzstringhash::FromBytes(name, std::strlen(name)).GetValue();
}

// A controller offering the named functions, in that order, each holding the value last set.
class fake_controller : public qzcontrollerinterface
{
public:
    fake_controller(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            // A name given twice would be listed twice but share one value.
            order.push_back(Hash(name));
            values[Hash(name)] = 0.0f;
        }
    }

    void ListFunctions(qzlist<uint64_t>& hashes) const override
    {
        hashes.Clear();
        for (const uint64_t hash : order)
        {
            hashes.PushBack(hash);
        }
    }

    float GetFunctionValue(uint64_t hash) const override
    {
        const auto found = values.find(hash);
        // An unlisted hash reads as 0, the same as a listed function nobody has set.
        return found != values.end() ? found->second : 0.0f;
    }

    void SetFunctionValueByHash(uint64_t hash, float value) override
    {
        const auto found = values.find(hash);
        // Writes to hashes the controller does not hold are dropped, so a block with bindings left
        // from an earlier controller cannot add functions here.
        if (found != values.end())
        {
            found->second = value;
        }
    }

    // Creates the value at 0 if the name is new, without adding it to order. Such a function can
    // then be read and written but is not listed, so use names given to the constructor.
    float& Value(const char* name) { return values[Hash(name)]; }

    std::vector<uint64_t> order;
    std::map<uint64_t, float> values;
};

// The quaternion of a rotation by angle (rad) about the unit axis.
qzquaterniond AboutAxis(double angle, double x, double y, double z)
{
    // The quaternion holds the cosine part first and uses half the angle: 90° about z gives
    // {0.707, 0, 0, 0.707}. An axis that is not of unit length would give a quaternion that is not
    // a pure rotation.
    const double s = std::sin(angle / 2.0);
    return qzquaterniond{std::cos(angle / 2.0), x * s, y * s, z * s};
}

// Listed in channel order, so the position is the channel index: Nick is at 7 and Gear at 11, as
// FindControlIndex returns.
const char* const kAll[] = {"Throttle", "Aileron", "Elevator",  "Rudder", "Heli-Engine", "Pitch",
                            "Roll",     "Nick",    "TailRotor", "Flaps",  "WheelBrake",  "Gear"};
} // namespace qz_autopilot_testing

using namespace qz_autopilot_testing;

TEST(qz_autopilot, ApplyBlendsTheClampedTargetByLevelAndOverride)
{
    // The results fit a weight w = 1 - (1 - level) * (1 - override) and out = pilot * (1 - w) +
    // target * w, with the target first clamped to -1..1 and NaN taken as -1. In the last row w =
    // 1 - 0.75 * 0.5 = 0.625, so out = 0.4 * 0.375 + 0.8 * 0.625 = 0.65.
    const struct
    {
        double level, override, pilot, target, out, storedOverride;
    } cases[] = {
        {0.5, 0.0, 0.2, -1.0, -0.4, 0.0},
        {0.0, 1.0, 0.7, 0.3, 0.3, 1.0}, // override 1: the target whatever level and pilot
        {1.0, 1.0, -0.9, 0.3, 0.3, 1.0},
        {0.3, 1.0, 0.2, 1.7, 1.0, 1.0},
        {0.5, -0.3, 0.2, -1.0, -0.4, 0.0}, // below 0 counts and stays as 0
        {1.0, 0.0, 0.5, 1.7, 1.0, 0.0},
        {1.0, 0.0, 0.5, kNaN, -1.0, 0.0},
        {0.25, 0.5, 0.4, 0.8, 0.65, 0.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " override " << c.override << " target " << c.target);
        fake_controller controller{"Throttle"};
        qz_autopilot block;
        block.AttachModel(&controller);
        // Set after AttachModel and before Apply, which reads the pilot's value from the
        // controller and then overwrites it with the blend.
        controller.Value("Throttle") = float(c.pilot);
        block.GetChannel(qz_autopilot::kThrottle).assisted = 1;
        block.GetChannel(qz_autopilot::kThrottle).level = c.level;
        block.GetChannel(qz_autopilot::kThrottle).target = c.target;
        block.SetOverride(c.override);
        block.Apply();
        EXPECT_FLOAT_EQ(controller.Value("Throttle"), float(c.out));
        EXPECT_NEAR(block.GetChannel(qz_autopilot::kThrottle).applied, c.out, 1e-7);
        // The pilot's value passes through the controller's float, so 0.2 comes back about 3e-9
        // too large; the exact comparison needs the same rounding.
        EXPECT_DOUBLE_EQ(block.GetChannel(qz_autopilot::kThrottle).pilot_value, double(float(c.pilot)));
        EXPECT_EQ(block.GetOverride(), c.storedOverride);
    }
}

TEST(qz_autopilot, AttachModelBindsOnlyOfferedFunctionsAndKeepsEarlierBindings)
{
    // FNV-1a 64 over the name's bytes and its closing zero byte.
    uint64_t throttle = 0xcbf29ce484222325ull;
    // The explicit length 9 keeps the zero byte in the view; without it the view would end after
    // the eight letters.
    for (const char c : std::string_view("Throttle\0", 9))
    {
        throttle = (throttle ^ uint64_t(uint8_t(c))) * 0x100000001b3ull;
    }
    // Checks the loop above against a fixed number, so that a slip in it is not mistaken for a
    // wrong binding.
    ASSERT_EQ(throttle, 0x622d22099342b387ull);

    qz_autopilot block;
    fake_controller first{"Throttle", "Rudder", "Unrelated"};
    block.AttachModel(&first);
    EXPECT_EQ(block.GetController(), &first);
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        SCOPED_TRACE(channel);
        // Only channels 0 and 3 match an offered name. \"Unrelated\" matches no channel, and a
        // binding of 0 means unbound.
        const uint64_t expected = channel == 0 ? throttle : channel == 3 ? Hash("Rudder") : 0;
        EXPECT_EQ(block.GetChannel(channel).binding, expected);
    }

    fake_controller second{"Aileron"};
    block.AttachModel(&second);
    // Neither attaching a controller that lacks Throttle and Rudder nor a reset may clear bindings
    // found earlier; the second controller only adds Aileron.
    block.ResetChannels();
    EXPECT_EQ(block.GetChannel(qz_autopilot::kThrottle).binding, throttle);
    EXPECT_EQ(block.GetChannel(qz_autopilot::kAileron).binding, Hash("Aileron"));
    EXPECT_EQ(block.GetChannel(qz_autopilot::kRudder).binding, Hash("Rudder"));
    EXPECT_EQ(block.GetChannel(qz_autopilot::kElevator).binding, 0u);

    // Detaching drops the controller but keeps the bindings.
    block.AttachModel(nullptr);
    EXPECT_EQ(block.GetController(), nullptr);
    EXPECT_EQ(block.GetChannel(qz_autopilot::kAileron).binding, Hash("Aileron"));
}

TEST(qz_autopilot, FindControlIndexMatchesBindingNamesExactly)
{
    // A different case, an extra letter, a missing letter and the empty name all give -1.
    const std::pair<qzstring, int32_t> cases[] = {
        {qzstring("Nick"), 7},  {qzstring(""), -1},      {qzstring("nick"), -1},   {qzstring("Heli-Engine"), 4},
        {qzstring("Gear"), 11}, {qzstring("Gearx"), -1}, {qzstring("Throttl"), -1}};
    for (const auto& [name, index] : cases)
    {
        EXPECT_EQ(qz_autopilot::FindControlIndex(name), index) << index;
    }
}

TEST(qz_autopilot, TablesHoldTheDisplayTextsAndGainDefaults)
{
    EXPECT_TRUE(qz_autopilot::GetDisplayText(4) == qzstring("Engine"));
    EXPECT_TRUE(qz_autopilot::GetDisplayText(11) == qzstring("Retractable-Gear"));
    EXPECT_TRUE(qz_autopilot::GetDisplayText(12).IsEmpty());
    EXPECT_TRUE(qz_autopilot::GetGainName(qz_autopilot::kNickRollSping) == qzstring("NickRollSping"));
    EXPECT_TRUE(qz_autopilot::GetGainName(9).IsEmpty());
    // This default is the float 0.2f widened to double, so an exact comparison with 0.2 would
    // fail.
    EXPECT_EQ(qz_autopilot::GetGainDefault(qz_autopilot::kRollRateD), 0.20000000298023224);
    qz_autopilot block;
    EXPECT_EQ(block.GetGain(qz_autopilot::kTailSpring), 0.7);
    EXPECT_EQ(block.GetGain(qz_autopilot::kPositionK), 2.0);
}

TEST(qz_autopilot, StepNeedsEnableAndControllerThenRestoresResetTargets)
{
    fake_controller controller{"Throttle", "Aileron"};
    qz_autopilot block;
    block.DriveChannelByName(qzstring("Aileron"));
    block.GetChannel(qz_autopilot::kAileron).level = 1.0;
    block.GetChannel(qz_autopilot::kAileron).target = 0.5;

    block.SetEnabled(true);
    // Enabled but without a controller, then attached but disabled: each Step must return before
    // the targets are reset, or the 0.5 would be gone.
    block.Step(); // no controller yet
    block.AttachModel(&controller);
    block.SetEnabled(false);
    block.Step();
    EXPECT_EQ(controller.Value("Aileron"), 0.0f);
    EXPECT_EQ(block.GetChannel(qz_autopilot::kAileron).target, 0.5) << "untouched";

    block.SetEnabled(true);
    block.Step();
    // Level 1 passes the target through whole. The blend has to come before the reset of targets,
    // otherwise 0 would be written here.
    EXPECT_EQ(controller.Value("Aileron"), 0.5f);
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        // Throttle, Heli-Engine, Flaps, WheelBrake and Gear rest at -1, the low end of their
        // range; the other channels, spares included, rest at 0.
        const bool idle = channel == 0 || channel == 4 || channel == 9 || channel == 10 || channel == 11;
        EXPECT_EQ(block.GetChannel(channel).target, idle ? -1.0 : 0.0) << channel;
    }
}

TEST(qz_autopilot, DriveChannelByNameMarksItsChannelOrTheSpares)
{
    qz_autopilot block;
    block.DriveChannelByName(qzstring("Throttle"));
    block.DriveChannelByName(qzstring("throttle"));
    block.DriveChannelByName(qzstring(""));
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        // Channels from 12 up are the spares. The two calls with names that match no control mark
        // them between them, and leave channels 1 to 11 alone.
        EXPECT_EQ(block.GetChannel(channel).assisted, channel == 0 || channel >= 12 ? 1 : 0) << channel;
    }
    block.ResetChannels();
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        EXPECT_EQ(block.GetChannel(channel).assisted, 0) << channel;
    }
}

TEST(qz_autopilot, ThrottleHoldPullsToIdleBySpeedUnlessThePilotIsThere)
{
    // The hold grows with speed / (f * reference), where f * reference is 15. A speed of 30 gives
    // 2, cut to 1; 7.5 gives 0.5, which takes a stick at 0 halfway to the target -1, to -0.5.
    const double f = 1.5;
    const double reference = 10.0;

    const struct
    {
        const char* name;
        uint32_t flags;
        double stick, speed;
        bool on, reset;
        bool enabled;
        double override, output;
    } cases[] = {
        {"airplane at idle keeps control", modelinformation::kAirplane, -1.0, 2 * f * reference, true, false, false,
         0.0, -1.0},
        {"airplane fast", modelinformation::kAirplane, 0.0, 2 * f * reference, true, false, true, 1.0, -1.0},
        {"airplane at half the scale", modelinformation::kAirplane, 0.0, 0.5 * f * reference, true, false, true, 0.5,
         -0.5},
        {"off", modelinformation::kAirplane, 0.0, 2 * f * reference, false, false, false, 0.0, 0.0},
        {"after a reset", modelinformation::kAirplane, 0.0, 2 * f * reference, true, true, true, 1.0, -0.99},
        {"helicopter holds the collective", modelinformation::kHelicopter, 0.5, 2 * f * reference, true, false, true,
         1.0, 0.0},
        {"helicopter at centre keeps control", modelinformation::kHelicopter, 0.0, 2 * f * reference, true, false,
         false, 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A helicopter is held on Pitch, whose rest value is 0, an airplane on Throttle, which
        // rests at -1. A pilot already at the rest value keeps control, which is why stick 0 means
        // opposite things in the two kinds of row.
        const bool helicopter = c.flags == modelinformation::kHelicopter;
        const char* function = helicopter ? "Pitch" : "Throttle";
        const int32_t channel = helicopter ? qz_autopilot::kPitch : qz_autopilot::kThrottle;
        fake_controller controller{"Throttle", "Pitch"};
        qz_autopilot block;
        block.AttachModel(&controller);
        qzsim_fakemodel model;
        model.flags = int32_t(c.flags);
        model.minimumSpeed = reference;
        model.velocity = qzvector3d{0.0, c.speed, 0.0};
        // The pilot's value as the last blend read it; then a step that leaves the target at its reset value.
        controller.Value(function) = float(c.stick);
        block.GetChannel(channel).pilot_value = c.stick;
        block.GetChannel(channel).target = qz_autopilot::GetResetTarget(channel);
        if (c.reset)
        {
            block.ResetChannels();
        }
        // The test calls neither Apply nor Step, so this one call has to enable the block, set the
        // override and write the blended value.
        block.ThrottleHold(model, c.on, f);
        EXPECT_EQ(block.IsEnabled(), c.enabled);
        EXPECT_NEAR(block.GetOverride(), c.override, 1e-12);
        // Where the hold does not engage, the pilot's value must still be in the controller
        // unchanged.
        EXPECT_FLOAT_EQ(controller.Value(function), float(c.enabled ? c.output : c.stick));
    }
}

// Without a reference speed the ratio is undefined: any motion holds fully, a model at rest not at all.
TEST(qz_autopilot, ThrottleHoldWithoutReferenceSpeedHoldsWhileMoving)
{
    const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.1, 1.0}, {30.0, 1.0}};
    // With reference 0 a model at rest gives 0 / 0, which needs its own answer. With 1e-7 plain
    // division would agree: 0 stays 0, and 0.1 / 1e-7 is cut to 1.
    for (const double reference : {0.0, 1e-7})
    {
        for (const auto& [speed, factor] : cases)
        {
            SCOPED_TRACE(testing::Message() << "reference " << reference << " speed " << speed);
            fake_controller controller{"Throttle"};
            qz_autopilot block;
            block.AttachModel(&controller);
            block.GetChannel(qz_autopilot::kThrottle).pilot_value = 0.5;
            qzsim_fakemodel model;
            model.minimumSpeed = reference;
            model.velocity = qzvector3d{speed, 0.0, 0.0};
            block.ThrottleHold(model, true, 1.0);
            EXPECT_EQ(block.GetOverride(), factor);
        }
    }
}

TEST(qz_autopilot, ReadFlightStateTakesTheRotationRowsAndBodyRates)
{
    const double h = std::sqrt(0.5);

    const struct
    {
        qzquaterniond q;
        // Each row of three is one body axis in world coordinates, the nose first. After the yaw
        // the nose is (0, 1, 0) and the second axis (-1, 0, 0).
        double rows[9];
    } cases[] = {
        {qzquaterniond{1.0, 0.0, 0.0, 0.0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {qzquaterniond{h, 0.0, 0.0, h}, {0, 1, 0, -1, 0, 0, 0, 0, 1}}, // 90° yaw: the nose along +y
    };

    for (const auto& c : cases)
    {
        qzsim_fakemodel model;
        model.orientation = c.q;
        model.angularVelocity = qzvector3d{0.1, 0.2, 0.3};
        qz_autopilot block;
        block.ReadFlightState(model);
        const qz_autopilot::flight_state& s = block.GetFlightState();
        for (int32_t i = 0; i < 9; ++i)
        {
            EXPECT_NEAR(s.rotation[i], c.rows[i], 1e-15) << i;
        }
        // Each rate is the angular velocity projected on one row. After the yaw r0 is 0.2 and r1
        // is -0.1; r2 stays 0.3 because both cases leave the third row at (0, 0, 1).
        EXPECT_NEAR(s.rate_r0, 0.1 * c.rows[0] + 0.2 * c.rows[1] + 0.3 * c.rows[2], 1e-15);
        EXPECT_NEAR(s.rate_r1, 0.1 * c.rows[3] + 0.2 * c.rows[4] + 0.3 * c.rows[5], 1e-15);
        EXPECT_NEAR(s.rate_r2, 0.3, 1e-15);
    }
}

TEST(qz_autopilot, ReadFlightStateSetsContactAirborneAndAutorotationFlags)
{
    // Airborne takes three things at once: no ground contact, not waiting in the launcher, and a
    // height above the model's size. The first two rows are far above their size and still count
    // as not airborne.
    const struct
    {
        const char* name;
        bool contact, waiting;
        double z, size;
        uint8_t airborne;
    } cases[] = {
        {"ground contact", true, false, 50.0, 1.0, 0},
        {"held in the launcher", false, true, 50.0, 1.0, 0},
        {"above its size", false, false, 1.5, 1.0, 1},
        {"within its size", false, false, 0.5, 1.0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsim_fakemodel model;
        model.groundContact = c.contact;
        model.waitingInLauncher = c.waiting;
        model.position = qzvector3d{3.0, 4.0, c.z};
        model.size = c.size;
        qz_autopilot block;
        block.ReadFlightState(model);
        EXPECT_EQ(block.GetFlightState().ground_contact, c.contact ? 1 : 0);
        EXPECT_EQ(block.GetFlightState().airborne, c.airborne);
        EXPECT_DOUBLE_EQ(block.GetFlightState().height, c.z); // no ground loaded: height 0
    }

    qzsim_fakemodel model;
    qz_autopilot block;
    block.GetFlightState().autorotation = 1;
    block.ReadFlightState(model);
    EXPECT_EQ(block.GetFlightState().autorotation, 1) << "unchanged without a controller";
    fake_controller controller{"Autorotation"};
    block.AttachModel(&controller);
    // The flag is set only above 0.5; 0.5 itself, which a float holds exactly, gives 0. The order
    // also makes the flag go from 1 to 0 and back, so an old value cannot linger.
    const std::pair<float, uint8_t> values[] = {{0.6f, 1}, {0.5f, 0}, {-1.0f, 0}, {1.0f, 1}};
    for (const auto& [value, flag] : values)
    {
        controller.Value("Autorotation") = value;
        block.ReadFlightState(model);
        EXPECT_EQ(block.GetFlightState().autorotation, flag) << value;
    }
}

// A hovering point mass whose vertical acceleration is g times the collective command: the law brings it down to
// its wanted height from above, less collective first, without overshooting far.
TEST(qz_autopilot, HoverLawFliesAnUprightPointMassToItsHeight)
{
    const double g = 9.81;
    const double wanted = 10.0;
    const double dt = 0.01;
    qz_autopilot block;
    // A reference into the block, so the motion computed below is what the law sees on the next
    // step without a ReadFlightState.
    qz_autopilot::flight_state& s = block.GetFlightState();
    s.position.z = 12.0;
    double lowest = s.position.z;
    for (int step = 0; step < 3000; ++step)
    {
        block.ResetChannels();
        // The height error is relative to the wanted height: at the start (12 - 10) / 10 = 0.2,
        // positive when too high.
        block.ApplyHoverTrainer((s.position.z - wanted) / wanted, 0.0);
        const double collective = block.GetChannel(qz_autopilot::kPitch).target;
        if (step == 0)
        {
            EXPECT_LT(collective, 0.0);
            // A target may exceed 1 here, since the clamp to -1..1 comes only when Apply blends
            // it.
            EXPECT_DOUBLE_EQ(block.GetChannel(qz_autopilot::kHeliEngine).target, 1.0 + std::fabs(collective));
        }
        // Velocity is updated first and the new value moves the position, which keeps this simple
        // integration steady over the 3000 steps, 30 s in all.
        s.velocity.z += g * collective * dt;
        s.position.z += s.velocity.z * dt;
        lowest = std::fmin(lowest, s.position.z);
    }
    EXPECT_NEAR(s.position.z, wanted, 0.01);
    EXPECT_GT(lowest, wanted - 0.5);
}

// Rolled by a small angle from upright and from inverted, the roll command turns the model back in both: inverted,
// the attitude term's geometry flips and the spring's sign flips with it. A point mass rolling at 20 rad/s² per unit
// of command settles at the attitude it started near.
TEST(qz_autopilot, HoverLawSpringHoldsUprightAndInverted)
{
    for (const double base : {0.0, std::numbers::pi})
    {
        SCOPED_TRACE(base);
        qz_autopilot block;
        qz_autopilot::flight_state& s = block.GetFlightState();
        double angle = base + 0.3;
        double rate = 0.0;
        for (int step = 0; step < 2000; ++step)
        {
            qzsim_fakemodel model;
            model.orientation = AboutAxis(angle, 1.0, 0.0, 0.0);
            model.angularVelocity = qzvector3d{rate, 0.0, 0.0};
            block.ReadFlightState(model);
            // Two macro arguments: whether the third axis points down, and whether this is the
            // inverted run. For a roll that entry is cos(angle), about 0.955 at 0.3 and -0.955 at
            // pi + 0.3, so it holds while the model stays within a quarter turn of base.
            EXPECT_EQ(s.rotation[8]<0.0, base> 0.0);
            block.ResetChannels();
            block.ApplyHoverTrainer(0.0, 0.0);
            const double roll = block.GetChannel(qz_autopilot::kRoll).target;
            // Only the first step has a rate of 0, so only there can the spring term be checked
            // without damping. It is about -0.148 in both runs.
            if (step == 0)
            {
                // The spring term alone: the geometry gives -sin(angle), which inverted is +sin(0.3).
                EXPECT_NEAR(roll, -0.5 * std::sin(0.3), 1e-12);
            }
            rate += 20.0 * roll * 0.01;
            angle += rate * 0.01;
        }
        // Inverted, the model has to settle at pi and not roll back to 0.
        EXPECT_NEAR(angle, base, 1e-3);
    }
}

// The torque law's throttle: the more the nose-up model sinks, the more throttle, above and below its height.
TEST(qz_autopilot, TorqueLawGivesMoreThrottleWhileSinking)
{
    const double h = std::sqrt(0.5);
    for (const double heightError : {-0.3, 0.0, 0.2})
    {
        // Lower than a throttle command will be, so the first speed passes its comparison.
        double previous = -1e9;
        // Runs from climbing to sinking, so the throttle has to rise strictly from one speed to
        // the next. A law that cut its own target at a limit would give equal values and fail.
        // Each speed gets a fresh block, so nothing carries over.
        for (const double vz : {2.0, 0.5, 0.0, -0.5, -2.0})
        {
            qzsim_fakemodel model;
            model.orientation = qzquaterniond{h, 0.0, -h, 0.0}; // nose straight up
            model.velocity = qzvector3d{0.0, 0.0, vz};
            qz_autopilot block;
            block.ReadFlightState(model);
            // Entry 2 is the vertical part of the nose axis; 1 confirms that the quaternion, -90°
            // about y, points the nose straight up.
            ASSERT_NEAR(block.GetFlightState().rotation[2], 1.0, 1e-15);
            block.ResetChannels();
            block.ApplyTorqueTrainer(heightError, 0.0, 0.0);
            const double throttle = block.GetChannel(qz_autopilot::kThrottle).target;
            EXPECT_GT(throttle, previous) << "height error " << heightError << " vz " << vz;
            previous = throttle;
        }
    }

    // A point mass hanging on the throttle (g per unit above the law's hover point) stops sinking.
    qzsim_fakemodel model;
    model.orientation = qzquaterniond{h, 0.0, -h, 0.0};
    model.position = qzvector3d{0.0, 0.0, 20.0};
    model.velocity = qzvector3d{0.0, 0.0, -3.0};
    qz_autopilot block;
    for (int step = 0; step < 500; ++step)
    {
        block.ReadFlightState(model);
        block.ResetChannels();
        block.ApplyTorqueTrainer(0.0, 0.0, 0.0);
        const double throttle = block.GetChannel(qz_autopilot::kThrottle).target;
        // Throttle 1 balances gravity, so stopping the sink of 3 takes targets above 1 for a
        // while. If the law rested at another throttle, the speed would not settle at 0.
        model.velocity.z += 9.81 * (throttle - 1.0) * 0.01;
        model.position.z += model.velocity.z * 0.01;
    }
    // The law is given a height error of 0 throughout, so only the speed has to settle; the height
    // reached is not checked.
    EXPECT_NEAR(model.velocity.z, 0.0, 0.01);
}

TEST(qz_autopilot, BadInputLeavesEveryOutputInRange)
{
    // Repeats the names of kAll, because an initializer_list parameter cannot be filled from an
    // array.
    fake_controller controller{"Throttle", "Aileron", "Elevator",  "Rudder", "Heli-Engine", "Pitch",
                               "Roll",     "Nick",    "TailRotor", "Flaps",  "WheelBrake",  "Gear"};
    qz_autopilot block;
    block.AttachModel(&controller);
    for (int32_t channel = 0; channel < 12; ++channel)
    {
        block.GetChannel(channel).assisted = 1;
        // Half the weight lies on the target, so a NaN left in it would reach the controller's
        // value.
        block.GetChannel(channel).level = 0.5;
    }
    block.SetEnabled(true);
    qzsim_fakemodel model;
    model.position = qzvector3d{kNaN, 0.0, kNaN};
    model.velocity = qzvector3d{kNaN, kNaN, kNaN};
    model.angularVelocity = qzvector3d{kNaN, 1.0, kNaN};
    block.ReadFlightState(model);
    // Both laws run on the same channels without a reset between them, and Step then blends
    // whatever they left.
    block.ApplyTorqueTrainer(kNaN, kNaN, kNaN);
    block.ApplyHoverTrainer(kNaN, kNaN);
    block.Step();
    block.ThrottleHold(model, true, kNaN);
    for (const char* name : kAll)
    {
        const float value = controller.Value(name);
        // Both comparisons are false for NaN, so this also fails on a value that is not a number.
        EXPECT_TRUE(value >= -1.0f && value <= 1.0f) << name << " " << value;
    }
    EXPECT_EQ(block.GetOverride(), 0.0) << "no speed to go by";

    // Functions the block knows nothing of are left alone, and a block without a controller is never stepped.
    fake_controller strange{"Unknown", "Throttle2"};
    qz_autopilot other;
    other.AttachModel(&strange);
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        EXPECT_EQ(other.GetChannel(channel).binding, 0u);
        other.GetChannel(channel).assisted = 1;
        other.GetChannel(channel).target = 0.5;
    }
    other.SetEnabled(true);
    other.Step();
    EXPECT_EQ(strange.Value("Unknown"), 0.0f);
    other.AttachModel(nullptr);
    // The Step above has put the targets back to their rest values, so 0.5 is set again; had this
    // Step run, it would read -1 afterwards.
    other.GetChannel(qz_autopilot::kThrottle).target = 0.5;
    other.Step();
    EXPECT_EQ(other.GetChannel(qz_autopilot::kThrottle).target, 0.5) << "not stepped";
}
