/*
 * Exercises the RC controller as one chain: slots bind functions to channels, keys or buttons,
 * Update and StepDigital turn inputs into function values, and the tests read those values back
 * through getters, texts and a receiver. The fixture gives each test a fresh fake device and
 * controller. Analog tests set a channel override, call Update and read the value, while key tests
 * send key events and let StepDigital advance time. Most expected numbers are compared exactly, so
 * they depend on float arithmetic as well as on logic. The remaining tests cover linked functions,
 * configuration tables, copying, allocation counts and the global list of allowed keys.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_shorthands.h"
#include "input/qzfunctioninfo.h"
#include "input/qzfunctioninfo_indices.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/signal/receiver.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// NaN is not equal to anything, itself included, so the tests feed it in but expect a clamped
// number such as -1.5f back.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An RC controller over a fake device with six axes and two buttons (channels 6 and 7), standard-calibrated,
// every slot unassigned (the defaults cleared); tests drive channel values through overrides.
class qzcontroller_rc_functions : public ::testing::Test
{
protected:
    // The order matters. Axes take channels 0 to 5, so the buttons added after them become
    // channels 6 and 7, and the controller is created once the device has its channels. Tests rely
    // on these positions: channel 2 is the axis named C, and channel 7 is Button 2.
    void SetUp() override
    {
        m_Device = qztest_inputdevice::Register(0, 0xabc);
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
        {
            m_Device->AddAxis(name);
        }
        m_Device->AddButton("Button 1").AddButton("Button 2");
        m_Controller.reset(qzmemory_Create<qzcontroller_rc>(m_Device->GetBareInfo()));
        m_Controller->SetStandardCalibration();
        m_Controller->ResetAllSlots();
    }

    // The controller goes before the devices, so it does not outlive the device it was created
    // from. Controllers that a test holds in local variables are gone by this point, because the
    // test body has already ended.
    void TearDown() override
    {
        m_Controller.reset();
        qzsysinputdevice::DeleteDevices();
    }

    // The slot belongs to the configuration selected at the time of the call, so fetch it again
    // after SelectSlot. The function index must be 0 to 127: outside that range
    // GetCurrentSlotForEdit returns null and this would dereference it.
    qzconfiginfo_rc& Slot(int32_t function) { return *m_Controller->GetCurrentSlotForEdit(function); }

    // Function f on channel ch in the keyboard layout, where the input is the channel value itself.
    void DirectInput(int32_t f, int32_t ch)
    {
        // The layout belongs to the whole controller, not to one function, so this changes how
        // other bound functions read their channels too. The slot is then written directly, which
        // leaves linked functions alone, unlike SetFunctionChannel.
        m_Controller->SetDeviceType(qzcontroller_rc::kLayoutKeyboard);
        Slot(f).output_channel_mode = qzconfiginfo_rc::kChannel;
        Slot(f).output_map = ch;
    }

    // Needs a slot whose output_map is a real channel. The override stays in place after the call,
    // and each call runs a full Update, so other functions on the same channel move as well and
    // anything that changes per update, such as a reset hold, advances by one.
    float Output(int32_t f, float input)
    {
        m_Controller->SetChannelOverride(Slot(f).output_map, input);
        m_Controller->Update();
        return m_Controller->GetFunctionValueAt(f);
    }

    // Not deleted through this pointer; TearDown removes the registered devices together.
    qztest_inputdevice* m_Device = nullptr;
    controller_ptr m_Controller;
};
} // namespace

TEST_F(qzcontroller_rc_functions, UpdatePerOutputMode)
{
    // Maps 0.051 to 1 onto -1 to 1. For the input 0.5 that is 0.449 / 0.949 = 0.4731, doubled less
    // 1, or about -0.0537. The result is compared exactly, so reordering this arithmetic could
    // change the last bit and fail the row.
    const float upper = ((0.5f - 0.051f) / 0.949f * 2.0f - 1.0f);

    struct row
    {
        const char* what;
        int32_t function;
        // Runs after the common settings of the row are in place and gets the slot with output_map
        // already 2, so a row states only what differs and may replace the channel itself.
        std::function<void(qzcontroller_rc&, qzconfiginfo_rc&)> setup;
        float expected;
    };

    const row rows[] = {
        {"channel", kElevator, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 1; }, 0.5f},
        {"channel, throttle", kThrottle, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 1; }, 0.5f},
        {"channel, reversed", kElevator,
         [](qzcontroller_rc&, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             s.output_sign = -1.0f;
         },
         -0.5f},
        {"upper half", kElevator,
         [](qzcontroller_rc& c, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             c.SetFunctionAnalogMode(kElevator, 1);
         },
         upper},
        {"lower half", kElevator,
         [](qzcontroller_rc& c, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             // The lower half spans -1 to -0.051, a range of 0.949. The input 0.5 lies outside it:
             // 1.5 / 0.949 * 2 - 1 is about 2.16, which the output clamp cuts to 1.5.
             c.SetFunctionAnalogMode(kElevator, 2);
         },
         1.5f},
        {"output_map -5", kThrottle,
         [](qzcontroller_rc&, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             // An output_map outside the device's channels, below zero or far too large, gives the
             // function's rest value, which is -1 for the throttle. The override on channel 2 has
             // no effect because the slot no longer points there.
             s.output_map = -5;
         },
         -1.0f},
        {"output_map 4000", kThrottle,
         [](qzcontroller_rc&, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             s.output_map = 4000;
         },
         -1.0f},
        {"uncalibrated", kThrottle,
         [](qzcontroller_rc& c, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             c.SetIsCalibrated(0);
         },
         -1.0f},
        {"keyboard layout ignores calibration", kElevator,
         [](qzcontroller_rc& c, qzconfiginfo_rc& s)
         {
             s.output_channel_mode = 1;
             c.SetIsCalibrated(0);
             c.SetDeviceType(qzcontroller_rc::kLayoutKeyboard);
             // A raised lower bound would change the result if the bounds were applied. The value
             // stays 0.5 because the keyboard layout takes the channel value as it is.
             s.lower_bound = 0.25f;
         },
         0.5f},
        {"keys", kFlaps, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 4; }, -1.0f},
        {"buttons", kAuxA, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 2; }, 0.0f},
        {"automatic", kHeliEngine, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 5; }, -1000.0f},
        {"unassigned", kThrottle, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 0; }, -1.0f},
        {"unused mode 3", kThrottle, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 3; }, -1.0f},
        {"mode 9", kThrottle, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = 9; }, -1.0f},
        {"mode -1", kThrottle, [](qzcontroller_rc&, qzconfiginfo_rc& s) { s.output_channel_mode = -1; }, -1.0f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Rows change the calibration, the layout and their slot, so these are set again for each
        // row. The channel is set before setup runs; the other way round, the rows with -5 and
        // 4000 would be overwritten with 2.
        m_Controller->ResetAll();
        m_Controller->SetStandardCalibration();
        m_Controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        Slot(r.function).output_map = 2;
        r.setup(*m_Controller, Slot(r.function));
        m_Controller->SetChannelOverride(2, 0.5f);
        m_Controller->Update();
        EXPECT_EQ(m_Controller->GetFunctionValueAt(r.function), r.expected);
        // An automatic function reads as -1000. For that row only the current value is compared,
        // not the last one.
        if (r.expected != -1000.0f)
        {
            EXPECT_EQ(m_Controller->GetLastFunctionValue(r.function), r.expected);
        }
    }
}

TEST_F(qzcontroller_rc_functions, ADeviceWithoutChannelsGivesRestValues)
{
    // A second device, registered without axes or buttons. The override on channel 0 does not
    // stand in for the missing channel, so the throttle stays at its rest value -1 and the text
    // says that there is no RC.
    qztest_inputdevice* empty = qztest_inputdevice::Register(0, 0xdead);
    controller_ptr c(qzmemory_Create<qzcontroller_rc>(empty->GetBareInfo()));
    c->SetStandardCalibration();
    qzconfiginfo_rc* slot = c->GetCurrentSlotForEdit(kThrottle);
    slot->output_channel_mode = 1;
    slot->output_map = 0;
    c->SetChannelOverride(0, 0.5f);
    c->Update();
    EXPECT_EQ(c->GetFunctionValueAt(kThrottle), -1.0f);
    EXPECT_EQ(Text(c->GetAssignmentText(kThrottle, false)), "RC N/A");
}

TEST_F(qzcontroller_rc_functions, MoveAccumulatesIntoTheNextStepDigital)
{
    Slot(kElevator).output_channel_mode = 1;
    Slot(kElevator).output_map = 2;
    // In analog mode 3 the channel acts as a speed, not a position. Update collects the input in
    // the key input and leaves the function value alone; StepDigital then turns it into movement.
    // Writing the field directly keeps the bounds and the linked functions as they were.
    Slot(kElevator).analog_mode = 3;
    Slot(kElevator).speed = 2.0f;
    m_Controller->SetChannelOverride(2, 0.5f);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetKeyInput(kElevator), 0.5f);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), 0.0f);
    m_Controller->SetChannelOverride(2, 0.1f); // inside the dead band: collects nothing
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetKeyInput(kElevator), 0.5f);
    // The step uses up the collected input: 0.5 input * 2.0 speed * 0.25 s = 0.25 is added to the
    // digital value and the key input returns to 0. The function value shows the movement only
    // after the next Update.
    m_Controller->StepDigital(0.25);
    EXPECT_EQ(m_Controller->GetKeyInput(kElevator), 0.0f);
    EXPECT_EQ(m_Controller->GetDigitalValue(kElevator), 0.5f * 2.0f * 0.25f);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), 0.25f);
}

TEST_F(qzcontroller_rc_functions, ExpoAndRateNumbers)
{
    DirectInput(kElevator, 0);
    DirectInput(kThrottle, 1);
    // The first argument picks the normal set (0) or the dual-rate set (1). Expo mixes the input
    // with its cube: at 0.5 expo an input of 0.5 gives 0.5 * 0.5 + 0.5 * 0.125 = 0.3125, while the
    // end point 1 stays 1.
    m_Controller->SetCurrentExpo(0, kElevator, 0.5f);
    EXPECT_EQ(Output(kElevator, 0.5f), 0.3125f);
    EXPECT_EQ(Output(kElevator, 1.0f), 1.0f);
    m_Controller->SetCurrentExpo(0, kElevator, 0.0f);
    // Rate multiplies the result, so full input would give 2.0, and the clamp limits it to 1.5.
    m_Controller->SetCurrentRate(0, kElevator, 2.0f);
    EXPECT_EQ(Output(kElevator, 1.0f), 1.5f);
    EXPECT_EQ(Output(kThrottle, 0.5f), 0.5f);
    // The throttle rests at -1, and its rate scales the travel from there and not from zero: full
    // input gives -1 + 2 * 0.5 = 0.
    m_Controller->SetCurrentRate(0, kThrottle, 0.5f);
    EXPECT_EQ(Output(kThrottle, 1.0f), 0.0f);
}

TEST_F(qzcontroller_rc_functions, ExpoAndRateProperties)
{
    DirectInput(kElevator, 0);
    DirectInput(kThrottle, 1);
    for (float e : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
    {
        for (float r : {0.25f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "expo " << e << " rate " << r);
            m_Controller->SetCurrentExpo(0, kElevator, e);
            m_Controller->SetCurrentRate(0, kElevator, r);
            m_Controller->SetCurrentExpo(0, kThrottle, e);
            m_Controller->SetCurrentRate(0, kThrottle, r);
            // Starts below the lowest clamped value, -1.5, so the first comparison in each sweep
            // holds and the later ones check that the curve does not fall.
            float previous = -2.0f;
            for (int step = -20; step <= 20; ++step)
            {
                const float a = float(step) / 20.0f;
                const float y = Output(kElevator, a);
                EXPECT_EQ(Output(kElevator, -a), -y) << "odd at " << a;
                EXPECT_GE(y, previous) << "monotone at " << a;
                previous = y;
            }
            EXPECT_FLOAT_EQ(Output(kElevator, 1.0f), r);
            EXPECT_FLOAT_EQ(Output(kElevator, -1.0f), -r);
            // Close to zero the cube hardly counts: it adds at most h * h = 1e-6 to the quotient,
            // well inside the tolerance of 1e-4, so the quotient shows the linear part (1 - e) *
            // r.
            const float h = 1e-3f;
            EXPECT_NEAR(Output(kElevator, h) / h, (1.0f - e) * r, 1e-4f) << "slope at the centre";
            // Rest must stay at -1 whatever the expo and rate, and only the top end moves: with
            // rate 0.25, full input reaches -0.5.
            EXPECT_EQ(Output(kThrottle, -1.0f), -1.0f);
            EXPECT_FLOAT_EQ(Output(kThrottle, 1.0f), -1.0f + 2.0f * r);
        }
    }
    m_Controller->SetChannelGain(0, kNaN);
    // The override is removed so that the NaN gain reaches the channel value. The clamp turns NaN
    // into its lower limit, so a broken input gives -1.5 and not NaN.
    m_Controller->SetChannelOverride(0, qzcontroller_rc::kNoOverride);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), -1.5f) << "NaN input";
}

TEST_F(qzcontroller_rc_functions, BrokenExpoRateOrBoundsGiveClampedValues)
{
    DirectInput(kElevator, 0);
    m_Controller->SetCurrentExpo(0, kElevator, kNaN);
    EXPECT_EQ(Output(kElevator, 0.5f), -1.5f);
    m_Controller->SetCurrentExpo(0, kElevator, 0.0f);
    m_Controller->SetCurrentRate(0, kElevator, kNaN);
    EXPECT_EQ(Output(kElevator, 0.5f), -1.5f);
    m_Controller->SetCurrentRate(0, kElevator, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Output(kElevator, 0.5f), 1.5f);
    m_Controller->SetCurrentRate(0, kElevator, 1.0f);
    // Bounds count only in the RC layout, so it must be selected before bound_range can matter.
    // With range 0, the input 0.5 becomes 1.5 / 0, which is infinite, and multiplying that by expo
    // 0 gives NaN. The input -1 gives 0 / 0, which is NaN at once. Both end at -1.5.
    m_Controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
    Slot(kElevator).bound_range = 0.0f;
    EXPECT_EQ(Output(kElevator, 0.5f), -1.5f) << "an infinite input meets expo 0: NaN";
    EXPECT_EQ(Output(kElevator, -1.0f), -1.5f) << "0 / 0";
}

TEST_F(qzcontroller_rc_functions, DualRateSwitchesFromItsOwnFunctionOn)
{
    DirectInput(kElevator, 0);
    DirectInput(kAuxA, 0);
    DirectInput(kDualRate, 1);
    for (int32_t f : {kElevator, kAuxA})
    {
        // Halves only the dual-rate set and leaves the normal rate at 1, so with full input the
        // value itself tells which set was used: 1.0 or 0.5.
        m_Controller->SetCurrentRate(1, f, 0.5f);
    }
    m_Controller->SetChannelOverride(0, 1.0f);
    m_Controller->SetChannelOverride(1, 0.1f);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetDualRateActive(), 0);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kAuxA), 1.0f);

    // The switch turns on above 0.1: exactly 0.1f leaves it off and 0.11f turns it on. Functions
    // are worked out in index order, so those before kDualRate still use the old set during this
    // update and follow one update later.
    m_Controller->SetChannelOverride(1, 0.11f);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetDualRateActive(), 1);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), 1.0f) << "before the switch: last update's set";
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kAuxA), 0.5f) << "after the switch: the dual-rate set";
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), 0.5f);
}

TEST_F(qzcontroller_rc_functions, ResetHoldKeepsTheRestValueUntilTheInputMoves)
{
    DirectInput(kGear, 0);
    m_Controller->SetChannelOverride(0, 0.5f);
    // Records the input present at this moment, 0.5, as the point from which movement is measured.
    // The input therefore has to be set before the call.
    m_Controller->ResetSwitchStates(false);
    // ResetSwitchStates leaves the overrides cleared; put the input back.
    EXPECT_EQ(m_Controller->GetResetHold(kGear), 2);
    EXPECT_EQ(m_Controller->GetResetHoldInput(kGear), 0.5f);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kGear), -1.0f);
    // The distance counts from the recorded 0.5, not from the previous input. 0.6 is 0.1 away and
    // 0.3 is just under 0.2 away, so both keep the hold; 0.71 is 0.21 away and ends it. The new
    // input shows only in the update after that.
    EXPECT_EQ(Output(kGear, 0.6f), -1.0f);
    EXPECT_EQ(Output(kGear, 0.3f), -1.0f);
    EXPECT_EQ(Output(kGear, 0.71f), -1.0f) << "the hold ends, the value stays for this update";
    EXPECT_EQ(m_Controller->GetResetHold(kGear), 0);
    EXPECT_FLOAT_EQ(Output(kGear, 0.71f), 0.71f);
}

TEST_F(qzcontroller_rc_functions, ResetSwitchStatesInFlight)
{
    Slot(kThrottle).output_channel_mode = 4;
    Slot(kGear).output_channel_mode = 4;
    // Gain and override are moved off their defaults so that the checks below can tell a reset
    // from values that were not touched.
    m_Controller->SetChannelGain(3, 4.0f);
    m_Controller->SetChannelOverride(3, 0.2f);
    m_Controller->ResetSwitchStates(true);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kGear), 1.0f) << "gear starts up";
    EXPECT_EQ(m_Controller->GetDigitalValue(kGear), 1.0f);
    EXPECT_EQ(m_Controller->GetDigitalValue(kThrottle), 0.0f);
    EXPECT_EQ(m_Controller->GetDigitalValue(kThrottle + 1), 0.0f);
    EXPECT_EQ(m_Controller->GetDigitalValue(kElevator), 0.0f);
    EXPECT_EQ(m_Controller->GetChannelGain(3), 1.0f);
    EXPECT_EQ(m_Controller->GetChannelOverride(3), qzcontroller_rc::kNoOverride);
    // The flag changes the starting values: in flight the throttle's digital value is 0 and the
    // gear's is 1, otherwise both start at -1.
    m_Controller->ResetSwitchStates(false);
    EXPECT_EQ(m_Controller->GetDigitalValue(kThrottle), -1.0f);
    EXPECT_EQ(m_Controller->GetDigitalValue(kGear), -1.0f);
}

TEST_F(qzcontroller_rc_functions, DigitalModeSequences)
{
    // Events: h/H high key down/up, l/L low key down/up, s StepDigital(0.25 s). Values after each event.
    struct row
    {
        const char* what;
        int32_t function;
        int32_t mode;
        // One character per event, with one entry in values for each. An unknown character counts
        // as a time step, because the switch handles 's' in its default branch.
        const char* events;
        std::vector<float> values;
    };

    // Toggle, 3-way and step change the value on the key press itself; hold, move and virtual
    // analog wait for StepDigital. The 3-way rows wrap round to the rest value: -1, 0, 1, -1 with
    // the high key and -1, 1, 0, -1 with the low one. Virtual analog covers half the remaining
    // distance per step here: 0, 0.5, 0.75 towards 1, then 0.375 and 0.1875 on the way back to 0.
    const row rows[] = {
        {"toggle", kFlaps, 0, "hHhH", {1, 1, -1, -1}},
        {"toggle low", kFlaps, 0, "lL", {-1, -1}},
        {"3-way default -1 high", kFlaps, 1, "hhh", {0, 1, -1}},
        {"3-way default -1 low", kFlaps, 1, "lll", {1, 0, -1}},
        {"3-way default 0 high", kAuxA, 1, "hhh", {0.5f, 1, 0}},
        {"3-way default 0 low", kAuxA, 1, "lll", {-0.5f, -1, 0}},
        {"hold default -1", kFlaps, 2, "hsHslsL", {-1, 1, 1, -1, -1, -1, -1}},
        {"hold default 0", kAuxA, 2, "hsHslsLs", {0, 1, 1, 0, 0, -1, -1, 0}},
        {"step", kAuxA, 3, "hhhhhhl", {0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 0.8f}},
        {"move", kAuxA, 4, "hsHslssL", {0, 0.25f, 0.25f, 0.25f, 0.25f, 0, -0.25f, -0.25f}},
        {"virtual analog springs back", kAuxA, 5, "hssHss", {0, 0.5f, 0.75f, 0.75f, 0.375f, 0.1875f}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Clears the digital value and key input left by the previous row, since each sequence
        // starts from rest. The slot is filled in after this call, not before it.
        m_Controller->ResetAll();
        qzconfiginfo_rc& slot = Slot(r.function);
        slot.output_channel_mode = qzconfiginfo_rc::kKeys;
        slot.digital_mode = r.mode;
        slot.key1 = 'L';
        slot.key2 = 'H';
        slot.speed = 1.0f;
        // Stops the test on a mismatch, because the loop runs along events and indexes values
        // without a check of its own.
        ASSERT_EQ(std::string(r.events).size(), r.values.size());
        for (size_t i = 0; r.events[i] != 0; ++i)
        {
            SCOPED_TRACE(i);
            switch (r.events[i])
            {
            case 'h':
                m_Controller->OnKeyDown('H', 0, -2);
                break;
            case 'H':
                m_Controller->OnKeyUp('H', 0, -2);
                break;
            case 'l':
                m_Controller->OnKeyDown('L', 0, -2);
                break;
            case 'L':
                m_Controller->OnKeyUp('L', 0, -2);
                break;
            default:
                m_Controller->StepDigital(0.25);
                break;
            }
            EXPECT_FLOAT_EQ(m_Controller->GetDigitalValue(r.function), r.values[i]);
        }
    }
}

TEST_F(qzcontroller_rc_functions, KeysFoldModifiersAndReleases)
{
    qzconfiginfo_rc& slot = Slot(kAuxA);
    slot.output_channel_mode = qzconfiginfo_rc::kKeys;
    slot.digital_mode = 4;
    slot.key1 = '1';
    slot.key2 = '7';
    // The return value tells whether a binding took the event. A press with modifier bits is
    // refused, but a release with them is accepted below, so a key cannot stay held because a
    // modifier went down in the meantime.
    EXPECT_EQ(m_Controller->OnKeyDown('7', 0x200, -2), 0) << "modifiers do nothing";
    EXPECT_EQ(m_Controller->GetKeyInput(kAuxA), 0.0f);
    for (int32_t keypad = 283; keypad <= 292; ++keypad)
    {
        // Keypad codes 283 to 292 fold to the characters '0' to '9', so 290 becomes '7'. The codes
        // just outside, 282 and 293, come back unchanged.
        const int32_t digit = keypad - 283 + '0';
        EXPECT_EQ(qzcontroller_rc::FoldKey(keypad), digit);
    }
    EXPECT_EQ(qzcontroller_rc::FoldKey(282), 282);
    EXPECT_EQ(qzcontroller_rc::FoldKey(293), 293);
    EXPECT_EQ(m_Controller->OnKeyDown(283 + 7, 0, -2), 1) << "keypad 7";
    EXPECT_EQ(m_Controller->GetKeyInput(kAuxA), 1.0f);
    EXPECT_EQ(m_Controller->OnKeyUp('1', 0, -2), 0) << "the low key does not release the high direction";
    EXPECT_EQ(m_Controller->GetKeyInput(kAuxA), 1.0f);
    EXPECT_EQ(m_Controller->OnKeyUp(283 + 7, 0x400, -2), 1) << "releases ignore modifiers";
    EXPECT_EQ(m_Controller->GetKeyInput(kAuxA), 0.0f);

    // The switch path: buttons by channel, keys -2.
    qzconfiginfo_rc& gear = Slot(kGear);
    gear.output_channel_mode = qzconfiginfo_rc::kButtons;
    gear.button2 = 6;
    // For a button event the key is -2 and the last argument is the channel; for a key event the
    // channel is -2. Channel 7 is a button as well, but no slot uses it, so its press returns 0.
    EXPECT_EQ(m_Controller->OnKeyDown(-2, 0, 6), 1);
    EXPECT_EQ(m_Controller->GetDigitalValue(kGear), 1.0f);
    EXPECT_EQ(m_Controller->OnKeyDown(-2, 0, 7), 0);
    slot.digital_mode = 9;
    EXPECT_EQ(m_Controller->OnKeyDown('7', 0, -2), 0) << "digital mode 9 is skipped";
}

TEST_F(qzcontroller_rc_functions, EditorsFollowLinks)
{
    // Moves the value away from rest so that the loop below can see that changing the channel
    // resets it.
    m_Controller->SetFunctionValue(kThrottle, 0.7f);
    // The throttle and the four functions after it are linked, so one edit reaches five slots. The
    // elevator is outside that group and keeps its unset channel, -1.
    m_Controller->SetFunctionChannel(kThrottle, 3);
    for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(m_Controller->GetCurrentSlot(f).output_map, 3);
        EXPECT_EQ(m_Controller->GetCurrentSlot(f).output_channel_mode, qzconfiginfo_rc::kChannel);
        EXPECT_EQ(m_Controller->GetFunctionValueAt(f), -1.0f) << "values reset";
    }
    EXPECT_EQ(m_Controller->GetCurrentSlot(kElevator).output_map, -1);

    // An unchanged value visits no links.
    Slot(kThrottle + 2).output_map = 9;
    m_Controller->SetFunctionChannel(kThrottle, 3);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kThrottle + 2).output_map, 9);
    // The sign is already 1, so this changes nothing; the call with -1 does, and it reaches the
    // last linked slot.
    m_Controller->SetFunctionSign(kThrottle, 1.0f);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kThrottle + 2).output_sign, 1.0f);
    m_Controller->SetFunctionSign(kThrottle, -1.0f);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kThrottle + 4).output_sign, -1.0f);

    // A button channel makes a button binding.
    m_Controller->SetFunctionChannel(kFlaps, 7);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps).output_channel_mode, qzconfiginfo_rc::kButtons);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps + 2).output_channel_mode, qzconfiginfo_rc::kButtons);

    m_Controller->SetFunctionAnalogMode(kElevator, 2);
    for (int32_t f = kElevator; f <= kElevator + 4; ++f)
    {
        const qzconfiginfo_rc& s = m_Controller->GetCurrentSlot(f);
        EXPECT_EQ(s.analog_mode, 2);
        EXPECT_EQ(s.lower_bound, -1.0f);
        EXPECT_EQ(s.upper_bound, -0.051f);
        EXPECT_EQ(s.bound_range, 0.949f);
    }
    // An analog mode that is not known falls back to the full range, with a bound_range of 2.
    m_Controller->SetFunctionAnalogMode(kElevator, 7);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kElevator + 1).bound_range, 2.0f);

    m_Controller->SetFunctionDigitalMode(kFlaps, 3);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps + 1).digital_mode, 3);

    m_Controller->SetFunctionKey2(kFlaps, 290); // keypad 7 folds
    m_Controller->SetFunctionKey1(kFlaps, '7'); // takes the key: the other side gives it up
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps).key1, '7');
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps).key2, 0);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps + 2).key2, 0);
    m_Controller->SetFunctionButton2(kFlaps, 6);
    // The same rule as for keys: one button cannot serve both directions. A cleared button is -1
    // and not 0 as for keys, since 0 is a valid channel.
    m_Controller->SetFunctionButton1(kFlaps, 6);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps + 1).button1, 6);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kFlaps + 1).button2, -1);

    // Indices outside the table touch nothing.
    for (int32_t bad : {-1, 78, 128, 1000})
    {
        m_Controller->SetFunctionChannel(bad, 1);
        m_Controller->SetFunctionSign(bad, -1.0f);
        m_Controller->SetFunctionInputType(bad, 1);
        m_Controller->SetFunctionDigitalMode(bad, 1);
        m_Controller->SetFunctionAnalogMode(bad, 1);
        m_Controller->SetFunctionKey1(bad, 'A');
        m_Controller->SetFunctionKey2(bad, 'B');
        m_Controller->SetFunctionButton1(bad, 1);
        m_Controller->SetFunctionButton2(bad, 2);
        m_Controller->SetFunctionValue(uint32_t(bad), 1.0f);
        EXPECT_EQ(m_Controller->GetKeyCount(bad), 0);
        EXPECT_EQ(Text(m_Controller->GetAssignmentText(bad, false)), "unassigned");
        EXPECT_EQ(m_Controller->GetCurrentSlotForEdit(bad), bad < 128 && bad >= 0 ? &Slot(bad) : nullptr);
    }
}

TEST_F(qzcontroller_rc_functions, KeyCountByDigitalMode)
{
    // The count depends on both the mode and the function: in modes 0 and 5 kFlaps, which rests at
    // -1, needs one key, while kAuxA, which rests at 0, needs two. Modes outside the known ones
    // give 0.
    const std::tuple<int32_t, int32_t, int32_t> cases[] = {
        {kFlaps, 0, 1}, {kFlaps, 1, 1}, {kFlaps, 2, 1}, {kFlaps, 5, 1}, {kFlaps, 3, 2},
        {kFlaps, 4, 2}, {kAuxA, 0, 2},  {kAuxA, 5, 2},  {kAuxA, 6, 0},  {kAuxA, -1, 0},
    };
    for (const auto& [f, mode, count] : cases)
    {
        SCOPED_TRACE(testing::Message() << f << " mode " << mode);
        Slot(f).digital_mode = mode;
        EXPECT_EQ(m_Controller->GetKeyCount(f), count);
    }
}

TEST_F(qzcontroller_rc_functions, AssignmentTexts)
{
    struct row
    {
        const char* what;
        int32_t function;
        qzconfiginfo_rc slot;
        bool force;
        const char* text;
    };

    auto keys = [](int32_t mode, int32_t k1, int32_t k2)
    {
        qzconfiginfo_rc s(4);
        s.digital_mode = mode;
        s.key1 = k1;
        s.key2 = k2;
        return s;
    };
    auto buttons = [](int32_t mode, int32_t b1, int32_t b2)
    {
        qzconfiginfo_rc s(2);
        s.digital_mode = mode;
        s.button1 = b1;
        s.button2 = b2;
        return s;
    };
    auto channel = [](int32_t map)
    {
        qzconfiginfo_rc s(1);
        s.output_map = map;
        return s;
    };
    // For keys both 0 and -1 count as unset, and a function with a single key or button shows the
    // second field. Channel numbers in texts start at 1, so channel 2 reads "Channel 3"; buttons
    // count from the first button, so channel 6 reads "Button 1". A binding to an axis in button
    // mode is shown as a channel.
    const row rows[] = {
        {"keys Q/E", kElevator, keys(5, 'Q', 'E'), false, "Key Q/E"},
        {"keys unset", kElevator, keys(5, -1, 0), false, "unassigned"},
        {"one key", kFlaps, keys(0, 0, 'F'), false, "Key F"},
        {"one key unset", kFlaps, keys(0, 'F', -1), false, "unassigned"},
        {"half set", kElevator, keys(4, 0, 'W'), false, "Key -/W"},
        {"keys, mode 9", kElevator, keys(9, 'Q', 'E'), false, ""},
        {"one button", kFlaps, buttons(0, -1, 7), false, "Button 2"},
        {"two buttons", kElevator, buttons(3, 6, 7), false, "Button 1/2"},
        {"button and axis", kElevator, buttons(3, 6, 2), false, "Button 1/Channel 3"},
        {"channel by name", kElevator, channel(2), false, "C"},
        {"channel by number", kElevator, channel(2), true, "Channel 3"},
        {"channel unset", kElevator, channel(-1), false, "unassigned"},
        {"channel beyond the device", kElevator, channel(40), false, "Channel 41"},
        {"automatic", kHeliEngine, qzconfiginfo_rc(5), false, "Automatic"},
        {"unassigned", kElevator, qzconfiginfo_rc(0), false, "unassigned"},
        {"mode 3", kElevator, qzconfiginfo_rc(3), false, ""},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Replaces the whole slot, so nothing from the previous row is left and no reset is needed
        // between rows.
        Slot(r.function) = r.slot;
        EXPECT_EQ(Text(m_Controller->GetAssignmentText(r.function, r.force)), r.text);
    }
}

TEST_F(qzcontroller_rc_functions, ReceiverReadsFunctionValuesByHash)
{
    DirectInput(kThrottle, 0);
    DirectInput(kElevator, 1);
    // 0.25 and -0.5 are exact in binary, so they compare equal after the receiver widens them to
    // double.
    m_Controller->SetChannelOverride(0, 0.25f);
    m_Controller->SetChannelOverride(1, -0.5f);
    m_Controller->Update();

    qzmodel model;
    auto* rx = qzmemory_Create<receiver>();
    model.GetComponents().PushBack(rx);
    rx->SetChannelInputName(0, qzstring("Throttle"));
    rx->SetChannelInputName(1, qzstring("Elevator"));
    ASSERT_TRUE(qzmodel_AssignController(model, m_Controller.get(), 1));
    rx->Refresh();
    EXPECT_EQ(rx->GetChannel(0), 0.25);
    EXPECT_EQ(rx->GetChannel(1), -0.5);

    EXPECT_EQ(m_Controller->GetFunctionValue(qzstringhash("Throttle")), 0.25f);
    EXPECT_EQ(m_Controller->GetFunctionValue(qzstringhash("No-Such-Function")), 0.0f);
    EXPECT_EQ(m_Controller->GetFunctionValue(0), 0.0f);

    qzlist<uint64_t> hashes;
    // A leftover entry that must be gone afterwards: ListFunctions replaces the contents of the
    // list and does not append to them.
    hashes.PushBack(7);
    m_Controller->ListFunctions(hashes);
    std::vector<uint64_t> expected;
    // The table ends at its first null entry or after 128. Functions without a name are skipped,
    // as they cannot be found by hash.
    for (int32_t i = 0; i < 128 && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        if (!qzfunctioninfo_table[i]->name.IsEmpty())
        {
            expected.push_back(qzstringhash::FromString(qzfunctioninfo_table[i]->name));
        }
    }
    EXPECT_EQ(std::vector<uint64_t>(hashes.begin(), hashes.end()), expected);
    // The expected list comes from the same table that is being tested, so the fixed count is what
    // notices a function added or lost there.
    EXPECT_EQ(hashes.GetCount(), 67u);
}

TEST_F(qzcontroller_rc_functions, SetFunctionValueClampsLastsUntilUpdateAndSkipsAutomatic)
{
    Slot(kHeliEngine).output_channel_mode = qzconfiginfo_rc::kAutomatic;
    // Gives the automatic function its value of -1000 first, so that the refused write below can
    // be told from an accepted one.
    m_Controller->Update();
    // A value set by hand is clamped to 1.5 and written to the linked functions too. It lasts
    // until the next Update, which works the values out from the slots again: the unassigned
    // throttle returns to -1 and kAuxA to 0.
    m_Controller->SetFunctionValueByHash(qzstringhash("Throttle"), 2.0f);
    for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
    {
        EXPECT_EQ(m_Controller->GetFunctionValueAt(f), 1.5f) << f;
    }
    m_Controller->SetFunctionValue(kElevator, kNaN);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kElevator), -1.5f);
    m_Controller->SetFunctionValue(kAuxA, -0.25f);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kAuxA), -0.25f);
    m_Controller->SetFunctionValue(kHeliEngine, 0.5f);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kHeliEngine), -1000.0f) << "refused for automatic";
    // A hash of 0 and one that matches no function are ignored.
    m_Controller->SetFunctionValueByHash(0, 1.0f);
    m_Controller->SetFunctionValueByHash(12345, 1.0f);
    m_Controller->Update();
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kThrottle), -1.0f);
    EXPECT_EQ(m_Controller->GetFunctionValueAt(kAuxA), 0.0f);
    EXPECT_EQ(m_Controller->FindFunction(qzstring("Dual-Rate")), kDualRate);
    EXPECT_EQ(m_Controller->FindFunction(qzstring("dual-rate")), -1);
}

TEST_F(qzcontroller_rc_functions, ConfigurationSlots)
{
    m_Controller->SelectSlot(2);
    Slot(kThrottle).output_map = 5;
    m_Controller->SetCurrentExpo(1, kElevator, 0.75f);
    EXPECT_EQ(m_Controller->GetSlot(2 * 128 + kThrottle).output_map, 5);
    // Expo and rate share one layout: 256 entries per configuration, 128 for the normal set
    // followed by 128 for the dual-rate set. Configuration 2 with the dual-rate set thus starts at
    // 2 * 256 + 128 = 640. Slots have only 128 per configuration.
    EXPECT_EQ(m_Controller->GetExpo(2 * 256 + 128 + kElevator), 0.75f);
    // Configurations run from 0 to 3. An index outside that is ignored, not clamped, so the
    // selection stays at 2.
    for (int32_t bad : {-1, 4, 7, 1000})
    {
        m_Controller->SelectSlot(bad);
        EXPECT_EQ(m_Controller->GetActualSlot(), 2) << bad;
    }
    m_Controller->SelectSlot(0);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kThrottle).output_map, -1);
    // Configuration 0 is selected here, yet the entries of configuration 2 are cleared as well.
    // Expo returns to 0 and rate to 1; 1023 is the last entry of the rate table, 3 * 256 + 128 +
    // 127.
    m_Controller->ResetAllSlots();
    EXPECT_EQ(m_Controller->GetSlot(2 * 128 + kThrottle).output_channel_mode, 0);
    EXPECT_EQ(m_Controller->GetExpo(2 * 256 + 128 + kElevator), 0.0f);
    EXPECT_EQ(m_Controller->GetRate(1023), 1.0f);
}

TEST_F(qzcontroller_rc_functions, CopiesEqualTheSourceAndOutliveIt)
{
    m_Device->SetAxis(0, 0.3);
    m_Controller->SelectSlot(1);
    m_Controller->SetFunctionChannel(kThrottle, 2);
    m_Controller->SetCurrentExpo(0, kElevator, 0.4f);
    m_Controller->SetConfigurationName(1, qzstring("Second configuration with a long name"));
    m_Controller->SetChannelOverride(2, 0.5f);
    m_Controller->Update();
    m_Controller->OnKeyDown('G', 0, -2);

    controller_ptr copy(qzcontroller_rc::ConstructCopy(*m_Controller));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(qztest_ControllersEqual(*copy, *m_Controller));

    // The copy keeps its own tables: editing the source changes nothing in it.
    m_Controller->SetFunctionChannel(kThrottle, 4);
    EXPECT_EQ(copy->GetCurrentSlot(kThrottle).output_map, 2);
    EXPECT_FALSE(qztest_ControllersEqual(*copy, *m_Controller));

    // From here on the source is destroyed, so the copy must work from its own tables and strings.
    m_Controller.reset();
    copy->Update();
    EXPECT_EQ(copy->GetActualSlot(), 1);
    EXPECT_EQ(Text(copy->GetAssignmentText(kThrottle, true)), "Channel 3");
    EXPECT_EQ(Text(copy->GetConfigurationName(1)), "Second configuration with a long name");
}

TEST_F(qzcontroller_rc_functions, AssignRestoresASnapshot)
{
    m_Controller->SelectSlot(3);
    m_Controller->SetFunctionChannel(kElevator, 1);
    controller_ptr snapshot(qzcontroller_rc::ConstructCopy(*m_Controller));
    m_Controller->SelectSlot(0);
    m_Controller->SetFunctionChannel(kAuxA, 5);
    m_Controller->SetCurrentRate(0, kAuxA, 0.3f);
    m_Controller->SetMode(1, 7);
    m_Controller->SetStickOrdering(0, 3);
    // Has to undo the edits made since the snapshot, in the selected configuration and in the
    // tables, modes and stick ordering, so the two controllers compare equal again.
    m_Controller->Assign(*snapshot);
    EXPECT_TRUE(qztest_ControllersEqual(*m_Controller, *snapshot));
    EXPECT_EQ(m_Controller->GetActualSlot(), 3);
    EXPECT_EQ(m_Controller->GetCurrentSlot(kElevator).output_map, 1);
    // Assigning a controller to itself must leave it as it was and not clear tables before reading
    // them.
    m_Controller->Assign(*m_Controller);
    EXPECT_TRUE(qztest_ControllersEqual(*m_Controller, *snapshot));
}

TEST_F(qzcontroller_rc_functions, StepUpdateAndReadsAllocateNothing)
{
    DirectInput(kElevator, 0);
    Slot(kFlaps).output_channel_mode = qzconfiginfo_rc::kKeys;
    Slot(kFlaps).digital_mode = 5;
    // DirectInput switched to the keyboard layout, so this must come after it for the loop to run
    // the RC path.
    m_Controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
    m_Controller->Update(); // the descriptor takes the device's lists once
    // Counting starts after the first Update, which is allowed to allocate. Whatever runs in the
    // loop falls under the check, the device's SetAxis and the hash of the function name included.
    const int64_t before = qzmemory_GetAllocationCount();
    float sum = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        m_Device->SetAxis(0, i / 100.0);
        m_Controller->StepDigital(0.01);
        m_Controller->Update();
        sum += m_Controller->GetFunctionValue(qzstringhash("Elevator"));
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
    // Uses the sum, so the values read in the loop matter, and fails if one of them was NaN or
    // infinite.
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(qzcontroller_rc, AllowedKeysText)
{
    // The list of allowed keys is global and not part of the fixture. This test leaves it empty,
    // so code that needs the standard keys has to set them itself. The text follows the order of
    // the list, not the key codes: 303 is printed before 261.
    qzcontroller_rc_SetStandardAllowedKeys();
    EXPECT_EQ(Text(qzcontroller_rc_GetAllowedKeysText()), "F, G, 6, 7, 8, 9, 0");
    qzcontroller_rc_allowed_keys.Clear();
    qzcontroller_rc_allowed_keys.PushBack(303);
    qzcontroller_rc_allowed_keys.PushBack(261);
    EXPECT_EQ(Text(qzcontroller_rc_GetAllowedKeysText()), "SPACE, PAGEUP");
    qzcontroller_rc_allowed_keys.Clear();
    EXPECT_EQ(Text(qzcontroller_rc_GetAllowedKeysText()), "");
}
