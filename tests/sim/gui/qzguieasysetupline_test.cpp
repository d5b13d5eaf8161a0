/*
 * Checks the set-up lines that bind a controller function to a channel, the keyboard or buttons,
 * and the mode frame inside each line. A test makes a spy controller over a fake device, writes
 * slots directly and puts a line on the controller. Edits made through the line's widgets are then
 * read back from the slots, and direct slot edits are read from the widgets after a refresh. The
 * line holds a bare pointer to the controller, so the controller must be made first and outlive
 * the line.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibuttonicon.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasyassignprompt.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzguieasysetupline.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Function indices of the table.
constexpr int32_t kThrottle = 1;    // stick 1, expo and rate, sub-functions 2..5
constexpr int32_t kFlaps = 19;      // a switch, no stick
constexpr int32_t kSmoke = 55;      // rest value -1: one key or button
constexpr int32_t kHeliEngine = 36; // offers "Automatic"
// Its list starts with "Off", and the position of the bound channel selects which of the two expo
// and rate sets is active.
constexpr int32_t kDualRate = 68;
constexpr int32_t kAuxA = 74; // centred: two keys or buttons

// Compares exactly, without a tolerance, so it suits colours that are stored and read back
// unchanged.
bool SameColour(const qzvector4f& a, const qzvector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Narrows each character to one char, so only ASCII text comes through intact; the labels compared
// here must be plain ASCII.
std::string SetupLineAscii(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result.push_back(char(text.GetData()[i]));
    }
    return result;
}

// A controller that notes every slot-editor call, and whether the call found a different value to write.
class spycontroller : public qzcontroller_rc
{
public:
    using qzcontroller_rc::qzcontroller_rc;

    // One noted call; changes is true when the argument differed from the slot's value before the
    // write.
    struct call
    {
        std::string name;
        int32_t function;
        bool changes;
    };

    void SetFunctionChannel(int32_t f, int32_t channel) override
    {
        // The note must come before the base call: afterwards the slot already holds the new value
        // and the comparison would find no difference. The same order holds in the other setters.
        Note("channel", f, GetCurrentSlot(f).output_map != channel);
        qzcontroller_rc::SetFunctionChannel(f, channel);
    }

    void SetFunctionSign(int32_t f, float sign) override
    {
        Note("sign", f, GetCurrentSlot(f).output_sign != sign);
        qzcontroller_rc::SetFunctionSign(f, sign);
    }

    void SetFunctionInputType(int32_t f, int32_t mode) override
    {
        Note("mode", f, GetCurrentSlot(f).output_channel_mode != mode);
        qzcontroller_rc::SetFunctionInputType(f, mode);
    }

    void SetFunctionDigitalMode(int32_t f, int32_t mode) override
    {
        Note("digital", f, GetCurrentSlot(f).digital_mode != mode);
        qzcontroller_rc::SetFunctionDigitalMode(f, mode);
    }

    void SetFunctionAnalogMode(int32_t f, int32_t mode) override
    {
        Note("analog", f, GetCurrentSlot(f).analog_mode != mode);
        qzcontroller_rc::SetFunctionAnalogMode(f, mode);
    }

    void SetCurrentExpo(int32_t set, int32_t f, float expo) override
    {
        // Expo and rate are not compared with the stored value, so any call counts as a change,
        // even one that writes the same number.
        Note("expo", f, true);
        qzcontroller_rc::SetCurrentExpo(set, f, expo);
    }

    void SetCurrentRate(int32_t set, int32_t f, float rate) override
    {
        Note("rate", f, true);
        qzcontroller_rc::SetCurrentRate(set, f, rate);
    }

    // Counts the calls that had something different to write; repeated writes of an equal value
    // stay in the list but are not counted.
    int Changes() const
    {
        int count = 0;
        for (const call& c : calls)
        {
            count += c.changes ? 1 : 0;
        }
        return count;
    }

    std::vector<call> calls;

private:
    void Note(const char* name, int32_t f, bool changes) { calls.push_back({name, f, changes}); }
};

// A started GUI with the set-up's windows (the placeholder controller and the prompt), a spy controller over a
// registered fake device.
class qzguieasysetupline_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Devices left over from elsewhere would be visible to the controllers made here, so they
        // go first.
        qzsysinputdevice::DeleteDevices();
        // The GUI has to exist before the set-up's windows are created in it.
        m_Gui = std::make_unique<qztest_gui>();
        qzeasysetup_CreateWindows();
    }

    void TearDown() override
    {
        // The windows go while the GUI still exists. The GUI then goes before the controller,
        // because lines under its root still hold a bare pointer to that controller.
        qzeasysetup_ClearWindows();
        m_Gui.reset();
        controller.reset();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A device of the kind with axes "A0".. and buttons named as given; its controller standard-calibrated
    // with every slot blank.
    spycontroller& MakeController(int32_t kind, int axes, const std::vector<std::string>& buttons = {})
    {
        // The counter gives each device of a test its own id: the first is 0x101, the second
        // 0x102.
        qztest_inputdevice* device = qztest_inputdevice::Register(kind, 0x100 + uint64_t(++m_Devices));
        for (int a = 0; a < axes; ++a)
        {
            // Axes are added before buttons, so the button channels follow the axes: with two axes
            // the first button is channel 2.
            device->AddAxis("A" + std::to_string(a));
        }
        for (const std::string& name : buttons)
        {
            device->AddButton(name);
        }
        // Assigning a new spy destroys the previous one, so a line that still points to the old
        // one must be gone by then.
        controller = std::make_unique<spycontroller>(device->GetBareInfo());
        controller->SetStandardCalibration();
        // Blank slots mean that a test sees only the bindings it sets itself.
        controller->ResetAllSlots();
        return *controller;
    }

    // A line on the controller, shown as a free child of the root.
    qzguieasysetupline* Line(int32_t function, bool advanced)
    {
        auto* line = new qzguieasysetupline(function, advanced);
        qztest_gui::Root().AddFreeChild(line, 0, {});
        line->Open();
        line->SetController(controller.get());
        // Calls made while the line was being set up are dropped, so the list starts with what the
        // test does next.
        controller->calls.clear();
        return line;
    }

    // Gives the live slot. Writing through it bypasses the spy, and the line does not learn of the
    // change by itself.
    qzconfiginfo_rc& Slot(int32_t function) { return *controller->GetCurrentSlotForEdit(function); }

    // Lists the code of each entry in order: a channel number, or one of the kCode constants for
    // the fixed choices.
    static std::vector<int32_t> Codes(const qzguieasysetupline& line)
    {
        std::vector<int32_t> codes;
        const uint64_t count = line.GetChannelBox()->GetList()->GetGroup()->GetMembers().GetCount();
        for (uint64_t e = 0; e < count; ++e)
        {
            codes.push_back(line.GetEntryCode(int32_t(e)));
        }
        return codes;
    }

    static std::string EntryText(const qzguieasysetupline& line, int32_t entry)
    {
        qzguiselectorframe* frame = line.GetChannelBox()->GetList()->GetGroup()->GetMembers()[uint64_t(entry)];
        return SetupLineAscii(frame->FindTextItem()->GetText());
    }

    // Selects in the list's own group, so the line's reaction to a selection is what writes the
    // slot. The entry must exist: -1 would turn into a huge index.
    static void Choose(qzguieasysetupline& line, int32_t entry)
    {
        qzguiselectablegroup* group = line.GetChannelBox()->GetList()->GetGroup();
        group->Select(group->GetMembers()[uint64_t(entry)]);
    }

    static std::string BoxText(const qzguilistbox& box) { return SetupLineAscii(box.GetText()); }

    std::unique_ptr<qztest_gui> m_Gui;
    std::unique_ptr<spycontroller> controller;
    int m_Devices = 0;
};

using qzguieasysetupline_lines = qzguieasysetupline_test;
using qzeasychannelmodeframe_lines = qzguieasysetupline_test;

TEST_F(qzguieasysetupline_lines, BuildsTheEasyAndTheAdvancedFormOnThePlaceholder)
{
    struct Case
    {
        int32_t function;
        bool advanced;
        int32_t boxWidth;
        int32_t skinElement;
        float reference;
        int32_t fillMode;
    };

    // Function 2 is a sub-function of Throttle and its box is 20 narrower, 248 against 268. Aux A
    // is centred, so its bar refers to 0 and not to -1.
    for (const Case& c : {Case{kThrottle, false, 268, 0, -1.0f, 0}, Case{kThrottle + 1, true, 248, 0, -1.0f, 0},
                          Case{kAuxA, true, 268, 2, 0.0f, 1}})
    {
        SCOPED_TRACE(c.function);
        // This line is given no controller, so it must work on the placeholder from the start.
        qzguieasysetupline line(c.function, c.advanced);
        EXPECT_EQ(line.GetTypeName(), "qzguieasysetupline");
        EXPECT_EQ(line.GetSetupTypeName(), "qzguieasysetupline");
        EXPECT_EQ(line.GetModeFrame()->GetTypeName(), "qzeasychannelmodeframe");
        EXPECT_EQ(line.GetModeFrame()->GetSetupTypeName(), "qzeasychannelmodeframe");
        EXPECT_EQ(line.GetController(), qzeasysetup_placeholder);
        EXPECT_EQ(line.GetModeFrame()->GetController(), qzeasysetup_placeholder);
        EXPECT_EQ(line.GetHitMode(), 1);
        EXPECT_EQ(line.GetFunctionBox()->GetNaturalWidth(), c.boxWidth);
        EXPECT_EQ(line.GetFunctionBar()->GetSkinElement(), c.skinElement);
        EXPECT_EQ(line.GetFunctionBar()->GetModel().GetReference(), c.reference);
        EXPECT_EQ(line.GetFunctionBar()->GetFillMode(), c.fillMode);
        EXPECT_EQ(line.GetFunctionBar()->GetValueText()->GetText(),
                  qzfunctioninfo_table[c.function]->display_name.GetText());
        EXPECT_EQ(line.GetShownRateSet(), 0);
        if (!c.advanced)
        {
            EXPECT_EQ(line.GetChannelButtons(), nullptr);
            EXPECT_EQ(line.GetExpoBox(), nullptr);
            EXPECT_EQ(line.GetRateBox(), nullptr);
            EXPECT_FALSE(line.GetModeFrame()->GetAnalogModeBox()->IsShown());
            continue;
        }
        ASSERT_NE(line.GetChannelButtons(), nullptr);
        // All 128 channel buttons are built in advance and start hidden; a refresh with a real
        // controller shows as many as there are axes.
        EXPECT_EQ(line.GetChannelButtons()->GetButtonCount(), 128);
        EXPECT_EQ(line.GetChannelButtons()->GetSelectedIndex(), -1);
        EXPECT_FALSE(line.GetChannelButtons()->GetButton(0)->IsShown());
        // Both editors hold whole percents, while the controller stores hundredths: 20 to 150 here
        // means a rate of 0.2 to 1.5.
        const qzguivalue<int32_t>& expo = *line.GetExpoBox()->GetEditor();
        const qzguivalue<int32_t>& rate = *line.GetRateBox()->GetEditor();
        EXPECT_EQ(expo.GetMinimum(), 0);
        EXPECT_EQ(expo.GetMaximum(), 100);
        EXPECT_EQ(rate.GetMinimum(), 20);
        EXPECT_EQ(rate.GetMaximum(), 150);
        EXPECT_EQ(rate.GetSmallStep(), 1);
        EXPECT_EQ(rate.GetBigStep(), 5);
        EXPECT_FALSE(rate.GetWrap());
    }
}

TEST_F(qzguieasysetupline_lines, FillChannelListOffersTheChoicesOfDeviceLayoutAndForm)
{
    // These codes must be negative, because the loop below takes any code of 0 or more for a
    // channel number.
    constexpr int32_t K = qzguieasysetupline::kCodeKeyboard;
    constexpr int32_t B = qzguieasysetupline::kCodeButtons;
    constexpr int32_t A = qzguieasysetupline::kCodeAutomatic;
    constexpr int32_t O = qzguieasysetupline::kCodeOff;

    struct Case
    {
        const char* name;
        int32_t kind;
        int axes;
        int buttons;
        int32_t layout; // -1: the kind's own
        int32_t function;
        bool advanced;
        std::vector<int32_t> codes;
    };

    // With six axes, the easy form keeps the sticks, channels 0 to 3, from a switch and leaves 4
    // and 5; the advanced form offers all six. The joystick's two buttons appear as the single
    // entry "Buttons", not as channels 3 and 4. Ten axes on a kind 1 device stop at channel 6.
    const Case cases[] = {
        {"rc easy switch: no sticks", 0, 6, 0, -1, kFlaps, false, {K, 4, 5}},
        {"rc easy stick function: all", 0, 6, 0, -1, kThrottle, false, {K, 0, 1, 2, 3, 4, 5}},
        {"rc advanced switch: all", 0, 6, 0, -1, kFlaps, true, {K, 0, 1, 2, 3, 4, 5}},
        {"gamepad easy switch: no sticks", 3, 6, 2, -1, kFlaps, false, {K, 4, 5}},
        {"joystick: buttons, never as channels", 2, 3, 2, -1, kFlaps, false, {K, B, 0, 1, 2}},
        {"usb game controller: channels 0-6", 1, 10, 0, -1, kFlaps, true, {K, 0, 1, 2, 3, 4, 5, 6}},
        {"keyboard layout: fixed choices", 0, 6, 0, 3, kHeliEngine, true, {A, K}},
        {"automatic offered", 0, 2, 0, -1, kHeliEngine, true, {A, K, 0, 1}},
        {"off for the dual-rate switch", 2, 1, 1, -1, kDualRate, true, {O, K, B, 0}},
        {"layout 12 read as rc", 0, 6, 0, 12, kFlaps, false, {K, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> buttons;
        for (int b = 0; b < c.buttons; ++b)
        {
            buttons.push_back("Button " + std::to_string(b + 1));
        }
        spycontroller& rc = MakeController(c.kind, c.axes, buttons);
        if (c.layout >= 0)
        {
            rc.SetDeviceType(c.layout);
        }
        qzguieasysetupline* line = Line(c.function, c.advanced);
        EXPECT_EQ(Codes(*line), c.codes);
        // Layout 12 must have been brought back into range by the time the line is filled.
        EXPECT_LE(rc.GetDeviceType(), 3);
        for (int32_t e = 0; e < int32_t(c.codes.size()); ++e)
        {
            const int32_t code = c.codes[size_t(e)];
            const std::string expected = code == K   ? "Keyboard"
                                         : code == B ? "Buttons"
                                         : code == A ? "Automatic"
                                         : code == O ? "Off"
                                                     : SetupLineAscii(rc.GetChannelName(code));
            EXPECT_EQ(EntryText(*line, e), expected);
            if (code >= 0)
            {
                // Looking up a channel's entry must undo the entry's code: in {K, 4, 5} channel 4
                // is entry 1 and its code is 4 again.
                EXPECT_EQ(line->GetChannelEntry(code), e);
            }
        }
        // Keyboard comes first unless "Automatic" or "Off" stands before it: {O, K, B, 0} puts it
        // at entry 1.
        EXPECT_EQ(line->GetKeyboardEntry(), c.codes[0] == K ? 0 : c.codes[0] == A || c.codes[0] == O ? 1 : -1);
        // The line is removed and deleted before the controller it points to, and the next pass
        // starts with a new pair.
        qztest_gui::Root().RemoveChild(line);
        delete line;
        controller.reset();
    }
}

TEST_F(qzguieasysetupline_lines, FillChannelListKeepsTheListWithoutADeviceOrChannels)
{
    MakeController(2, 2);
    qzguieasysetupline* line = Line(kFlaps, true);
    // The device has two axes, so two of the four entries are fixed choices and the others are
    // channels 0 and 1.
    ASSERT_EQ(Codes(*line).size(), 4u);
    // The device goes: the list stays as it was.
    qzsysinputdevice::DeleteDevices();
    // The controller has to look for its device again, otherwise the refill would not run in the
    // state without one.
    controller->RefreshDevice();
    line->FillChannelList();
    EXPECT_EQ(Codes(*line).size(), 4u);

    // This line is not added to the root, so the test deletes it itself.
    auto* bare = new qzguieasysetupline(kFlaps, false); // the placeholder has no channels
    EXPECT_EQ(bare->GetController(), qzeasysetup_placeholder);
    EXPECT_TRUE(Codes(*bare).empty());
    EXPECT_EQ(bare->GetChannelBox()->GetState(), qzguiitem::kDisabled);
    delete bare;
}

TEST_F(qzguieasysetupline_lines, RefreshShowsEachOutputMode)
{
    MakeController(2, 3, {"Button 1", "Button 2"});
    qzguieasysetupline* line = Line(kHeliEngine, true);
    qzeasychannelmodeframe* modes = line->GetModeFrame();

    // For an output mode: the text and entry the channel box must show, which of the three mode
    // controls are visible, and the selected channel button.
    struct Case
    {
        int32_t mode;
        std::string text;
        int32_t entry;
        bool invert, analog, digital;
        int32_t selectedButton;
    };

    // Modes 0 and 3 both leave the box without text and choice. For mode 3 the loop skips the
    // visibility checks, so the three flags in that row are not used.
    const Case cases[] = {
        {0, "", -1, false, false, false, -1},
        {1, SetupLineAscii(controller->GetChannelName(1)), line->GetChannelEntry(1), true, true, false, 1},
        {2, "Buttons", line->GetButtonsEntry(), false, false, true, -1},
        {4, "Keyboard", line->GetKeyboardEntry(), false, false, true, -1},
        {5, "Automatic", line->GetAutomaticEntry(), false, false, false, -1},
        {3, "", -1, false, false, false, -1},
        {9, "", -1, false, false, false, -1}, // damaged: read as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Slot(kHeliEngine).output_channel_mode = c.mode;
        // The map stays at 1 in every pass, so only the mode decides whether channel 1 shows as
        // chosen.
        Slot(kHeliEngine).output_map = 1;
        line->Refresh();
        EXPECT_EQ(BoxText(*line->GetChannelBox()), c.text);
        EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*line->GetChannelBox()), c.entry);
        EXPECT_EQ(line->GetChannelButtons()->GetSelectedIndex(), c.selectedButton);
        EXPECT_EQ(line->GetChannelBox()->GetState(), qzguiitem::kNormal);
        if (c.mode != 3)
        {
            EXPECT_EQ(line->GetInvertBox()->IsShown(), c.invert);
            EXPECT_EQ(modes->GetAnalogModeBox()->IsShown(), c.analog);
            EXPECT_EQ(modes->GetDigitalModeBox()->IsShown(), c.digital);
        }
    }
    // The last pass wrote mode 9; Refresh must repair the slot itself and not merely display it as
    // 0.
    EXPECT_EQ(Slot(kHeliEngine).output_channel_mode, 0);
    for (int32_t i = 0; i < qzguieasysetupline::kChannels; ++i)
    {
        // The three axes get buttons 0 to 2. The device's two buttons are reached through the
        // "Buttons" entry and get none.
        EXPECT_EQ(line->GetChannelButtons()->GetButton(i)->IsShown(), i < 3) << i;
    }

    // The dual-rate switch shows "Off" for no binding.
    qzguieasysetupline* dualRate = Line(kDualRate, false);
    Slot(kDualRate).output_channel_mode = 0;
    dualRate->Refresh();
    EXPECT_EQ(BoxText(*dualRate->GetChannelBox()), "Off");
}

TEST_F(qzguieasysetupline_lines, KeyboardLayoutAxisFunctionIsFixedAndShortListsAreDisabled)
{
    spycontroller& rc = MakeController(0, 2);
    rc.SetDeviceType(qzcontroller_rc::kLayoutKeyboard);
    // An axis binding under the keyboard layout cannot be changed in the line: the box is disabled
    // and shows the assignment text in place of a list entry.
    Slot(kThrottle).output_channel_mode = 1;
    Slot(kThrottle).output_map = 0;
    Slot(kThrottle).analog_mode = 0;
    qzguieasysetupline* line = Line(kThrottle, true);
    EXPECT_EQ(line->GetChannelBox()->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(line->GetChannelBox()->GetText(), rc.GetAssignmentText(kThrottle, false));
    // Hit mode 3 belongs to this fixed binding; the flaps line below, bound to a key, keeps 0.
    EXPECT_EQ(line->GetFunctionBox()->GetHitMode(), 3);
    // The box's bar no longer takes the pointer, so no assignment can start.
    const qzguivaluebar& bar = *line->GetFunctionBar();
    EXPECT_NE(line->GetFunctionBox()->HitTest(qztest_gui::CentreX(bar), qztest_gui::CentreY(bar)), &bar);

    // Keyboard layout, a key binding: the list holds "Keyboard" alone and is disabled.
    Slot(kFlaps).output_channel_mode = 4;
    qzguieasysetupline* flaps = Line(kFlaps, false);
    // A list with a single entry leaves nothing to choose, which is why the box is disabled.
    EXPECT_EQ(Codes(*flaps), std::vector<int32_t>{qzguieasysetupline::kCodeKeyboard});
    EXPECT_EQ(flaps->GetChannelBox()->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(flaps->GetFunctionBox()->GetHitMode(), 0);
}

TEST_F(qzguieasysetupline_lines, AChannelTheListDoesNotOfferIsShownByName)
{
    MakeController(0, 6);
    Slot(kFlaps).output_channel_mode = 1;
    Slot(kFlaps).output_map = 0; // a stick, which the easy form keeps from switches
    qzguieasysetupline* line = Line(kFlaps, false);
    // The easy list for a switch starts its channels at 4, so channel 0 has no entry, yet the box
    // must still name it.
    EXPECT_EQ(line->GetChannelEntry(0), -1);
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*line->GetChannelBox()), -1);
    EXPECT_EQ(line->GetChannelBox()->GetText(), controller->GetChannelName(0));
    // Showing a binding that the list lacks must not alter it: mode and map stay as they were set.
    EXPECT_EQ(Slot(kFlaps).output_channel_mode, 1);
    EXPECT_EQ(Slot(kFlaps).output_map, 0);
}

TEST_F(qzguieasysetupline_lines, ChoosingAnEntryWritesTheSlot)
{
    MakeController(2, 3, {"Button 1", "Button 2"});
    qzguieasysetupline* line = Line(kDualRate, true);

    // The list is "Off", "Keyboard", "Buttons" and then channels 0 to 2, so channel 2 is entry 5.
    // Choosing it must also move the selection of the channel buttons.
    Choose(*line, line->GetChannelEntry(2));
    EXPECT_EQ(Slot(kDualRate).output_channel_mode, 1);
    EXPECT_EQ(Slot(kDualRate).output_map, 2);
    EXPECT_EQ(line->GetChannelButtons()->GetSelectedIndex(), 2);

    Choose(*line, 0); // "Off"
    EXPECT_EQ(Slot(kDualRate).output_channel_mode, 0);
    // "Off" clears the map to -1 along with the mode, so no old channel number stays behind.
    EXPECT_EQ(Slot(kDualRate).output_map, -1);
    EXPECT_EQ(BoxText(*line->GetChannelBox()), "Off");

    Choose(*line, line->GetButtonsEntry());
    EXPECT_EQ(Slot(kDualRate).output_channel_mode, 2);

    // A channel button chooses the channel; deselecting it leaves the function unbound.
    line->GetChannelButtons()->SetSelection(1);
    EXPECT_EQ(Slot(kDualRate).output_channel_mode, 1);
    EXPECT_EQ(Slot(kDualRate).output_map, 1);
    line->GetChannelButtons()->ClearSelection();
    EXPECT_EQ(Slot(kDualRate).output_channel_mode, 0);
}

TEST_F(qzeasychannelmodeframe_lines, KeyboardShowsAsManyKeyIconsAsTheDigitalModeNeeds)
{
    MakeController(0, 6);

    struct Case
    {
        int32_t function;
        bool first, second;
    };

    // In digital mode 0 a centred function needs a key for each direction. Smoke rests at -1 and
    // needs one, and it is the second icon that stays visible.
    for (const Case& c : {Case{kAuxA, true, true}, Case{kSmoke, false, true}})
    {
        SCOPED_TRACE(c.function);
        Slot(c.function).output_channel_mode = 0;
        Slot(c.function).digital_mode = 0;
        Slot(c.function).key1 = 'Q';
        Slot(c.function).key2 = 'E';
        qzguieasysetupline* line = Line(c.function, false);
        Choose(*line, line->GetKeyboardEntry());
        EXPECT_EQ(Slot(c.function).output_channel_mode, 4);
        qzeasychannelmodeframe* modes = line->GetModeFrame();
        EXPECT_EQ(modes->GetFirstKeyIcon()->IsShown(), c.first);
        EXPECT_EQ(modes->GetSecondKeyIcon()->IsShown(), c.second);
        EXPECT_FALSE(modes->GetFirstButtonIcon()->IsShown());
        EXPECT_FALSE(modes->GetSecondButtonIcon()->IsShown());
        // Both icons carry their key even when hidden: for Smoke the first one is not shown but
        // must still hold Q.
        EXPECT_EQ(modes->GetFirstKeyIcon()->GetKey(), 'Q');
        EXPECT_EQ(modes->GetSecondKeyIcon()->GetKey(), 'E');
    }
}

TEST_F(qzeasychannelmodeframe_lines, ModeListsWriteTheSlotAndItsSubFunctions)
{
    MakeController(0, 2);
    Slot(kThrottle).output_channel_mode = 1;
    Slot(kThrottle).output_map = 0;
    qzguieasysetupline* line = Line(kThrottle, true);
    qzeasychannelmodeframe* modes = line->GetModeFrame();
    // Choosing analog mode 1 also sets the lower bound to 0.051, and both values go to function 1
    // and its sub-functions 2 to 5.
    qzeasychannelmodeframe_Choose(*modes->GetAnalogModeBox(), 1);
    for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
    {
        EXPECT_EQ(Slot(f).analog_mode, 1) << f;
        EXPECT_FLOAT_EQ(Slot(f).lower_bound, 0.051f) << f;
    }
    // The digital mode list belongs to key and button bindings, so the line is switched to the
    // keyboard before that list is used.
    Choose(*line, line->GetKeyboardEntry());
    qzeasychannelmodeframe_Choose(*modes->GetDigitalModeBox(), 3);
    EXPECT_EQ(Slot(kThrottle).digital_mode, 3);
    EXPECT_EQ(Slot(kThrottle + 4).digital_mode, 3);
}

TEST_F(qzguieasysetupline_lines, InvertBoxSetsTheSign)
{
    MakeController(0, 2);
    Slot(kFlaps).output_channel_mode = 1;
    Slot(kFlaps).output_map = 1;
    qzguieasysetupline* line = Line(kFlaps, false);
    EXPECT_TRUE(line->GetInvertBox()->IsShown());
    line->GetInvertBox()->SetChecked(true);
    EXPECT_EQ(Slot(kFlaps).output_sign, -1.0f);
    line->GetInvertBox()->SetChecked(false);
    EXPECT_EQ(Slot(kFlaps).output_sign, 1.0f);
    // The opposite direction: the sign is written into the slot directly, and Refresh has to tick
    // the box.
    Slot(kFlaps).output_sign = -1.0f;
    line->Refresh();
    EXPECT_TRUE(line->GetInvertBox()->IsChecked());
}

TEST_F(qzguieasysetupline_lines, ExpoAndRateBoxesWriteHundredthsToTheFunctionAndItsLinksWithinTheirRanges)
{
    MakeController(0, 2);
    qzguieasysetupline* line = Line(kThrottle, true);
    ASSERT_TRUE(line->GetExpoBox()->IsShown());

    struct Case
    {
        bool expo;
        int32_t typed;
        float stored;
    };

    // Typed percents are limited first and then divided by 100: an expo of 250 becomes 100 and is
    // stored as 1.0, a rate of 5 becomes 20 and is stored as 0.2.
    for (const Case& c : {Case{true, 40, 0.4f}, Case{true, 250, 1.0f}, Case{true, -5, 0.0f}, Case{false, 75, 0.75f},
                          Case{false, 5, 0.2f}, Case{false, 900, 1.5f}})
    {
        SCOPED_TRACE(c.typed);
        qzguivalueupdownbox<int32_t>* box = c.expo ? line->GetExpoBox() : line->GetRateBox();
        box->GetEditor()->SetValue(c.typed);
        for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
        {
            EXPECT_FLOAT_EQ(c.expo ? controller->GetExpo(f) : controller->GetRate(f), c.stored) << f;
        }
    }
    EXPECT_FLOAT_EQ(controller->GetExpo(kThrottle + 5), 0.0f); // Elevator is no sub-function of Throttle
}

TEST_F(qzguieasysetupline_lines, RefreshAfterAnEditAppliesNothingASecondTime)
{
    MakeController(2, 3, {"Button 1", "Button 2"});
    controller->SetCurrentExpo(0, kThrottle, 0.333f); // not a whole percent: an echo would round it
    qzguieasysetupline* line = Line(kThrottle, true);

    // The lambdas capture nothing, so they convert to plain function pointers and fit in one
    // table.
    const struct
    {
        const char* name;
        void (*edit)(qzguieasysetupline&);
    } edits[] = {
        {"channel", [](qzguieasysetupline& l) { Choose(l, l.GetChannelEntry(1)); }},
        {"keyboard", [](qzguieasysetupline& l) { Choose(l, l.GetKeyboardEntry()); }},
        {"buttons", [](qzguieasysetupline& l) { Choose(l, l.GetButtonsEntry()); }},
        {"channel button", [](qzguieasysetupline& l) { l.GetChannelButtons()->SetSelection(2); }},
        {"invert", [](qzguieasysetupline& l) { l.GetInvertBox()->SetChecked(true); }},
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.name);
        // Clearing here makes the count below belong to this edit alone.
        controller->calls.clear();
        e.edit(*line);
        EXPECT_GT(controller->Changes(), 0);
        // A copy, not a reference: the live slot would change together with anything Refresh
        // wrote, and the comparison would prove nothing.
        const qzconfiginfo_rc before = Slot(kThrottle);
        controller->calls.clear();
        line->Refresh();
        EXPECT_EQ(controller->Changes(), 0);
        // Refresh may repeat a sign or mode that is already stored, but it must not call these
        // three setters at all, even with an equal value.
        for (const spycontroller::call& c : controller->calls)
        {
            EXPECT_NE(c.name, "channel");
            EXPECT_NE(c.name, "expo");
            EXPECT_NE(c.name, "rate");
        }
        EXPECT_EQ(Slot(kThrottle).output_channel_mode, before.output_channel_mode);
        EXPECT_EQ(Slot(kThrottle).output_map, before.output_map);
    }
    // Had the expo box echoed its whole percent, the 0.333 would have turned into 0.33.
    EXPECT_FLOAT_EQ(controller->GetExpo(kThrottle), 0.333f);
}

TEST_F(qzguieasysetupline_lines, DualRateFlipWhileTypingStoresTheTypedValueInTheSetShownWhenTypingBegan)
{
    for (const bool expo : {true, false})
    {
        SCOPED_TRACE(expo ? "expo" : "rate");
        spycontroller& rc = MakeController(0, 3);
        // Both sets lie in one row of values, set 1 starting kFunctions places after set 0, so
        // function 1 of set 1 is at kFunctions + 1.
        const auto value = [&rc, expo](int32_t set, int32_t f)
        {
            return expo ? rc.GetExpo(qzcontroller_rc::kFunctions * set + f)
                        : rc.GetRate(qzcontroller_rc::kFunctions * set + f);
        };
        // The dual-rate switch on channel 2, which the test throws.
        Slot(kDualRate).output_channel_mode = 1;
        Slot(kDualRate).output_map = 2;
        for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
        {
            for (int32_t set = 0; set < 2; ++set)
            {
                // The four numbers all differ, so the value in a box tells which set and which
                // quantity it came from.
                rc.SetCurrentExpo(set, f, set == 0 ? 0.1f : 0.6f);
                rc.SetCurrentRate(set, f, set == 0 ? 0.3f : 0.8f);
            }
        }
        qzguieasysetupline* line = Line(kThrottle, true);
        // Moves the stick off centre, so the comparison of the bar with the function value below
        // is not just 0 against 0.
        rc.SetChannelOverride(0, 0.5f);
        Slot(kThrottle).output_channel_mode = 1;
        Slot(kThrottle).output_map = 0;
        // The controller is updated before the line, because the line shows the value and the
        // active set of the last update.
        rc.Update();
        line->UpdateLine();
        qzguivalue<int32_t>* editor = (expo ? line->GetExpoBox() : line->GetRateBox())->GetEditor();
        const int32_t shown0 = expo ? 10 : 30;
        const int32_t shown1 = expo ? 60 : 80;
        EXPECT_EQ(editor->GetValue(), shown0);
        EXPECT_EQ(line->GetFunctionBar()->GetModel().GetValue(), rc.GetLastFunctionValue(kThrottle));
        EXPECT_NE(rc.GetLastFunctionValue(kThrottle), 0.0f);

        editor->SetFocus();
        ASSERT_NE(editor->GetParentItem()->HasFocus(), 0);
        // The text is only typed: the editor has the focus and nothing has been confirmed when the
        // switch flips.
        editor->SetText(qzstring("42"));
        rc.SetChannelOverride(2, 1.0f);
        rc.Update();
        ASSERT_EQ(rc.GetDualRateActive(), 1);
        // The line notices the new set here. It must store the typed 42 in set 0 before it loads
        // set 1, or the input would be lost or land in the wrong set.
        line->UpdateLine();

        EXPECT_EQ(line->GetShownRateSet(), 1);
        for (int32_t f = kThrottle; f <= kThrottle + 4; ++f)
        {
            // For expo, set 0 goes from 0.1 to 0.42 and set 1 keeps 0.6; for rate, set 0 goes from
            // 0.3 to 0.42 and set 1 keeps 0.8.
            EXPECT_FLOAT_EQ(value(0, f), 0.42f) << f;
            EXPECT_FLOAT_EQ(value(1, f), float(shown1) / 100.0f) << f;
        }
        EXPECT_EQ(editor->GetValue(), shown1);
        EXPECT_EQ(editor->HasFocus(), 0);
        // Blue marks set 1 and black set 0, and both boxes change colour whichever of them was
        // being edited.
        const qzvector4f blue{0.1f, 0.2f, 0.8f, 1.0f};
        EXPECT_TRUE(SameColour(line->GetExpoBox()->GetEditor()->GetColour(), blue));
        EXPECT_TRUE(SameColour(line->GetRateBox()->GetEditor()->GetColour(), blue));

        rc.SetChannelOverride(2, -1.0f);
        rc.Update();
        line->UpdateLine();
        // Back in set 0 the box is loaded from the controller again, so 42 shows that the typed
        // value was really stored.
        EXPECT_EQ(editor->GetValue(), 42);
        EXPECT_TRUE(SameColour(editor->GetColour(), qzvector4f{0.0f, 0.0f, 0.0f, 1.0f}));
        // The line goes first, since it still points to the controller that is reset next.
        qztest_gui::Root().RemoveChild(line);
        delete line;
        controller.reset();
    }
}

TEST_F(qzeasychannelmodeframe_lines, ButtonIconsShowNoneNumbersAndArrowsForDirectionButtons)
{
    MakeController(2, 2, {"Trigger", "Thumb", "DPad Up", "DPad Right", "Pov 0 Down", "Pov 0 Left"});
    const int32_t first = controller->GetFirstButtonChannel();
    ASSERT_EQ(first, 2);

    struct Case
    {
        int32_t button;
        std::string text;
        int32_t arrow; // -1: a text
    };

    // Numbers count from the first button channel, 2 here: channel 3 gives 3 - 2 + 1 = 2, and 300
    // gives 299 although no such button exists. Buttons named after a direction get an arrow
    // instead, with up 0, down 1, left 2 and right 3.
    const Case cases[] = {{-1, "-", -1},      {first, "1", -1},   {first + 1, "2", -1}, {first + 2, "", 0},
                          {first + 3, "", 3}, {first + 4, "", 1}, {first + 5, "", 2},   {300, "299", -1}};
    Slot(kAuxA).output_channel_mode = 2;
    Slot(kAuxA).digital_mode = 0;
    qzguieasysetupline* line = Line(kAuxA, true);
    qzeasychannelmodeframe* modes = line->GetModeFrame();
    EXPECT_TRUE(modes->GetFirstButtonIcon()->IsShown());
    EXPECT_TRUE(modes->GetSecondButtonIcon()->IsShown());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        Slot(kAuxA).button1 = c.button;
        // The slot was edited directly, so setting the same digital mode again is what makes the
        // icons read it.
        modes->SetDigitalMode(0);
        const qzguibuttonicon* icon = modes->GetFirstButtonIcon();
        EXPECT_EQ(qzeasychannelmodeframe_ArrowDirection(*controller, c.button), c.arrow);
        EXPECT_EQ(icon->GetArrow()->IsShown(), c.arrow >= 0);
        if (c.arrow < 0)
        {
            EXPECT_EQ(SetupLineAscii(icon->GetLabel()->GetText()), c.text);
        }
    }
}

TEST_F(qzguieasysetupline_lines, BarAndIconsOpenThePromptWhose46RefreshesOnlyThatLine)
{
    MakeController(2, 3, {"Button 1", "Button 2"});
    Slot(kAuxA).output_channel_mode = 2;
    qzguieasysetupline* line = Line(kAuxA, true);
    // A second line on the same function and controller, there to show that it is not refreshed
    // along with the first.
    qzguieasysetupline* other = Line(kAuxA, true);
    qzeasychannelmodeframe* modes = line->GetModeFrame();

    // The number is the kind the prompt must receive: 3 from the bar, 1 from a first icon and 2
    // from a second one, alike for buttons and keys.
    const std::pair<qzguiobject*, int32_t> senders[] = {{line->GetFunctionBar(), 3},
                                                        {modes->GetFirstButtonIcon(), 1},
                                                        {modes->GetSecondButtonIcon(), 2},
                                                        {modes->GetFirstKeyIcon(), 1},
                                                        {modes->GetSecondKeyIcon(), 2}};
    for (const auto& [sender, kind] : senders)
    {
        SCOPED_TRACE(kind);
        // Emptied before each sender, so what the prompt holds afterwards can only come from this
        // event.
        qzeasysetup_assignprompt->Setup(nullptr, -1, false, 0);
        sender->SendEvent(5, nullptr);
        EXPECT_EQ(qzeasysetup_assignprompt->GetController(), controller.get());
        EXPECT_EQ(qzeasysetup_assignprompt->GetFunction(), kAuxA);
        EXPECT_TRUE(qzeasysetup_assignprompt->IsUnrestricted());
        EXPECT_EQ(qzeasysetup_assignprompt->GetKind(), kind);
        EXPECT_TRUE(qzeasysetup_assignprompt->IsShown());
        qzeasysetup_assignprompt->Close();
    }

    // What the prompt assigns shows in the line that opened it, and only there.
    Slot(kAuxA).output_channel_mode = 1;
    Slot(kAuxA).output_map = 2;
    qzeasysetup_assignprompt->SendEvent(46, nullptr);
    EXPECT_EQ(BoxText(*line->GetChannelBox()), SetupLineAscii(controller->GetChannelName(2)));
    // The other line shares the slot but has not been refreshed, so it still shows the old
    // binding.
    EXPECT_EQ(BoxText(*other->GetChannelBox()), "Buttons");
    // Opening again replaces the binding instead of adding one.
    line->GetFunctionBar()->SendEvent(5, nullptr);
    uint64_t bindings = 0;
    for (const qzguiaction* action : qzeasysetup_assignprompt->GetBindings())
    {
        // The list of bindings may hold null places, so only the real ones are counted.
        bindings += action != nullptr ? 1 : 0;
    }
    // Opening from a different line must replace the binding as well, which leaves the count
    // unchanged.
    other->GetFunctionBar()->SendEvent(5, nullptr);
    uint64_t after = 0;
    for (const qzguiaction* action : qzeasysetup_assignprompt->GetBindings())
    {
        after += action != nullptr ? 1 : 0;
    }
    EXPECT_EQ(after, bindings);
}

TEST_F(qzguieasysetupline_lines, DamagedSlotValuesAreReadAsNoneWithoutIndexingOutOfRange)
{
    MakeController(2, 3, {"Button 1"});
    controller->SetDeviceType(12);
    Slot(kAuxA).output_channel_mode = 1;
    // 300 lies beyond the 128 channel buttons, so using it as an index unchecked would read
    // outside them.
    Slot(kAuxA).output_map = 300;
    Slot(kAuxA).analog_mode = 7;
    Slot(kAuxA).digital_mode = -1;
    qzguieasysetupline* line = Line(kAuxA, true);
    EXPECT_EQ(controller->GetDeviceType(), 0);
    // The bad analog mode is repaired in the slot as soon as the line shows a channel binding.
    EXPECT_EQ(Slot(kAuxA).analog_mode, 0);
    EXPECT_EQ(BoxText(*line->GetChannelBox()), "");
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*line->GetChannelBox()), -1);
    EXPECT_EQ(line->GetChannelButtons()->GetSelectedIndex(), -1);
    EXPECT_EQ(line->GetChannelEntry(300), -1);
    // An entry beyond the end of the list reads as "Off" instead of being looked up.
    EXPECT_EQ(line->GetEntryCode(1000), qzguieasysetupline::kCodeOff);

    // The digital mode is still the damaged -1 from above unless something has repaired it; with a
    // key binding its list is in use, and after Refresh it must be 0.
    Slot(kAuxA).output_channel_mode = 4;
    line->Refresh();
    EXPECT_EQ(Slot(kAuxA).digital_mode, 0);
    Slot(kAuxA).output_channel_mode = 9;
    line->Refresh();
    EXPECT_EQ(Slot(kAuxA).output_channel_mode, 0);
    // Nothing is compared afterwards; the update just has to run through on a slot that no longer
    // has a binding.
    line->UpdateLine();
}
} // namespace
