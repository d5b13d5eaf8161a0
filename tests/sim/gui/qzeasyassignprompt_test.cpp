/*
 * Drives the assignment prompt from opening to closing and checks what it writes into the
 * controller's function slots. The fixture scripts a device, polls the controller, then advances
 * the GUI clock so that the prompt's timer sees the new readings; keys go straight to the prompt's
 * key handler. Tests judge the outcome by whether the prompt is still shown, by the count of
 * raised 46 actions, by the slot's fields and by the console lines. Controller, device list,
 * allowed keys and console hooks are shared state, so the order of set-up, row changes and
 * teardown matters.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguicancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzchanneldetector.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasyassignprompt.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_records.h"
#include "support/qztest_virtualstick.h"
#include "system/qzsyskeycodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The axes take channels 0 to 7, so the two buttons follow as channels 8 and 9, the values the
// slots are expected to hold.
constexpr int32_t kDeviceAxes = 8;
constexpr int32_t kButtonA = kDeviceAxes; // the device's first button channel
constexpr int32_t kButtonB = kDeviceAxes + 1;
constexpr int32_t kKeypad5 = 288;
constexpr int32_t kKeyF = 70;
constexpr int32_t kKeyG = 71;
constexpr int32_t kKeyX = 88;

// The input host and pilot 0's console in one: shown lines are kept, in order, until removed.
class prompt_console : public qzsim_inputhost, public qzsim_consolewindow
{
public:
    struct line
    {
        std::string text;
        qzvector4d colour;
        double seconds;
        int32_t slot;
    };

    // Each message goes into both vectors, so an index means the same message in either. The
    // narrowed copy serves the assertions; the original string is kept because GetMessageText has
    // to return a reference to one.
    void ShowConsoleMessage(int32_t slot, const qzstring& text, const qzvector4d& colour, double seconds) override
    {
        m_Texts.push_back(text);
        lines.push_back({qztest_Narrow(text), colour, seconds, slot});
    }

    uint64_t GetMessageCount() const override { return m_Texts.size(); }

    // The reference lasts until the next message is shown or removed, as either can move the
    // vector's elements.
    const qzstring& GetMessageText(uint64_t index) const override { return m_Texts[index]; }

    // The index must be below GetMessageCount(); erasing at the end iterator is undefined. Both
    // vectors shrink together, otherwise later indices would point at different messages.
    void RemoveMessage(uint64_t index) override
    {
        m_Texts.erase(m_Texts.begin() + std::ptrdiff_t(index));
        lines.erase(lines.begin() + std::ptrdiff_t(index));
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const line& l : lines)
        {
            texts.push_back(l.text);
        }
        return texts;
    }

    // Public so that tests can check colour, duration and slot as well as the text; it stays the
    // same length as m_Texts.
    std::vector<line> lines;

private:
    std::vector<qzstring> m_Texts;
};

qzstring AssignText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

int32_t PromptFunctionIndex(const char* name)
{
    return qzfunctioninfo_FindByName(AssignText(name));
}

// The set-up's windows on the GUI harness (the prompt with its 0.02 s tick among them), a scripted eight-axis,
// two-button device behind a calibrated controller, the standard allowed keys and a recording console.
class qzeasyassignprompt_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Devices are process-wide, so any left by an earlier test are dropped before the harness
        // starts.
        qzsysinputdevice::DeleteDevices();
        gui = std::make_unique<qztest_gui>();
        qzsim::SetInputHost(&console);
        qzsim::SetConsoleWindow(&console);
        // The allowed keys are a global list that a test may extend, so every test starts from the
        // standard one.
        qzcontroller_rc_SetStandardAllowedKeys();
        qzeasysetup_CreateWindows();
        prompt = qzeasysetup_assignprompt;
        // A fatal failure here skips the test body but not TearDown, which then runs with
        // controller still null.
        ASSERT_NE(prompt, nullptr);
        auto* watch = new qzguiaction(46, nullptr, 0, nullptr);
        // Counts finished inputs, not closings: a function with two places raises 46 twice in one
        // opening, while cancelling leaves the count alone.
        watch->SetCallbackC([this](qzguiaction*, void*) { ++done; });
        prompt->AddAction(watch);
        MakeController(2);
    }

    void TearDown() override
    {
        // The hooks point at a member of this fixture, so they are cleared before it goes away.
        // The windows are then removed while the GUI harness still exists.
        qzsim::SetConsoleWindow(nullptr);
        qzsim::SetInputHost(nullptr);
        qzeasysetup_ClearWindows();
        gui.reset();
        qzeasysetup_Release();
        qzmemory_Destroy(controller);
        qzsysinputdevice::DeleteDevices();
    }

    // Replaces device and controller together, the old controller going before the devices it was
    // built on. Pointers or slot references taken earlier must not be used afterwards. The first
    // call passes the member's initial null to the destroy function.
    void MakeController(int32_t kind)
    {
        qzmemory_Destroy(controller);
        qzsysinputdevice::DeleteDevices();
        device = qztest_inputdevice::Register(kind, 0x42);
        for (int32_t a = 0; a < kDeviceAxes; ++a)
        {
            device->AddAxis("A" + std::to_string(a));
        }
        device->AddButton("B0").AddButton("B1");
        controller = qzmemory_Create<qzcontroller_rc>(device->GetBareInfo());
        controller->ResetAll();
        Calibrate(*controller);
    }

    // Every channel calibrated to the device's whole travel, centred at 0; a transmitter layout.
    static void Calibrate(qzcontroller_rc& c)
    {
        for (int32_t channel = 0; channel < qzcontroller_rc::kChannels; ++channel)
        {
            c.SetCalibration(channel, {-65536, 65536, 0, 0});
        }
        c.SetIsCalibrated(1);
        c.SetDeviceType(qzcontroller_rc::kLayoutRc);
        // Polling last gives the controller a reading taken under the new ranges before a prompt
        // looks at it.
        c.Poll();
    }

    // Setup must come before event 32, which shows the prompt. Setup alone already fills in the
    // texts, and some tests rely on that without opening the window.
    void Open(int32_t function, bool unrestricted, int32_t kind)
    {
        prompt->Setup(controller, function, unrestricted, kind);
        prompt->SendEvent(32, nullptr);
    }

    // The controller's per-frame poll, then one tick of the prompt.
    void Tick()
    {
        // The order matters: after a bare clock step the prompt would judge the previous step's
        // readings. 0.021 s is just over the 0.02 s period, so a step gives one tick rather than
        // none or two.
        controller->Poll();
        gui->Advance(0.021);
    }

    // Axis a at each value in turn, one tick a value; the ticks after which the prompt was closed.
    std::vector<bool> SwingAxis(int32_t axis, const std::vector<double>& values)
    {
        // An entry is true while the prompt is still open after that value's tick, so {true, true,
        // false} means it closed on the third value.
        std::vector<bool> shown;
        for (double v : values)
        {
            device->SetAxis(uint64_t(axis), v);
            Tick();
            shown.push_back(prompt->IsShown());
        }
        return shown;
    }

    // Button b (0 or 1) seen released for a tick, then pressed for two.
    void Press(int32_t button)
    {
        // The released tick gives the detector a starting state to compare with; the first pressed
        // tick is the change and the second confirms it. Without the released tick a button
        // already down would show no change.
        device->SetButton(uint64_t(button), false);
        Tick();
        device->SetButton(uint64_t(button), true);
        Tick();
        Tick();
    }

    void Release(int32_t button)
    {
        device->SetButton(uint64_t(button), false);
        Tick();
    }

    const qzconfiginfo_rc& Slot(int32_t function) const { return controller->GetCurrentSlot(function); }

    std::unique_ptr<qztest_gui> gui;
    prompt_console console;
    qzeasyassignprompt* prompt = nullptr; // the root's child
    qztest_inputdevice* device = nullptr; // the registry's
    qzcontroller_rc* controller = nullptr;
    int done = 0; // 46 raised
};
} // namespace

TEST_F(qzeasyassignprompt_test, BuildsTheModalWindowWithItsTexts)
{
    EXPECT_EQ(prompt->GetTypeName(), "qzguiwindow");
    EXPECT_TRUE(prompt->IsModal());
    EXPECT_EQ(prompt->GetNaturalWidth(), 300);
    EXPECT_EQ(prompt->GetNaturalHeight(), 200);
    EXPECT_EQ(prompt->GetSizing(0), 0);
    EXPECT_EQ(prompt->GetSizing(1), 3);
    ASSERT_NE(prompt->GetCloseButton(), nullptr);
    EXPECT_EQ(prompt->GetButtonRow()->GetPlacementCode(), 6);
    EXPECT_EQ(prompt->GetPromptText()->GetPlacementCode(), 12);
    EXPECT_EQ(prompt->GetPromptText()->GetLayoutMode(), 2);
    EXPECT_EQ(prompt->GetFunctionText()->GetPlacementCode(), 7);
    EXPECT_EQ(prompt->GetFunctionText()->GetAlignment(), 2);
    EXPECT_EQ(prompt->GetNote()->GetPlacementCode(), 14);
    EXPECT_EQ(prompt->GetDetector()->GetMode(), 0);

    // Setup writes the function's name into the title, and the note lists the fixture's standard
    // keys, so a change to that list breaks this text and the refusal test's.
    Open(PromptFunctionIndex("Flaps"), false, qzeasyassignprompt::kAnyInput);
    EXPECT_EQ(qztest_Narrow(prompt->GetTitleItem()->GetText()), "Assign Function Flaps");
    EXPECT_EQ(qztest_Narrow(prompt->GetNote()->GetText()),
              "Please note that keys are limited to:\nF, G, 6, 7, 8, 9, 0");
}

TEST_F(qzeasyassignprompt_test, ChoosesThePromptAndEndLabelByKind)
{
    struct row
    {
        const char* function;
        int32_t digitalMode;
        bool unrestricted;
        int32_t kind;
        const char* prompt;
        const char* functionText;
    };

    const char* any = "Please move a switch/channel\nor press a key/button\n\nto assign to the function";
    const char* keyButton = "Please press a key/button\n\n\nto assign to the function";
    // Kinds 1 and 2 ask for a key or button for one place; kind 3 accepts any input. The label
    // depends on function, mode and restriction together: Flaps in mode 3 with kind 3 reads 'Down'
    // when restricted and 'Up' when unrestricted. Flaps in mode 0 with kind 1 shows no end, yet
    // Elevator in mode 0 with kind 2 shows 'Dn', because it has two key places whatever its mode.
    const row rows[] = {
        {"Flaps", 0, false, 3, any, "Flaps 'Down'"},
        {"Flaps", 3, false, 3, any, "Flaps 'Down'"},
        {"Flaps", 3, true, 3, any, "Flaps 'Up'"},   // a step function in the advanced set-up: the low end
        {"Flaps", 4, true, 3, any, "Flaps 'Up'"},   // a move function likewise
        {"Flaps", 0, true, 3, any, "Flaps 'Down'"}, // a toggle: the high end
        {"Flaps", 3, false, 1, keyButton, "Flaps 'Up'"},
        {"Flaps", 3, false, 2, keyButton, "Flaps 'Down'"},
        {"Flaps", 0, false, 1, keyButton, "Flaps"}, // one key: no end
        {"Elevator", 0, false, 2, keyButton, "Elevator 'Dn'"},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(std::string(r.function) + " mode " + std::to_string(r.digitalMode) + " kind " +
                     std::to_string(r.kind));
        const int32_t f = PromptFunctionIndex(r.function);
        // The mode has to be stored before Setup, which reads it from the controller to choose the
        // label. The prompt is never opened here.
        controller->SetFunctionDigitalMode(f, r.digitalMode);
        prompt->Setup(controller, f, r.unrestricted, r.kind);
        EXPECT_EQ(qztest_Narrow(prompt->GetPromptText()->GetText()), r.prompt);
        EXPECT_EQ(qztest_Narrow(prompt->GetFunctionText()->GetText()), r.functionText);
        EXPECT_EQ(qztest_Narrow(prompt->GetTitleItem()->GetText()), "Assign Function " + std::string(r.function));
    }
}

TEST_F(qzeasyassignprompt_test, AssignsAnAxisOnTheSecondTickAtItsEnd)
{
    struct row
    {
        const char* what;
        const char* function;
        std::vector<double> values;
        float sign;
    };

    // The first value is the rest position, the second the throw, the third its confirmation. For
    // Flaps the stored sign follows the end reached: -1.0 to 1.0 gives 1, the reverse gives -1.
    // Retractable-Gear turns it round, so a throw to -0.9 has direction -1 and is stored as 1.
    const row rows[] = {
        {"switch thrown low to high", "Flaps", {-1.0, 1.0, 1.0}, 1.0f},
        {"switch thrown high to low", "Flaps", {1.0, -1.0, -1.0}, -1.0f},
        {"from the centre beyond 0.8", "Flaps", {0.0, 0.85, 0.85}, 1.0f},
        {"bar style 2 stores the negated sign", "Retractable-Gear", {-1.0, 1.0, 1.0}, -1.0f},
        {"bar style 2, thrown low", "Retractable-Gear", {0.0, -0.9, -0.9}, 1.0f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        done = 0;
        const int32_t f = PromptFunctionIndex(r.function);
        // The axis is put at its rest position and polled before opening; otherwise the move from
        // 0 to -1.0 could itself count as a throw.
        device->SetAxis(4, r.values[0]);
        controller->Poll();
        Open(f, false, qzeasyassignprompt::kAnyInput);
        EXPECT_EQ(SwingAxis(4, r.values), (std::vector<bool>{true, true, false}));
        // The rows share one controller, so a later Flaps row finds output_map already at 4. The
        // count, reset for each row, and the sign, which flips between rows of the same function,
        // are what show a new assignment.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(prompt->GetLastChannel(), 4);
        EXPECT_EQ(Slot(f).output_channel_mode, qzconfiginfo_rc::kChannel);
        EXPECT_EQ(Slot(f).output_map, 4);
        EXPECT_FLOAT_EQ(Slot(f).output_sign, r.sign);
        device->SetAxis(4, 0.0);
    }
}

TEST_F(qzeasyassignprompt_test, KeepsSticksAndHighGameControllerChannelsFromOtherFunctions)
{
    struct row
    {
        const char* what;
        int32_t deviceKind;
        int32_t layout;
        bool unrestricted;
        const char* function;
        int32_t axis;
        bool assigned;
    };

    // Rows come in contrasting pairs: the same stick is refused for Flaps but taken for Elevator,
    // in the advanced set-up, or under the joystick layout. For a game controller the limit lies
    // between channels 6 and 7, and lifting the restriction lets 7 through.
    const row rows[] = {
        {"transmitter stick for Flaps", 2, qzcontroller_rc::kLayoutRc, false, "Flaps", 1, false},
        {"gamepad stick for Flaps", 2, qzcontroller_rc::kLayoutGamepad, false, "Flaps", 3, false},
        {"advanced set-up takes the stick", 2, qzcontroller_rc::kLayoutRc, true, "Flaps", 1, true},
        {"joystick layout has no reserved sticks", 2, qzcontroller_rc::kLayoutJoystick, false, "Flaps", 1, true},
        {"a stick function takes a stick", 2, qzcontroller_rc::kLayoutRc, false, "Elevator", 1, true},
        {"game controller channel 7", 1, qzcontroller_rc::kLayoutJoystick, false, "Flaps", 7, false},
        {"game controller channel 6", 1, qzcontroller_rc::kLayoutJoystick, false, "Flaps", 6, true},
        {"game controller unrestricted", 1, qzcontroller_rc::kLayoutJoystick, true, "Flaps", 7, true},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // A new controller for each row keeps one row's assignment out of the next. It comes back
        // with the transmitter layout, so the row's own layout has to be set after this call.
        MakeController(r.deviceKind);
        controller->SetDeviceType(r.layout);
        const int32_t f = PromptFunctionIndex(r.function);
        const int32_t before = Slot(f).output_map;
        Open(f, r.unrestricted, qzeasyassignprompt::kAnyInput);
        // One more tick at the end than an accepted axis needs, so a refusal is not just an
        // assignment that has yet to happen.
        SwingAxis(r.axis, {0.0, 1.0, 1.0, 1.0});
        EXPECT_EQ(prompt->IsShown(), !r.assigned);
        EXPECT_EQ(Slot(f).output_map, r.assigned ? r.axis : before);
        // A refused row leaves the prompt open. It is closed here, before the next row destroys
        // the controller it was set up with.
        prompt->SendEvent(33, nullptr);
    }
}

TEST_F(qzeasyassignprompt_test, TakesAButtonOnlyWhilePressed)
{
    const int32_t flaps = PromptFunctionIndex("Flaps");
    controller->SetFunctionDigitalMode(flaps, 0);
    // Held and polled before opening, so the prompt starts from a pressed button and the first
    // change it can see is the release.
    device->SetButton(0, true);
    controller->Poll();
    Open(flaps, false, qzeasyassignprompt::kAnyInput);
    Tick();
    Release(0);
    Release(0); // thrown from pressed to released: the detector reports it, the prompt ignores it
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 0);

    // Button B is the device's second button, so it is stored as channel 9. With mode 0 there is a
    // single place, and one press closes the prompt.
    Press(1);
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(done, 1);
    // A one-button function keeps its button in the high direction; its sub-functions follow.
    for (const char* name : {"Flaps", "Flap-Left", "Flap-Right"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Slot(PromptFunctionIndex(name)).output_channel_mode, qzconfiginfo_rc::kButtons);
        EXPECT_EQ(Slot(PromptFunctionIndex(name)).button2, kButtonB);
    }
}

TEST_F(qzeasyassignprompt_test, TwoButtonFunctionFromTheBarTakesTwoRounds)
{
    const int32_t flaps = PromptFunctionIndex("Flaps");
    // Mode 3 gives Flaps two button places, which is why the prompt stays open after the first
    // press.
    controller->SetFunctionDigitalMode(flaps, 3);
    controller->SetFunctionButton2(flaps, kButtonA); // taken by the first round, so the second place gives it up
    Open(flaps, false, qzeasyassignprompt::kAnyInput);
    // Confirms the active look before the first press, so that its absence afterwards is really
    // the blink.
    ASSERT_TRUE(prompt->IsActive());

    // The first round writes channel 8 to button1 and turns button2 from 8 into -1, since one
    // button cannot serve both ends. It raises 46 at once and moves on to the second place without
    // closing.
    Press(0);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(prompt->GetKind(), qzeasyassignprompt::kSecondInput);
    EXPECT_EQ(qztest_Narrow(prompt->GetFunctionText()->GetText()), "Flaps 'Down'");
    for (const char* name : {"Flaps", "Flap-Left", "Flap-Right"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Slot(PromptFunctionIndex(name)).button1, kButtonA);
        EXPECT_EQ(Slot(PromptFunctionIndex(name)).button2, -1);
    }
    // The blink: the active look off now and back 0.2 s later.
    EXPECT_FALSE(prompt->IsActive());
    // 0.1 s is still inside the 0.2 s blink; the further 0.11 s makes 0.21 s and passes its end.
    gui->Advance(0.1);
    EXPECT_FALSE(prompt->IsActive());
    gui->Advance(0.11);
    EXPECT_TRUE(prompt->IsActive());

    // Button A is still down from the first round. Letting it go is a change too, but a release is
    // not taken, so the second place waits for button B.
    Release(0);
    Press(1);
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Slot(flaps).button1, kButtonA);
    EXPECT_EQ(Slot(flaps).button2, kButtonB);
    EXPECT_EQ(Slot(PromptFunctionIndex("Flap-Right")).button2, kButtonB);
}

TEST_F(qzeasyassignprompt_test, ButtonIconsTakeTheirOwnPlace)
{
    const int32_t flaps = PromptFunctionIndex("Flaps");
    controller->SetFunctionDigitalMode(flaps, 3);
    // The second place already holds a different button. Opened for the first place alone, the
    // prompt must leave it untouched and close after one press, unlike an opening from the bar.
    controller->SetFunctionButton2(flaps, kButtonB);
    Open(flaps, false, qzeasyassignprompt::kFirstInput);
    Press(0);
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Slot(flaps).button1, kButtonA);
    EXPECT_EQ(Slot(flaps).button2, kButtonB);
}

TEST_F(qzeasyassignprompt_test, AssignsAllowedKeys)
{
    struct row
    {
        const char* what;
        int32_t digitalMode;
        int32_t kind;
        int32_t key;
        int32_t key1;
        int32_t key2;
    };

    const row rows[] = {
        {"keypad 5 is the digit 5", 0, 3, kKeypad5, -1, '5'},
        {"one key goes to key2", 0, 3, kKeyF, -1, kKeyF},
        {"first key icon", 3, 1, kKeyG, kKeyG, -1},
        {"second key icon", 3, 2, kKeyG, -1, kKeyG},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // A new controller for each row, so a key stored by one row cannot satisfy the next row's
        // check.
        MakeController(2);
        // The digit 5 is not among the standard keys and has to be allowed for the keypad row:
        // code 288 is turned into '5' and stored as that. The list is global, so the end of the
        // loop restores it; otherwise each row would append another '5'.
        qzcontroller_rc_allowed_keys.PushBack('5');
        done = 0;
        const int32_t flaps = PromptFunctionIndex("Flaps");
        controller->SetFunctionDigitalMode(flaps, r.digitalMode);
        Open(flaps, false, r.kind);
        // 1 means the prompt used the key itself; 3, seen in the tests without a function or
        // controller, means it got the window's handling. No tick is needed, as keys do not go
        // through the detector.
        EXPECT_EQ(prompt->OnKeyDown(r.key, 0, 0), 1);
        EXPECT_FALSE(prompt->IsShown());
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Slot(flaps).output_channel_mode, qzconfiginfo_rc::kKeys);
        EXPECT_EQ(Slot(flaps).key1, r.key1);
        EXPECT_EQ(Slot(flaps).key2, r.key2);
        qzcontroller_rc_SetStandardAllowedKeys();
    }
}

TEST_F(qzeasyassignprompt_test, TwoKeyFunctionFromTheBarWaitsForTheSecondKey)
{
    const int32_t elevator = PromptFunctionIndex("Elevator");
    // The second place starts with G and the first press sets it to 0, even though that press is
    // F. The G found at the end can therefore come from nowhere but the second press.
    controller->SetFunctionKey2(elevator, kKeyG);
    Open(elevator, false, qzeasyassignprompt::kAnyInput);
    EXPECT_EQ(prompt->OnKeyDown(kKeyF, 0, 0), 1);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(prompt->GetKind(), qzeasyassignprompt::kSecondInput);
    EXPECT_EQ(Slot(elevator).key1, kKeyF);
    EXPECT_EQ(Slot(elevator).key2, 0);
    EXPECT_FALSE(prompt->IsActive()); // blinking

    // No clock step separates the two presses, so the prompt closes while the blink is still
    // pending.
    EXPECT_EQ(prompt->OnKeyDown(kKeyG, 0, 0), 1);
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Slot(elevator).key1, kKeyF);
    EXPECT_EQ(Slot(elevator).key2, kKeyG);

    // The second key came within the blink: the next opening shows the prompt active and keeps it so.
    Open(elevator, false, qzeasyassignprompt::kFirstInput);
    // 0.3 s is longer than the 0.2 s blink, so a timer left over from the previous opening would
    // have fired by now.
    gui->Advance(0.3);
    EXPECT_TRUE(prompt->IsActive());
}

TEST_F(qzeasyassignprompt_test, RefusesOtherKeysOnTheConsoleAndStaysOpen)
{
    const int32_t flaps = PromptFunctionIndex("Flaps");
    // A copy, so the closing checks compare with the slot as it was before the prompt opened.
    const qzconfiginfo_rc before = Slot(flaps);
    Open(flaps, false, qzeasyassignprompt::kAnyInput);
    // An unrelated message shown first: the prompt may remove its own list line from the console
    // but must leave this one in place.
    console.ShowConsoleMessage(0, AssignText("Engine started"), {1.0, 1.0, 1.0, 1.0}, 6.0);
    prompt->OnKeyDown(kKeyX, 0, 0);
    prompt->OnKeyDown(kKeyX + 1, 0, 0);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 0);

    // The key's name comes from the same lookup as the program's key texts, so the test does not
    // depend on how that key is labelled.
    const std::string refusedX =
        "You cannot assign the key '" + qztest_Narrow(qzsyskeycodes_GetKeyText(kKeyX, false)) + "' !";
    const std::string refusedY =
        "You cannot assign the key '" + qztest_Narrow(qzsyskeycodes_GetKeyText(kKeyX + 1, false)) + "' !";
    const std::string available = "Available keys: F, G, 6, 7, 8, 9, 0";
    // Two refusals leave four lines, not five. After X the console ends with the key list; Y's
    // refusal takes that line out, adds its own and appends the list again, so it appears once and
    // last.
    EXPECT_EQ(console.Texts(), (std::vector<std::string>{"Engine started", refusedX, refusedY, available}));
    ASSERT_EQ(console.lines.size(), 4u);
    // A refusal stays for 5 seconds and the key list for 6, so the list outlasts the refusal above
    // it.
    EXPECT_DOUBLE_EQ(console.lines[2].seconds, 5.0);
    EXPECT_DOUBLE_EQ(console.lines[3].seconds, 6.0);
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(console.lines[i].slot, 0);
        EXPECT_DOUBLE_EQ(console.lines[i].colour.x, 1.0);
        EXPECT_DOUBLE_EQ(console.lines[i].colour.y, 0.1);
        EXPECT_DOUBLE_EQ(console.lines[i].colour.z, 0.1);
        EXPECT_DOUBLE_EQ(console.lines[i].colour.w, 1.0);
    }

    // Escape is refused too, then closes the prompt through its close button without a change.
    prompt->OnKeyDown(kKeyEscape, 0, 0);
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(Slot(flaps).output_channel_mode, before.output_channel_mode);
    EXPECT_EQ(Slot(flaps).key2, before.key2);
}

TEST_F(qzeasyassignprompt_test, CancelClosesWithoutAChange)
{
    const int32_t flaps = PromptFunctionIndex("Flaps");
    Open(flaps, false, qzeasyassignprompt::kAnyInput);
    // Event 5 is a press of the button, so this takes the same route as a user's click.
    prompt->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(prompt->IsShown());
    // The axis goes to its end after the closing: a prompt that is no longer shown must not take
    // it, and cancelling must not have counted as done.
    device->SetAxis(4, 1.0);
    Tick();
    Tick();
    EXPECT_EQ(done, 0);
    EXPECT_NE(Slot(flaps).output_map, 4);
}

TEST_F(qzeasyassignprompt_test, BadSetupsTakeNothing)
{
    // No function: nothing is taken, keys get only the window's handling.
    Open(-1, false, qzeasyassignprompt::kAnyInput);
    // The same kind of swing assigns an axis to Flaps in the tests above; with function -1 it must
    // leave the prompt open and raise nothing.
    SwingAxis(4, {0.0, 1.0, 1.0, 1.0});
    EXPECT_EQ(prompt->OnKeyDown(kKeyF, 0, 0), 3);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(console.lines.empty());
    prompt->SendEvent(33, nullptr);

    // A digital mode from a damaged file is set back to toggle.
    const int32_t flaps = PromptFunctionIndex("Flaps");
    // Slot gives read access, so the bad mode is put in by copying the slot, changing one field
    // and writing the whole slot back.
    qzconfiginfo_rc slot = Slot(flaps);
    slot.digital_mode = 9;
    controller->SetSlot(flaps, slot);
    // Setup makes the repair and stores it in the controller's slot, so it is done before the
    // prompt is ever shown.
    prompt->Setup(controller, flaps, false, qzeasyassignprompt::kAnyInput);
    EXPECT_EQ(Slot(flaps).digital_mode, 0);
}

TEST_F(qzeasyassignprompt_test, ForgetsTheControllerARebuildDeletes)
{
    qztest_controllerhost host;
    // The registry builds its own controller from the scripted device, separate from the
    // fixture's. That lets the registry delete the one the prompt holds while the fixture's stays
    // valid for TearDown.
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    qzcontroller_rc* registered = qzcontrollers_GetAt(0);
    ASSERT_NE(registered, nullptr);
    Calibrate(*registered);
    prompt->Setup(registered, PromptFunctionIndex("Flaps"), false, qzeasyassignprompt::kAnyInput);
    prompt->SendEvent(32, nullptr);

    // Deleted while the prompt is open: the sanitizer sees any later use.
    qzcontrollers_destroy_all();
    EXPECT_EQ(prompt->GetController(), nullptr);
    for (double v : {0.0, 1.0, 1.0, 1.0})
    {
        device->SetAxis(4, v);
        // The clock alone runs the prompt's timer. Tick would also poll the fixture's controller,
        // which the prompt was not given.
        gui->Advance(0.021);
    }
    EXPECT_EQ(prompt->OnKeyDown(kKeyF, 0, 0), 3);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(qzeasyassignprompt_test, AssignsThroughTheVirtualStick)
{
    qzmemory_Destroy(controller);
    // The skip below returns before a new controller exists, and TearDown destroys whatever this
    // member holds, so leaving the old pointer would destroy it twice. The device pointer is stale
    // from here on as well, hence the direct use of the stick.
    controller = nullptr;
    qzsysinputdevice::DeleteDevices();
    qztest_virtualstick stick(qztest_virtualstick::Describe("Prompt Test Stick", 6, 4, 0));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    controller = qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo());
    controller->ResetAll();
    Calibrate(*controller);

    // A button: one press of button 2 held for two ticks.
    const int32_t smoke = PromptFunctionIndex("Smoke");
    controller->SetFunctionDigitalMode(smoke, 0);
    Open(smoke, false, qzeasyassignprompt::kAnyInput);
    // A tick with the button up gives the detector its starting state; the two after the press are
    // the change and its confirmation.
    Tick();
    stick.GetStick().SetButton(2, true);
    Tick();
    Tick();
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(Slot(smoke).output_channel_mode, qzconfiginfo_rc::kButtons);
    // The channel is worked out from the controller's first button channel, because this device
    // does not have the scripted one's eight axes. Mode 0 has one place, so the button goes to
    // button2.
    EXPECT_EQ(Slot(smoke).button2, controller->GetFirstButtonChannel() + 2);
    stick.GetStick().SetButton(2, false);
    Tick();

    // An axis swung from one end to the other.
    const int32_t airbrake = PromptFunctionIndex("Airbrake");
    // Moved to the low end and polled before opening, so the swing to the other end is the one
    // change the prompt sees.
    stick.GetStick().SetAxis(5, -32768);
    controller->Poll();
    Open(airbrake, false, qzeasyassignprompt::kAnyInput);
    Tick();
    stick.GetStick().SetAxis(5, 32767);
    Tick();
    Tick();
    EXPECT_FALSE(prompt->IsShown());
    // The count was not reset after the button part: one for Smoke and one for Airbrake.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Slot(airbrake).output_channel_mode, qzconfiginfo_rc::kChannel);
    EXPECT_EQ(Slot(airbrake).output_map, 5);
    EXPECT_FLOAT_EQ(Slot(airbrake).output_sign, 1.0f);
}
