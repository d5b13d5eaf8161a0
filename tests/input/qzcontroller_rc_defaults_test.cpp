/*
 * Checks which default assignments a controller receives for its device layout and how stick modes
 * move them afterwards. The fixture registers a fake device with a chosen kind, axis names and
 * button count, then builds a controller from it; the keyboard cases use ConstructDefault instead.
 * Kinds 0 and 1 both end up with the RC layout, kind 2 with the joystick layout and kind 3 with
 * the gamepad layout. Results are read by function place through GetCurrentSlot, and a default row
 * that cannot be applied leaves what the slot already held. Stick modes then rewrite channels and
 * signs in those same slots, with the user's own assignment kept in backup slots.
 */
#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_defaults.h"
#include "input/qzcontroller_rc_shorthands.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "input/qzfunctioninfo_indices.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_inputdevice.h"
#include "system/qzsysinputdevice_mouse.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Controllers over fake registry devices with named channels.
class qzcontroller_rc_defaults_device : public ::testing::Test
{
protected:
    // The controllers are locals of the test bodies, so they are gone before the devices are
    // deleted here.
    void TearDown() override { qzsysinputdevice::DeleteDevices(); }

    controller_ptr Build(int32_t kind, std::initializer_list<const char*> axes, int32_t buttons)
    {
        // The id is raised before each use, so the first device gets 0x101 and several devices in
        // one test stay distinct.
        qztest_inputdevice* device = qztest_inputdevice::Register(kind, ++m_NextId);
        for (const char* axis : axes)
        {
            device->AddAxis(axis);
        }
        for (int32_t b = 0; b < buttons; ++b)
        {
            // Button names count from 1 while channels count from 0, and the buttons are added
            // after the axes, so their channels follow the last axis.
            device->AddButton("Button " + std::to_string(b + 1));
        }
        return controller_ptr(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
    }

    uint64_t m_NextId = 0x100;
};

// Expected current slot: output mode, channel, analog mode, bounds (F full, U upper part, L lower part),
// sign, keys, digital mode and speed.
struct slotrow
{
    // Index of the slot, used by the callers to find it; ExpectSlot does not compare it.
    int32_t place;
    int32_t mode;
    int32_t map;
    int32_t analog;
    char bounds;
    float sign;
    int32_t key1;
    int32_t key2;
    int32_t digital;
    float speed;
};

void ExpectSlot(const qzconfiginfo_rc& s, const slotrow& r)
{
    EXPECT_EQ(s.output_channel_mode, r.mode);
    EXPECT_EQ(s.output_map, r.map);
    EXPECT_EQ(s.analog_mode, r.analog);
    // The letter stands for three fields that must agree: 'U' is 0.051 to 1 with range 0.949, 'L'
    // is -1 to -0.051 with the same range, and 'F' is -1 to 1 with range 2. The comparison is
    // exact, so the slot must hold the same float values as these literals.
    const float lower = r.bounds == 'U' ? 0.051f : -1.0f;
    const float upper = r.bounds == 'L' ? -0.051f : 1.0f;
    const float range = r.bounds == 'F' ? 2.0f : 0.949f;
    EXPECT_EQ(s.lower_bound, lower);
    EXPECT_EQ(s.upper_bound, upper);
    EXPECT_EQ(s.bound_range, range);
    EXPECT_EQ(s.output_sign, r.sign);
    EXPECT_EQ(s.key1, r.key1);
    EXPECT_EQ(s.key2, r.key2);
    EXPECT_EQ(s.digital_mode, r.digital);
    EXPECT_EQ(s.speed, r.speed);
}
} // namespace

TEST_F(qzcontroller_rc_defaults_device, RcTransmitterDefaultsOverEveryPlace)
{
    controller_ptr c = Build(0, {"1", "2", "3", "4", "5", "6"}, 0);
    ASSERT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutRc);
    // clang-format off
    const slotrow blank = {0, 4, -1, 0, 'F', 1, -1, -1, 0, 1};
    // Start with the blank row at all 78 places, so that places absent from the list below are
    // checked too and a default landing on the wrong function shows up.
    std::vector<slotrow> rows;
    for (int32_t place = 0; place < 78; ++place)
    {
        slotrow r = blank;
        r.place = place;
        rows.push_back(r);
    }
    // The letters in the fifth column are bounds, while those in the key columns are key codes: in
    // the Flaps row the first 'F' means full bounds and the second is the F key. Output mode 1
    // rows name a channel; mode 4 rows have channel -1 and work from keys.
    const slotrow listed[] = {
        {1, 1, 0, 0, 'F', 1, -1, -1, 4, 2},   // Throttle: the standard digital mode on the owner only
        {2, 1, 0, 0, 'F', 1, -1, -1, 0, 2},   {3, 1, 0, 0, 'F', 1, -1, -1, 0, 2},
        {4, 1, 0, 0, 'F', 1, -1, -1, 0, 2},   {5, 1, 0, 0, 'F', 1, -1, -1, 0, 2},
        {6, 1, 1, 0, 'F', 1, -1, -1, 5, 2},   // Elevator
        {7, 1, 1, 0, 'F', 1, -1, -1, 0, 2},   {8, 1, 1, 0, 'F', 1, -1, -1, 0, 2},
        {9, 1, 1, 0, 'F', 1, -1, -1, 0, 2},   {10, 1, 1, 0, 'F', 1, -1, -1, 0, 2},
        {11, 1, 2, 0, 'F', 1, -1, -1, 5, 2},  // Rudder
        {12, 1, 2, 0, 'F', 1, -1, -1, 0, 2},  {13, 1, 2, 0, 'F', 1, -1, -1, 0, 2},
        {14, 1, 3, 0, 'F', 1, -1, -1, 5, 2},  // Aileron
        {15, 1, 3, 0, 'F', 1, -1, -1, 0, 2},  {16, 1, 3, 0, 'F', 1, -1, -1, 0, 2},
        {17, 1, 3, 0, 'F', 1, -1, -1, 0, 2},  {18, 1, 3, 0, 'F', 1, -1, -1, 0, 2},
        {19, 4, -1, 0, 'F', 1, 0, 'F', 1, 2}, // Flaps, and through the links Flap-Left and Flap-Right
        {20, 4, -1, 0, 'F', 1, 0, 'F', 1, 2}, {21, 4, -1, 0, 'F', 1, 0, 'F', 1, 2},
        {22, 4, -1, 0, 'F', 1, 0, '7', 0, 2}, // Airbrake
        {28, 1, 0, 0, 'F', 1, -1, -1, 4, 2},  // Pitch
        {29, 1, 0, 0, 'F', 1, -1, -1, 0, 2},  {30, 1, 0, 0, 'F', 1, -1, -1, 0, 2},
        {31, 1, 0, 0, 'F', 1, -1, -1, 0, 2},  {32, 1, 0, 0, 'F', 1, -1, -1, 0, 2},
        {33, 1, 1, 0, 'F', 1, -1, -1, 5, 2},  {34, 1, 2, 0, 'F', 1, -1, -1, 5, 2},
        {35, 1, 3, 0, 'F', 1, -1, -1, 5, 2},
        {36, 5, -1, 0, 'F', 1, -1, -1, 4, 2}, // Heli-Engine and its four sub-functions: automatic
        {37, 5, -1, 0, 'F', 1, -1, -1, 0, 2}, {38, 5, -1, 0, 'F', 1, -1, -1, 0, 2},
        {39, 5, -1, 0, 'F', 1, -1, -1, 0, 2}, {40, 5, -1, 0, 'F', 1, -1, -1, 0, 2},
        {41, 4, -1, 0, 'F', 1, '7', '8', 4, 2}, // Gyro-Sensitivity
        {42, 4, -1, 0, 'F', 1, 0, '9', 0, 2}, {43, 4, -1, 0, 'F', 1, 0, '0', 0, 2},
        {47, 1, 0, 1, 'U', 1, -1, -1, 0, 2},  // Glider-Engine: upper part of the throttle channel
        {48, 1, 0, 2, 'L', -1, -1, -1, 0, 2}, // Glider-Airbrake: lower part, reversed
        {53, 4, -1, 0, 'F', 1, 0, 'G', 0, 2}, {54, 4, -1, 0, 'F', 1, 0, '6', 5, 4},
        {55, 4, -1, 0, 'F', 1, 0, '7', 0, 2}, {56, 4, -1, 0, 'F', 1, 0, '8', 2, 2},
        {58, 4, -1, 0, 'F', 1, 0, '9', 0, 2}, {59, 4, -1, 0, 'F', 1, 0, '0', 0, 2},
        {60, 4, -1, 0, 'F', 1, 0, '8', 0, 2},
    };
    // clang-format on
    for (const slotrow& r : listed)
    {
        rows[size_t(r.place)] = r;
    }
    for (const slotrow& r : rows)
    {
        SCOPED_TRACE(r.place);
        const qzconfiginfo_rc& s = c->GetCurrentSlot(r.place);
        ExpectSlot(s, r);
        // The device was built without buttons, so no row may leave a button channel behind.
        EXPECT_EQ(s.button1, -1);
        EXPECT_EQ(s.button2, -1);
        EXPECT_EQ(c->GetExpo(r.place), 0.0f) << "RC expo untouched";
    }
    // A linked place also carries the name of the function whose row filled it, so the place after
    // Flaps reads "Flaps" too.
    EXPECT_EQ(Text(c->GetCurrentSlot(kFlaps + 1).standard_name), "Flaps");
    EXPECT_EQ(Text(c->GetCurrentSlot(0).standard_name), "N/A");
}

TEST_F(qzcontroller_rc_defaults_device, JoystickBindsByAxisName)
{
    struct row
    {
        const char* what;
        std::initializer_list<const char*> axes;
        int32_t throttle; // output_map of Throttle, or -2 for the blank slot
        int32_t rudder;   // output_map of Rudder, or -2 for keys Q/E
        // Elevator and aileron have no key fallback: -1 means the slot stays in output mode 1 with
        // no channel.
        int32_t elevator;
        int32_t aileron;
    };

    // The expected numbers are positions in the axes list. In the third row "Slider 0" at position
    // 1 takes the throttle although "Z" comes first, and Y, X and Rz give elevator 2, aileron 3
    // and rudder 4. With two axes named "Y" the elevator takes the first, position 1.
    const row rows[] = {
        {"X Y Z Rz", {"X", "Y", "Z", "Rz"}, 2, 3, 1, 0},
        {"the slider wins over Z", {"X", "Y", "Slider 0", "Z"}, 2, -2, 1, 0},
        {"Z before the slider", {"Z", "Slider 0", "Y", "X", "Rz"}, 1, 4, 2, 3},
        {"other names", {"Left", "Right", "Twist"}, -2, -2, -1, -1},
        {"two axes of one name", {"X", "Y", "Y", "Z"}, 3, -2, 1, 0},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        controller_ptr c = Build(2, r.axes, 0);
        ASSERT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutJoystick);
        const qzconfiginfo_rc& throttle = c->GetCurrentSlot(kThrottle);
        if (r.throttle == -2)
        {
            EXPECT_EQ(throttle.output_channel_mode, 4);
            EXPECT_EQ(throttle.key2, -1);
        }
        else
        {
            EXPECT_EQ(throttle.output_channel_mode, 1);
            EXPECT_EQ(throttle.output_map, r.throttle);
            // The joystick throttle is reversed, unlike the RC default, whose sign is 1.
            EXPECT_EQ(throttle.output_sign, -1.0f);
            EXPECT_EQ(c->GetCurrentSlot(kPitch).output_map, r.throttle);
            EXPECT_EQ(c->GetCurrentSlot(kThrottle + 3).output_map, r.throttle);
            EXPECT_EQ(c->GetCurrentSlot(kGliderEngine).output_map, r.throttle);
            // Because the throttle axis is reversed, the two glider functions swap halves compared
            // with the RC defaults: the engine uses analog mode 2 and the airbrake mode 1, where
            // RC has 1 and 2.
            EXPECT_EQ(c->GetCurrentSlot(kGliderEngine).analog_mode, 2);
            EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).analog_mode, 1);
            EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).output_sign, 1.0f);
        }
        const qzconfiginfo_rc& rudder = c->GetCurrentSlot(kRudder);
        if (r.rudder == -2)
        {
            EXPECT_EQ(rudder.output_channel_mode, 4);
            EXPECT_EQ(rudder.key1, 'Q');
            EXPECT_EQ(rudder.key2, 'E');
            EXPECT_EQ(rudder.digital_mode, 5);
            EXPECT_EQ(c->GetCurrentSlot(kTailRotor).key2, 'E');
        }
        else
        {
            EXPECT_EQ(rudder.output_channel_mode, 1);
            EXPECT_EQ(rudder.output_map, r.rudder);
            EXPECT_EQ(c->GetCurrentSlot(kTailRotor).output_map, r.rudder);
        }
        EXPECT_EQ(c->GetCurrentSlot(kElevator).output_channel_mode, 1);
        EXPECT_EQ(c->GetCurrentSlot(kElevator).output_map, r.elevator);
        EXPECT_EQ(c->GetCurrentSlot(kElevator).output_sign, -1.0f);
        // The helicopter functions Nick and Roll take the same axes as elevator and aileron.
        EXPECT_EQ(c->GetCurrentSlot(kNick).output_map, r.elevator);
        EXPECT_EQ(c->GetCurrentSlot(kAileron).output_map, r.aileron);
        EXPECT_EQ(c->GetCurrentSlot(kRoll).output_map, r.aileron);
    }
}

TEST_F(qzcontroller_rc_defaults_device, JoystickButtonRowsNeedTheirButtons)
{
    controller_ptr two = Build(2, {"X", "Y"}, 2);
    // Two axes occupy channels 0 and 1, so "Button 1" is channel 2 and "Button 2" is channel 3.
    // Wheel brake and airbrake share the second button.
    ASSERT_EQ(two->GetFirstButtonChannel(), 2);
    EXPECT_EQ(two->GetCurrentSlot(kGear).output_channel_mode, 2);
    EXPECT_EQ(two->GetCurrentSlot(kGear).button2, 2);
    EXPECT_EQ(two->GetCurrentSlot(kWheelBrake).button2, 3);
    EXPECT_EQ(two->GetCurrentSlot(kAirbrake).button2, 3);
    EXPECT_EQ(Text(two->GetAssignmentText(kGear, false)), "Button 1");
    // These functions ask for a button beyond the second. Their button rows are skipped on this
    // device, and the key assignment already in the slot remains.
    for (int32_t f : {kFlaps, kFlightMode, kAutorotation})
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(two->GetCurrentSlot(f).output_channel_mode, 4) << "keeps its key";
        EXPECT_GT(two->GetCurrentSlot(f).key2, 0);
    }

    controller_ptr four = Build(2, {"X", "Y", "Z"}, 4);
    // With three axes the buttons start at channel 3, so the third button is 3 + 2 = 5 for the
    // flaps and the fourth is 3 + 3 = 6 for autorotation.
    EXPECT_EQ(four->GetCurrentSlot(kFlaps).button2, 3 + 2);
    EXPECT_EQ(four->GetCurrentSlot(kFlaps + 1).button2, 3 + 2) << "links";
    EXPECT_EQ(four->GetCurrentSlot(kAutorotation).button2, 3 + 3);
}

TEST_F(qzcontroller_rc_defaults_device, ExpoOnlyForStickAndPadLayouts)
{
    controller_ptr joystick = Build(2, {"X", "Y"}, 0);
    controller_ptr gamepad = Build(3, {"Left Thumb X"}, 0);
    controller_ptr rc = Build(0, {"1"}, 0);
    controller_ptr usb = Build(1, {"1"}, 0);
    controller_ptr keyboard(qzcontroller_rc::ConstructDefault());
    for (int32_t i = 0; i < 78; ++i)
    {
        SCOPED_TRACE(i);
        // Only functions with a nonzero expo_rate in the function table get the default of 0.5,
        // and only on the joystick and gamepad layouts. The other three controllers must read 0 at
        // the same places.
        const float expected = qzfunctioninfo_table[i]->expo_rate ? 0.5f : 0.0f;
        EXPECT_EQ(joystick->GetExpo(i), expected);
        EXPECT_EQ(gamepad->GetExpo(i), expected);
        EXPECT_EQ(joystick->GetExpo(128 + i), 0.0f) << "the dual-rate set stays";
        EXPECT_EQ(rc->GetExpo(i), 0.0f);
        EXPECT_EQ(usb->GetExpo(i), 0.0f);
        EXPECT_EQ(keyboard->GetExpo(i), 0.0f);
    }
}

TEST_F(qzcontroller_rc_defaults_device, GamepadUsbControllerAndLayoutFallback)
{
    controller_ptr pad = Build(3,
                               {"Left Thumb X", "Left Thumb Y", "Right Thumb X", "Right Thumb Y", "Left Trigger",
                                "Right Trigger", "Diff Trigger", "Min Trigger"},
                               14);
    ASSERT_EQ(pad->GetDeviceType(), qzcontroller_rc::kLayoutGamepad);
    EXPECT_EQ(pad->GetCurrentSlot(kThrottle).analog_mode, 3);
    EXPECT_EQ(pad->GetCurrentSlot(kPitch).analog_mode, 3);
    EXPECT_EQ(pad->GetCurrentSlot(kThrottle + 1).analog_mode, 3);
    EXPECT_EQ(pad->GetCurrentSlot(kElevator).analog_mode, 0);
    EXPECT_EQ(pad->GetCurrentSlot(kAileron).output_map, 3);
    // Eight axes come before the buttons, so channel 8 is the first button and 11 the fourth. Two
    // pairs of functions share a button: wheel brake with airbrake, and flaps with flight mode.
    const std::pair<int32_t, int32_t> buttons[] = {{kGear, 8},     {kFlaps, 10},      {kWheelBrake, 9},
                                                   {kAirbrake, 9}, {kFlightMode, 10}, {kAutorotation, 11}};
    for (const auto& [f, channel] : buttons)
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(pad->GetCurrentSlot(f).output_channel_mode, 2);
        EXPECT_EQ(pad->GetCurrentSlot(f).button2, channel);
    }

    // Kind 1 shares the RC layout but not the RC defaults: flaps are reversed on channel 5 and
    // autorotation sits on channel 6, which is why the device needs seven axes.
    controller_ptr usb = Build(1, {"1", "2", "3", "4", "5", "6", "7"}, 0);
    EXPECT_EQ(usb->GetDeviceType(), qzcontroller_rc::kLayoutRc);
    EXPECT_EQ(usb->GetCurrentSlot(kThrottle).output_channel_mode, 4) << "no stick rows for the game controller";
    EXPECT_EQ(usb->GetCurrentSlot(kFlaps).output_map, 5);
    EXPECT_EQ(usb->GetCurrentSlot(kFlaps).output_sign, -1.0f);
    EXPECT_EQ(usb->GetCurrentSlot(kFlaps).digital_mode, 1) << "standard digital mode";
    EXPECT_EQ(usb->GetCurrentSlot(kWheelBrake).analog_mode, 1);
    EXPECT_EQ(usb->GetCurrentSlot(kWheelBrake).lower_bound, 0.051f);
    EXPECT_EQ(usb->GetCurrentSlot(kAutorotation).output_map, 6);
    EXPECT_EQ(usb->GetCurrentSlot(55).key2, '4'); // Smoke
    EXPECT_EQ(usb->GetCurrentSlot(59).key2, '6'); // Release-Load

    controller_ptr odd = Build(0, {"1", "2", "3", "4"}, 0);
    // Clearing the slots first makes the last check meaningful: the rudder can only be on channel
    // 2 again if ResetFunctions replaced the unknown type 7 with the RC layout and applied its
    // defaults.
    odd->ResetAllSlots();
    odd->SetDeviceType(7);
    odd->ResetFunctions();
    EXPECT_EQ(odd->GetDeviceType(), qzcontroller_rc::kLayoutRc);
    EXPECT_EQ(odd->GetCurrentSlot(kRudder).output_map, 2);
}

TEST_F(qzcontroller_rc_defaults_device, KeyboardMouseSteersWithoutAnyDevice)
{
    controller_ptr c(qzcontroller_rc::ConstructDefault());
    // Elevator and aileron read channels 1 and 0, which the mouse supplies here, while throttle
    // and rudder use key pairs. Pitch and tail rotor share the keys of throttle and rudder but run
    // at speed 1 instead of 2.
    const slotrow rows[] = {
        {kThrottle, 4, -1, 0, 'F', 1, 'S', 'W', 4, 2},  {kElevator, 1, 1, 0, 'F', 1, -1, -1, 5, 2},
        {kRudder, 4, -1, 0, 'F', 1, 'Q', 'E', 5, 2},    {kAileron, 1, 0, 0, 'F', 1, -1, -1, 5, 2},
        {kPitch, 4, -1, 0, 'F', 1, 'S', 'W', 4, 1},     {kNick, 1, 1, 0, 'F', 1, -1, -1, 5, 2},
        {kTailRotor, 4, -1, 0, 'F', 1, 'Q', 'E', 5, 1}, {kRoll, 1, 0, 0, 'F', 1, -1, -1, 5, 2},
    };
    for (const slotrow& r : rows)
    {
        SCOPED_TRACE(r.place);
        ExpectSlot(c->GetCurrentSlot(r.place), r);
    }
    EXPECT_EQ(c->GetCurrentSlot(kGear).key2, 'G');

    // W raises the throttle while held, Q turns left and springs back, the mouse moves the ailerons.
    c->Update();
    // With no key pressed the throttle rests at its lower end, not at the centre.
    EXPECT_EQ(c->GetFunctionValueAt(kThrottle), -1.0f);
    EXPECT_EQ(c->OnKeyDown('W', 0, -2), 10); // Throttle, Pitch and their sub-functions
    // The step is time multiplied by speed: 0.25 × 2 raises the throttle by 0.5, from -1.0 to
    // -0.5.
    c->StepDigital(0.25);
    c->Update();
    EXPECT_EQ(c->GetFunctionValueAt(kThrottle), -0.5f);
    c->OnKeyUp('W', 0, -2);
    c->OnKeyDown('Q', 0, -2);
    // Q is the rudder's key1, which drives the value towards negative. W was released first, so
    // only the rudder pair is held during this step.
    c->StepDigital(0.1);
    c->Update();
    EXPECT_LT(c->GetFunctionValueAt(kRudder), 0.0f);
    qzsysinputdevice_mouse::Get().SetPosition(16384, 0);
    c->Update();
    // The mouse position is scaled from 32767 to kFullScale. Its x axis is channel 0, so the
    // aileron moves while the elevator, on y, stays at 0.
    EXPECT_EQ(c->GetFunctionValueAt(kAileron), 16384.0f * (qzcontroller_rc::kFullScale / 32767.0f));
    EXPECT_EQ(c->GetFunctionValueAt(kElevator), 0.0f);
    // The mouse is one shared object, so its position is put back for the tests that run after
    // this one.
    qzsysinputdevice_mouse::Get().SetPosition(0, 0);
}

TEST_F(qzcontroller_rc_defaults_device, EditingASlotNeverChangesATable)
{
    const qzconfiginfo_rc* keys = qzcontroller_rc_defaults::Get(qzcontroller_rc_defaults::table::keys);
    ASSERT_NE(keys, nullptr);
    // The row is copied by value before the controller is built, so that a later write through a
    // slot into the shared table would show as a difference.
    const qzconfiginfo_rc before = keys[0];
    controller_ptr c = Build(0, {"1"}, 0);
    c->SetFunctionKey2(kGear, 'Z');
    c->SetFunctionDigitalMode(kGear, 3);
    c->GetCurrentSlotForEdit(kGear)->standard_name = qzstring("edited");
    EXPECT_EQ(qztest_controller_compare::SlotDifference(keys[0], before), "");
    EXPECT_EQ(keys[0].key2, 'G');
    // The table selector is range checked at both ends: the count itself and -1 give null instead
    // of a row pointer.
    EXPECT_EQ(qzcontroller_rc_defaults::Get(qzcontroller_rc_defaults::table::count), nullptr);
    EXPECT_EQ(qzcontroller_rc_defaults::Get(qzcontroller_rc_defaults::table(-1)), nullptr);
}

TEST_F(qzcontroller_rc_defaults_device, UnknownFunctionRowsAreSkipped)
{
    controller_ptr c = Build(0, {"1", "2"}, 0);
    // After this each slot has output mode 0, so a nonzero mode later on can only come from the
    // rows applied below.
    c->ResetAllSlots();
    // ApplyDefaultTable receives only a pointer and no length, so the vector must hold the full
    // kRows entries even though four are filled in.
    std::vector<qzconfiginfo_rc> rows(qzcontroller_rc_defaults::kRows);
    rows[0].standard_name = qzstring("No-Such-Function");
    rows[0].output_channel_mode = 1;
    rows[1].standard_name = qzstring("Smoke");
    // This is the one row that takes effect: its name is known, and its output mode is left at the
    // default-constructed value.
    rows[1].key2 = 'K';
    rows[2].standard_name = qzstring("Flaps");
    rows[2].output_channel_mode = 0; // unassigned rows are skipped
    rows[3].standard_name = qzstring("Hook");
    rows[3].output_channel_mode = 2; // the device has no buttons
    rows[3].button2 = 0;
    c->ApplyDefaultTable(rows.data());
    // A null table is accepted and leaves the slots as the previous call set them.
    c->ApplyDefaultTable(nullptr);
    EXPECT_EQ(c->GetCurrentSlot(55).key2, 'K');
    EXPECT_EQ(c->GetCurrentSlot(kFlaps).output_channel_mode, 0);
    EXPECT_EQ(c->GetCurrentSlot(56).output_channel_mode, 0);
    for (int32_t i = 0; i < 78; ++i)
    {
        if (i != 55)
        {
            EXPECT_EQ(c->GetCurrentSlot(i).output_channel_mode, 0) << i;
        }
    }
}

TEST(qzfunctioninfo, StickModesMatchTheHobbysDefinitions)
{
    // Where each stick function lies, in the words transmitter makers use.
    enum stickplace
    {
        // The values matter: they are compared directly with the entries of stick_mode_axis, and
        // with the default stick map they are also the channel numbers of an RC transmitter.
        left_vertical = 0,
        left_horizontal = 1,
        right_vertical = 2,
        right_horizontal = 3,
    };

    struct mode
    {
        int32_t number;
        const char* words;
        stickplace throttle, elevator, rudder, aileron;
    };

    const mode modes[] = {
        {1, "left stick elevator and rudder, right stick throttle and aileron", right_vertical, left_vertical,
         left_horizontal, right_horizontal},
        {2, "left stick throttle and rudder, right stick elevator and aileron", left_vertical, right_vertical,
         left_horizontal, right_horizontal},
        {3, "left stick elevator and aileron, right stick throttle and rudder", right_vertical, left_vertical,
         right_horizontal, left_horizontal},
        {4, "left stick throttle and aileron, right stick elevator and rudder", left_vertical, right_vertical,
         right_horizontal, left_horizontal},
    };
    for (const mode& m : modes)
    {
        for (int32_t inverted = 0; inverted < 2; ++inverted)
        {
            // The inverted modes follow the four plain ones in the same order, so mode 1 inverted
            // is 1 + 4 = 5.
            const int32_t number = m.number + 4 * inverted;
            SCOPED_TRACE(testing::Message() << "mode " << number << ": " << m.words);
            // The order throttle, elevator, rudder, aileron is the column order of both tables.
            // For mode 1 it gives 2, 0, 1, 3.
            const stickplace places[] = {m.throttle, m.elevator, m.rudder, m.aileron};
            for (int32_t s = 0; s < 4; ++s)
            {
                EXPECT_EQ(stick_mode_axis[number][s], places[s]);
                // Inversion changes only column 0, the throttle. The stick places stay those of
                // the plain mode, so the axis check above is the same for both passes.
                EXPECT_EQ(stick_mode_sign[number][s], s == 0 && inverted ? -1.0f : 1.0f);
            }
        }
    }
    for (int32_t s = 0; s < 4; ++s)
    {
        EXPECT_EQ(stick_mode_axis[0][s], stick_mode_axis[2][s]) << "custom shows like mode 2";
        EXPECT_EQ(stick_mode_sign[0][s], 1.0f);
    }
    const char* names[] = {"Custom",     "Mode 1",     "Mode 2",     "Mode 3",    "Mode 4",
                           "Mode 1 INV", "Mode 2 INV", "Mode 3 INV", "Mode 4 INV"};
    for (int32_t n = 0; n < 9; ++n)
    {
        EXPECT_EQ(Text(qzcontroller_rc_texts::StickMode(n)), names[n]);
    }
    // Nine is the first number past the table, and it yields an empty text.
    EXPECT_EQ(Text(qzcontroller_rc_texts::StickMode(9)), "");
}

TEST(qzfunctioninfo, FindByStick)
{
    // Each case is position, kind, mode and the expected function place, where 0 means no
    // function. Position 0 is the throttle (1) in mode 2 but the elevator (6) in mode 1 and in its
    // inverted form 5. Kind 2 finds the helicopter counterpart, so the rudder stick gives 34.
    // Positions, modes or kinds outside the known range also give 0.
    const std::tuple<int32_t, int32_t, int32_t, uint32_t> cases[] = {
        {0, 1, 2, 1}, {2, 1, 2, 6},  {1, 2, 2, 34}, {0, 1, 1, 6}, {0, 1, 5, 6},    {3, 2, 4, 34}, {4, 1, 2, 0},
        {4, 2, 7, 0}, {-1, 1, 2, 0}, {0, 1, -1, 0}, {0, 1, 9, 0}, {0, 1, 1000, 0}, {0, 3, 2, 0},  {3, 1, 0, 14},
    };
    for (const auto& [position, kind, mode, expected] : cases)
    {
        SCOPED_TRACE(testing::Message() << position << " " << kind << " " << mode);
        EXPECT_EQ(qzfunctioninfo_FindByStick(position, kind, mode), expected);
    }
}

TEST_F(qzcontroller_rc_defaults_device, StickModesKeepTheUsersOwnAssignment)
{
    controller_ptr c = Build(0, {"1", "2", "3", "4", "5", "6"}, 0);
    // Mode 0 has to be set explicitly because a controller starts in mode 2, and it is leaving
    // mode 0 that saves the current assignment.
    c->SetMode(0, 0); // the airplane mode of configuration 0 is the user's own
    c->SetFunctionChannel(kThrottle, 5);
    c->SetFunctionSign(kElevator, -1.0f);

    c->SetStickMode(2, 1);
    EXPECT_EQ(c->GetMode(0), 2);
    // The backup lies at 512 plus the function's place. It must be written before the new mode
    // overwrites the slot, or the throttle's channel 5 would be lost.
    EXPECT_EQ(c->GetSlot(512 + kThrottle).output_map, 5) << "backed up";
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 0);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle + 4).output_map, 0);
    // Mode 2 puts the elevator at stick position 2, and the sign of -1 set earlier is replaced by
    // the mode's own 1.
    EXPECT_EQ(c->GetCurrentSlot(kElevator).output_map, 2);
    EXPECT_EQ(c->GetCurrentSlot(kElevator).output_sign, 1.0f);
    EXPECT_EQ(c->GetCurrentSlot(kRudder).output_map, 1);
    EXPECT_EQ(c->GetCurrentSlot(kAileron).output_map, 3);
    EXPECT_EQ(c->GetCurrentSlot(kPitch).output_map, 0) << "helicopter functions stay";
    EXPECT_EQ(c->GetCurrentSlot(kNick).output_map, 1);

    // Going back to mode 0 copies the backups into the current slots, which returns both the
    // throttle's channel and the elevator's sign.
    c->SetStickMode(0, 1);
    EXPECT_EQ(c->GetMode(0), 0);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 5);
    EXPECT_EQ(c->GetCurrentSlot(kElevator).output_sign, -1.0f);

    // The stick map says which channels are the sticks; the inverted mode reverses the throttle only.
    c->SetStickOrdering(2, 4);
    // Mode 5 is mode 1 inverted: the throttle lies at position 2, which the ordering just mapped
    // to channel 4, and the elevator at position 0, still channel 0.
    c->SetStickMode(5, 1);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 4);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_sign, -1.0f);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle + 2).output_sign, -1.0f);
    EXPECT_EQ(c->GetCurrentSlot(kElevator).output_map, 0);
    EXPECT_EQ(c->GetCurrentSlot(kElevator).output_sign, 1.0f);
}

TEST_F(qzcontroller_rc_defaults_device, GliderEngineAndAirbrakeFollowTheThrottleStickWhileOnIt)
{
    controller_ptr c = Build(0, {"1", "2", "3", "4"}, 0);
    // Both glider functions start on channel 0 together with the throttle, so they move with it to
    // position 2. Only the channel changes for the airbrake; its reversed sign and lower-half
    // analog mode have to survive.
    c->SetStickMode(1, 1);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 2);
    EXPECT_EQ(c->GetCurrentSlot(kGliderEngine).output_map, 2);
    EXPECT_EQ(c->GetCurrentSlot(kGliderEngine).output_sign, 1.0f);
    EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).output_map, 2);
    EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).output_sign, -1.0f) << "keeps its sign";
    EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).analog_mode, 2);

    c->SetFunctionInputType(kGliderEngine, 4);                 // on keys: not a stick function any more
    c->GetCurrentSlotForEdit(kGliderAirbrake)->output_map = 4; // channel 4 is no stick
    // Mode 6 is mode 2 inverted and sends the throttle back to channel 0. Neither glider function
    // counts as a stick function now, so the engine keeps the stale channel 2 and the airbrake
    // keeps 4.
    c->SetStickMode(6, 1);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 0);
    EXPECT_EQ(c->GetCurrentSlot(kGliderEngine).output_map, 2);
    EXPECT_EQ(c->GetCurrentSlot(kGliderAirbrake).output_map, 4);
}

TEST_F(qzcontroller_rc_defaults_device, StickModesActOnRcAndGamepadLayoutsOnly)
{
    controller_ptr joystick = Build(2, {"X", "Y", "Z", "Rz"}, 0);
    controller_ptr keyboard(qzcontroller_rc::ConstructDefault());
    controller_ptr pad = Build(3, {"Left Thumb X", "Left Thumb Y", "Right Thumb X", "Right Thumb Y"}, 0);
    controller_ptr rc = Build(0, {"1", "2", "3", "4"}, 0);
    for (qzcontroller_rc* c : {joystick.get(), keyboard.get()})
    {
        // The copy is taken before the calls, so the comparison covers the whole controller,
        // including the stored modes, and not just the stick slots.
        controller_ptr before(qzcontroller_rc::ConstructCopy(*c));
        c->SetStickMode(1, 1);
        c->SetStickMode(0, 2);
        EXPECT_TRUE(qztest_ControllersEqual(*c, *before));
    }
    // Kind 2 addresses the helicopter functions, whose mode is stored at index 1; kind 1 uses
    // index 0.
    pad->SetStickMode(1, 2);
    EXPECT_EQ(pad->GetCurrentSlot(kPitch).output_map, 2);
    EXPECT_EQ(pad->GetMode(1), 1);

    controller_ptr before(qzcontroller_rc::ConstructCopy(*rc));
    // Mode numbers run from 0 to 8, so 9 is the first one above the range. Such a call must change
    // neither the slots nor the stored mode.
    for (int32_t bad : {9, -1, 1000})
    {
        rc->SetStickMode(bad, 1);
    }
    rc->SetStickMode(1, 3); // no function is of kind 3
    rc->SetStickMode(0, 3);
    EXPECT_TRUE(qztest_ControllersEqual(*rc, *before));

    // Kind 0 moves airplane and helicopter functions alike and stores no mode.
    rc->SetStickMode(3, 0);
    // Mode 3 has the aileron at position 1, the left stick's horizontal axis, and with kind 0 the
    // roll function lands there too.
    EXPECT_EQ(rc->GetCurrentSlot(kAileron).output_map, 1);
    EXPECT_EQ(rc->GetCurrentSlot(kRoll).output_map, 1);
    EXPECT_EQ(rc->GetMode(0), 2);
    EXPECT_EQ(rc->GetMode(1), 2);
}

TEST_F(qzcontroller_rc_defaults_device, RestoringFromTheInitialModeBringsBackWhatTheBackupsHold)
{
    controller_ptr c = Build(0, {"1", "2", "3", "4"}, 0);
    ASSERT_EQ(c->GetMode(1), 2);
    // The controller is already in mode 2, so nothing was saved on the way to mode 0. The restore
    // still runs and replaces the helicopter stick slots with backups whose output mode is 0.
    c->SetStickMode(0, 2);
    EXPECT_EQ(c->GetCurrentSlot(kPitch).output_channel_mode, 0) << "the backups were never filled";
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 0) << "airplane functions stay";
    // Filled by hand, the backup holds the throttle on channel 0, so the restore undoes the move
    // to channel 3.
    c->BackupStickAssignments(1);
    c->SetFunctionChannel(kThrottle, 3);
    c->RestoreStickAssignments(1);
    EXPECT_EQ(c->GetCurrentSlot(kThrottle).output_map, 0);
}
