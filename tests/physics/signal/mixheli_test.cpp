/*
 * Checks a mixer that turns stick, cyclic, engine and switch inputs into a throttle and a pitch
 * output through point/value curves. Two continuous states blend the curves: a fades toward
 * autorotation, b from normal to idle-up. Most tests bind local values, set a and b directly and
 * read the outputs, so each rule is seen without time passing; one test integrates the blends at
 * the simulator's sub-step, and another loads the curves from definition text. A new mixer starts
 * at a = 1, so a test of the normal curves has to set a = 0 first.
 */
#include "core/memory/qzmemory.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/mixheli.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stands for a failed input; the tests expect a definite output for it, not a NaN passed on.
constexpr double kMixNaN = std::numeric_limits<double>::quiet_NaN();

qzlist<double> MixList(std::initializer_list<double> values)
{
    qzlist<double> list;
    for (const double value : values)
    {
        list.PushBack(value);
    }
    return list;
}

// The cast and the dereference are unchecked, so key must name a declared member of type
// qzlist<double>.
qzlist<double>& ListProperty(mixheli& mixer, const char* key)
{
    return *static_cast<qzlist<double>*>(mixheli::GetType().FindProperty(key, std::strlen(key))->GetAddress(&mixer));
}

// Puts the mixer at a chosen blend without integrating. The order is that of the state vector:
// autorotation first, idle-up second.
void SetBlends(mixheli& mixer, double a, double b)
{
    const double y[2] = {a, b};
    mixer.SetStates(0.0, y);
}

// The mixer's inputs bound to test-owned values; a value left NaN-free and unbound reads 0.
struct mixer_inputs
{
    // The mixer reads these fields through their addresses, so a later write to a field reaches it
    // at the next output call. The object therefore has to stay in place for as long as the mixer
    // is read.
    explicit mixer_inputs(mixheli& mixer)
    {
        qzpowertrain_SetInput(mixer, "InputPitch", &pitch);
        qzpowertrain_SetInput(mixer, "InputAutorotation", &autorotation);
        qzpowertrain_SetInput(mixer, "InputFlightPhase", &flightPhase);
        qzpowertrain_SetInput(mixer, "InputCyclicPitch", &cyclicPitch);
        qzpowertrain_SetInput(mixer, "InputCyclicRoll", &cyclicRoll);
        qzpowertrain_SetInput(mixer, "InputEngine", &engine);
    }

    double pitch = 0.0;
    double autorotation = 0.0;
    double flightPhase = 0.0;
    double cyclicPitch = 0.0;
    double cyclicRoll = 0.0;
    // Curve mode is the default here because 0 would select direct mode and the throttle curves
    // would drop out of the result.
    double engine = mixheli::kCurveMode;
};

// The frame rule of the simulator at 60 frames a second: 24 base steps of four sub-steps.
constexpr int32_t kMixFrameSubSteps = 96;
// About 1.736e-4 s, so 96 sub-steps make one frame and 5760 make one second.
constexpr double kMixSubStep = (1.0 / 60.0) / kMixFrameSubSteps; // s
} // namespace

TEST(mixheli, CurveLookup)
{
    struct Case
    {
        const char* what;
        std::initializer_list<double> points;
        // Values pair with points by index and the curve is linear between neighbours: x = 0.25 in
        // {-1, 0, 1} with {0.2, 0.5, 0.9} gives 0.5 + 0.25·0.4 = 0.6. Only as many pairs count as
        // the shorter list has.
        std::initializer_list<double> values;
        // The end checks come before the search: x at or below the first point, or not a number,
        // takes the first value. That is why descending points {1, 0, -1} give 1.0 at x = 0.5
        // although a later pair encloses it.
        double x;
        double expected;
    };

    // clang-format off
    const Case cases[] = {
        {"empty lists",            {},                  {},               0.3,  0.0},
        {"empty values",           {-1.0, 1.0},         {},               0.3,  0.0},
        {"at the first point",     {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9}, -1.0,  0.2},
        {"below the first point",  {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9}, -7.0,  0.2},
        {"not a number",           {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  kMixNaN, 0.2},
        {"at the last point",      {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  1.0,  0.9},
        {"above the last point",   {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  3.0,  0.9},
        {"infinity",               {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  std::numeric_limits<double>::infinity(), 0.9},
        {"interior, first piece",  {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9}, -0.5,  0.35},
        {"interior, second piece", {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  0.25, 0.6},
        {"at an inner point",      {-1.0, 0.0, 1.0},    {0.2, 0.5, 0.9},  0.0,  0.5},
        {"one point",              {0.5},               {0.7},            0.0,  0.7},
        {"one point, above",       {0.5},               {0.7},            0.9,  0.7},
        // Between finite end points some pair always encloses x: the first one counts. Only a point that is not a
        // number leaves x unenclosed, and then the curve gives 0.
        {"not ascending, first pair", {-1.0, 0.5, -0.5, 1.0}, {1.0, 2.0, 3.0, 4.0}, 0.0, 5.0 / 3.0},
        {"not ascending, later pair", {-1.0, 0.5, -0.5, 1.0}, {1.0, 2.0, 3.0, 4.0}, 0.7, 3.8},
        {"point not a number",     {-1.0, kMixNaN, 1.0},   {1.0, 2.0, 3.0},  0.0,  0.0},
        {"descending points",      {1.0, 0.0, -1.0},    {1.0, 2.0, 3.0},  0.5,  1.0},
        {"more points than values",{-1.0, 0.0, 1.0, 2.0}, {0.0, 1.0},     0.5,  1.0},
        {"more values than points",{-1.0, 1.0},         {0.0, 1.0, 5.0},  0.0,  0.5},
        {"shorter list ends it",   {-1.0, 0.0, 1.0},    {0.0, 1.0},       0.9,  1.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // For unordered points {-1, 0.5, -0.5, 1}, x = 0 falls in the first pair, 1 + 1/1.5 = 5/3,
        // and x = 0.7 only in the last, 3 + 1.2/1.5 = 3.8.
        EXPECT_NEAR(mixheli::Curve(c.x, MixList(c.points), MixList(c.values)), c.expected, 1e-15);
    }
}

TEST(mixheli, DefaultCurvesPassTheStickWithTheCyclicShare)
{
    struct Case
    {
        // Throttle is stick + mix·(|cyclicPitch| + |cyclicRoll|), clamped to ±1: 0.4 + 0.2·(0.5 +
        // 0.25) = 0.55, and 0.9 + 0.2·2 = 1.3 becomes 1. The magnitudes are added, so opposite
        // signs do not cancel.
        double stick, cyclicPitch, cyclicRoll, mix, throttle;
    };

    // clang-format off
    const Case cases[] = {
        { 0.0,  0.0,  0.0, 0.0,  0.0},
        { 0.4,  0.0,  0.0, 0.0,  0.4},
        {-0.7,  0.0,  0.0, 0.0, -0.7},
        { 0.4,  0.5, -0.25, 0.2, 0.55},  // |cyclic| counts
        { 0.9,  1.0,  1.0, 0.2,  1.0},   // clamped above
        {-1.0,  0.5,  0.0, -0.4, -1.0},  // clamped below
        { 1.5,  0.0,  0.0, 0.0,  1.0},   // the curve's end value
    };
    // clang-format on
    for (const double b : {0.0, 0.3, 1.0})
    {
        // The default normal and idle-up curves agree, so moving b must not change the result.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "b " << b << " stick " << c.stick << " mix " << c.mix);
            mixheli mixer;
            mixer_inputs in(mixer);
            in.pitch = c.stick;
            in.cyclicPitch = c.cyclicPitch;
            in.cyclicRoll = c.cyclicRoll;
            *qzpowertrain_Property<double>(mixer, "MixCyclicThrottle") = c.mix;
            SetBlends(mixer, 0.0, b);
            EXPECT_NEAR(mixer.GetOutputThrottle(), c.throttle, 1e-15);
            // Past ±1 the curve holds its end value, so the output no longer equals the stick and
            // this comparison would not apply.
            if (std::fabs(c.stick) <= 1.0)
            {
                EXPECT_NEAR(mixer.GetOutputPitch(), c.stick, 1e-15);
            }
        }
    }
}

TEST(mixheli, EngineInputSelectsCurveOrDirectMode)
{
    struct Case
    {
        bool connected;
        // Curve mode covers −2 and everything below; −1.999 is already a direct command, clamped
        // to −1. An unbound engine input reads 0 and so means direct mode at 0. NaN fails the mode
        // comparison and then clamps to −1.
        double engine, throttle;
    };

    // Stick 0.3 with the default curves gives 0.3 in curve mode; direct mode passes the engine command on.
    const Case cases[] = {{true, -2.0, 0.3},  {true, -5.0, 0.3}, {true, -1.999, -1.0}, {true, 0.6, 0.6},
                          {true, -0.2, -0.2}, {true, 1.7, 1.0},  {false, 0.0, 0.0},    {true, kMixNaN, -1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.connected << " " << c.engine);
        mixheli mixer;
        double stick = 0.3;
        // Makes a leaking cyclic share visible: with mix 0.4 it would add 0.2, and the direct
        // command 0.6 would read 0.8.
        double cyclic = 0.5;
        double engine = c.engine;
        qzpowertrain_SetInput(mixer, "InputPitch", &stick);
        qzpowertrain_SetInput(mixer, "InputCyclicPitch", &cyclic);
        if (c.connected)
        {
            qzpowertrain_SetInput(mixer, "InputEngine", &engine);
        }
        SetBlends(mixer, 0.0, 0.0);
        // The cyclic share belongs to curve mode only.
        *qzpowertrain_Property<double>(mixer, "MixCyclicThrottle") = c.engine <= -2.0 ? 0.0 : 0.4;
        EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), c.throttle);
    }
}

TEST(mixheli, AutorotationSwitchCutsTheThrottle)
{
    struct Case
    {
        // In curve mode the cut replaces the curve's value by −1 before the cyclic share is added:
        // −1 + 0.2·|±1| = −0.8.
        double engine, cyclicPitch, throttle;
    };

    // Curve mode keeps the cyclic share on top of the cut; direct mode does not.
    const Case cases[] = {
        {-2.0, 1.0, -0.8}, {-2.0, -1.0, -0.8}, {-2.0, 0.0, -1.0}, {0.8, 1.0, -1.0}, {-1.5, 1.0, -1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.engine << " " << c.cyclicPitch);
        // The switch acts at once, whatever the blend. The fade is not applied on top of it: at a
        // = 0.5 it would turn −0.8 into −0.8·0.5 − 0.5 = −0.9, yet −0.8 is expected for all three
        // values.
        for (const double a : {0.0, 0.5, 1.0})
        {
            mixheli mixer;
            mixer_inputs in(mixer);
            // With the switch off this stick would give a throttle near full, so a missing cut
            // cannot go unnoticed.
            in.pitch = 0.8;
            in.autorotation = 1.0;
            in.engine = c.engine;
            in.cyclicPitch = c.cyclicPitch;
            *qzpowertrain_Property<double>(mixer, "MixCyclicThrottle") = 0.2;
            SetBlends(mixer, a, 0.0);
            EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), c.throttle);
        }
    }
}

TEST(mixheli, AutorotationBlendFadesTheThrottleToIdle)
{
    // Direct mode: at a = 1 the throttle is −1 whatever the engine command; between, T·(1 − a) − a.
    for (const double engine : {-1.0, -0.3, 0.0, 0.7, 1.0})
    {
        SCOPED_TRACE(engine);
        mixheli mixer;
        mixer_inputs in(mixer);
        in.engine = engine;
        SetBlends(mixer, 1.0, 0.0);
        EXPECT_EQ(mixer.GetOutputThrottle(), -1.0);
        // A quarter of the way, command 0.7 gives 0.7·0.75 − 0.25 = 0.275, and command −1 stays at
        // −1.
        SetBlends(mixer, 0.25, 0.0);
        EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), engine * 0.75 - 0.25);
    }
    // Unconnected engine input: direct mode with 0, faded; a freshly made mixer sits at a = 1.
    mixheli fresh;
    EXPECT_EQ(fresh.GetAutorotationBlend(), 1.0);
    EXPECT_EQ(fresh.GetIdleUpBlend(), 0.0);
    EXPECT_EQ(fresh.GetOutputThrottle(), -1.0);
}

TEST(mixheli, BlendsMixThePhasesCurves)
{
    mixheli mixer;
    mixer_inputs in(mixer);
    // The two-value lists keep the default stick points, which have to lie evenly about 0 for the
    // centred stick to read midway: (−1 + 0.6)/2 = −0.2. The three idle-up values get their own
    // three points.
    ListProperty(mixer, "OutputThrottleNormal") = MixList({-1.0, 0.6});
    ListProperty(mixer, "InputThrottleIdleUp") = MixList({-1.0, 0.0, 1.0});
    ListProperty(mixer, "OutputThrottleIdleUp") = MixList({0.8, 0.5, 0.8});
    ListProperty(mixer, "OutputPitchNormal") = MixList({-0.5, 1.0});
    ListProperty(mixer, "OutputPitchAutorotation") = MixList({-1.0, 1.2});
    in.pitch = 0.0;
    SetBlends(mixer, 0.5, 0.5);
    // Throttle: normal −0.2, idle-up 0.5, blended 0.15, then 0.15·0.5 − 0.5.
    EXPECT_NEAR(mixer.GetOutputThrottle(), -0.425, 1e-15);
    // Pitch: normal 0.25, idle-up 0, blended 0.125; autorotation 0.1; 0.5·0.1 + 0.5·0.125.
    EXPECT_NEAR(mixer.GetOutputPitch(), 0.1125, 1e-15);
    // The autorotation curve alone at a = 1, not clamped.
    in.pitch = 1.0;
    SetBlends(mixer, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(mixer.GetOutputPitch(), 1.2);
    // With b = 1 and a = 0 only the idle-up curve counts: stick 1 reads 0.8, where the normal
    // curve would give 0.6.
    SetBlends(mixer, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), 0.8);
}

TEST(mixheli, NotANumberFollowsTheClampRule)
{
    struct Case
    {
        const char* what;
        // The clamp sends NaN to its lower bound, so a NaN cyclic share turns the throttle to −1.
        // The pitch output has no cyclic share and stays at 0.3.
        double pitch, cyclic, engine, autorotation, throttle, output;
    };

    // clang-format off
    const Case cases[] = {
        {"stick",          kMixNaN, 0.0,  -2.0, 0.0,  -1.0, -1.0}, // the curves' first values
        {"cyclic",         0.3,  kMixNaN, -2.0, 0.0,  -1.0,  0.3},
        {"engine",         0.3,  0.0,  kMixNaN, 0.0,  -1.0,  0.3}, // direct mode, clamped to its lower bound
        {"switch",         0.3,  0.0,  -2.0, kMixNaN,  0.3,  0.3}, // off
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mixheli mixer;
        mixer_inputs in(mixer);
        in.pitch = c.pitch;
        in.cyclicPitch = c.cyclic;
        in.engine = c.engine;
        in.autorotation = c.autorotation;
        *qzpowertrain_Property<double>(mixer, "MixCyclicThrottle") = 0.1;
        SetBlends(mixer, 0.0, 0.0);
        EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), c.throttle);
        EXPECT_DOUBLE_EQ(mixer.GetOutputPitch(), c.output);
        // The −9 shows whether the rate is written at all. The state argument is null, so the
        // rates have to come from the states already set and the inputs. At a = 0 with the switch
        // off the rate is 0; a NaN switch taken as on would drive a upward.
        double dy[2] = {-9.0, -9.0};
        mixer.GetDerivatives(0.0, nullptr, dy);
        EXPECT_EQ(dy[0], 0.0);
    }
}

// The blends integrated at the simulator's sub-step: from the loaded state (a = 1, b = 0) with idle-up selected,
// the phase is reached in two seconds, passing its end by at most one sub-step's worth.
TEST(mixheli, FullPhaseChangeTakesTwoSeconds)
{
    mixheli mixer;
    mixer_inputs in(mixer);
    in.flightPhase = 1.0;
    in.engine = 0.6;
    qzpowertrain_group group;
    group.Add(mixer);
    // Sixty frames are one second; at half a unit per second both blends are midway, a falling and
    // b rising.
    group.Step(kMixSubStep, kMixFrameSubSteps * 60);
    EXPECT_NEAR(mixer.GetAutorotationBlend(), 0.5, kMixSubStep);
    EXPECT_NEAR(mixer.GetIdleUpBlend(), 0.5, kMixSubStep);
    // At 119 of 120 frames a is still about 0.0083, which holds the throttle at 0.6·0.9917 −
    // 0.0083 ≈ 0.587.
    group.Step(kMixSubStep, kMixFrameSubSteps * 59);
    EXPECT_GT(mixer.GetAutorotationBlend(), 0.0);
    EXPECT_LT(mixer.GetIdleUpBlend(), 1.0);
    EXPECT_LT(mixer.GetOutputThrottle(), 0.6);
    // The two extra sub-steps cover rounding in the summed steps, which could leave a blend just
    // short of its end after exactly two seconds.
    group.Step(kMixSubStep, kMixFrameSubSteps * 1 + 2);
    EXPECT_LE(mixer.GetAutorotationBlend(), 0.0);
    EXPECT_GE(mixer.GetAutorotationBlend(), -mixheli::kBlendRate * kMixSubStep);
    EXPECT_GE(mixer.GetIdleUpBlend(), 1.0);
    EXPECT_LE(mixer.GetIdleUpBlend(), 1.0 + mixheli::kBlendRate * kMixSubStep);
    const double a = mixer.GetAutorotationBlend();
    const double b = mixer.GetIdleUpBlend();
    // Once past its end a blend has rate 0, so the small overshoot stays as it is and is not
    // pulled back; hence the exact comparisons.
    group.Step(kMixSubStep, kMixFrameSubSteps * 30);
    EXPECT_EQ(mixer.GetAutorotationBlend(), a);
    EXPECT_EQ(mixer.GetIdleUpBlend(), b);
    // The overshoot must not show in the output: a = −8.7e-5 put into the fade would give about
    // 0.60014.
    EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), 0.6);
    // Switching autorotation on and idle-up off turns both back.
    in.autorotation = 1.0;
    in.flightPhase = 0.0;
    group.Step(kMixSubStep, kMixFrameSubSteps * 60);
    EXPECT_NEAR(mixer.GetAutorotationBlend(), 0.5, kMixSubStep);
    EXPECT_NEAR(mixer.GetIdleUpBlend(), 0.5, kMixSubStep);
}

TEST(mixheli, DescribesTwoScalarStatesAndItsProperties)
{
    mixheli mixer;
    // Seeded with −1 so that an entry left unwritten fails the check.
    int32_t kinds[2] = {-1, -1};
    mixer.DescribeStates(kinds);
    EXPECT_EQ(kinds[0], 0x20000);
    EXPECT_EQ(kinds[1], 0x20000);
    EXPECT_EQ(mixer.GetContinuousStateCount(), 2);
    EXPECT_EQ(mixer.GetDiscreteStateSize(), 0);
    double y[2] = {};
    // Fixes the start values and the state order that SetBlends relies on.
    mixer.GetStates(y);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], 0.0);
    EXPECT_EQ(mixheli::GetType().GetCategory(), 32u);
    const std::vector<std::string> expected = {
        "InputPitch",           "InputAutorotation",      "InputFlightPhase",
        "InputCyclicPitch",     "InputCyclicRoll",        "InputEngine",
        "GetOutputThrottle",    "GetOutputPitch",         "InputThrottleNormal",
        "OutputThrottleNormal", "InputThrottleIdleUp",    "OutputThrottleIdleUp",
        "InputPitchNormal",     "OutputPitchNormal",      "InputPitchIdleUp",
        "OutputPitchIdleUp",    "InputPitchAutorotation", "OutputPitchAutorotation",
        "MixCyclicThrottle"};
    // The whole list is compared, order included, so adding, renaming or moving a property means
    // changing this test too.
    EXPECT_EQ(MemberNames(mixheli::GetType()), expected);
}

// A definition's lists of unequal lengths: the shorter one bounds the curve, and nothing past it is read.
TEST(mixheli, DefinitionListsOfAnyLength)
{
    // Stick 0.75 lies beyond the second throttle point, and only two throttle values exist, so the
    // curve ends at 0.2. For pitch it lies between points 0 and 1: 0.1 + 0.75·(0.6 − 0.1) = 0.475.
    // The cyclic inputs are unbound and read 0, so the mix adds nothing.
    signal_model m(
        Block("constant", "stick", {"<[float64][Value][0.75]>"}) +
        Block("constant", "engine", {"<[float64][Value][-2]>"}) +
        Block("mixheli", "Mixer",
              {"<[input][InputPitch][stick.Output]>", "<[input][InputEngine][engine.Output]>",
               "<[list_float64][InputThrottleNormal][-1 0 0.5 1 ]>", "<[list_float64][OutputThrottleNormal][-1 0.2 ]>",
               "<[list_float64][InputPitchNormal][-1 0 1 ]>",
               "<[list_float64][OutputPitchNormal][-0.4 0.1 0.6 0.8 0.9 ]>",
               "<[list_float64][InputPitchAutorotation][]>", "<[float64][MixCyclicThrottle][0.1]>"}));
    ASSERT_TRUE(m.loaded);
    mixheli& mixer = m.Get<mixheli>("Mixer");
    // A loaded mixer starts at a = 1, where the throttle would read −1 and hide the curve.
    SetBlends(mixer, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(mixer.GetOutputThrottle(), 0.2); // beyond the second point: its value
    EXPECT_DOUBLE_EQ(mixer.GetOutputPitch(), 0.475);  // three points of the five values
    SetBlends(mixer, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(mixer.GetOutputPitch(), 0.0); // the emptied autorotation curve
    // This key follows the empty list in the definition, so it also shows that reading went on
    // correctly after it.
    EXPECT_EQ(*qzpowertrain_Property<double>(mixer, "MixCyclicThrottle"), 0.1);
}
