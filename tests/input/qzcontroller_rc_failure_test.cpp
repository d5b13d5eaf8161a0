/*
 * Runs the simulated link failures, the channel switch edges and the analog rudder check of
 * qzcontroller_rc against known results. The failure tests step a controller at a fixed frame time
 * through RunFailures, which turns the changes of GetFailureState (0 none, 1 glitch, 2 hold) into
 * lists of times that are then compared with limits and means. Fixed random seeds make a run
 * repeat the same failures. Controllers built on registered devices live in an inner block, so
 * they are gone before DeleteDevices runs.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandomgenerator.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_shorthands.h"
#include "input/qzfunctioninfo.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kFrame = 0.01; // s

// What one failure looked like in a run of StepFailure at a fixed frame time.
struct failure_run
{
    std::vector<double> starts;   // s, when each glitch began
    std::vector<double> glitches; // s, how long each glitch lasted
    std::vector<double> holds;    // s
    // The first failure adds no entry, because no earlier one has ended.
    std::vector<double> waits;    // s, from the end of one failure to the start of the next
    std::vector<double> messages; // s, when StepFailure asked for the message
    // Goes false at the first mismatch and stays false for the rest of the run.
    bool valuesFollowedFailure = true;
};

failure_run RunFailures(qzcontroller_rc& controller, qzrandomgenerator& random, double seconds, double dt)
{
    failure_run run;
    int32_t state = controller.GetFailureState();
    double since = 0.0;
    // Times start at dt, so a negative end means that no failure has ended yet.
    double end = -1.0;
    // t is a running sum and picks up rounding errors, so the tests allow 1e-9 s on top of a
    // frame.
    for (double t = dt; t <= seconds; t += dt)
    {
        if (controller.StepFailure(dt, random))
        {
            run.messages.push_back(t);
        }
        const int32_t now = controller.GetFailureState();
        // The frame a failure starts only marks it; from the next frame on the values are the failure's.
        if (now != 0 && state != 0)
        {
            for (int32_t i = 0; qzfunctioninfo_table[i] != nullptr; ++i)
            {
                const float value = controller.GetFunctionValueAt(i);
                // The negated comparison is also true for NaN, so a value that is not a number
                // counts as a mismatch.
                if (value != controller.GetFailureValue(i) || !(std::fabs(value) <= 1.5f))
                {
                    run.valuesFollowedFailure = false;
                }
            }
        }
        // since and state move only on a change, so t - since below is the full length of the
        // state being left.
        if (now == state)
        {
            continue;
        }
        if (now == 1)
        {
            run.starts.push_back(t);
            if (end >= 0.0)
            {
                run.waits.push_back(t - end);
            }
        }
        else if (now == 2)
        {
            // A glitch first seen at 1.00 s that turns into a hold at 1.30 s is stored as 0.30 s.
            run.glitches.push_back(t - since);
        }
        else
        {
            run.holds.push_back(t - since);
            // Starts the wait that the next change to state 1 closes.
            end = t;
        }
        since = t;
        state = now;
    }
    return run;
}

// An empty list gives 0 instead of a division by zero.
double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
    {
        sum += v;
    }
    return values.empty() ? 0.0 : sum / double(values.size());
}

// Starts from 0, which suits durations: an empty list gives 0, and so would a list of negative
// values.
double Max(const std::vector<double>& values)
{
    double most = 0.0;
    for (double v : values)
    {
        most = std::max(most, v);
    }
    return most;
}
} // namespace

// The twin has the same seed, so it hands out the very numbers FailureRandom consumes and the
// results can be compared exactly. Draws of 0.75 and 0.25 give 1 + 0.5 x -0.5 = 0.75.
TEST(qzcontroller_rc, FailureRandomIsOnePlusTheProductOfTwoCentredDraws)
{
    qzrandomgenerator random(77);
    qzrandomgenerator twin(77);
    double sum = 0.0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i)
    {
        const double u1 = double(twin.Next()) / 4294967296.0;
        const double u2 = double(twin.Next()) / 4294967296.0;
        const double r = qzcontroller_rc::FailureRandom(random);
        ASSERT_EQ(r, 1.0 + (2.0 * u1 - 1.0) * (2.0 * u2 - 1.0));
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 2.0);
        sum += r;
    }
    // The product has a standard deviation of 1/3, so the mean of 20000 draws strays by about
    // 0.0024; the tolerance is four times that.
    EXPECT_NEAR(sum / kDraws, 1.0, 0.01);
}

TEST(qzcontroller_rc, AGoodLinkNeverFailsAndLeavesTheFailureStateAlone)
{
    for (double quality : {1.0, 0.9995, 5.0})
    {
        SCOPED_TRACE(quality);
        controller_ptr controller(qzcontroller_rc::ConstructDefault());
        ASSERT_NE(controller, nullptr);
        controller->SetLinkQuality(quality);
        qzrandomgenerator random(5);
        const failure_run run = RunFailures(*controller, random, 600.0, 0.1);
        EXPECT_TRUE(run.starts.empty());
        EXPECT_TRUE(run.messages.empty());
        // Stepping a good link must not advance the timers. The message timer already stands at a
        // full minute, so the first failure can show its message at once.
        EXPECT_EQ(controller->GetFailureTimer(), 0.0);
        EXPECT_EQ(controller->GetFailureMessageTimer(), 60.0);
        EXPECT_EQ(controller->GetFailureInterval(), 1.0);
    }
}

TEST(qzcontroller_rc, FailuresGlitchThenHoldAndShowTheMessageAtMostOnceAMinute)
{
    controller_ptr controller(qzcontroller_rc::ConstructDefault());
    ASSERT_NE(controller, nullptr);
    controller->SetLinkQuality(0.0);
    qzrandomgenerator random(2024);
    const failure_run run = RunFailures(*controller, random, 300.0, kFrame);

    // At quality 0 the first failure comes after exp(0) x 1 s, and shows its message at once.
    ASSERT_FALSE(run.starts.empty());
    EXPECT_NEAR(run.starts[0], 1.0, kFrame + 1e-9);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0], run.starts[0]);
    for (size_t i = 1; i < run.messages.size(); ++i)
    {
        EXPECT_GT(run.messages[i] - run.messages[i - 1], 60.0);
    }
    // Failures come every few seconds, messages once a minute: 300 s hold four or five of them.
    EXPECT_GT(run.starts.size(), 30u);
    // With the first message at 1 s and more than 60 s between messages, a fifth can come just
    // after 241 s but a sixth not before 301 s.
    EXPECT_GE(run.messages.size(), 4u);
    EXPECT_LE(run.messages.size(), 5u);
    // Lengths are measured in whole frames, so one may exceed its limit by up to a frame.
    EXPECT_LE(Max(run.glitches), 0.5 + kFrame + 1e-9);
    EXPECT_LE(Max(run.holds), 1.0 + kFrame + 1e-9);
    EXPECT_GT(Max(run.glitches), 0.3);
    EXPECT_GT(Max(run.holds), 0.6);
    EXPECT_TRUE(run.valuesFollowedFailure);
}

TEST(qzcontroller_rc, MeanWaitBetweenFailuresFollowsTheLinkQuality)
{
    // The wait is exp(5 L) times exp(R) with R = 1 + XY, X and Y uniform on -1..1, whose mean is
    // e x (1 + 1/18 + 1/600 + 1/35280 + ...) = 2.8739.
    constexpr double kMeanFactor = 2.8739;
    for (double quality : {0.0, 0.3})
    {
        SCOPED_TRACE(quality);
        controller_ptr controller(qzcontroller_rc::ConstructDefault());
        ASSERT_NE(controller, nullptr);
        controller->SetLinkQuality(quality);
        qzrandomgenerator random(99);
        // In the mean of exp(XY) the odd powers cancel and power 2k adds 1 / ((2k + 1)^2 (2k)!),
        // for example 1 / (9 x 2) = 1/18.
        const double expected = std::exp(5.0 * quality) * kMeanFactor;
        // A cycle is the wait plus a mean glitch of 0.25 s and a mean hold of 0.5 s, so this time
        // holds about 3000 failures; at quality 0 it is 3000 x 3.6239 = 10872 s.
        const failure_run run = RunFailures(*controller, random, 3000.0 * (expected + 0.75), 0.02);
        ASSERT_GT(run.waits.size(), 2500u);
        EXPECT_NEAR(Mean(run.waits) / expected, 1.0, 0.03);
        EXPECT_NEAR(Mean(run.glitches), 0.25, 0.02);
        EXPECT_NEAR(Mean(run.holds), 0.5, 0.03);
    }
}

TEST(qzcontroller_rc, AnyChannelSwitchesOnItsPositiveEdgeAndOffBelowZero)
{
    qztest_inputdevice* device = qztest_inputdevice::Register(0, 0x51);
    device->AddAxis("A").AddAxis("B");
    {
        controller_ptr controller(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        ASSERT_NE(controller, nullptr);
        controller->SetStandardCalibration();
        controller->ResetAllSlots();
        const int32_t gear = qzfunctioninfo_FindByName("Retractable-Gear");
        ASSERT_GE(gear, 0);
        // Channel 1 toggles the gear on each press, so the digital value counts the key-downs it got.
        controller->SetFunctionInputType(gear, qzconfiginfo_rc::kButtons);
        controller->SetFunctionDigitalMode(gear, 0);
        controller->SetFunctionButton2(gear, 1);

        struct edge_case
        {
            float value;
            uint8_t switchState;
            float gearValue;
        };

        // clang-format off
        const edge_case cases[] = {
            {-1.0f, 0, -1.0f},
            {1.0f, 1, 1.0f},   // one key-down
            {1.0f, 1, 1.0f},   // held: none
            {0.0f, 1, 1.0f},   // exactly 0: no edge
            {-0.2f, 0, 1.0f},  // key-up: a toggle keeps its value
            {0.3f, 1, -1.0f},  // the next press toggles back
            {std::numeric_limits<float>::quiet_NaN(), 0, -1.0f},
            {0.5f, 1, 1.0f},
        };
        // clang-format on
        for (const edge_case& c : cases)
        {
            // The rows build on each other: switch state and gear value carry over from one to the
            // next, so their order matters. NaN switches the channel off like a negative value,
            // which lets the 0.5 after it count as a new press.
            SCOPED_TRACE(c.value);
            controller->SetChannelOverride(1, c.value);
            controller->Poll();
            controller->StepSwitchEdges();
            EXPECT_EQ(controller->GetSwitchState(1), c.switchState);
            // Channel 0 gets no override and must not react to its neighbour.
            EXPECT_EQ(controller->GetSwitchState(0), 0);
            EXPECT_EQ(controller->GetDigitalValue(gear), c.gearValue);
        }
    }
    qzsysinputdevice::DeleteDevices();
}

TEST(qzcontroller_rc, LacksAnalogRudderUnlessRudderIsOnAChannel)
{
    controller_ptr keyboard(qzcontroller_rc::ConstructDefault());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->LacksAnalogRudder());
    const int32_t rudder = qzfunctioninfo_FindByName("Rudder");
    ASSERT_GE(rudder, 0);
    keyboard->SetFunctionInputType(rudder, qzconfiginfo_rc::kChannel);
    EXPECT_TRUE(keyboard->LacksAnalogRudder()) << "the keyboard/mouse controller always lacks one";

    qztest_inputdevice* device = qztest_inputdevice::Register(1, 0x52);
    device->AddAxis("X").AddAxis("Y");
    {
        controller_ptr stick(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        ASSERT_NE(stick, nullptr);
        // One controller goes through the modes in turn, so the answer has to follow the current
        // assignment.
        const std::pair<int32_t, bool> cases[] = {{qzconfiginfo_rc::kChannel, false},
                                                  {qzconfiginfo_rc::kKeys, true},
                                                  {qzconfiginfo_rc::kButtons, true},
                                                  {qzconfiginfo_rc::kUnassigned, true}};
        for (const auto& [mode, lacks] : cases)
        {
            SCOPED_TRACE(mode);
            stick->SetFunctionInputType(rudder, mode);
            EXPECT_EQ(stick->LacksAnalogRudder(), lacks);
        }
    }
    qzsysinputdevice::DeleteDevices();
}
