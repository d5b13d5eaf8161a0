/*
 * Checks how a controller turns device input into channel and function values. A device value
 * becomes a scaled integer, calibration maps that to a float around zero, and sign, gain and
 * offset, or an override, give the channel value that Poll stores. Keys take another path:
 * StepDigital moves the digital values and Update carries them to the function values. The fixture
 * tests share the process-wide device registry and mouse, so both are put back after each one. In
 * the device tests calibration is set before Poll, and Poll runs before the values are read.
 */
#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_shorthands.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_virtualstick.h"
#include "system/qzsysinputdevice_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
// Expected values are built from this constant with the grouping K / span first, then the product.
// EXPECT_EQ compares floats exactly, so regrouping an expression can change the last bit and fail
// a test.
constexpr float K = qzcontroller_rc::kFullScale;

// Controllers built from registry devices; the registry is emptied after each test.
class qzcontroller_rc_device : public ::testing::Test
{
protected:
    // Runs after the test body's locals are gone, so the controllers are destroyed before their
    // devices. The mouse is one shared object, and a position left on it would show up in the next
    // test that reads it.
    void TearDown() override
    {
        qzsysinputdevice::DeleteDevices();
        qzsysinputdevice_mouse::Get().SetPosition(0, 0);
    }

    // Passes on the device's bare info, without its axes and buttons. The controller has to fetch
    // those from the registry by itself, so the device must still be registered when this is
    // called. The returned pointer owns the controller.
    static controller_ptr Build(const qztest_inputdevice& device)
    {
        return controller_ptr(qzmemory_Create<qzcontroller_rc>(device.GetBareInfo()));
    }
};
} // namespace

TEST(qzcontroller_rc, FullScaleIsTheFloatNearestOneOverPointNineTwo)
{
    EXPECT_EQ(K, float(1.0 / 0.92));
}

TEST(qzcontroller_rc, RawAxisValueTruncatesTowardZeroAndBoundsBadValues)
{
    // One unit of axis travel is 65536 raw steps. 0.99999 gives 65535.34, which is cut to 65535,
    // and its negative gives -65535 rather than -65536 because the cut goes toward zero.
    // Out-of-range and infinite values stop at twice full travel, 131072, and NaN becomes 0.
    const std::pair<double, int32_t> cases[] = {
        {-1.0, -65536},
        {-0.5, -32768},
        {0.99999, 65535},
        {1.0, 65536},
        {-0.99999, -65535},
        {0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 131072},
        {-std::numeric_limits<double>::infinity(), -131072},
        {1e9, 131072},
        {-1e9, -131072},
    };
    for (const auto& [value, raw] : cases)
    {
        SCOPED_TRACE(value);
        EXPECT_EQ(qzcontroller_rc::RawAxisValue(value), raw);
    }
    // The two button values are not mirror images: pressed is one step short of the raw value of a
    // full axis, released is exactly the raw value of an axis at -1.0.
    EXPECT_EQ(qzcontroller_rc::RawButtonValue(true), 65535);
    EXPECT_EQ(qzcontroller_rc::RawButtonValue(false), -65536);
}

TEST(qzcontroller_rc, CalibratedValueTable)
{
    // The centre lies at 1000, so both sides span 10000 steps. Raw 6000 is 5000 steps up and gives
    // half of K, about 0.543. Raw 21000 is 20000 steps up and gives about 2K, which shows that
    // calibration does not clamp at the end points.
    const qzcontroller_rc::calibration c{-9000, 11000, 1000, 0};

    struct row
    {
        const char* what;
        int32_t raw;
        qzcontroller_rc::calibration cal;
        float expected;
    };

    const row rows[] = {
        {"centre", 1000, c, 0.0f},
        {"high end", 11000, c, K},
        {"low end", -9000, c, -K},
        {"half way up", 6000, c, 5000.0f * (K / 10000.0f)},
        {"half way down", -4000, c, (K / 10000.0f) * -5000.0f},
        {"beyond the end", 21000, c, 20000.0f * (K / 10000.0f)},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(qzcontroller_rc::CalibratedValue(r.raw, r.cal), r.expected);
    }
    // 92 % of the travel is full scale, within one float step.
    const float up = qzcontroller_rc::CalibratedValue(1000 + 9200, c);
    const float down = qzcontroller_rc::CalibratedValue(1000 - 9200, c);
    // The allowed error is the gap between 1.0f and the next float, 2^-23. 9200 * (K / 10000) is 1
    // on paper, but K and the quotient are both rounded.
    EXPECT_LE(std::fabs(up - 1.0f), std::nextafter(1.0f, 2.0f) - 1.0f);
    EXPECT_LE(std::fabs(down + 1.0f), std::nextafter(1.0f, 2.0f) - 1.0f);

    // Zero spans give signed zeros instead of a division by zero.
    const float high = qzcontroller_rc::CalibratedValue(5, {-100, 0, 0, 0});
    // Signed zeros compare equal, so this check cannot tell them apart; signbit does. Raw 5 is
    // above the centre, where maximum and centre coincide, and raw -5 is below it, where minimum
    // and centre coincide.
    EXPECT_EQ(high, 0.0f);
    EXPECT_FALSE(std::signbit(high));
    const float low = qzcontroller_rc::CalibratedValue(-5, {0, 100, 0, 0});
    EXPECT_EQ(low, 0.0f);
    EXPECT_TRUE(std::signbit(low));
}

TEST(qzcontroller_rc, CalibrationAtTheInt32LimitsStaysFinite)
{
    // These ranges include a minimum above the maximum and a centre outside both ends. Distances
    // from the centre do not fit in 32 bits here: INT32_MAX minus INT32_MIN is 4294967295. The
    // test asks for a finite result, not for a particular one.
    const qzcontroller_rc::calibration cals[] = {
        {INT32_MIN, INT32_MAX, 0, 0},         {INT32_MAX, INT32_MIN, 0, 0},
        {INT32_MIN, INT32_MAX, INT32_MIN, 0}, {INT32_MIN, INT32_MAX, INT32_MAX, 0},
        {INT32_MAX, INT32_MAX, INT32_MIN, 0},
    };
    for (const auto& cal : cals)
    {
        for (int32_t raw : {-131072, -65536, 0, 1, 65536, 131072, INT32_MIN, INT32_MAX})
        {
            SCOPED_TRACE(raw);
            EXPECT_TRUE(std::isfinite(qzcontroller_rc::CalibratedValue(raw, cal)));
        }
    }
}

TEST_F(qzcontroller_rc_device, ChannelsAreAxesThenButtonsAtMost128)
{
    // 100 axes and 30 buttons ask for 130 channels. The axes take 0 to 99, the buttons start at
    // 100, and the limit of 128 leaves room for buttons 0 to 27, so "B28" and "B29" get no
    // channel.
    qztest_inputdevice* device = qztest_inputdevice::Register(2, 0x77);
    for (int i = 0; i < 100; ++i)
    {
        device->AddAxis("A" + std::to_string(i), i % 2 == 0 ? 1.0 : -1.0);
    }
    for (int i = 0; i < 30; ++i)
    {
        device->AddButton("B" + std::to_string(i), i % 2 == 0);
    }
    controller_ptr c = Build(*device);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetAxisCount(), 100);
    EXPECT_EQ(c->GetChannelCount(), 128);
    EXPECT_EQ(c->GetFirstButtonChannel(), 100);
    c->SetStandardCalibration();
    c->Poll();
    // Even-numbered axes rest at 1.0 and odd ones at -1.0, and even-numbered buttons are pressed.
    // The channel's parity therefore tells the expected raw value on both sides of the boundary at
    // 100.
    EXPECT_EQ(c->GetRawValue(0), 65536);
    EXPECT_EQ(c->GetRawValue(99), -65536);
    EXPECT_EQ(c->GetRawValue(100), 65535);
    EXPECT_EQ(c->GetRawValue(101), -65536);
    EXPECT_EQ(c->GetRawValue(127), -65536); // button 27
    EXPECT_EQ(Text(c->GetInputName(127)), "B27");
    EXPECT_EQ(Text(c->GetInputName(128)), "");
    EXPECT_FALSE(c->HasInputNamed("B28"));
    EXPECT_TRUE(c->HasInputNamed("B27"));
    // The channel name counts from one and ignores the device's own text: channel 127 is button
    // index 27, named "B27" by the device and "Button 28" here.
    EXPECT_EQ(Text(c->GetChannelName(127)), "Button 28");
    // Poll stretched the button channels over the whole raw range.
    EXPECT_EQ(c->GetCalibration(100).raw_min, -65536);
    EXPECT_EQ(c->GetCalibration(100).raw_max, 65536);
    EXPECT_FLOAT_EQ(c->GetChannelValue(101), -K);
}

TEST_F(qzcontroller_rc_device, ButtonsReadNearFullScaleWithTheStandardCentre)
{
    qztest_inputdevice* device = qztest_inputdevice::Register(2, 5);
    device->AddButton("Button 1", true).AddButton("Button 2", false);
    controller_ptr c = Build(*device);
    c->SetStandardCalibration();
    c->Poll();
    EXPECT_EQ(c->GetRawValue(0), 65535);
    // Standard calibration runs from 0 to 65535 with its centre at 32768, and Poll widens a
    // button's range to -65536 and 65536. Pressed is then 32767 of 32768 steps up, just under K.
    // Released is 98304 of 98304 steps down, exactly -K.
    EXPECT_EQ(c->GetChannelValue(0), 32767.0f * (K / 32768.0f));
    EXPECT_LT(c->GetChannelValue(0), K);
    EXPECT_EQ(c->GetChannelValue(1), -K);
}

TEST_F(qzcontroller_rc_device, OverrideSignGainAndOffset)
{
    qztest_inputdevice* device = qztest_inputdevice::Register(2, 6);
    device->AddAxis("X", 0.75).AddAxis("Y", 0.75); // raw 49152
    controller_ptr c = Build(*device);
    c->SetStandardCalibration();
    // An axis at 0.75 gives raw 49152, which is 16384 above the centre. The upper span is 32767,
    // so the calibrated value is about 0.5435.
    const float calibrated = qzcontroller_rc::CalibratedValue(32768 + 16384, {0, 65535, 32768, 0});

    struct row
    {
        const char* what;
        float override_value;
        float sign;
        float gain;
        float offset;
        float expected;
    };

    // The override switch lies between -9999.5, which still counts as none, and -9998, which is
    // taken as a value. A forced value is multiplied by the sign but skips gain and offset: 0.5
    // with sign -1, gain 3 and offset 7 gives -0.5. Without an override the last row gives -0.5435
    // * 2 + 0.25, about -0.837.
    const row rows[] = {
        {"plain", qzcontroller_rc::kNoOverride, 1.0f, 1.0f, 0.0f, calibrated},
        {"-9999.5 is no override", -9999.5f, 1.0f, 1.0f, 0.0f, calibrated},
        {"-9998 forces", -9998.0f, 1.0f, 1.0f, 0.0f, -9998.0f},
        {"forced times sign", 0.5f, -1.0f, 3.0f, 7.0f, -0.5f},
        {"sign, gain, offset", qzcontroller_rc::kNoOverride, -1.0f, 2.0f, 0.25f, -1.0f * calibrated * 2.0f + 0.25f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // The same controller serves all rows, so each row sets all four adjustments; one left out
        // would carry over from the row before.
        c->SetChannelOverride(0, r.override_value);
        c->SetStickOrderingSign(0, r.sign);
        c->SetChannelGain(0, r.gain);
        c->SetChannelOffset(0, r.offset);
        c->Poll();
        EXPECT_EQ(c->GetChannelValue(0), r.expected);
        EXPECT_EQ(c->GetChannelValue(1), calibrated) << "the other channel is untouched";
    }
}

TEST_F(qzcontroller_rc_device, BeginAndStandardCalibrationPerChannelKind)
{
    qztest_inputdevice* device = qztest_inputdevice::Register(2, 7);
    device->AddAxis("X").AddAxis("Y").AddButton("Button 1");
    controller_ptr c = Build(*device);
    c->BeginCalibration();
    EXPECT_EQ(c->GetIsCalibrated(), 0);
    for (int32_t ch : {0, 1, 3, 127})
    {
        SCOPED_TRACE(ch);
        const auto cal = c->GetCalibration(ch);
        // The starting range is inside out, with the minimum far above the maximum. Raw axis
        // values are bounded by 131072 either way, so a first reading lies below this minimum and
        // above this maximum and can replace both. Channels 3 and 127 have no input behind them
        // and get the same start.
        EXPECT_EQ(cal.raw_min, 1073741824);
        EXPECT_EQ(cal.raw_max, -1073741824);
        EXPECT_EQ(cal.raw_center, 0);
        EXPECT_EQ(cal.uncalibrated, 1);
    }
    // A button has two known states and gets a usable range at once, though it is still marked
    // uncalibrated.
    const auto button = c->GetCalibration(2);
    EXPECT_EQ(button.raw_min, 0);
    EXPECT_EQ(button.raw_max, 65536);
    EXPECT_EQ(button.raw_center, 32768);
    EXPECT_EQ(button.uncalibrated, 1);

    c->SetStandardCalibration();
    EXPECT_EQ(c->GetIsCalibrated(), 1);
    // Standard calibration covers all 128 channels, not just the three with inputs, and gives the
    // button the same 65535 maximum as the axes.
    for (int32_t ch = 0; ch < 128; ++ch)
    {
        const auto cal = c->GetCalibration(ch);
        ASSERT_EQ(cal.raw_min, 0);
        ASSERT_EQ(cal.raw_max, 65535);
        ASSERT_EQ(cal.raw_center, 32768);
        ASSERT_EQ(cal.uncalibrated, 0);
    }
}

TEST_F(qzcontroller_rc_device, KeyboardMouseControllerReadsTheMouseWithNoDeviceRegistered)
{
    // The registry is empty here, so the two mouse channels must come from the mouse object
    // itself. The controller is already calibrated when constructed, which is why no calibration
    // call comes before Poll.
    controller_ptr c(qzcontroller_rc::ConstructDefault());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDevice().kind, 4);
    EXPECT_EQ(c->GetDevice().id, 1u);
    EXPECT_EQ(c->GetDevice().name, qzstring_u8("Mouse"));
    EXPECT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutKeyboard);
    EXPECT_EQ(c->GetIsCalibrated(), 1);
    EXPECT_EQ(c->GetMouseDevice(), &qzsysinputdevice_mouse::Get());

    c->Poll();
    EXPECT_EQ(c->GetChannelCount(), 2);
    EXPECT_EQ(Text(c->GetInputName(0)), "Mouse X");
    EXPECT_EQ(Text(c->GetInputName(1)), "Mouse Y");
    EXPECT_EQ(c->GetChannelValue(0), 0.0f);
    EXPECT_EQ(c->GetChannelValue(1), 0.0f);

    // A game controller with the same small id must not feed the mouse channels.
    qztest_inputdevice::Register(3, 1)->AddAxis("Left Thumb X", 1.0).AddAxis("Left Thumb Y", 1.0);
    qzsysinputdevice_mouse::Get().SetPosition(16384, -16384);
    c->SetSensitivity(2.5f);
    c->Poll();
    // A mouse position counts from zero while the raw value is centred on 32768, so 16384 becomes
    // 49152. The upper span is 32767 and the lower 32768, hence the different divisors below. Had
    // the game controller's 1.0 been read instead, the raw value would be 65536.
    EXPECT_EQ(c->GetRawValue(0), 16384 + 32768);
    EXPECT_EQ(c->GetChannelValue(0), 16384.0f * (K / 32767.0f));
    EXPECT_EQ(c->GetChannelValue(1), (K / 32768.0f) * -16384.0f);
    // The sensitivity reaches the mouse object but does not scale the position read in this Poll:
    // the values above hold without the factor 2.5.
    EXPECT_EQ(qzsysinputdevice_mouse::Get().GetSensitivity(), 2.5f);
}

TEST_F(qzcontroller_rc_device, ChannelNames)
{
    qztest_inputdevice* radio = qztest_inputdevice::Register(0, 10);
    radio->AddAxis("Ch1").AddAxis("Ch2").AddAxis("Ch3");
    qztest_inputdevice* stick = qztest_inputdevice::Register(2, 11);
    stick->AddAxis("X").AddAxis("Y").AddAxis("Rz").AddAxis("Throttle").AddAxis("Slider 0");
    stick->AddButton("Pov 0 Up").AddButton("Button 1");
    controller_ptr rc = Build(*radio);
    controller_ptr joy = Build(*stick);

    struct row
    {
        const qzcontroller_rc* controller;
        int32_t channel;
        const char* name;
    };

    // Kind 0 numbers its channels from one without looking at the axis count, so even 199 has a
    // name. The joystick translates its axis names, numbers its buttons from the first button
    // channel, and returns an empty text outside its seven channels.
    const row rows[] = {
        {rc.get(), 2, "Channel 3"}, {rc.get(), 0, "Channel 1"}, {rc.get(), 199, "Channel 200"},
        {joy.get(), 0, "X Axis"},   {joy.get(), 1, "Y Axis"},   {joy.get(), 2, "Z Rotation"},
        {joy.get(), 3, "Throttle"}, {joy.get(), 4, "Slider"},   {joy.get(), 5, "Button 1"},
        {joy.get(), 6, "Button 2"}, {joy.get(), 7, ""},         {joy.get(), -1, ""},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.channel);
        EXPECT_EQ(Text(r.controller->GetChannelName(r.channel)), r.name);
    }
    // The hat direction is the first button, so its channel is called "Button 1", while the
    // device's own "Button 1" comes second and is called "Button 2". The input name keeps the
    // device's text.
    EXPECT_EQ(Text(joy->GetInputName(5)), "Pov 0 Up");
}

TEST_F(qzcontroller_rc_device, RegistryBuiltControllerCountsButtonsFromItsAxes)
{
    qztest_inputdevice* stick = qztest_inputdevice::Register(2, 12);
    stick->AddAxis("X").AddAxis("Y").AddAxis("Z").AddAxis("Rz").AddButton("Button 1").AddButton("Button 2");
    controller_ptr c = Build(*stick); // kind, id and name only, as the registry builds it
    EXPECT_EQ(c->GetFirstButtonChannel(), 4);
    EXPECT_EQ(Text(c->GetChannelName(4)), "Button 1");
    EXPECT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutJoystick);
}

TEST_F(qzcontroller_rc_device, AVanishedDeviceLeavesDescriptorAndValues)
{
    qztest_inputdevice* stick = qztest_inputdevice::Register(2, 13);
    stick->AddAxis("X", 0.5).AddButton("Button 1", true);
    controller_ptr c = Build(*stick);
    c->SetStandardCalibration();
    c->Poll();
    // Both values are saved before the registry is emptied, because stick must not be used after
    // that. The controller works from its own copy of the descriptor, so Poll keeps the channel
    // count and the last values when the refresh finds no device.
    const float x = c->GetChannelValue(0);
    const float b = c->GetChannelValue(1);
    qzsysinputdevice::DeleteDevices();
    EXPECT_FALSE(c->RefreshDevice());
    c->Poll();
    EXPECT_EQ(c->GetChannelCount(), 2);
    EXPECT_EQ(c->GetDevice().axes[0].value, 0.5);
    EXPECT_EQ(c->GetChannelValue(0), x);
    EXPECT_EQ(c->GetChannelValue(1), b);
}

TEST_F(qzcontroller_rc_device, NonFiniteDeviceValuesStayBounded)
{
    qztest_inputdevice* stick = qztest_inputdevice::Register(2, 14);
    stick->AddAxis("X", std::numeric_limits<double>::quiet_NaN())
        .AddAxis("Y", std::numeric_limits<double>::infinity())
        .AddAxis("Z", -1e9);
    controller_ptr c = Build(*stick);
    c->SetStandardCalibration();
    c->Poll();
    EXPECT_EQ(c->GetRawValue(0), 0);
    EXPECT_EQ(c->GetRawValue(1), 131072);
    EXPECT_EQ(c->GetRawValue(2), -131072);
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        // Calibration must keep the bounded raw values finite. Without the bounds, infinity or NaN
        // would run on into everything computed from the channel.
        EXPECT_TRUE(std::isfinite(c->GetChannelValue(ch)));
    }
}

TEST_F(qzcontroller_rc_device, ResetAllRestoresTheInitialState)
{
    qztest_inputdevice* radio = qztest_inputdevice::Register(0, 15);
    radio->AddAxis("Ch1");
    controller_ptr c = Build(*radio);
    // One setting of each sort is moved off its default first, as a reset that did nothing would
    // otherwise pass many of the checks below.
    c->SetSensitivity(3.0f);
    c->SetChannelGain(0, 5.0f);
    c->SetStickOrdering(0, 9);
    c->SelectSlot(2);
    c->ResetAll();
    EXPECT_EQ(c->GetSensitivity(), 1.0f);
    EXPECT_EQ(c->GetActualSlot(), 0);
    EXPECT_EQ(c->GetStickOrderingMap(0), 0);
    EXPECT_EQ(c->GetIsCalibrated(), 0);
    EXPECT_EQ(Text(c->GetConfigurationName(0)), "Standard");
    EXPECT_EQ(Text(c->GetConfigurationName(1)), "");
    EXPECT_EQ(Text(c->GetConfigurationName(4)), "");
    for (int32_t e = 0; e < 8; ++e)
    {
        EXPECT_EQ(c->GetMode(e), 2);
    }
    EXPECT_EQ(c->GetFunctionValueAt(1), -1.0f); // "Throttle" rests at -1
    EXPECT_EQ(c->GetFunctionValueAt(6), 0.0f);  // "Elevator" is centred
    EXPECT_EQ(c->GetSlot(1023).output_channel_mode, 0);
}

TEST(qzcontroller_rc, SetStickOrderingSwapsAndKeepsAPermutation)
{
    // No device with this id is registered: the ordering map works on the 128 positions alone and
    // needs no inputs.
    qzsysinputdevice_info info;
    info.kind = 0;
    info.id = 0xfeed;
    controller_ptr c(qzmemory_Create<qzcontroller_rc>(info));
    c->SetStickOrdering(1, 3);
    EXPECT_EQ(c->GetStickOrderingMap(1), 3);
    EXPECT_EQ(c->GetStickOrderingMap(3), 1);
    EXPECT_EQ(c->GetStickOrderingMap(0), 0);

    std::mt19937 random(12345);
    // The range goes past both ends, -3 to -1 and 128 to 131, so bad positions and bad channels
    // are mixed in with good ones. The fixed seed repeats the same sequence on each run of a
    // build.
    std::uniform_int_distribution<int32_t> pick(-3, 131);
    for (int step = 0; step < 5000; ++step)
    {
        c->SetStickOrdering(pick(random), pick(random));
        if (step % 250 == 0)
        {
            // 128 positions holding values from 0 to 127 with no repeat must use each channel
            // once, so the range and duplicate checks together prove a permutation. Looking every
            // 250 steps keeps the trace short.
            bool seen[128] = {};
            for (int32_t p = 0; p < 128; ++p)
            {
                const int32_t ch = c->GetStickOrderingMap(p);
                ASSERT_GE(ch, 0);
                ASSERT_LT(ch, 128);
                ASSERT_FALSE(seen[ch]) << "channel " << ch << " twice after step " << step;
                seen[ch] = true;
            }
        }
    }
}

TEST_F(qzcontroller_rc_device, VirtualJoystickRawValuesFollowTheRegistry)
{
    qztest_virtualstick stick(qztest_virtualstick::Describe("Controller Test Stick", 4, 8, 1));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    controller_ptr c(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
    stick.GetStick().SetAxis(0, -32768);
    stick.GetStick().SetAxis(1, 32767);
    stick.GetStick().SetButton(0, true);
    c->Poll();
    EXPECT_EQ(c->GetAxisCount(), 4);
    EXPECT_EQ(c->GetChannelCount(), 4 + 4 + 8); // hat directions, then buttons
    // The stick's ends are uneven, -32768 and 32767, yet both must come out as full travel, 65536
    // either way. Four axes and the four directions of one hat come first, so button 0 sits on
    // channel 8 and button 1 on channel 9.
    EXPECT_EQ(c->GetRawValue(0), -65536);
    EXPECT_EQ(c->GetRawValue(1), 65536);
    EXPECT_EQ(c->GetRawValue(4 + 4), 65535);
    EXPECT_EQ(c->GetRawValue(4 + 5), -65536);
}

// The trainer flown with W held raises the keyboard's throttle and collective alike (both on W/S); the next model,
// loaded and placed on the ground, starts with both at the bottom, so a helicopter does not lift off by itself. Placed
// in flight, the throttle starts at half and the collective in the middle, where a helicopter hovers.
TEST_F(qzcontroller_rc_device, KeyboardThrottleAndCollectiveStartAtIdleOnTheGroundWhateverTheLastModelLeft)
{
    struct start_case
    {
        bool inFlight;
        float throttle;
        float collective;
    };

    for (const start_case& s : {start_case{false, -1.0f, -1.0f}, start_case{true, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(s.inFlight ? "placed in flight" : "placed on the ground");
        controller_ptr c(qzcontroller_rc::ConstructDefault());
        ASSERT_NE(c, nullptr);
        const int32_t throttle = c->FindFunction(qzstring("Throttle"));
        const int32_t collective = c->FindFunction(qzstring("Pitch"));
        ASSERT_GE(throttle, 0);
        ASSERT_GE(collective, 0);
        c->ResetSwitchStates(false);
        c->OnKeyDown('W', 0, -2);
        // 300 steps of 0.01 make three seconds of holding W. StepDigital comes before Update so
        // that the function values read afterwards include the latest step.
        for (int32_t i = 0; i < 300; ++i)
        {
            c->StepDigital(0.01);
            c->Update();
        }
        c->OnKeyUp('W', 0, -2);
        ASSERT_GT(c->GetFunctionValueAt(throttle), 0.9f) << "W held runs the throttle up";
        ASSERT_GT(c->GetFunctionValueAt(collective), 0.9f) << "and the collective";

        // W was released before this reset, so the step that follows has no key to count and must
        // leave the starting values exactly as they are.
        c->ResetSwitchStates(s.inFlight);
        c->StepDigital(0.01);
        c->Update();
        EXPECT_EQ(c->GetFunctionValueAt(throttle), s.throttle);
        EXPECT_EQ(c->GetFunctionValueAt(collective), s.collective);
        // The sub-functions have digital values of their own, and a reset that placed just the
        // main functions would leave these raised. The first letter tells the throttle family from
        // the collective one.
        for (const char* sub : {"Throttle-1", "Pitch-1", "Pitch-4"})
        {
            const int32_t f = c->FindFunction(qzstring::ConstructFromChars(16, sub));
            ASSERT_GE(f, 0) << sub;
            EXPECT_EQ(c->GetDigitalValue(f), sub[0] == 'T' ? s.throttle : s.collective) << sub;
        }
    }
}

// S held to idle, Space puts the model back while S is still down, S let go, then W: the throttle must rise again,
// whether the model went back on the ground or into the air.
TEST_F(qzcontroller_rc_device, KeyboardThrottleFollowsTheKeysAcrossAReset)
{
    for (const bool inFlight : {false, true})
    {
        SCOPED_TRACE(inFlight ? "placed in flight" : "placed on the ground");
        controller_ptr c(qzcontroller_rc::ConstructDefault());
        ASSERT_NE(c, nullptr);
        const int32_t throttle = c->FindFunction(qzstring("Throttle"));
        ASSERT_GE(throttle, 0);
        // Counts in steps of 0.01, so run(0.75) makes 75 rounds of StepDigital and Update. The key
        // state is whatever the last OnKeyDown or OnKeyUp left.
        const auto run = [&](double seconds)
        {
            for (int32_t i = 0; i < int32_t(seconds * 100.0); ++i)
            {
                c->StepDigital(0.01);
                c->Update();
            }
        };
        c->OnKeyDown('W', 0, -2);
        run(0.75);
        c->OnKeyUp('W', 0, -2);
        ASSERT_GT(c->GetFunctionValueAt(throttle), 0.0f) << "W raises the throttle";
        c->OnKeyDown('S', 0, -2);
        run(2.0);
        EXPECT_FLOAT_EQ(c->GetFunctionValueAt(throttle), -1.0f) << "S held brings it to idle";
        // S is still down during the reset and for 0.2 seconds after it. Its release must not
        // leave a direction behind that would hold back the W press that follows.
        c->ResetSwitchStates(inFlight);
        run(0.2);
        c->OnKeyUp('S', 0, -2);
        run(0.2);
        // The resting value is measured because it depends on where the model was placed and on S
        // still being held after the reset. The later checks ask for a rise of more than 0.5 from
        // here.
        const float rest = c->GetFunctionValueAt(throttle);
        c->OnKeyDown('W', 0, -2);
        run(0.75);
        c->OnKeyUp('W', 0, -2);
        EXPECT_GT(c->GetFunctionValueAt(throttle), rest + 0.5f) << "W raises it again after the reset";
        run(1.0);
        EXPECT_GT(c->GetFunctionValueAt(throttle), rest + 0.5f) << "and it stays where W left it";

        // W held through a crash restart: the throttle goes back to rest and rises again without a new press.
        c->OnKeyDown('W', 0, -2);
        run(0.3);
        c->ResetSwitchStates(inFlight);
        // Read from the digital value because neither StepDigital nor Update has run since the
        // reset.
        const float restarted = c->GetDigitalValue(throttle);
        run(0.75);
        EXPECT_GT(c->GetFunctionValueAt(throttle), restarted + 0.5f) << "W held through the restart keeps counting";
        c->OnKeyUp('W', 0, -2);
        const float released = c->GetFunctionValueAt(throttle);
        run(0.5);
        EXPECT_FLOAT_EQ(c->GetFunctionValueAt(throttle), released) << "its release stops it";
    }
}
