/*
 * Drives key and mouse events through the input functions and checks what reaches the controllers,
 * the GUI, the command queue and the pause. A recording host answers for the GUI and the window
 * with results the test chooses, and its call list shows what was asked and in which order. The
 * fixture gives pilot 0 the keyboard/mouse controller and resets the global input state, so a test
 * starts idle. Key tests press with HandleKey and read a function's key input or its value after a
 * controller step; mouse tests start and stop steering with Click. The state outlives a test, so a
 * pointer to a test's local object has to be taken back before that test returns.
 */
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_state.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_defaults.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_controllershost.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_programinputhost.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"
#include "system/qzsysinputdevice.h"
#include "system/qzsysinputdevice_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kInputKeyW = 87;
constexpr int32_t kKeyS = 83;
constexpr int32_t kKeyQ = 81;
constexpr int32_t kKeyE = 69;

// Records what input handling asks of the GUI, the consoles and the window.
class input_host : public qzsim_inputhost
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        // The clicks at 400, 300 in the tests fall on the centre of this window.
        width = 800;
        height = 600;
    }

    // Logs the kind and the position; the last two arguments are dropped, so no expectation
    // depends on them. With guiResult 0 the event goes on to the steering code, with 1 the GUI
    // keeps it.
    int32_t OfferGuiMouse(int32_t kind, int32_t x, int32_t y, int32_t, int32_t) override
    {
        calls.push_back("gui " + std::to_string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
        return guiResult;
    }

    int32_t OfferFocusKey(int32_t key, int32_t flags, int32_t character) override
    {
        // The character is appended only when it is not 0: E gives "focus 69 0 101", while a key
        // without a character ends after its flags, as in "focus 2048 0".
        calls.push_back("focus " + std::to_string(key) + " " + std::to_string(flags) +
                        (character != 0 ? " " + std::to_string(character) : std::string()));
        return focusResult;
    }

    void ShowFocusFrame() override { calls.push_back("frame"); }

    void ShowConsoleMessage(int32_t slot, const qzstring& text, const qzvector4d& colour, double seconds) override
    {
        // Seconds are cut to a whole number, and the colour is judged by x alone: below 0.5 it
        // reads green, otherwise yellow.
        calls.push_back("console " + std::to_string(slot) + " " + qztest_Narrow(text) + " " +
                        std::to_string(int(seconds)) + (colour.x < 0.5 ? " green" : " yellow"));
    }

    void CaptureMouse(bool capture) override { calls.push_back(capture ? "capture" : "release"); }

    // Returns the log and empties it, so the next expectation covers just the calls made after
    // this one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    int32_t guiResult = 0;
    int32_t focusResult = -1;
};

// Pilot 0 with an aircraft in the scene and the keyboard/mouse controller, the only one registered (no input
// devices); the input state, the pause and the mouse counters start clean and are left clean.
class input_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The devices go before the rebuild, so that index 0 of the rebuilt list is the
        // keyboard/mouse controller and not something made for a device.
        qzsysinputdevice::DeleteDevices();
        qzcontrollers_rebuild();
        keyboard = qzcontrollers_GetAt(0);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use keyboard
        // without checking it.
        ASSERT_NE(keyboard, nullptr);
        ASSERT_NE(keyboard->GetMouseDevice(), nullptr);
        qzsim::ResetInput();
        qzsim::SetInputHost(&host);
        qzsim_frame::Get().paused = false;
        qzsysinputdevice_mouse::Get().SetPosition(0, 0);
        qzgui_MouseX = 0;
        qzgui_MouseY = 0;
        // The index expression stands here for its side effect: it puts model 5 into the scene, so
        // the id given to the pilot next belongs to an existing aircraft.
        scene.models[5];
        pilot.SetAircraftId(5);
        pilot.SetController(keyboard);
        qzsim::SetPlayer(0, &pilot);
        // The second pilot fills its slot but is given neither aircraft nor controller here; tests
        // that need a second flyer add these and raise the active count.
        qzsim::SetPlayer(1, &second);
    }

    void TearDown() override
    {
        // Keys such as Q are key commands too: what they posted must not run in a later test's frame.
        qzsim::GetCommandQueue().Clear();
        // The slots hold pointers to members of this fixture, so they are emptied before those
        // members are destroyed.
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::SetInputHost(nullptr);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = false;
        qzsysinputdevice_mouse::Get().SetPosition(0, 0);
        qzsysinputdevice_mouse::Get().SetSensitivity(1.0f);
        qzgui_MouseX = 0;
        qzgui_MouseY = 0;
        // Comes after the slots are emptied: the controllers are deleted with this, and a pilot
        // still in a slot would offer a stale pointer.
        controllers.reset();
        qzsysinputdevice::DeleteDevices();
    }

    // A press, the given number of moves and a release, all at one spot. The moves have zero
    // deltas, so they leave the mouse counters alone, and what separates a click from a drag here
    // is the number of move events, not a distance.
    void Click(int32_t moves)
    {
        qzsim::HandleMouse(qzsim::kMouseLeftPress, 400, 300, 0, 0, 0, 0);
        for (int32_t i = 0; i < moves; ++i)
        {
            qzsim::HandleMouse(qzsim::kMouseMove, 400, 300, 0, 0, 0, 0);
        }
        qzsim::HandleMouse(qzsim::kMouseLeftRelease, 400, 300, 0, 0, 0, 0);
    }

    int32_t Function(const char* name) const { return keyboard->FindFunction(qzstring::ConstructFromChars(64, name)); }

    float KeyInput(const char* function) const { return keyboard->GetKeyInput(Function(function)); }

    // The function's value after dt seconds of the controller's per-frame step.
    float StepValue(const char* function, double dt)
    {
        // StepDigital comes before Update, so the value read at the end includes what the keys did
        // during dt. With dt 0 no time passes and the call reads the present value.
        keyboard->StepDigital(dt);
        keyboard->Update(dt, 0.0);
        return keyboard->GetFunctionValueAt(Function(function));
    }

    // Constructed with the fixture, so it exists before SetUp rebuilds the controllers. The
    // pointer lets TearDown, or a test, destroy it ahead of the other members.
    std::unique_ptr<qztest_controllerhost> controllers = std::make_unique<qztest_controllerhost>();
    input_host host;
    qzsim_fakescene scene;
    qzsimplayer pilot{0, nullptr};
    qzsimplayer second{1, nullptr};
    // Borrowed from the controller registry, which deletes it. After the registry is destroyed or
    // rebuilt the pointer is stale and has to be fetched again with qzcontrollers_GetAt.
    qzcontroller_rc* keyboard = nullptr;
};

using qzsim_HandleKey = input_fixture;
using qzsim_MouseSteering = input_fixture;
using qzsim_controllershost_pilots = input_fixture;
using qzsim_programframehost_pause = input_fixture;
using qzsim_shellsimulator_leave = input_fixture;
} // namespace

TEST_F(qzsim_HandleKey, OnlyTheFirstPressOfAHeldKeyReachesTheControllers)
{
    qzsim::HandleKey(kInputKeyW, 0, 'w');
    EXPECT_EQ(qzsim::GetInput().pressed_keys[kInputKeyW], 1);
    EXPECT_EQ(KeyInput("Throttle"), 1.0f);
    // The controller's key is let go while the pressed flag stays set. If the repeat on the next
    // line still reached the controller, the input would go back to 1.
    keyboard->OnKeyUp(kInputKeyW, 0, -2);
    qzsim::HandleKey(kInputKeyW, 0, 'w'); // the shell's repeat
    EXPECT_EQ(KeyInput("Throttle"), 0.0f);

    // The result tells whether a flag was set: true the first time, false once it is cleared, and
    // false for -1 and kKeyCount, the indices just outside the table.
    EXPECT_TRUE(qzsim::ClearPressedKey(kInputKeyW));
    EXPECT_FALSE(qzsim::ClearPressedKey(kInputKeyW));
    EXPECT_FALSE(qzsim::ClearPressedKey(-1));
    EXPECT_FALSE(qzsim::ClearPressedKey(qzsim_inputstate::kKeyCount));
    qzsim::HandleKey(kInputKeyW, 0, 'w');
    EXPECT_EQ(KeyInput("Throttle"), 1.0f);
    qzsim::ReleaseControllerKey(kInputKeyW);
    EXPECT_EQ(KeyInput("Throttle"), 0.0f);

    qzsim::HandleKey(-5, 0, 0); // outside the table: no flag, no crash
    qzsim::HandleKey(qzsim_inputstate::kKeyCount, 0, 0);
    qzsim::ClearPressedKeys();
    EXPECT_EQ(qzsim::GetInput().pressed_keys[kInputKeyW], 0);
}

TEST_F(qzsim_HandleKey, CtrlSRequestsAScreenshotAndGoesNoFurther)
{
    qzsim::HandleKey(kKeyS, qzsim::kFlagCtrl, 0);
    // 's' is 115, not 83, so the lower-case code must be caught as well. Two presses leave the
    // request at 1: it is a flag and not a count.
    qzsim::HandleKey('s', qzsim::kFlagCtrl, 0);
    EXPECT_EQ(qzsim::GetInput().screenshot_request, 1);
    EXPECT_EQ(qzsim::GetInput().pressed_keys[kKeyS], 0);
    // An empty log shows that even the focused GUI item was not offered the key.
    EXPECT_TRUE(host.Take().empty());
    qzsim::HandleKey(kKeyS, qzsim::kFlagCtrl | qzsim::kFlagShift, 0); // not Ctrl alone: a plain key
    EXPECT_EQ(qzsim::GetInput().pressed_keys[kKeyS], 1);
}

TEST_F(qzsim_HandleKey, TheFocusedItemsResultDecidesWhetherControllersGetTheKey)
{
    // Results 1 and 2 keep the key from the controllers, and 2 also asks for the focus frame. With
    // -1, 0 and 3 the key goes on.
    const std::pair<int32_t, bool> cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& [result, reaches] : cases)
    {
        SCOPED_TRACE(result);
        host.focusResult = result;
        // Both memories of the previous round have to go. A flag left set would make the next
        // press a repeat, and a key left down on the controller would keep Rudder away from 0
        // although nothing arrived.
        qzsim::ClearPressedKeys();
        keyboard->OnKeyUp(kKeyE, 0, -2);
        qzsim::HandleKey(kKeyE, 0, 'e');
        EXPECT_EQ(KeyInput("Rudder") != 0.0f, reaches);
        std::vector<std::string> expected{"focus 69 0 101"}; // with the character the key types
        if (result == 2)
        {
            expected.push_back("frame");
        }
        EXPECT_EQ(host.Take(), expected);
    }
    // The Shift flag is folded into the code: 263 arrives as 270 with flags 0. Both keys have
    // character 0, so no third number is logged.
    qzsim::HandleKey(263, qzsim::kFlagShift, 0); // Shift+TAB reaches the item as back-tab
    qzsim::HandleKey(2048, 2048, 0);             // Alt alone carries no flags there
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"focus 270 0", "focus 2048 0"}));
}

// With the program's hosts, Space on a focused item presses it and its release clicks it, and a key the GUI used
// never reaches the controllers; a key the GUI has no use for still does.
TEST_F(qzsim_HandleKey, SpaceClicksTheFocusedItemThroughTheProgramsHostsAndStopsThere)
{
    qztest_gui gui;
    qzsim_programinputhost programHost;
    qzsim::SetInputHost(&programHost);
    qzsim_shellsimulator simulator;
    qztest_guiitem* button = qztest_gui::AddItem(100, 100, 40, 20);
    button->SetFocusMode(1);
    button->SendEvent(57, nullptr);
    // Without the focus the Space below would not go to the button. The events up to here are
    // dropped afterwards, so the list holds just what the key causes.
    ASSERT_EQ(qzgui_Focus, button);
    button->events.clear();

    qzsim::HandleKey(303, 0, ' ');
    EXPECT_EQ(button->Buttons(), std::vector<int>{3});
    // A key the GUI used leaves no flag behind, so the next Space is not mistaken for a repeat.
    EXPECT_EQ(qzsim::GetInput().pressed_keys[303], 0);
    // The release is offered to the GUI by a call of its own. It adds 4 and 5 to the 3 left by the
    // press.
    EXPECT_TRUE(simulator.OfferGuiKey(303, 0, ' '));
    EXPECT_EQ(button->Buttons(), (std::vector<int>{3, 4, 5}));

    // Keys outside the table reach the GUI and go no further.
    for (int32_t key : {-1, 4096, 100000})
    {
        qzsim::HandleKey(key, 0, 0);
        EXPECT_FALSE(simulator.OfferGuiKey(key, 0, 0)) << key;
    }
    // The button still has the focus but no use for E, so the key passes through the real GUI code
    // to the rudder.
    qzsim::HandleKey(kKeyE, 0, 'e');
    EXPECT_NE(KeyInput("Rudder"), 0.0f);

    // Focus navigation switches the focus mark on; the end of mouse steering hands the focus back to the root.
    qzgui_ShowFocus = 0;
    programHost.ShowFocusFrame();
    EXPECT_EQ(qzgui_ShowFocus, 1);
    programHost.FocusGuiRoot();
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    EXPECT_EQ(button->GetFocusPath(), 0);
    qzgui_ShowFocus = 0;
    // programHost is destroyed when this test returns, before TearDown runs, so the fixture's host
    // is put back here.
    qzsim::SetInputHost(&host);
}

TEST_F(qzsim_HandleKey, CtrlKeysReachTheSecondPilotsControllerWithoutTheFlag)
{
    qzsim::HandleKey(kInputKeyW, qzsim::kFlagCtrl, 0);
    EXPECT_EQ(KeyInput("Throttle"), 0.0f); // a key with modifiers moves nothing on pilot 0's controller
    // Without this the second Ctrl+W could be dropped as a repeat of the first.
    qzsim::ClearPressedKeys();
    // Both pilots now share one controller, so the same key input that stayed at 0 shows the new
    // route. The active pilot count is not raised for this.
    second.SetController(keyboard);
    qzsim::HandleKey(kInputKeyW, qzsim::kFlagCtrl, 0);
    EXPECT_EQ(KeyInput("Throttle"), 1.0f);
}

TEST_F(qzsim_HandleKey, DefaultKeysWorkThrottleAndRudder)
{
    const float idle = StepValue("Throttle", 0.0);
    qzsim::HandleKey(kInputKeyW, 0, 'w');
    // A quarter of a second has to raise the throttle by more than 0.4, which means faster than
    // 1.6 per second.
    EXPECT_GT(StepValue("Throttle", 0.25), idle + 0.4f);
    // W is let go on the controller and its flag cleared before S is pressed, so the two keys do
    // not work against each other.
    qzsim::ReleaseControllerKey(kInputKeyW);
    qzsim::ClearPressedKey(kInputKeyW);
    const float half = StepValue("Throttle", 0.0);
    qzsim::HandleKey(kKeyS, 0, 's');
    EXPECT_LT(StepValue("Throttle", 0.1), half);

    qzsim::HandleKey(kKeyE, 0, 'e');
    EXPECT_GT(StepValue("Rudder", 0.1), 0.1f);
    qzsim::ReleaseControllerKey(kKeyE);
    // Twenty steps of 0.1 give the rudder two seconds to come back. Otherwise Q would start from
    // E's positive deflection and might not get below -0.1 in its one step.
    for (int i = 0; i < 20; ++i)
    {
        StepValue("Rudder", 0.1); // springs back
    }
    qzsim::HandleKey(kKeyQ, 0, 'q');
    EXPECT_LT(StepValue("Rudder", 0.1), -0.1f);
}

TEST_F(qzsim_HandleKey, AKeyThePilotsControllerBindsRunsNoKeyCommand)
{
    // Q is the keyboard controller's left rudder and the key command "Sound On/Off".
    qzsim::HandleKey(kKeyQ, 0, 'q');
    EXPECT_LT(StepValue("Rudder", 0.1), -0.1f);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);

    // Pilot 1's keyboard takes Ctrl+Q; Q alone is pilot 0's again.
    qzsim::ClearPressedKeys();
    qzsim::SetActivePlayerCount(2);
    second.SetController(keyboard);
    qzsim::HandleKey(kKeyQ, qzsim::kFlagCtrl, 0);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);

    // A controller with the rudder on an axis leaves Q to the key command.
    const qztest_controller_ptr stick(qzcontroller_rc::ConstructCopy(*keyboard));
    ASSERT_NE(stick, nullptr);
    // The copy starts with the keyboard's bindings, Q among them. The table has to replace them,
    // which BindsKey then confirms.
    stick->ApplyDefaultTable(qzcontroller_rc_defaults::Get(qzcontroller_rc_defaults::table::joystick_rz));
    EXPECT_FALSE(stick->BindsKey(kKeyQ));
    pilot.SetController(stick.get());
    qzsim::ClearPressedKeys();
    qzsim::HandleKey(kKeyQ, 0, 'q');
    // The command is posted and left waiting, so the sound setting is not touched; TearDown clears
    // the queue.
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    // stick is destroyed when this test returns, so the pilot must not keep its address.
    pilot.SetController(keyboard);
    second.SetController(nullptr);
}

TEST_F(qzsim_MouseSteering, OnlyAnActivePilotWithTheMouseControllerSteers)
{
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), 0);
    pilot.SetController(nullptr);
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), -1);
    second.SetController(keyboard);
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), -1); // pilot 1 does not fly
    // Holding the mouse controller was not enough. The second pilot steers once there is also an
    // aircraft for it in the scene and its slot is among the active ones.
    scene.models[6];
    second.SetAircraftId(6);
    qzsim::SetActivePlayerCount(2);
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), 1);

    controllers.reset(); // the registry deletes its controllers: the pilots' pointers are stale
    // The second pilot still holds the address of a deleted controller, so this has to answer -1
    // without reading through that pointer.
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), -1);
    EXPECT_FALSE(qzsim::BeginMouseSteering());
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(qzsim::GetInput().captured);
    second.SetController(nullptr);
    pilot.SetController(nullptr);
}

TEST_F(qzsim_MouseSteering, AClickStartsSteeringAndTheNextEndsIt)
{
    // Starting from a pause shows both directions: beginning to steer resumes the simulation and
    // ending it pauses again.
    qzsim_frame::Get().paused = true;
    Click(0);
    // A reference to the live state, so the later expectations see each change without fetching it
    // again.
    const qzsim_inputstate& input = qzsim::GetInput();
    EXPECT_EQ(input.input_state, qzsim_inputstate::kSteering);
    EXPECT_TRUE(input.captured);
    EXPECT_FALSE(input.gui_input);
    EXPECT_EQ(qzgui_PointerAlpha, 0.0f);
    EXPECT_FALSE(qzsim_frame::Get().paused);
    // The GUI is offered the press (3) and the release (2) first. Steering starts on the release,
    // once the GUI has declined it, so the capture and the message come last.
    EXPECT_EQ(host.Take(),
              (std::vector<std::string>{"gui 3 400 300", "gui 2 400 300", "capture",
                                        "console 0 Press left mouse button to release mouse from steering 6 yellow"}));

    qzsim::HandleMouse(qzsim::kMouseRightPress, 400, 300, 0, 0, 0, 0); // the right button does not end it
    qzsim::HandleMouse(qzsim::kMouseMove, 10, 20, 0, 0, 0, 0);
    EXPECT_EQ(input.input_state, qzsim_inputstate::kSteering);
    EXPECT_TRUE(host.Take().empty()); // no event reaches the GUI while steering

    // The GUI keeps the pointer where steering took it; the release that ends steering comes there.
    qzgui_MouseX = 120;
    qzgui_MouseY = 80;
    Click(0);
    EXPECT_EQ(input.input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(input.captured);
    EXPECT_TRUE(input.gui_input);
    EXPECT_TRUE(qzsim_frame::Get().paused);
    // Click passes 400, 300, but the GUI gets its own pointer position, 120, 80. There is no "gui
    // 3" entry, since the press still belonged to steering.
    EXPECT_EQ(host.Take(),
              (std::vector<std::string>{
                  "gui 2 120 80", "release",
                  "console 0 Simulation paused. Press left mouse button to activate mouse steering 600 green"}));

    // Starts steering a second time, so that the double-click has something to end.
    Click(0);
    qzsim::HandleMouse(qzsim::kMouseLeftDouble, 400, 300, 0, 0, 0, 0); // a double-click ends it too
    EXPECT_EQ(input.input_state, qzsim_inputstate::kIdle);
    EXPECT_TRUE(qzsim_frame::Get().paused);
    // ... and its release leaves it ended: the pointer stays free for the menus.
    qzsim::HandleMouse(qzsim::kMouseLeftRelease, 400, 300, 0, 0, 0, 0);
    EXPECT_EQ(input.input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(input.captured);
    EXPECT_TRUE(qzsim_frame::Get().paused);
}

TEST_F(qzsim_MouseSteering, ThreeMovesAreStillAClickFourAreADrag)
{
    const std::pair<int32_t, int32_t> cases[] = {{3, qzsim_inputstate::kSteering}, {4, qzsim_inputstate::kIdle}};
    for (const auto& [moves, state] : cases)
    {
        SCOPED_TRACE(moves);
        // Without the reset the second case would begin while steering, and an idle result would
        // no longer prove that four moves make a drag.
        qzsim::ResetInput();
        Click(moves);
        EXPECT_EQ(qzsim::GetInput().input_state, state);
    }
}

TEST_F(qzsim_MouseSteering, WithoutAMousePilotAClickChangesNothing)
{
    pilot.SetController(nullptr);
    qzsim_frame::Get().paused = true;
    Click(0);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_TRUE(qzsim_frame::Get().paused);
    // The GUI is offered both events as usual, but no capture and no message follow.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"gui 3 400 300", "gui 2 400 300"}));
}

TEST_F(qzsim_MouseSteering, TheGuiTakesWhatItUsesWhileIdle)
{
    host.guiResult = 1;
    Click(0);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    // The GUI took the press, so it is not remembered as held and the release cannot complete a
    // click.
    EXPECT_FALSE(qzsim::GetInput().left_held);
}

TEST_F(qzsim_MouseSteering, MovesFeedTheCountersWithinTheirLimits)
{
    qzsysinputdevice_mouse& mouse = qzsysinputdevice_mouse::Get();
    Click(0);
    EXPECT_EQ(mouse.GetX(), 0);
    // One pixel counts 15 at sensitivity 1: 10 gives 150 and -3 gives -45.
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, 10, -3, 0, 0);
    EXPECT_EQ(mouse.GetX(), 150);
    EXPECT_EQ(mouse.GetY(), -45);

    // 15 × 0.5 = 7.5 per pixel, truncated toward zero on each event.
    mouse.SetSensitivity(0.5f);
    mouse.SetPosition(0, 0);
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, 1, -1, 0, 0);
    EXPECT_EQ(mouse.GetX(), 7);
    EXPECT_EQ(mouse.GetY(), -7);

    mouse.SetSensitivity(1.0f);
    // Unlimited, a hundred moves of 1000 pixels would add 1,500,000. The counters have to stop at
    // 32768 and -32768.
    for (int i = 0; i < 100; ++i)
    {
        qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, 1000, -1000, 0, 0);
    }
    EXPECT_EQ(mouse.GetX(), 32768);
    EXPECT_EQ(mouse.GetY(), -32768);
    // The smallest int32_t times 15 does not fit into 32 bits. The counter must end at its lower
    // limit and not wrap round to a positive value.
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, std::numeric_limits<int32_t>::min(), 0, 0, 0);
    EXPECT_EQ(mouse.GetX(), -32768);

    // A sensitivity no file should hold moves nothing rather than overflowing.
    mouse.SetSensitivity(std::numeric_limits<float>::quiet_NaN());
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, 5, 5, 0, 0);
    EXPECT_EQ(mouse.GetX(), -32768);
    EXPECT_EQ(mouse.GetY(), -32768);

    Click(0); // ending and starting again zeroes them
    Click(0);
    EXPECT_EQ(mouse.GetX(), 0);
    EXPECT_EQ(mouse.GetY(), 0);
}

TEST_F(qzsim_MouseSteering, TheMouseWorksAileronAndElevator)
{
    Click(0);
    // 1000 pixels at 15 each add 15000, a little under half the limit of 32768. As no limit is
    // reached, the opposite move below brings the aileron back to 0.
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, 1000, 0, 0, 0);
    EXPECT_GT(StepValue("Aileron", 0.0), 0.2f);
    EXPECT_NEAR(StepValue("Elevator", 0.0), 0.0f, 1e-6f);
    qzsim::HandleMouse(qzsim::kMouseMove, 0, 0, -1000, 1000, 0, 0);
    EXPECT_NEAR(StepValue("Aileron", 0.0), 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(StepValue("Elevator", 0.0)), 0.2f);
}

TEST_F(qzsim_MouseSteering, TheFrameHintEndsSteeringAndWaitsForAClick)
{
    Click(0);
    host.Take();
    qzsim::ShowMouseSteeringHint(0);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_TRUE(qzsim_frame::Get().paused);
    const std::string activate =
        "console 0 Simulation paused. Press left mouse button to activate mouse steering 600 green";
    // The same message appears before and after steering is ended. The GUI gets its release at 0,
    // 0 because the fixture put its pointer there.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{activate, "gui 2 0 0", "release", activate}));
}

TEST_F(qzsim_controllershost_pilots, RefreshGivesThePilotTheKeyboardAndMouse)
{
    // The pilot starts without a controller, so the one found after the refresh must have been
    // assigned by it.
    pilot.SetController(nullptr);
    qzsim_controllershost programHost(nullptr);
    qzcontrollers_SetHost(&programHost);
    EXPECT_EQ(programHost.GetPilot(2), nullptr);
    qzsim::SetPlayer(1, nullptr);
    EXPECT_EQ(programHost.GetPilot(1), nullptr); // an empty slot
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    qzcontrollers_refresh_assignments();
    // The pointer fetched in SetUp died with qzcontrollers_destroy_all, so the rebuilt controller
    // is fetched anew.
    keyboard = qzcontrollers_GetAt(0);
    EXPECT_EQ(pilot.GetController(), keyboard);
    EXPECT_EQ(qztest_Narrow(pilot.GetConfig().unique_controller_id), "00000001");
    EXPECT_EQ(qzsim::GetMouseSteeringPlayer(), 0);

    qzsim::HandleKey(kInputKeyW, 0, 'w');
    EXPECT_TRUE(programHost.IsMouseInteractionIdle());
    programHost.ClearPressedKeys();
    EXPECT_EQ(qzsim::GetInput().pressed_keys[kInputKeyW], 0);
    EXPECT_EQ(programHost.GetTransmitterReliability(), 1.0);
    programHost.GetPilot(0)->ReleaseController(); // the remembered device stays
    EXPECT_EQ(pilot.GetController(), nullptr);
    EXPECT_EQ(qztest_Narrow(programHost.GetPilot(0)->GetUniqueControllerId()), "00000001");
    // programHost is local to this test, so the registry gets the fixture's host back before it is
    // destroyed.
    qzcontrollers_SetHost(controllers.get());
}

TEST_F(qzsim_programframehost_pause, TheFrameWaitsForTheFirstClick)
{
    qzsim_frame& frame = qzsim_frame::Get();
    // A copy of the whole global frame. Assigning it back at the end also removes the pointers to
    // the local host and scene set below.
    const qzsim_frame saved = frame;
    qzscene modelScene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&modelScene, qzstring_u8("aircraft"));
    modelScene.AddSceneModel(aircraft, 0, 0, 0, 0);
    // modelScene chose the id; it is entered in the fake scene too, so that the pilot's aircraft
    // exists in both.
    scene.models[aircraft->id];
    pilot.SetAircraftId(aircraft->id);
    qzsim_programframehost frameHost(nullptr, &modelScene);
    frame.SetHost(&frameHost);
    frame.SetScene(&modelScene);
    frame.Activate(); // steering starts, and the first frame stops it until a click
    frame.FrameStep(1.0, 1.0 / 60.0, nullptr);
    // The time after the first frame is the baseline: while waiting for the click, another frame
    // must leave it unchanged.
    const double waiting = frame.simulation_time;
    frame.FrameStep(1.1, 1.0 / 60.0, nullptr);
    EXPECT_TRUE(frame.paused);
    EXPECT_EQ(aircraft->active, 0);
    EXPECT_EQ(frame.simulation_time, waiting);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);

    Click(0);
    frame.FrameStep(1.2, 1.0 / 60.0, nullptr);
    EXPECT_FALSE(frame.paused);
    EXPECT_EQ(aircraft->active, 1);
    // The time grows by the one step of 1/60 s, although the first argument of FrameStep has moved
    // on by 0.1 or more.
    EXPECT_NEAR(frame.simulation_time - waiting, 1.0 / 60.0, 1e-12);

    frame = saved;
    // Each removal shortens the list, so the loop takes the first model until none is left instead
    // of counting an index.
    while (modelScene.models.count != 0)
    {
        modelScene.RemoveSceneModel(modelScene.models.data[0]);
    }
}

// Leaving the flight for the menus hands the mouse back: steering ends and the capture is released.
TEST_F(qzsim_shellsimulator_leave, LeavingTheFlightEndsMouseSteering)
{
    qzsim_shellsimulator simulator;
    Click(0);
    ASSERT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kSteering);
    // Drops the calls made when steering started, so a "release" found below comes from
    // Deactivate.
    host.Take();
    simulator.Deactivate();
    const qzsim_inputstate& input = qzsim::GetInput();
    EXPECT_EQ(input.input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(input.captured);
    EXPECT_TRUE(input.gui_input);
    EXPECT_TRUE(qzsim_frame::Get().paused);
    const std::vector<std::string> calls = host.Take();
    // Asks just that the release is there, not where it stands among the other calls.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "release"), calls.end());
}
