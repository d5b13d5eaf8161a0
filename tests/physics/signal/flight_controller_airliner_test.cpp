/*
 * Pins down the control laws of a fly-by-wire airliner controller, from single evaluations to
 * whole flights. Many tests give a case as a row of inputs, a body pose and six states; a helper
 * builds a fresh controller, evaluates it once or twice and compares outputs, derivatives and mode
 * flags with hand-worked numbers. The count matters, because heading and altitude hold arm on one
 * evaluation and engage on the next. Other tests cover the type record, reset, snapshots,
 * telemetry and broken inputs, and the last ones mostly fly the controller against a simulated
 * plant.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/flight_controller_airliner.h"
#include "physics/signal/flight_controller_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kAirlinerNaN = std::numeric_limits<double>::quiet_NaN();
// Converts a body rate in rad/s into the unit of the rate commands Rc and Qc. A command of 1
// stands for 0.26 rad/s, so a roll rate of 0.1 rad/s reads as 0.385. The same 0.26 turns a command
// back into a rate where it moves Φ and Θ.
constexpr double kK = 3.846153846153846; // 1/0.26

using airliner = fbw_flight<flight_controller_airliner>;
using airliner_states = std::array<double, flight_controller_airliner::kStateCount>; // Θ, Φ, Rc, Qc, T1, T2

// What a row of a table reads after its evaluations.
enum class Probe
{
    LeftAileron,
    RightAileron,
    Elevator,
    Rudder,
    Throttle1,
    Throttle2,
    // The six rates stand together in the order of the states Θ, Φ, Rc, Qc, T1, T2. Read subtracts
    // this first one to index the derivatives, so a value inserted among them, or a changed order,
    // makes rows compare the wrong state.
    PitchTargetRate, // dΘ/dt
    BankTargetRate,  // dΦ/dt
    RollCommandRate, // dRc/dt
    PitchCommandRate,
    ThrottleIntegratorRate, // dT1/dt
    ThrottleCommandRate,    // dT2/dt
    BankTarget,             // φ_t
    ClimbTarget,            // vc
    Ground,
    Modes // 1 heading armed, 2 heading engaged, 4 altitude armed, 8 altitude engaged, 16 speed, 32 vertical speed
};

// Takes outputs, targets and flags from the controller's getters and the six rates from the
// derivatives of the last evaluation. Probing Throttle1 has a side effect: that getter also stores
// T2 as display value 2.
double Read(airliner& f, Probe probe)
{
    const flight_controller_airliner& c = *f.controller;
    switch (probe)
    {
    case Probe::LeftAileron:
        return c.GetOutputLeftAileron();
    case Probe::RightAileron:
        return c.GetOutputRightAileron();
    case Probe::Elevator:
        return c.GetOutputElevator();
    case Probe::Rudder:
        return c.GetOutputRudder();
    case Probe::Throttle1:
        return c.GetOutputThrottle1();
    case Probe::Throttle2:
        return c.GetOutputThrottle2();
    case Probe::PitchTargetRate:
    case Probe::BankTargetRate:
    case Probe::RollCommandRate:
    case Probe::PitchCommandRate:
    case Probe::ThrottleIntegratorRate:
    case Probe::ThrottleCommandRate:
        // BankTargetRate, for instance, comes out as index 1, the place of Φ.
        return f.dy[static_cast<size_t>(probe) - static_cast<size_t>(Probe::PitchTargetRate)];
    case Probe::BankTarget:
        return c.GetBankTarget();
    case Probe::ClimbTarget:
        return c.GetClimbTarget();
    case Probe::Ground:
        return c.IsOnGround() ? 1.0 : 0.0;
    case Probe::Modes:
        // Each flag has its own bit, so one number compares the whole set: 58 = 2 + 8 + 16 + 32
        // means both holds engaged, speed and vertical speed hold on, and nothing still armed.
        return (c.IsHeadingArmed() ? 1 : 0) + (c.IsHeadingEngaged() ? 2 : 0) + (c.IsAltitudeArmed() ? 4 : 0) +
               (c.IsAltitudeEngaged() ? 8 : 0) + (c.IsSpeedHoldEngaged() ? 16 : 0) + (c.IsVerticalSpeedHold() ? 32 : 0);
    }
    // Reached for a value outside the enumeration. NaN fails EXPECT_NEAR whatever the expected
    // value, so such a row cannot pass by accident.
    return kAirlinerNaN;
}

struct Row
{
    const char* what;
    std::vector<fbw_binding> inputs;
    fbw_pose pose;
    // A row that gives {} starts with all six states at 0. A rate such as 4·(command − Rc) then
    // shows four times the command alone.
    airliner_states states;
    // One evaluation shows a hold while it is armed, two show it engaged; speed and vertical speed
    // hold act on the first.
    int computes;
    std::vector<std::pair<Probe, double>> expected;
};

// Each row gets its own controller, so no armed hold, state or display value carries over from the
// row before. A controller that is not ready ends this helper, and the rows after it are not run.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        airliner f(row.inputs);
        ASSERT_TRUE(f.IsReady());
        f.Move(row.pose);
        f.SetStates(row.states);
        for (int i = 0; i < row.computes; ++i)
        {
            f.Evaluate();
        }
        for (const auto& [probe, value] : row.expected)
        {
            // The number counts from LeftAileron = 0 and tells which expectation of the row
            // failed.
            SCOPED_TRACE(static_cast<int>(probe));
            EXPECT_NEAR(Read(f, probe), value, 1e-12);
        }
    }
}

// Level at 60 m/s, heading 0, 100 m up: the pose of most rows.
fbw_pose Cruise(double heading = 0.0, double pitch = 0.0, double bank = 0.0, const qzvector3d& angularVelocity = {})
{
    fbw_pose pose;
    pose.heading = heading;
    pose.pitch = pitch;
    pose.bank = bank;
    pose.speed = 60.0;
    pose.angularVelocity = angularVelocity;
    return pose;
}
} // namespace

TEST(flight_controller_airliner, TypeRecordMembersStatesAndInputsRead)
{
    // 22 is the length of the name without its terminator and has to change with the text.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("flight_controller_a320", 22);
    ASSERT_NE(made.object, nullptr);
    auto* c = static_cast<flight_controller_airliner*>(made.object);
    EXPECT_EQ(made.type, &flight_controller_airliner::GetType());
    EXPECT_EQ(&c->GetObjectType(), &flight_controller_airliner::GetType());
    EXPECT_EQ(flight_controller_airliner::GetType().GetCategory(), 32u);
    EXPECT_EQ(c->GetContinuousStateCount(), 6);
    EXPECT_EQ(c->GetDiscreteStateSize(), 0);
    int32_t kinds[6] = {};
    c->DescribeStates(kinds);
    for (int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 0x20000);
    }

    const struct
    {
        const char* key;
        uint32_t flags;
        // The inputs an output passes straight on. The loop test at the end depends on these
        // lists: a wire from OutputRudder back to InputSideSlip is refused, while one from
        // OutputElevator to InputAileron is accepted.
        std::vector<const char*> reads;
    } expected[] = {
        {"Body", 0x10000, {}},
        {"InputAileron", 0x4000000, {}},
        {"InputElevator", 0x4000000, {}},
        {"InputRudder", 0x4000000, {}},
        {"InputFlaps", 0x4000000, {}},
        {"InputThrottle1", 0x4000000, {}},
        {"InputThrottle2", 0x4000000, {}},
        {"InputAirspeed", 0x4000000, {}},
        {"InputLeftLoad", 0x4000000, {}},
        {"InputRightLoad", 0x4000000, {}},
        {"InputAngleOfAttack", 0x4000000, {}},
        {"InputSideSlip", 0x4000000, {}},
        {"InputMode", 0x4000000, {}},
        {"InputTargetAltitude", 0x4000000, {}},
        {"InputTargetHeading", 0x4000000, {}},
        {"InputTargetSpeed", 0x4000000, {}},
        {"InputTargetVerticalSpeed", 0x4000000, {}},
        {"OutputLeftAileron", 0x8000000, {"InputAileron"}},
        {"OutputRightAileron", 0x8000000, {"InputAileron"}},
        {"OutputElevator", 0x8000000, {"InputElevator"}},
        {"OutputRudder", 0x8000000, {"InputRudder", "InputSideSlip"}},
        {"OutputThrottle1", 0x8000000, {"InputThrottle1"}},
        {"OutputThrottle2", 0x8000000, {"InputThrottle2"}},
    };

    const auto& members = flight_controller_airliner::GetType().GetMembers();
    // The loop below indexes expected by member number, so a differing count has to stop the test
    // before it.
    ASSERT_EQ(members.GetCount(), std::size(expected));
    for (uint64_t i = 0; i < members.GetCount(); ++i)
    {
        SCOPED_TRACE(expected[i].key);
        const qzstring_view& name = members[i]->GetName();
        EXPECT_EQ(std::string(name.text, name.length), expected[i].key);
        EXPECT_EQ(members[i]->GetFlags(), expected[i].flags);
        std::vector<uint64_t> reads;
        for (const char* input : expected[i].reads)
        {
            // The reads are declared as name hashes, so the expected names are looked up in the
            // same type and turned into hashes too. Order counts in the comparison: InputRudder
            // comes before InputSideSlip.
            reads.push_back(
                flight_controller_airliner::GetType().FindProperty(input, std::strlen(input))->GetNameHash());
        }
        const auto declared = members[i]->GetInputsRead();
        EXPECT_EQ(std::vector<uint64_t>(declared.begin(), declared.end()), reads);
    }
    // An object made by name belongs to the test here, with no model to release it.
    qzmemory_Destroy(c);
}

// Models written with the class's first name still make the controller; the object answers the current name, so
// a model saved again carries that one.
TEST(flight_controller_airliner, FirstNameStillMakesTheController)
{
    qztyped_pointer made = qzuniverse::GetType().CreateByName("flight_controller_airliner", 26);
    ASSERT_NE(made.object, nullptr);
    ASSERT_NE(made.type, nullptr);
    auto* c = static_cast<qzuniverse*>(made.object);
    EXPECT_NE(dynamic_cast<flight_controller_airliner*>(c), nullptr);
    EXPECT_EQ(&c->GetObjectType(), &flight_controller_airliner::GetType());
    const qzstring_view& name = c->GetObjectType().GetName();
    EXPECT_EQ(std::string(name.text, name.length), "flight_controller_a320");
    // The record it was made by reads the same keys into it and groups it the same way.
    EXPECT_TRUE(made.type->IsDerivedFrom(flight_controller_airliner::GetType()));
    EXPECT_EQ(made.type->GetCategory(), 32u);
    // Compares pointers, so both records have to find the very same property and not just one of
    // the same name.
    EXPECT_EQ(made.type->FindProperty("InputMode", 9),
              flight_controller_airliner::GetType().FindProperty("InputMode", 9));
    qzmemory_Destroy(c);
}

// Truncated toward zero; what lies outside 1 .. 2³¹ − 1, NaN included, selects nothing.
TEST(flight_controller_airliner, ModeWordOfAnInputValue)
{
    // The range has to be settled before the conversion, because turning NaN or an out-of-range
    // double into an integer is undefined in C++. The upper edge is exact: 2147483647.9 still
    // truncates to the largest int32_t, while 2147483648.0 already gives 0.
    const std::pair<double, int32_t> cases[] = {
        {4.9, 4},
        {-12.0, 0},
        {0.99, 0},
        {0.0, 0},
        {60.0, 60},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {2147483648.0, 0},
        {1e20, 0},
        {-1e20, 0},
        {kAirlinerNaN, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [value, bits] : cases)
    {
        EXPECT_EQ(flight_controller_airliner::ModeBits(value), bits) << value;
    }
}

// Bits 4, 8, 16 and 32 of the mode word switch heading, altitude, speed and vertical speed hold;
// 60 is their sum and 3 contains none of them. One evaluation of 60 reads 1 + 4 + 16 + 32 = 53 and
// a second 2 + 8 + 16 + 32 = 58, since heading and altitude alone pass through an armed stage.
TEST(flight_controller_airliner, ModesAfterOneAndTwoEvaluations)
{
    // clang-format off
    RunRows({
        {"mode 4.9: heading hold only", {{"InputMode", 4.9}}, Cruise(), {}, 2, {{Probe::Modes, 2}}},
        {"mode -12: nothing", {{"InputMode", -12.0}}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
        {"mode unconnected: nothing", {}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
        {"mode 1e20: nothing", {{"InputMode", 1e20}}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
        {"mode -1e20: nothing", {{"InputMode", -1e20}}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
        {"mode NaN: nothing", {{"InputMode", kAirlinerNaN}}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
        {"mode 60, first evaluation: holds armed, speed and vertical speed at once", {{"InputMode", 60.0}},
         Cruise(), {}, 1, {{Probe::Modes, 1 + 4 + 16 + 32}}},
        {"mode 60, second evaluation: all engaged", {{"InputMode", 60.0}}, Cruise(), {}, 2,
         {{Probe::Modes, 2 + 8 + 16 + 32}}},
        {"mode 2³¹ − 1: every bit", {{"InputMode", 2147483647.0}}, Cruise(), {}, 2,
         {{Probe::Modes, 2 + 8 + 16 + 32}}},
        {"mode 3: other bits are ignored", {{"InputMode", 3.0}}, Cruise(), {}, 2, {{Probe::Modes, 0}}},
    });
    // clang-format on
}

// Switching heading hold on: the first evaluation levels the wings from the bank measure, the second engages with
// T from the target heading, and T follows the target from then on; clearing the bit drops both at once.
TEST(flight_controller_airliner, HeadingHoldArmsForOneEvaluationThenFollowsItsTarget)
{
    airliner f({{"InputMode", 0.0}, {"InputTargetHeading", 0.3}, {"InputAileron", 0.5}});
    ASSERT_TRUE(f.IsReady());
    f.Move(Cruise(0.0, 0.0, std::asin(0.05)));
    f.Evaluate();
    // Rc follows its command as 4·(command − Rc). The stick of 0.5 loses the dead band of 0.01, so
    // with Rc = 0 the rate is 4·0.49 = 1.96.
    EXPECT_NEAR(f.dy[2], 4.0 * 0.49, 1e-12); // the pilot's stick

    f.Set("InputMode", 4.0);
    f.Evaluate();
    EXPECT_TRUE(f.controller->IsHeadingArmed());
    EXPECT_FALSE(f.controller->IsHeadingEngaged());
    // While armed the command is −4 times the bank measure: −4·0.05 = −0.2, and a rate of −0.8 for
    // Rc.
    EXPECT_NEAR(f.dy[2], 4.0 * -4.0 * 0.05, 1e-12);   // wings level, the stick ignored
    EXPECT_EQ(f.controller->GetTargetCross().x, 1.0); // not captured yet

    f.Evaluate();
    EXPECT_FALSE(f.controller->IsHeadingArmed());
    EXPECT_TRUE(f.controller->IsHeadingEngaged());
    // T is the horizontal unit vector square to the target course, (−sin ψ, cos ψ, 0). Its product
    // with a level nose is the sine of heading minus target, which is zero on course and does not
    // jump where the angle wraps around.
    EXPECT_NEAR(f.controller->GetTargetCross().x, -std::sin(0.3), 1e-15);
    EXPECT_NEAR(f.controller->GetTargetCross().y, std::cos(0.3), 1e-15);
    EXPECT_EQ(f.controller->GetTargetCross().z, 0.0);

    // ψ = 0: T is the world's Y axis.
    f.Set("InputTargetHeading", 0.0);
    f.Evaluate();
    EXPECT_EQ(f.controller->GetTargetCross().x, 0.0);
    EXPECT_EQ(f.controller->GetTargetCross().y, 1.0);

    f.Set("InputMode", 0.0);
    f.Evaluate();
    EXPECT_FALSE(f.controller->IsHeadingArmed());
    EXPECT_FALSE(f.controller->IsHeadingEngaged());
    // Setting the bit again starts over with an armed evaluation, so a hold that was engaged
    // before gets no short cut.
    f.Set("InputMode", 4.0);
    f.Evaluate();
    EXPECT_TRUE(f.controller->IsHeadingArmed());
}

TEST(flight_controller_airliner, AltitudeHoldArmsForOneEvaluationThenFollowsItsTarget)
{
    airliner f({{"InputMode", 8.0}, {"InputTargetAltitude", 250.0}});
    ASSERT_TRUE(f.IsReady());
    f.Move(Cruise(0.0, std::asin(0.05))); // climbing at 3 m/s
    f.Evaluate();
    EXPECT_TRUE(f.controller->IsAltitudeArmed());
    // The target input is taken over on engaging, so the 250 m have no effect yet during the armed
    // evaluation.
    EXPECT_EQ(f.controller->GetTargetAltitude(), 0.0);
    // The vertical speed is 60·0.05 = 3 m/s and the levelling command −0.01·3 = −0.03; Qc, still
    // 0, moves at four times that.
    EXPECT_NEAR(f.dy[3], 4.0 * -0.01 * 3.0, 1e-12); // level off
    f.Evaluate();
    EXPECT_TRUE(f.controller->IsAltitudeEngaged());
    EXPECT_EQ(f.controller->GetTargetAltitude(), 250.0);
    f.Set("InputTargetAltitude", 90.0);
    f.Evaluate();
    EXPECT_EQ(f.controller->GetTargetAltitude(), 90.0);
    // 0.1·(90 − 100) = −1 m/s, inside the limit of 2.54 and so not clamped.
    EXPECT_NEAR(f.controller->GetClimbTarget(), -1.0, 1e-12); // 10 m above it
    f.Set("InputMode", 0.0);
    f.Evaluate();
    EXPECT_FALSE(f.controller->IsAltitudeArmed());
    EXPECT_FALSE(f.controller->IsAltitudeEngaged());
}

// Both holds work in two clamped steps. Heading: the bank target is 2·T·x within ±0.35, the roll
// command 4·(target − bank measure) within ±0.25. T·x = 0.01 gives 0.02, then 0.08 and a rate of
// 0.32; 0.3 gives 0.6, cut to 0.35, then 1.4, cut to 0.25. Altitude: the climb target is 0.1 per
// metre of error, the pitch command 0.01·(climb target − vertical speed). Descending at 30 m/s it
// would be 0.325 and is cut to 0.25. The sign of w picks the limit it replaces, the climb's or the
// descent's.
TEST(flight_controller_airliner, AutomaticCommands)
{
    // With ψ = 0 the arcsine makes the argument itself the value of T·x, so the rows can state it
    // directly.
    const auto heading = [](double crossDotNose) { return Cruise(std::asin(crossDotNose)); };
    // clang-format off
    RunRows({
        // ψ = 0, so T = Y and T·x is the sine of the body's heading.
        {"bank target 0 with the nose across T", {{"InputMode", 4.0}}, heading(0.0), {}, 2,
         {{Probe::BankTarget, 0.0}, {Probe::RollCommandRate, 0.0}}},
        {"bank target 2·T·x", {{"InputMode", 4.0}}, heading(0.01), {}, 2,
         {{Probe::BankTarget, 0.02}, {Probe::RollCommandRate, 4.0 * 4.0 * 0.02}}},
        {"bank target at its limit for T·x = 0.175", {{"InputMode", 4.0}}, heading(0.175), {}, 2,
         {{Probe::BankTarget, 0.35}}},
        {"bank target held at the limit beyond", {{"InputMode", 4.0}}, heading(0.3), {}, 2,
         {{Probe::BankTarget, 0.35}, {Probe::RollCommandRate, 4.0 * 0.25}}},
        {"bank target limit to the other side", {{"InputMode", 4.0}}, heading(-0.3), {}, 2,
         {{Probe::BankTarget, -0.35}, {Probe::RollCommandRate, -4.0 * 0.25}}},
        {"banked at the target: no command", {{"InputMode", 4.0}}, Cruise(std::asin(0.175), 0.0, std::asin(0.35)),
         {}, 2, {{Probe::RollCommandRate, 0.0}}},
        {"wings level while armed, clamped", {{"InputMode", 4.0}}, Cruise(0.0, 0.0, std::asin(0.2)), {}, 1,
         {{Probe::RollCommandRate, -4.0 * 0.25}}},
        // Level, 100 m up: the climb command 0.1 per metre, within ±2.54 m/s or the limits w widens or narrows.
        {"altitude 100 m above, w unconnected: climb 2.54 m/s", {{"InputMode", 8.0}, {"InputTargetAltitude", 200.0}},
         Cruise(), {}, 2, {{Probe::ClimbTarget, 2.54}, {Probe::PitchCommandRate, 4.0 * 0.0254}}},
        {"altitude 100 m below: descend 2.54 m/s", {{"InputMode", 8.0}, {"InputTargetAltitude", 0.0}}, Cruise(), {},
         2, {{Probe::ClimbTarget, -2.54}, {Probe::PitchCommandRate, -4.0 * 0.0254}}},
        {"altitude 10 m above: 1 m/s", {{"InputMode", 8.0}, {"InputTargetAltitude", 110.0}}, Cruise(), {}, 2,
         {{Probe::ClimbTarget, 1.0}}},
        {"w = 4 widens the climb", {{"InputMode", 8.0}, {"InputTargetAltitude", 200.0},
         {"InputTargetVerticalSpeed", 4.0}}, Cruise(), {}, 2, {{Probe::ClimbTarget, 4.0}}},
        {"w = 4 keeps the descent", {{"InputMode", 8.0}, {"InputTargetAltitude", 0.0},
         {"InputTargetVerticalSpeed", 4.0}}, Cruise(), {}, 2, {{Probe::ClimbTarget, -2.54}}},
        {"w = -1 narrows the descent", {{"InputMode", 8.0}, {"InputTargetAltitude", 0.0},
         {"InputTargetVerticalSpeed", -1.0}}, Cruise(), {}, 2, {{Probe::ClimbTarget, -1.0}}},
        {"w = -1 keeps the climb", {{"InputMode", 8.0}, {"InputTargetAltitude", 200.0},
         {"InputTargetVerticalSpeed", -1.0}}, Cruise(), {}, 2, {{Probe::ClimbTarget, 2.54}}},
        {"the climb command's elevator term is clamped at 0.25", {{"InputMode", 8.0},
         {"InputTargetAltitude", 200.0}}, Cruise(0.0, std::asin(-0.5)), {}, 2,
         {{Probe::PitchCommandRate, 4.0 * 0.25}}},
        {"vertical speed hold: e = -0.01·(vs - w)", {{"InputMode", 32.0}, {"InputTargetVerticalSpeed", 3.0}},
         Cruise(), {}, 1, {{Probe::PitchCommandRate, 4.0 * 0.03}}},
        {"vertical speed hold replaces the altitude law", {{"InputMode", 40.0}, {"InputTargetAltitude", 200.0},
         {"InputTargetVerticalSpeed", -1.0}}, Cruise(), {}, 2, {{Probe::PitchCommandRate, -4.0 * 0.01}}},
    });
    // clang-format on
}

TEST(flight_controller_airliner, SticksDeadBandAndProtections)
{
    // The arcsine makes the measures 0.2 and 0.1, the factors that appear in the expected target
    // rates.
    const fbw_pose banked = Cruise(0.0, 0.0, std::asin(0.2));
    const fbw_pose pitched = Cruise(0.0, std::asin(0.1));
    // clang-format off
    RunRows({
        // Inside the dead band nothing is commanded, but the stick still draws its target toward the attitude.
        {"aileron 0.005", {{"InputAileron", 0.005}}, banked, {}, 1,
         {{Probe::RollCommandRate, 0.0}, {Probe::BankTargetRate, 8.0 * 0.005 * 0.2}}},
        {"elevator 0.005", {{"InputElevator", 0.005}}, pitched, {}, 1,
         {{Probe::PitchCommandRate, 0.0}, {Probe::PitchTargetRate, 8.0 * 0.005 * 0.1}}},
        {"aileron 0.5 commands 0.49 of roll", {{"InputAileron", 0.5}}, banked, {0.0, 0.0, 0.1, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, 4.0 * (0.49 - 0.1)}, {Probe::BankTargetRate, 8.0 * 0.5 * 0.2 + 0.26 * 0.1}}},
        {"elevator 0.5 (pushed) commands 0.49 nose down", {{"InputElevator", 0.5}}, pitched,
         {0.0, 0.0, 0.0, 0.2, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, 4.0 * (-0.49 - 0.2)}, {Probe::PitchTargetRate, 8.0 * 0.5 * 0.1 + 0.26 * 0.2}}},
        {"elevator -0.011 just past the band", {{"InputElevator", -0.011}}, banked, {}, 1,
         {{Probe::PitchCommandRate, 4.0 * 0.001}}},
        // Bank protection on the state Φ: only commands back toward level pass.
        {"Φ = 0.8 cuts right roll", {{"InputAileron", 0.5}}, Cruise(), {0.0, 0.8, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, 0.0}}},
        {"Φ = 0.8 passes left roll", {{"InputAileron", -0.5}}, Cruise(), {0.0, 0.8, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, -4.0 * 0.49}}},
        {"Φ = -0.8 cuts left roll", {{"InputAileron", -0.5}}, Cruise(), {0.0, -0.8, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, 0.0}}},
        {"Φ = -0.8 passes right roll", {{"InputAileron", 0.5}}, Cruise(), {0.0, -0.8, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, 4.0 * 0.49}}},
        {"Φ = 0.7 is not beyond", {{"InputAileron", 0.5}}, Cruise(), {0.0, 0.7, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::RollCommandRate, 4.0 * 0.49}}},
        {"the protection also cuts the heading hold", {{"InputMode", 4.0}}, Cruise(0.3),
         {0.0, 0.8, 0.0, 0.0, 0.0, 0.0}, 2, {{Probe::RollCommandRate, 0.0}}},
        // Pitch protection on Θ: nose up above 0.45, nose down below -0.17.
        {"Θ = 0.5 cuts a pull", {{"InputElevator", -0.5}}, Cruise(), {0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, 0.0}}},
        {"Θ = 0.5 passes a push", {{"InputElevator", 0.5}}, Cruise(), {0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, -4.0 * 0.49}}},
        {"Θ = -0.2 cuts a push", {{"InputElevator", 0.5}}, Cruise(), {-0.2, 0.0, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, 0.0}}},
        {"Θ = -0.2 passes a pull", {{"InputElevator", -0.5}}, Cruise(), {-0.2, 0.0, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, 4.0 * 0.49}}},
        {"Θ = -0.17 is not beyond", {{"InputElevator", 0.5}}, Cruise(), {-0.17, 0.0, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::PitchCommandRate, -4.0 * 0.49}}},
        {"the protection also cuts the altitude hold", {{"InputMode", 8.0}, {"InputTargetAltitude", 200.0}},
         Cruise(), {0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, 2, {{Probe::PitchCommandRate, 0.0}}},
    });
    // clang-format on
}

// Runs the same sticks, rates and states through both sets of laws, with the gear loads as the
// difference. One load above 100 on either side is enough for the ground laws, while two loads of
// exactly 100 still count as flight.
TEST(flight_controller_airliner, SurfaceLawsInFlightAndOnTheGround)
{
    // Level at heading 0: the world rates are the body's p, q and r.
    const qzvector3d rates = {0.1, 0.05, 0.2};
    const std::vector<fbw_binding> sticks = {
        {"InputAileron", 0.3}, {"InputElevator", -0.2}, {"InputRudder", 0.1}, {"InputSideSlip", 0.05}};
    // Takes the row's own inputs by value and puts the shared sticks in front of them, leaving the
    // shared list unchanged for the next row.
    const auto with = [&](std::vector<fbw_binding> more)
    {
        more.insert(more.begin(), sticks.begin(), sticks.end());
        return more;
    };
    // On the ground the stick reaches ailerons and elevator directly, less the damping by the
    // body's rate. The states are drawn to the body with a time constant of 1/80 s: Θ and Φ to the
    // measured attitude, Rc and Qc to the measured rates. Rc moves at 80·(0.385 − 0.2) = 14.8.
    const std::vector<std::pair<Probe, double>> ground = {
        {Probe::Ground, 1.0},
        {Probe::LeftAileron, 0.3 - kK * 0.1},
        {Probe::RightAileron, kK * 0.1 - 0.3},
        {Probe::Elevator, -0.2 - kK * 0.05},
        {Probe::Rudder, 0.1 + 4.0 * 0.2}, // no side-slip term
        {Probe::PitchTargetRate, 80.0 * (0.0 - 0.01)},
        {Probe::BankTargetRate, 80.0 * (0.0 + 0.01)},
        {Probe::RollCommandRate, 80.0 * (kK * 0.1 - 0.2)},
        {Probe::PitchCommandRate, 80.0 * (-kK * 0.05 + 0.1)},
    };
    // Small offsets keep ailerons and elevator off their clamps, at about −0.53 and −0.26, so that
    // the gains show in the results.
    const airliner_states states = {0.01, -0.01, 0.2, -0.1, 0.0, 0.0};
    // Attitude error 16·(Φ − bank measure) plus rate error 2·(Rc − p/0.26): −0.16 − 0.369 =
    // −0.529. The two ailerons get it with opposite signs.
    const double rollTerm = 16.0 * (-0.01) + 2.0 * (0.2 - kK * 0.1);
    // In flight aileron and elevator sticks act through the states alone, so neither 0.3 nor −0.2
    // appears in the surface values. The side-slip term is −40 times the slip: 0.05 would give −2
    // and stops at −1, while the row with a slip of 0.01 shows −0.4 unclamped.
    const std::vector<std::pair<Probe, double>> flight = {
        {Probe::Ground, 0.0},
        {Probe::LeftAileron, rollTerm},
        {Probe::RightAileron, -rollTerm},
        {Probe::Elevator, 2.0 * (0.1 - kK * 0.05) - 8.0 * 0.01},
        {Probe::Rudder, 0.1 - 1.0 + 4.0 * 0.2}, // the side-slip term clamped at -1
        {Probe::PitchTargetRate, 8.0 * 0.2 * (0.0 - 0.01) + 0.26 * -0.1},
        {Probe::BankTargetRate, 8.0 * 0.3 * (0.0 + 0.01) + 0.26 * 0.2},
        {Probe::RollCommandRate, 4.0 * (0.29 - 0.2)},
        {Probe::PitchCommandRate, 4.0 * (0.19 + 0.1)},
    };
    // clang-format off
    RunRows({
        {"left gear load 150: ground laws", with({{"InputLeftLoad", 150.0}}), Cruise(0.0, 0.0, 0.0, rates), states, 1,
         ground},
        {"right gear load 150: ground laws", with({{"InputRightLoad", 150.0}}), Cruise(0.0, 0.0, 0.0, rates), states,
         1, ground},
        {"loads of exactly 100: flight laws", with({{"InputLeftLoad", 100.0}, {"InputRightLoad", 100.0}}),
         Cruise(0.0, 0.0, 0.0, rates), states, 1, flight},
        {"loads unconnected: flight laws", sticks, Cruise(0.0, 0.0, 0.0, rates), states, 1, flight},
        {"flight: ailerons and elevator saturate", {}, Cruise(), {-0.2, 0.2, 0.0, 0.0, 0.0, 0.0}, 1,
         {{Probe::LeftAileron, 1.0}, {Probe::RightAileron, -1.0}, {Probe::Elevator, 1.0}}},
        {"flight: a small side slip", {{"InputRudder", 0.1}, {"InputSideSlip", 0.01}}, Cruise(), {}, 1,
         {{Probe::Rudder, 0.1 - 0.4}}},
        {"ground: the stick outputs are not clamped", {{"InputLeftLoad", 1000.0}, {"InputAileron", 1.0},
         {"InputElevator", -1.0}}, Cruise(0.0, 0.0, 0.0, {-0.5, 0.5, 0.0}), {}, 1,
         {{Probe::LeftAileron, 1.0 + kK * 0.5}, {Probe::RightAileron, -kK * 0.5 - 1.0},
          {Probe::Elevator, -1.0 - kK * 0.5}}},
    });
    // clang-format on
}

// With speed hold on, τ = T1 + 0.1·(target − airspeed) within 0 .. 1, and T1 integrates 0.01 times
// the error within ±0.05 per second. T2 follows τ and drives both throttle outputs. At 52 m/s
// against a target of 50, τ = 0.5 − 0.2 = 0.3, T1 falls at 0.02 and T2 rises at 4·0.1 = 0.4. With
// the hold off both states track lever 1, so once they have settled a hold switched on starts from
// the lever's position.
TEST(flight_controller_airliner, AutothrottleAndLevers)
{
    const std::vector<fbw_binding> levers = {{"InputThrottle1", 0.7}, {"InputThrottle2", 0.6}};
    const auto speedHold = [&](double airspeed)
    {
        std::vector<fbw_binding> inputs = levers;
        inputs.push_back({"InputMode", 16.0});
        inputs.push_back({"InputTargetSpeed", 50.0});
        inputs.push_back({"InputAirspeed", airspeed});
        return inputs;
    };
    // T1 = 0.5 and T2 = 0.2 differ from each other and from both levers, so each result shows
    // which of the four it came from.
    const airliner_states states = {0.0, 0.0, 0.0, 0.0, 0.5, 0.2};
    // clang-format off
    RunRows({
        {"10 m/s below the target: τ = 1 (clamped), dT1/dt = 0.05", speedHold(40.0), Cruise(), states, 1,
         {{Probe::ThrottleIntegratorRate, 0.05}, {Probe::ThrottleCommandRate, 4.0 * (1.0 - 0.2)},
          {Probe::Throttle1, 0.2}, {Probe::Throttle2, 0.2}}},
        {"2 m/s above: T1 at -0.01/s per m/s, T2 toward τ = 0.3 with 0.25 s", speedHold(52.0), Cruise(), states, 1,
         {{Probe::ThrottleIntegratorRate, -0.02}, {Probe::ThrottleCommandRate, 4.0 * (0.3 - 0.2)}}},
        {"far above: τ = 0 (clamped)", speedHold(70.0), Cruise(), states, 1,
         {{Probe::ThrottleIntegratorRate, -0.05}, {Probe::ThrottleCommandRate, -0.8}}},
        {"speed hold off: both follow lever 1, the outputs are the levers", levers, Cruise(), states, 1,
         {{Probe::ThrottleIntegratorRate, 4.0 * (0.7 - 0.5)}, {Probe::ThrottleCommandRate, 4.0 * (0.7 - 0.2)},
          {Probe::Throttle1, 0.7}, {Probe::Throttle2, 0.6}}},
    });
    // clang-format on
}

// Reading OutputThrottle1 records T2 as display value D2; the next Compute copies D0..D3 into the telemetry.
TEST(flight_controller_airliner, ThrottleCommandReachesTheTelemetryDisplay)
{
    airliner f({{"InputThrottle1", 0.4}});
    ASSERT_TRUE(f.IsReady());
    ASSERT_NE(f.hub, nullptr);
    f.SetStates({0.0, 0.0, 0.0, 0.0, 0.5, 0.3});
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The controller has no 9.0 to offer in this case, so a value that changes to 0 or 0.3
        // must have been written by Compute.
        f.hub->SetDisplayValue(i, 9.0);
    }
    f.Evaluate();
    EXPECT_EQ(f.hub->GetDisplayValue(2), 0.0); // nothing read yet
    // Speed hold is off, so the getter returns the lever, yet it records T2 = 0.3 on the way. The
    // hub sees that value one evaluation later, which is why the order of the calls matters here.
    EXPECT_EQ(f.controller->GetOutputThrottle1(), 0.4);
    EXPECT_EQ(f.controller->GetDisplayValue(2), 0.3);
    f.Evaluate();
    const double expected[4] = {0.0, 0.0, 0.3, 0.0};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(f.hub->GetDisplayValue(i), expected[i]) << i;
    }

    // Without a telemetry the laws run the same.
    airliner alone({{"InputThrottle1", 0.4}}, "<[string8][Body][B]>\n", false);
    ASSERT_TRUE(alone.IsReady());
    EXPECT_EQ(alone.controller->GetTelemetry(), nullptr);
    alone.SetStates({0.0, 0.0, 0.0, 0.0, 0.5, 0.3});
    alone.Evaluate();
    EXPECT_EQ(alone.controller->GetOutputThrottle1(), 0.4);
    // Lever and states are the same for both controllers, so the derivatives have to agree to the
    // last bit.
    EXPECT_EQ(alone.dy, f.dy);
}

TEST(flight_controller_airliner, AfterResetAlignsTheTargetsWithThePlacedBody)
{
    airliner f({{"InputMode", 4.0 + 8.0 + 32.0}, {"InputThrottle1", 0.6}, {"InputTargetAltitude", 300.0}});
    ASSERT_TRUE(f.IsReady());
    const fbw_pose pose = Cruise(0.4, std::asin(0.1), std::asin(-0.2));
    f.Move(pose);
    // 0.3 is none of the values expected after the reset, so a state the reset left alone would
    // show.
    f.SetStates({0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
    // Two evaluations, so that heading and altitude hold are engaged and not merely armed when the
    // reset comes.
    f.Evaluate();
    f.Evaluate();
    // Called for its side effect: it stores T2 in display value 2, which the reset then has to
    // clear.
    f.controller->GetOutputThrottle1();
    ASSERT_TRUE(f.controller->IsHeadingEngaged());
    ASSERT_NE(f.controller->GetDisplayValue(2), 0.0);

    // Θ and Φ take over the body's measures, so the flight laws start without an attitude error to
    // correct. Rc and Qc go to 0, and both throttle states go to lever 1, here 0.6.
    f.controller->AfterReset();
    // The bank measure of a pitched body is the bank's sine times the pitch's cosine.
    const double expected[6] = {0.1, -0.2 * std::sqrt(1.0 - 0.01), 0.0, 0.0, 0.6, 0.6};
    for (int32_t i = 0; i < flight_controller_airliner::kStateCount; ++i)
    {
        EXPECT_NEAR(f.controller->GetState(i), expected[i], 1e-12) << i;
    }
    EXPECT_FALSE(f.controller->IsHeadingArmed());
    EXPECT_FALSE(f.controller->IsHeadingEngaged());
    EXPECT_FALSE(f.controller->IsVerticalSpeedHold());
    EXPECT_EQ(f.controller->GetTargetCross().x, 1.0);
    EXPECT_EQ(f.controller->GetDisplayValue(2), 0.0);
    // The altitude hold is left as it was; the mode word sets it again at the next Compute.
    EXPECT_TRUE(f.controller->IsAltitudeEngaged());
    EXPECT_EQ(f.controller->GetTargetAltitude(), 300.0);

    // Through the model's reset: the snapshot comes back, then the targets align with the body.
    f.GetModel().Reset({}, qzmatrix3d{});
    EXPECT_NEAR(f.controller->GetState(0), 0.0, 1e-15); // the definition's body is level at the origin
    // The lever still stands at 0.6, and the reset takes T1 from it again.
    EXPECT_EQ(f.controller->GetState(4), 0.6);
}

TEST(flight_controller_airliner, StatesSurviveASnapshotRoundTrip)
{
    // A deflected stick and an open lever make the states move during the steps between capture
    // and restore.
    airliner f({{"InputAileron", 0.5}, {"InputThrottle1", 0.9}});
    ASSERT_TRUE(f.IsReady());
    const airliner_states values = {0.1, -0.2, 0.3, -0.4, 0.5, 0.6};
    f.SetStates(values);
    qzlist<qzuniverse*> list;
    list.PushBack(f.controller);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    f.Step(0.01, 20);
    // Without a state that has moved, a Restore that did nothing would pass as well.
    ASSERT_NE(f.controller->GetState(1), values[1]);
    ASSERT_TRUE(snapshot.Restore(list));
    for (int32_t i = 0; i < flight_controller_airliner::kStateCount; ++i)
    {
        EXPECT_EQ(f.controller->GetState(i), values[i]) << i;
    }
}

// Without a Body the controller warns once and its laws see a level body at rest at the origin.
TEST(flight_controller_airliner, WithoutBodyWarnsOnceAndMeasuresABodyAtRest)
{
    for (const char* keys : {"", "<[string8][Body][Nobody]>\n"})
    {
        SCOPED_TRACE(keys);
        // Has to exist before the controller is built, since the warning is already counted before
        // the first evaluation.
        qztest_logcapture log;
        airliner f({{"InputMode", 4.0 + 8.0},
                    {"InputTargetHeading", 1.5707963267948966},
                    {"InputTargetAltitude", 5.0},
                    {"InputRudder", 0.2}},
                   keys);
        ASSERT_TRUE(f.IsReady());
        EXPECT_EQ(log.Count("WARNING: flight_controller_a320 'C' has no Body; "), 1) << log.GetText();
        // The bare phrase is counted as well, so a second warning with another beginning would
        // raise the number.
        EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();
        f.controller->AfterReset();
        f.Evaluate();
        f.Evaluate();
        // A course of π/2 makes T = (−1, 0, 0). With the nose along x, T·x = −1, and 2·T·x = −2
        // stops at −0.35.
        EXPECT_NEAR(f.controller->GetBankTarget(), -0.35, 1e-12); // the target course 90° to the left of x
        EXPECT_NEAR(f.controller->GetClimbTarget(), 0.5, 1e-12);  // 5 m above the origin
        EXPECT_EQ(f.controller->GetOutputRudder(), 0.2);
        // The reset has put the attitude targets at level and the rate commands at 0, so there is
        // no error left for ailerons and elevator to correct.
        EXPECT_EQ(f.controller->GetOutputLeftAileron(), 0.0);
        EXPECT_EQ(f.controller->GetOutputElevator(), 0.0);
    }
}

// Broken sources never reach a state: a stick reads as centred (the dead band passes no NaN), a lever as 0 where
// it feeds the throttle states; the clamps read NaN as their lower bound.
TEST(flight_controller_airliner, NonFiniteInputsLeaveTheStatesFinite)
{
    airliner f({{"InputMode", 0.0},
                {"InputAileron", 0.3},
                {"InputElevator", -0.3},
                {"InputThrottle1", 0.8},
                {"InputSideSlip", 0.0},
                {"InputRudder", 0.1},
                {"InputAirspeed", 50.0},
                {"InputTargetSpeed", 50.0},
                {"InputTargetAltitude", 100.0},
                {"InputTargetHeading", 0.0},
                {"InputTargetVerticalSpeed", 0.0}});
    ASSERT_TRUE(f.IsReady());
    f.Move(Cruise());
    // One second on good inputs gives the states real values before the sources break.
    f.Step(0.01, 100);
    for (const char* key : {"InputAileron", "InputElevator", "InputThrottle1", "InputSideSlip", "InputMode"})
    {
        f.Set(key, kAirlinerNaN);
    }
    // Three seconds at a rate of 4 per second are twelve time constants. What is left of T1 is a
    // factor e⁻¹², about 6e-6, far below the 1e-3 allowed further down.
    f.Step(0.01, 300);
    for (int32_t i = 0; i < flight_controller_airliner::kStateCount; ++i)
    {
        EXPECT_TRUE(std::isfinite(f.controller->GetState(i))) << i;
    }
    EXPECT_EQ(f.controller->GetModeBits(), 0);
    EXPECT_NEAR(f.controller->GetState(4), 0.0, 1e-3); // the throttle states went to a lever of 0
    EXPECT_TRUE(std::isfinite(f.controller->GetOutputLeftAileron()));
    EXPECT_TRUE(std::isfinite(f.controller->GetOutputElevator()));
    EXPECT_EQ(f.controller->GetOutputRudder(), 0.1 - 1.0); // the side-slip clamp at its lower bound

    // Every hold engaged on broken targets and air data: the commands stay within their clamps.
    f.Set("InputMode", 4.0 + 8.0 + 16.0);
    for (const char* key : {"InputAirspeed", "InputTargetSpeed", "InputTargetAltitude", "InputTargetHeading"})
    {
        f.Set(key, kAirlinerNaN);
    }
    f.Step(0.01, 300);
    f.Evaluate();
    EXPECT_EQ(f.controller->GetModeBits(), 4 + 8 + 16);
    for (int32_t i = 0; i < flight_controller_airliner::kStateCount; ++i)
    {
        EXPECT_TRUE(std::isfinite(f.controller->GetState(i))) << i;
        EXPECT_TRUE(std::isfinite(f.dy[static_cast<size_t>(i)])) << i;
    }
    // T1 enters this phase near 0, and a NaN speed error reads as the lower clamp, which drives it
    // down. The lower bound is therefore the one under strain.
    EXPECT_GE(f.controller->GetState(4), 0.0);
    EXPECT_LE(f.controller->GetState(4), 1.0);
}

namespace
{
// The airliner's surfaces on the test plant: 4 rad/s² of roll per unit of differential aileron and of pitch per
// unit of elevator (positive nose down), plus a constant out-of-trim moment, at 60 m/s. visit(time) after each
// 5 ms step.
struct out_of_trim
{
    double roll = 0.0;  // rad/s²
    double pitch = 0.0; // rad/s², positive nose down
};

// Runs controller and plant in turns. A step puts the plant's pose on the body, lets the
// controller step on it and then moves the plant with the new outputs, so the controller works on
// the pose from the end of the previous step. visit gets the time since this call began, not the
// total over several calls.
template <typename Visit> void Fly(airliner& f, fbw_plant& plant, double seconds, const out_of_trim& trim, Visit visit)
{
    constexpr double kStep = 0.005;
    constexpr double kGain = 4.0;
    // Rounds to the nearest count, because a quotient that lands just below a whole number would
    // lose a step when truncated.
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 1; i <= steps; ++i)
    {
        plant.Place(*f.body);
        f.Step(kStep);
        const flight_controller_airliner& c = *f.controller;
        // Half the difference, so ailerons at 1 and −1 make one unit of roll.
        const double roll = 0.5 * (c.GetOutputLeftAileron() - c.GetOutputRightAileron());
        plant.Step(kStep, kGain * roll + trim.roll, kGain * c.GetOutputElevator() + trim.pitch);
        visit(i * kStep);
    }
}

// The same flight with no disturbance: both trim accelerations keep their default of 0.
template <typename Visit> void Fly(airliner& f, fbw_plant& plant, double seconds, Visit visit)
{
    Fly(f, plant, seconds, out_of_trim{}, visit);
}
} // namespace

// Stick in, stick out: the aircraft keeps the bank and pitch it had when the sticks were released, against a
// constant out-of-trim moment that would otherwise roll it and drop its nose.
TEST(flight_controller_airliner, ReleasedSticksHoldTheCapturedAttitude)
{
    airliner f({{"InputAileron", 0.0}, {"InputElevator", 0.0}});
    ASSERT_TRUE(f.IsReady());
    fbw_plant plant(60.0);
    // The reset aligns the targets with the body as it stands, so the plant's pose has to be
    // placed first. The other way round it would capture an older attitude.
    plant.Place(*f.body);
    f.controller->AfterReset();
    // At 4 rad/s² per unit a moment of 0.2 takes 0.05 of aileron and of elevator. The gains 16 and
    // 8 supply that at attitude errors of about 0.003 and 0.006 rad, which is why the checks below
    // allow 0.01 and not zero.
    const out_of_trim trim = {0.2, 0.2};
    const auto nothing = [](double) {};
    Fly(f, plant, 2.0, trim, nothing);
    EXPECT_NEAR(plant.GetBank(), 0.0, 0.01); // held level against the moment
    EXPECT_NEAR(plant.GetPitch(), 0.0, 0.01);

    f.Set("InputAileron", 0.5);
    f.Set("InputElevator", -0.5);
    Fly(f, plant, 2.0, trim, nothing);
    f.Set("InputAileron", 0.0);
    f.Set("InputElevator", 0.0);
    // Four seconds let the rate commands die out and the attitude settle before it is taken as the
    // reference for the drift.
    Fly(f, plant, 4.0, trim, nothing);
    const double bank = plant.GetBank();
    const double pitch = plant.GetPitch();
    // Makes sure the sticks moved the aircraft at all; holding an attitude that is still level
    // would show little about capturing one.
    EXPECT_GT(bank, 0.1);
    EXPECT_GT(pitch, 0.1);
    double bankDrift = 0.0;
    double pitchDrift = 0.0;
    Fly(f, plant, 30.0, trim,
        [&](double)
        {
            // Keeps the largest deviation over all steps, so a swing that has come back by the end
            // still counts.
            bankDrift = std::max(bankDrift, std::fabs(plant.GetBank() - bank));
            pitchDrift = std::max(pitchDrift, std::fabs(plant.GetPitch() - pitch));
        });
    EXPECT_LT(bankDrift, 0.005);
    EXPECT_LT(pitchDrift, 0.005);
}

// Full stick held: the bank target stops at the protection and the aircraft with it; released, it stays there.
TEST(flight_controller_airliner, FullStickNeverBanksBeyondTheProtection)
{
    for (const double stick : {1.0, -1.0})
    {
        SCOPED_TRACE(stick);
        airliner f({{"InputAileron", stick}});
        ASSERT_TRUE(f.IsReady());
        fbw_plant plant(60.0);
        plant.Place(*f.body);
        f.controller->AfterReset();
        double steepest = 0.0;
        // The factor stick makes bank toward the held side positive in both directions, so one set
        // of limits serves left and right.
        const auto watch = [&](double) { steepest = std::max(steepest, stick * plant.GetBank()); };
        Fly(f, plant, 20.0, watch);
        EXPECT_GT(stick * plant.GetBank(), 0.7);
        f.Set("InputAileron", 0.0);
        Fly(f, plant, 20.0, watch);
        // 0.7 plus what the decaying rate command adds once the protection cuts it: 0.26·Rc·0.25 s.
        EXPECT_LT(steepest, 0.7 + 0.26 * 0.25 + 0.01);
        EXPECT_GT(stick * plant.GetBank(), 0.7);
    }
}

// The altitude hold climbs or descends at 2.54 m/s at most and levels off at the target without overshooting it
// by more than 10 m.
TEST(flight_controller_airliner, AltitudeHoldLevelsOffAtTheTarget)
{
    // Targets above and below the start, and one close to it. From the 100 m that way takes as the
    // start, 200 and 0 are 100 m off, about 39 s at 2.54 m/s, so 150 s leave ample time to level
    // off.
    for (const double target : {200.0, 0.0, 130.0})
    {
        SCOPED_TRACE(target);
        airliner f({{"InputMode", 8.0}, {"InputTargetAltitude", target}});
        ASSERT_TRUE(f.IsReady());
        fbw_plant plant(60.0);
        plant.Place(*f.body);
        f.controller->AfterReset();
        double previous = plant.GetHeight();
        double fastest = 0.0;
        double beyond = 0.0; // past the target, away from the start
        const double way = target > 100.0 ? 1.0 : -1.0;
        Fly(f, plant, 150.0,
            [&](double)
            {
                // 0.005 is the step inside Fly and has to stay equal to it, or the change in
                // height per step does not come out in m/s.
                fastest = std::max(fastest, std::fabs(plant.GetHeight() - previous) / 0.005);
                previous = plant.GetHeight();
                beyond = std::max(beyond, way * (plant.GetHeight() - target));
            });
        EXPECT_NEAR(plant.GetHeight(), target, 0.5);
        EXPECT_LT(beyond, 10.0);
        // Ten per cent over the limit, about 2.79 m/s, allows for the plant swinging past the
        // commanded climb.
        EXPECT_LT(fastest, 2.54 * 1.1);
    }
}

// The outputs that pass inputs on refuse a loop back into them at link time; the others may feed any input.
TEST(flight_controller_airliner, LoopsThroughPassedInputsAreRefused)
{
    qztest_logcapture log;
    // Wires five inputs of fbw to its own outputs. OutputRudder and OutputThrottle2 each feed an
    // input that they pass on themselves. OutputLeftAileron passes on InputAileron, but that input
    // comes from OutputElevator, which passes on the unconnected InputElevator, so the chain ends
    // there without closing.
    qzmodel_testrun run(R"(<[file][][]
    <[section][dynamics][]
        <[rigidbody][][rigidbody]
            <[string8][Name][B]>
        >
        <[flight_controller_airliner][][flight_controller_airliner]
            <[string8][Name][fbw]>
            <[string8][Body][B]>
            <[input][InputSideSlip][fbw.OutputRudder]>
            <[input][InputThrottle2][fbw.OutputThrottle2]>
            <[input][InputAileron][fbw.OutputElevator]>
            <[input][InputAirspeed][fbw.OutputThrottle1]>
            <[input][InputMode][fbw.OutputLeftAileron]>
        >
    >
>)");
    ASSERT_TRUE(run.IsRead());
    const char* const refused[] = {
        "(input 'InputSideSlip' of 'fbw' would read itself through 'fbw'; left unconnected)\n",
        "(input 'InputThrottle2' of 'fbw' would read itself through 'fbw'; left unconnected)\n",
    };
    for (const char* line : refused)
    {
        EXPECT_EQ(log.Count(line), 1) << line << log.GetText();
    }
    // The total of two shows that the other three wires were accepted.
    EXPECT_EQ(log.Count("would read itself"), 2) << log.GetText();
    // Steps the model with the accepted feedback wires in place. No value is compared; the steps
    // just have to complete.
    run.Step(0.002, 5);
}
