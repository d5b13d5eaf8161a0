#include "core/memory/qzmemory.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/flight_controller.h"
#include "physics/signal/flight_controller_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kJetNaN = std::numeric_limits<double>::quiet_NaN();

using jet = fbw_flight<flight_controller>;
using jet_states = std::array<double, flight_controller::kStateCount>; // F, A, E

// The controller's seven outputs, in the order of its members, and the two commands.
struct Reading
{
    double roll;
    double pitch;
    double leftAileron;
    double rightAileron;
    double leftTaileron;
    double rightTaileron;
    double rudder;
    double flaps;
};

Reading TakeReading(const flight_controller& c)
{
    return {c.GetRollCommand(),        c.GetPitchCommand(),        c.GetOutputLeftAileron(), c.GetOutputRightAileron(),
            c.GetOutputLeftTaileron(), c.GetOutputRightTaileron(), c.GetOutputRudder(),      c.GetOutputFlaps()};
}

void ExpectReading(const Reading& got, const Reading& want)
{
    EXPECT_NEAR(got.roll, want.roll, 1e-12);
    EXPECT_NEAR(got.pitch, want.pitch, 1e-12);
    EXPECT_NEAR(got.leftAileron, want.leftAileron, 1e-12);
    EXPECT_NEAR(got.rightAileron, want.rightAileron, 1e-12);
    EXPECT_NEAR(got.leftTaileron, want.leftTaileron, 1e-12);
    EXPECT_NEAR(got.rightTaileron, want.rightTaileron, 1e-12);
    EXPECT_NEAR(got.rudder, want.rudder, 1e-12);
    EXPECT_NEAR(got.flaps, want.flaps, 1e-12);
}

const qzvector3d kRollRate = {0.1, 0.0, 0.0};  // about x of a level body at heading 0
const qzvector3d kPitchRate = {0.0, 0.3, 0.0}; // about y, nose down
} // namespace

TEST(flight_controller, TypeRecordMembersStatesAndInputsRead)
{
    qztyped_pointer made = qzuniverse::GetType().CreateByName("flight_controller", 17);
    ASSERT_NE(made.object, nullptr);
    auto* c = static_cast<flight_controller*>(made.object);
    EXPECT_EQ(made.type, &flight_controller::GetType());
    EXPECT_EQ(flight_controller::GetType().GetCategory(), 32u);
    EXPECT_EQ(c->GetContinuousStateCount(), 3);
    EXPECT_EQ(c->GetDiscreteStateSize(), 0);
    int32_t kinds[3] = {};
    c->DescribeStates(kinds);
    for (int32_t kind : kinds)
    {
        EXPECT_EQ(kind, 0x20000);
    }
    double y[3] = {1.0, 1.0, 1.0};
    c->GetStates(y);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 0.0);
    EXPECT_EQ(y[2], 0.0);

    // Each member with its flags and, for the outputs, the inputs it reads when read (the link-time loop check).
    const struct
    {
        const char* key;
        uint32_t flags;
        std::vector<const char*> reads;
    } expected[] = {
        {"Body", 0x10000, {}},
        {"InputAileron", 0x4000000, {}},
        {"InputElevator", 0x4000000, {}},
        {"InputRudder", 0x4000000, {}},
        {"InputFlaps", 0x4000000, {}},
        {"OutputLeftAileron", 0x8000000, {}},
        {"OutputRightAileron", 0x8000000, {}},
        {"OutputLeftTaileron", 0x8000000, {}},
        {"OutputRightTaileron", 0x8000000, {}},
        {"OutputLeftRudder", 0x8000000, {"InputRudder"}},
        {"OutputRightRudder", 0x8000000, {"InputRudder"}},
        {"OutputFlaps", 0x8000000, {}},
    };

    const auto& members = flight_controller::GetType().GetMembers();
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
            reads.push_back(flight_controller::GetType().FindProperty(input, std::strlen(input))->GetNameHash());
        }
        const auto declared = members[i]->GetInputsRead();
        EXPECT_EQ(std::vector<uint64_t>(declared.begin(), declared.end()), reads);
    }
    qzmemory_Destroy(c);
}

// Each row places the body, puts the states in place and evaluates once.
TEST(flight_controller, CasesOverAKinematicBody)
{
    struct Row
    {
        const char* what;
        std::vector<fbw_binding> inputs;
        fbw_pose pose;
        jet_states states; // F, A, E
        Reading expected;
    };

    // clang-format off
    const Row rows[] = {
        {"at rest full elevator: P = 1, both tailerons 0.7", {{"InputElevator", 1.0}}, {}, {},
         {0.0, 1.0, 0.0, 0.0, 0.7, 0.7, 0.0, 0.0}},
        {"at rest the raw stick, without the pitch rate or the filter", {{"InputElevator", 0.2}},
         {0.0, 0.0, 0.0, 0.0, kPitchRate}, {0.0, 0.0, -0.4}, {0.0, 0.4, 0.0, 0.0, 0.4, 0.4, 0.0, 0.0}},
        {"just below 1 m/s still the raw stick", {{"InputElevator", 0.2}},
         {0.0, 0.0, 0.0, 0.9999999, kPitchRate}, {0.0, 0.0, 0.1}, {0.0, 0.4, 0.0, 0.0, 0.4, 0.4, 0.0, 0.0}},
        {"exactly 1 m/s uses the rate loop", {{"InputElevator", 0.2}},
         {0.0, 0.0, 0.0, 1.0, kPitchRate}, {0.0, 0.0, 0.1}, {0.0, -0.4, 0.0, 0.0, -0.4, -0.4, 0.0, 0.0}},
        {"the rate loop clamps P", {}, {0.0, 0.0, 0.0, 30.0, {0.0, -2.0, 0.0}}, {},
         {0.0, 1.0, 0.0, 0.0, 0.7, 0.7, 0.0, 0.0}},
        {"roll command 3·A − p into the flaperons, half into the tailerons", {},
         {0.0, 0.0, 0.0, 30.0, kRollRate}, {0.0, 0.2, 0.0}, {0.5, 0.0, 0.5, -0.5, 0.25, -0.25, 0.0, 0.0}},
        {"roll command 1 beside a pitch command: left 0.5·R + P, right P − 0.5·R", {},
         {0.0, 0.0, 0.0, 30.0}, {0.0, 0.5, 0.1}, {1.0, 0.2, 1.0, -1.0, 0.7, -0.3, 0.0, 0.0}},
        {"the roll command clamps against a fast roll", {}, {0.0, 0.0, 0.0, 30.0, {5.0, 0.0, 0.0}}, {},
         {-1.0, 0.0, -1.0, 1.0, -0.5, 0.5, 0.0, 0.0}},
        {"flaps 0.5 lower both flaperons by 0.7", {}, {}, {0.5, 0.0, 0.0},
         {0.0, 0.0, 0.7, 0.7, 0.0, 0.0, 0.0, 0.5}},
        {"flaperons saturate once 1.4·F reaches 1", {}, {}, {1.0 / 1.4, 0.0, 0.0},
         {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0 / 1.4}},
        {"flaps and roll: the down-going flaperon stops at 1", {}, {0.0, 0.0, 0.0, 30.0}, {0.8, 0.1, 0.0},
         {0.3, 0.0, 1.0, 1.12 - 0.3, 0.15, -0.15, 0.0, 0.8}},
        {"both rudders equal the rudder input", {{"InputRudder", -0.37}}, {}, {},
         {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.37, 0.0}},
        {"unconnected inputs: the surfaces still oppose the body's rotation", {},
         {0.0, 0.0, 0.0, 30.0, {0.2, 0.1, 0.0}}, {},
         {-0.2, -0.2, -0.2, 0.2, -0.3, -0.1, 0.0, 0.0}},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        jet f(row.inputs);
        ASSERT_TRUE(f.IsReady());
        f.Move(row.pose);
        f.SetStates(row.states);
        f.Evaluate();
        ExpectReading(TakeReading(*f.controller), row.expected);
    }
}

TEST(flight_controller, DerivativesOfTheFlapsAndTheStickFilters)
{
    const struct
    {
        double flapsInput, aileron, elevator;
        jet_states states;
        jet_states rates;
    } cases[] = {
        {1.0, 0.4, -0.2, {0.0, 0.1, 0.3}, {0.5, 3.0, -5.0}},  // flaps at 0.5 per second at most
        {1.0, 0.0, 0.0, {0.7, 0.0, 0.0}, {0.3, 0.0, 0.0}},    // ... then exponentially with 1 s
        {0.0, -1.0, 1.0, {1.0, -1.0, 1.0}, {-0.5, 0.0, 0.0}}, // retracting, filters settled
        {0.3, 0.0, 0.0, {0.5, 0.2, -0.4}, {-0.2, -2.0, 4.0}}, // filters decay with 0.1 s
    };

    for (const auto& c : cases)
    {
        jet f({{"InputFlaps", c.flapsInput}, {"InputAileron", c.aileron}, {"InputElevator", c.elevator}});
        ASSERT_TRUE(f.IsReady());
        f.SetStates(c.states);
        f.Evaluate();
        for (size_t i = 0; i < c.rates.size(); ++i)
        {
            EXPECT_NEAR(f.dy[i], c.rates[i], 1e-12) << i;
        }
    }
}

// The flaps step from 0 to 1: 0.5 per second for the first second, then F = 1 − 0.5·e^−(t−1); the flaperons
// saturate once 1.4·F reaches 1, at t = 1 + ln(0.5 / (1 − 1/1.4)) ≈ 1.56 s.
TEST(flight_controller, FlapStepRisesAtHalfPerSecondThenExponentially)
{
    jet f({{"InputFlaps", 1.0}});
    ASSERT_TRUE(f.IsReady());
    constexpr double kStep = 0.001;
    const double saturation = 1.0 + std::log(0.5 / (1.0 - 1.0 / 1.4));
    for (int i = 1; i <= 3000; ++i)
    {
        f.Step(kStep);
        const double t = i * kStep;
        const double flaps = t <= 1.0 ? 0.5 * t : 1.0 - 0.5 * std::exp(-(t - 1.0));
        ASSERT_NEAR(f.controller->GetOutputFlaps(), flaps, 1e-3) << t;
        if (t < saturation - 0.01)
        {
            ASSERT_LT(f.controller->GetOutputLeftAileron(), 1.0) << t;
        }
        if (t > saturation + 0.01)
        {
            ASSERT_EQ(f.controller->GetOutputLeftAileron(), 1.0) << t;
            ASSERT_EQ(f.controller->GetOutputRightAileron(), 1.0) << t;
        }
    }
}

// A body whose roll and pitch accelerations follow the surfaces (8 rad/s² per unit of differential flaperon and
// taileron, 8 rad/s² per unit of mean taileron, no damping) reaches the commanded rates: 3 rad/s of roll and
// 1 rad/s of pitch per unit of stick.
TEST(flight_controller, StickStepsSettleAtTheCommandedRates)
{
    const struct
    {
        double aileron, elevator;
        double rollRate, pitchRate; // rad/s
    } cases[] = {
        {0.5, 0.0, 1.5, 0.0},   {-0.2, 0.0, -0.6, 0.0}, {0.0, 0.2, 0.0, 0.2},
        {0.0, -0.3, 0.0, -0.3}, {0.1, -0.1, 0.3, -0.1},
    };

    constexpr double kStep = 0.005;
    constexpr double kGain = 8.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.aileron);
        SCOPED_TRACE(c.elevator);
        jet f({{"InputAileron", c.aileron}, {"InputElevator", c.elevator}});
        ASSERT_TRUE(f.IsReady());
        fbw_plant plant(40.0);
        double fastest = 0.0;
        for (int i = 0; i < 600; ++i)
        {
            plant.Place(*f.body);
            f.Step(kStep);
            const flight_controller& jc = *f.controller;
            const double roll = 0.5 * (jc.GetOutputLeftAileron() - jc.GetOutputRightAileron()) +
                                0.5 * (jc.GetOutputLeftTaileron() - jc.GetOutputRightTaileron());
            const double pitch = 0.5 * (jc.GetOutputLeftTaileron() + jc.GetOutputRightTaileron());
            plant.Step(kStep, kGain * roll, kGain * pitch);
            fastest = std::max(fastest, std::fabs(plant.GetRollRate()));
        }
        EXPECT_NEAR(plant.GetRollRate(), c.rollRate, 1e-6);
        EXPECT_NEAR(plant.GetPitchRate(), c.pitchRate, 1e-6);
        EXPECT_LE(fastest, std::fabs(c.rollRate) * 1.05 + 1e-9); // without a large overshoot
    }
}

TEST(flight_controller, StatesSurviveASnapshotRoundTrip)
{
    jet f({{"InputFlaps", 1.0}, {"InputAileron", 0.5}});
    ASSERT_TRUE(f.IsReady());
    const jet_states values = {0.25, -0.5, 0.75};
    f.SetStates(values);
    qzlist<qzuniverse*> list;
    list.PushBack(f.controller);
    qzuniverse_state snapshot(list);
    ASSERT_TRUE(snapshot.Capture(0.0, list));
    f.Step(0.01, 20);
    ASSERT_NE(f.controller->GetState(0), values[0]);
    ASSERT_TRUE(snapshot.Restore(list));
    for (int32_t i = 0; i < flight_controller::kStateCount; ++i)
    {
        EXPECT_EQ(f.controller->GetState(i), values[i]) << i;
    }
}

// Without a Body the controller warns once and measures a level body at rest: the raw elevator stick drives the
// tailerons and the roll command is the filtered stick's.
TEST(flight_controller, WithoutBodyWarnsOnceAndMeasuresABodyAtRest)
{
    for (const char* keys : {"", "<[string8][Body][Nobody]>\n"})
    {
        SCOPED_TRACE(keys);
        qztest_logcapture log;
        jet f({{"InputElevator", 0.3}, {"InputRudder", 0.2}}, keys);
        ASSERT_TRUE(f.IsReady());
        EXPECT_EQ(log.Count("WARNING: flight_controller 'C' has no Body; "), 1) << log.GetText();
        EXPECT_EQ(log.Count("has no Body"), 1) << log.GetText();
        f.SetStates({0.0, 0.1, 0.0});
        f.Evaluate();
        ExpectReading(TakeReading(*f.controller), {0.3, 0.6, 0.3, -0.3, 0.7, 0.45, 0.2, 0.0});
    }
}

// A broken stick that feeds a filter reads as centred, so no NaN reaches a state; where a clamp takes the raw
// stick, NaN reads as the clamp's lower bound.
TEST(flight_controller, NonFiniteSticksLeaveTheStatesFinite)
{
    jet f({{"InputAileron", 0.5}, {"InputElevator", 0.5}, {"InputFlaps", 1.0}});
    ASSERT_TRUE(f.IsReady());
    f.Move({0.0, 0.0, 0.0, 30.0});
    f.Step(0.005, 200);
    for (const char* key : {"InputAileron", "InputElevator", "InputFlaps"})
    {
        f.Set(key, kJetNaN);
    }
    f.Step(0.005, 6000);
    for (int32_t i = 0; i < flight_controller::kStateCount; ++i)
    {
        EXPECT_TRUE(std::isfinite(f.controller->GetState(i))) << i;
    }
    EXPECT_NEAR(f.controller->GetState(0), 0.0, 1e-9); // the flaps went back to 0
    EXPECT_NEAR(f.controller->GetState(1), 0.0, 1e-6); // the filters decayed toward a centred stick
    EXPECT_NEAR(f.controller->GetState(2), 0.0, 1e-6);

    // At rest the raw stick is clamped: NaN commands the lower bound.
    f.Move({});
    f.Evaluate();
    EXPECT_EQ(f.controller->GetPitchCommand(), -1.0);
    EXPECT_EQ(f.controller->GetOutputLeftTaileron(), -0.7);
    EXPECT_TRUE(std::isfinite(f.controller->GetOutputLeftAileron()));
}

// Only the rudders pass an input on: a loop through them is refused at link time, while a surface output, made of
// the states and the stored commands, may feed the controller's own inputs.
TEST(flight_controller, LoopThroughTheRudderIsRefused)
{
    qztest_logcapture log;
    qzmodel_testrun run(R"(<[file][][]
    <[section][dynamics][]
        <[rigidbody][][rigidbody]
            <[string8][Name][B]>
        >
        <[flight_controller][][flight_controller]
            <[string8][Name][jet]>
            <[string8][Body][B]>
            <[input][InputRudder][jet.OutputRightRudder]>
            <[input][InputAileron][jet.OutputLeftTaileron]>
            <[input][InputFlaps][jet.OutputFlaps]>
        >
    >
>)");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("(input 'InputRudder' of 'jet' would read itself through 'jet'; left unconnected)\n"), 1)
        << log.GetText();
    EXPECT_EQ(log.Count("would read itself"), 1) << log.GetText();
    run.Step(0.002, 5);
}
