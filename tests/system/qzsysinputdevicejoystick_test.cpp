/*
 * Checks how raw joystick readings become the named axes and buttons of a device. The first two
 * tests call the conversion functions directly; the others attach SDL virtual sticks, search, move
 * the sticks and read the result through UpdateDevice. A stick has to be attached before the
 * search, since the search is what puts it in the list. Game controllers get a fixed layout and
 * name, while other sticks keep their own name and get axes, sliders, hat directions and buttons
 * by count.
 */
#include "platform/qzplatform_joystick_virtual.h"
#include "platform/qzplatform_joysticks.h"
#include "support/qztest_logcapture.h"
#include "system/qzsysinputdevicejoystick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using V = qzplatform_joystick_virtual;

// The machine's stick layer with SDL virtual sticks attached by the tests; no window system is needed.
class qzsysinputdevicejoystick_sdl : public ::testing::Test
{
protected:
    // The video driver has to be chosen before the layer starts, because SDL reads the variable
    // when it initialises video. The last argument of 1 replaces a value that is already set.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(qzplatform_joysticks::GetCurrent().Start());
    }

    // The registry gives up its devices first, while the layer they come from is still running.
    void TearDown() override
    {
        qzsysinputdevice::DeleteDevices();
        qzplatform_joysticks::GetCurrent().Stop();
    }

    // Vendor, product and game_controller keep the defaults of desc; a test that needs others sets
    // them on the result.
    static V::desc Stick(const char* name, int32_t axes, int32_t hats, int32_t buttons)
    {
        V::desc d;
        d.name = name;
        d.axes = axes;
        d.hats = hats;
        d.buttons = buttons;
        return d;
    }

    static V::desc Pad()
    {
        V::desc d;
        d.name = "Pad";
        d.game_controller = true;
        return d;
    }

    // Searches and returns the registry's descriptors, read once.
    static qzsysinputdevice_infolist Search()
    {
        qzsysinputdevice::SearchDevices({});
        qzsysinputdevice_infolist list;
        qzsysinputdevice::ListDevices(list);
        return list;
    }

    static std::string Text(const qzstring_u8& text) { return std::string(text.GetData(), text.GetLength()); }

    // The result points into info, so it is valid only as long as info and its axis list stay
    // unchanged. A missing name marks the test as failed but does not end it; the static fallback
    // gives the caller something to read.
    static const qzsysinputdevice_axis& Axis(const qzsysinputdevice_info& info, const char* name)
    {
        for (const qzsysinputdevice_axis& axis : info.axes)
        {
            if (Text(axis.name) == name)
            {
                return axis;
            }
        }
        static qzsysinputdevice_axis none;
        ADD_FAILURE() << "no axis " << name;
        return none;
    }

    // Works as Axis does, with the same limit on how long the result may be used.
    static const qzsysinputdevice_button& Button(const qzsysinputdevice_info& info, const char* name)
    {
        for (const qzsysinputdevice_button& button : info.buttons)
        {
            if (Text(button.name) == name)
            {
                return button;
            }
        }
        static qzsysinputdevice_button none;
        ADD_FAILURE() << "no button " << name;
        return none;
    }
};
} // namespace

TEST(qzsysinputdevicejoystick, HatAngleRule)
{
    using D = qzsysinputdevicejoystick::direction;

    // clang-format off
    const struct
    {
        double angle;
        bool up, right, down, left;
    } cases[] = {
        {0, true, false, false, false},     {45, true, true, false, false},    {50, false, true, false, false},
        {49.99, true, true, false, false},  {135, false, true, true, false},   {315, true, false, false, true},
        {340, true, false, false, false},    {-10000, false, false, false, false},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(qzsysinputdevicejoystick::IsHatPressed(c.angle, D::up), c.up);
        EXPECT_EQ(qzsysinputdevicejoystick::IsHatPressed(c.angle, D::right), c.right);
        EXPECT_EQ(qzsysinputdevicejoystick::IsHatPressed(c.angle, D::down), c.down);
        EXPECT_EQ(qzsysinputdevicejoystick::IsHatPressed(c.angle, D::left), c.left);
    }
    EXPECT_EQ(qzsysinputdevicejoystick::HatAngle(0), qzsysinputdevicejoystick::kCentred);
    EXPECT_EQ(qzsysinputdevicejoystick::HatAngle(kHatUp | kHatRight), 45.0);
    EXPECT_EQ(qzsysinputdevicejoystick::HatAngle(kHatLeft | kHatUp), 315.0);
    // Opposite directions together point nowhere and count as centred.
    EXPECT_EQ(qzsysinputdevicejoystick::HatAngle(kHatUp | kHatDown), qzsysinputdevicejoystick::kCentred);
}

TEST(qzsysinputdevicejoystick, ValueConversions)
{
    // 3276 / 32768 is 0.09998, just inside the dead zone of 0.1, so it reads 0. The rest is
    // stretched to the full range: 32767 gives (0.99997 - 0.1) / 0.9, slightly under 1, while
    // -32768 reaches -1 exactly.
    EXPECT_EQ(qzsysinputdevicejoystick::ThumbValue(3276, 0.1), 0.0);
    EXPECT_NEAR(qzsysinputdevicejoystick::ThumbValue(32767, 0.1), 1.0, 1e-4);
    EXPECT_LT(qzsysinputdevicejoystick::ThumbValue(32767, 0.1), 1.0);
    EXPECT_EQ(qzsysinputdevicejoystick::ThumbValue(-32768, 0.1), -1.0);
    EXPECT_EQ(qzsysinputdevicejoystick::TriggerValue(0), -1.0);
    // 0.9921875 is 127 / 128, so a trigger pulled fully in stays a little under 1.
    EXPECT_EQ(qzsysinputdevicejoystick::TriggerValue(32767), 0.9921875);
    // The range has no exact centre: (2 * v + 1) / 65535 gives -1 and 1 at the two ends and -1 /
    // 65535 for a raw -1.
    EXPECT_EQ(qzsysinputdevicejoystick::AxisValue(-32768), -1.0);
    EXPECT_EQ(qzsysinputdevicejoystick::AxisValue(32767), 1.0);
    EXPECT_NEAR(qzsysinputdevicejoystick::AxisValue(-1), -1.0 / 65535.0, 1e-15);
}

TEST_F(qzsysinputdevicejoystick_sdl, GameControllerInTheStandardLayout)
{
    V pad(Pad());
    ASSERT_TRUE(pad.IsAttached());
    qztest_logcapture log;
    qzsysinputdevice_infolist list = Search();
    ASSERT_EQ(list.GetCount(), 1u);
    qzsysinputdevice_info& info = list[0];
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(info.id, 1u);
    // The name comes from the controller's number, not from the "Pad" the virtual device was
    // given.
    EXPECT_EQ(Text(info.name), "XBox 360 Controller 1");
    ASSERT_EQ(info.axes.GetCount(), 8u);
    ASSERT_EQ(info.buttons.GetCount(), 14u);
    EXPECT_EQ(Axis(info, "Diff Trigger").flags, 2);
    EXPECT_EQ(Axis(info, "Min Trigger").flags, 1);
    for (uint64_t i = 0; i < 14; ++i)
    {
        // The first four buttons are the pad's directions, and they alone carry the marker.
        EXPECT_EQ(info.buttons[i].direction_marker, i < 4 ? 1 : 0) << Text(info.buttons[i].name);
    }
    EXPECT_TRUE(
        log.Contains("  joystick 0:  'XBox 360 Controller 1'  axes=8  buttons=14  slider=0  pov=0  type=00000000\n"))
        << log.GetText();

    const struct
    {
        int16_t value;
        // The last factor and term are (v - 0.1) / 0.9 multiplied out, the same dead zone as in
        // ValueConversions.
        double expected;
    } thumbs[] = {{3276, 0.0}, {32767, 32767.0 / 32768.0 * (1.0 / 0.9) - 0.1 / 0.9}, {-32768, -1.0}};

    for (const auto& t : thumbs)
    {
        SCOPED_TRACE(t.value);
        pad.SetAxis(0, t.value);               // left x
        // Negating -32768 gives 32768, which an int16_t cannot hold; taking one more off maps
        // -32768 to 32767 and 32767 to -32768.
        pad.SetAxis(1, int16_t(-t.value - 1)); // left y, pointing down: ours points up
        ASSERT_TRUE(qzsysinputdevice::UpdateDevice(info));
        EXPECT_NEAR(Axis(info, "Left Thumb X").value, t.expected, 1e-12);
        // The lowest point comes from a raw 32767, which falls just short of the end, so the
        // turned axis never reaches -1 here.
        EXPECT_GT(Axis(info, "Left Thumb Y").value, -1.0);
    }
    // The loop left this axis at 32767, fully down; -32768 moves it fully up, where it must read
    // 1.
    pad.SetAxis(1, -32768);
    pad.SetAxis(4, 32767); // left trigger fully in
    pad.SetAxis(5, -32768); // the platform maps the full virtual range onto the trigger's 0…32767
    pad.SetButton(13, true); // pad left
    pad.SetButton(0, true);  // a
    ASSERT_TRUE(qzsysinputdevice::UpdateDevice(info));
    EXPECT_NEAR(Axis(info, "Left Thumb Y").value, 1.0, 1e-12);
    EXPECT_EQ(Axis(info, "Left Trigger").value, 0.9921875);
    EXPECT_EQ(Axis(info, "Right Trigger").value, -1.0);
    // The difference is right minus left, halved: (-1 - 0.9921875) * 0.5 = -0.99609375. The
    // minimum below is the smaller of the two, here the released right trigger.
    EXPECT_EQ(Axis(info, "Diff Trigger").value, (-1.0 - 0.9921875) * 0.5);
    EXPECT_EQ(Axis(info, "Min Trigger").value, -1.0);
    EXPECT_EQ(Button(info, "DPad Left").pressed, 1);
    EXPECT_EQ(Button(info, "DPad Up").pressed, 0);
    EXPECT_EQ(Button(info, "Button A").pressed, 1);
}

TEST_F(qzsysinputdevicejoystick_sdl, StickWithSlidersHatAndButtons)
{
    // One axis more than a device can list: six named axes and four sliders make ten, and the
    // eleventh is left out.
    V stick(Stick("Flight Stick", 11, 1, 20));
    ASSERT_TRUE(stick.IsAttached());
    qztest_logcapture log;
    qzsysinputdevice_infolist list = Search();
    ASSERT_EQ(list.GetCount(), 1u);
    qzsysinputdevice_info& info = list[0];
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(Text(info.name), "Flight Stick");
    ASSERT_EQ(info.axes.GetCount(), 10u);
    // The list puts Rx and Ry before Z, although the platform's third axis is Z. The source ids
    // simply count up in list order.
    const char* order[] = {"X", "Y", "Rx", "Ry", "Z", "Rz", "Slider 0", "Slider 1", "Slider 2", "Slider 3"};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(Text(info.axes[i].name), order[i]);
        EXPECT_EQ(info.axes[i].source_id, i);
    }
    // The hat's four directions come first, followed by the twenty real buttons, so index 4 is the
    // stick's first button.
    ASSERT_EQ(info.buttons.GetCount(), 24u);
    EXPECT_EQ(Text(info.buttons[0].short_name), "P0u");
    EXPECT_EQ(info.buttons[4].source_id, 26);
    EXPECT_TRUE(log.Contains("  joystick 0:  'Flight Stick'  axes=10  buttons=24  slider=4  pov=1  type=00000014\n"))
        << log.GetText();

    stick.SetAxis(0, -32768);
    stick.SetAxis(1, -1);
    stick.SetAxis(2, 32767); // the platform's third axis is Z
    stick.SetAxis(6, 32767); // first slider
    // Up and right together give 45 degrees, near enough to both directions to press two of the
    // four hat buttons.
    stick.SetHat(0, kHatUp | kHatRight);
    stick.SetButton(19, true);
    ASSERT_TRUE(qzsysinputdevice::UpdateDevice(info));
    EXPECT_EQ(Axis(info, "X").value, -1.0);
    EXPECT_NEAR(Axis(info, "Y").value, -1.0 / 65535.0, 1e-15);
    EXPECT_EQ(Axis(info, "Z").value, 1.0);
    EXPECT_EQ(Axis(info, "Slider 0").value, 1.0);
    EXPECT_EQ(Button(info, "Pov 0 Up").pressed, 1);
    EXPECT_EQ(Button(info, "Pov 0 Right").pressed, 1);
    EXPECT_EQ(Button(info, "Pov 0 Down").pressed, 0);
    // Names count from 1 and the platform from 0, so button 19 appears as "Button 20".
    EXPECT_EQ(Button(info, "Button 20").pressed, 1);
    EXPECT_EQ(Button(info, "Button 1").pressed, 0);

    // A stick that is gone keeps its last readings.
    stick.Detach();
    // Without a new search the device stays in the registry, so the update still succeeds after
    // the stick is detached.
    qzsysinputdevice_info after = info;
    ASSERT_TRUE(qzsysinputdevice::UpdateDevice(after));
    EXPECT_EQ(Axis(after, "X").value, -1.0);
}

TEST_F(qzsysinputdevicejoystick_sdl, IdenticalSticksGetTwoIdsAndNumberedNames)
{
    // Three alike are needed: two would not show how the number is counted.
    V first(Stick("Twin", 2, 0, 2));
    V second(Stick("Twin", 2, 0, 2));
    V third(Stick("Twin", 2, 0, 2));
    qzsysinputdevice_infolist list = Search();
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_NE(list[0].id, list[1].id);
    EXPECT_NE(list[1].id, list[2].id);
    EXPECT_EQ(Text(list[0].name), "Twin");
    EXPECT_EQ(Text(list[1].name), "Twin #2");
    // When the third stick is named, the list holds "Twin" and "Twin #2". Only the first equals
    // its name, so it becomes number 2 again; the ids still tell the two apart.
    EXPECT_EQ(Text(list[2].name), "Twin #2") << "the count compares full names";
    // The same sticks found again keep their ids.
    qzsysinputdevice_infolist again = Search();
    ASSERT_EQ(again.GetCount(), 3u);
    EXPECT_EQ(again[1].id, list[1].id);
}

TEST_F(qzsysinputdevicejoystick_sdl, SkipsTheUsbInterfaceAndConsoleDuplicates)
{
    // This stick has an ordinary name and is the only one here with vendor and product numbers
    // set.
    V::desc usb = Stick("RC interface", 4, 0, 4);
    usb.vendor = 0x127F;
    usb.product = 0xE007;
    V interface(usb);
    // The odd mix of upper and lower case shows that the name is matched without regard to case.
    V duplicate(Stick("Wireless xBoX Receiver", 4, 0, 4));
    // An ordinary stick behind the two skipped ones shows that the search goes on after a skip.
    V kept(Stick("Plain", 2, 0, 0));
    qztest_logcapture log;
    qzsysinputdevice_infolist list = Search();
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(Text(list[0].name), "Plain");
    EXPECT_TRUE(log.Contains("(skipping VESKAN input)")) << log.GetText();
    EXPECT_TRUE(log.Contains("skipping possible duplicate controller 'Wireless xBoX Receiver'\n")) << log.GetText();
}

TEST_F(qzsysinputdevicejoystick_sdl, OddDevicesAreListedAsTheyAre)
{
    // A stick without axes, hats or buttons still gets an entry, with empty lists.
    V empty(Stick("Empty", 0, 0, 0));
    // The name is UTF-8 and must come through the search byte for byte.
    V accented(Stick("Kn\xC3\xBCppel", 1, 0, 1));
    qztest_logcapture log;
    qzsysinputdevice_infolist list = Search();
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list[0].axes.GetCount(), 0u);
    EXPECT_EQ(list[0].buttons.GetCount(), 0u);
    EXPECT_EQ(Text(list[1].name), "Kn\xC3\xBCppel");
    EXPECT_TRUE(log.Contains("2 devices found=")) << log.GetText();
}
