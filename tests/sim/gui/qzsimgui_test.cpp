/*
 * Takes the simulator GUI through its life, from building the windows by way of hooks to tearing
 * them down, and tries the services it offers in between: posted commands, messages, cancelling,
 * recorder actions and sorting aircraft into folders. Stub factories and listeners write words
 * into a shared journal, so the order of calls can be compared as a list. Hooks have to be
 * installed before Build, since that is when the factories run. Posted commands wait for RunQueue.
 * DestroyWindows empties the slots, and only then can the GUI be built again.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "shell/qzapplication.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_resetservices.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using qzsimgui_build = qztest_simgui;

// One list for the whole program. Entries outlive a test, so a test clears it before the part it
// wants to compare.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Records what it hears with its name, and whether the GUI existed then.
class journal_listener final : public qztest_quietlistener
{
public:
    // Constructing a listener is enough to have it told; no test registers one by hand. It has to
    // exist before the Build or DestroyWindows it should hear.
    explicit journal_listener(std::string name)
        : m_Name(std::move(name))
    {
    }

    void OnCreateWindows() override
    {
        // The suffixes show how far the build has come. The expected "created help" without
        // "recording" places this call after the help window and before the recording window.
        Journal().push_back(m_Name + " created" + (qzguitips_Window != nullptr ? " help" : "") +
                            (qzsimgui::GetSlots().recording_window != nullptr ? " recording" : ""));
    }

    void OnShutdown() override
    {
        // "rootless" without "active" means that the root is already gone and the GUI counts as
        // inactive when the listeners hear of the shutdown.
        Journal().push_back(m_Name + " shutdown" + (qzgui_Root == nullptr ? " rootless" : "") +
                            (qzsimgui::IsGuiActive() ? " active" : ""));
    }

private:
    std::string m_Name;
};

// Every window slot a build with all hooks fills.
std::vector<const void*> WindowSlots()
{
    const qzsimgui::slots& s = qzsimgui::GetSlots();
    // Untyped pointers, so that windows of different classes fit into one list that is merely
    // compared with null.
    return {s.aircraft_window,         s.scenery_window,
            s.aircraft_folder_window,  s.scenery_folder_window,
            s.multiplayer_host_window, s.multiplayer_join_window,
            s.message_window,          s.general_settings_window,
            s.recording_window,        s.menu_bar,
            s.quick_launch_bar,        s.model_editor_window};
}

bool AllSlotsEmpty()
{
    const qzsimgui::slots& s = qzsimgui::GetSlots();
    for (const void* slot : WindowSlots())
    {
        if (slot != nullptr)
        {
            return false;
        }
    }
    // The lists count as well as the slots: the stub menu bar enters itself in three of them, and
    // an entry left behind would point to a destroyed bar.
    return s.session_locked.IsEmpty() && s.conditions.IsEmpty() && s.calibrated_only[0].IsEmpty() &&
           s.calibrated_only[1].IsEmpty();
}

qzguiwindow* MakeWindow()
{
    return new qzguiwindow;
}

// Serves both the aircraft and the scenery window, so a full build writes "picker 1200x768" twice.
qzguiwindow* MakePicker(int32_t minWidth, int32_t minHeight)
{
    Journal().push_back("picker " + std::to_string(minWidth) + "x" + std::to_string(minHeight));
    return new qzguiwindow;
}

qzguiwindow* MakeSettings(bool first, bool second, module_config* settings)
{
    // Condenses three arguments into one word: "ok" needs both flags set and a config that is not
    // null.
    Journal().push_back(std::string("settings ") + (first && second && settings != nullptr ? "ok" : "bad"));
    return new qzguiwindow;
}

qzguiwindow* MakeRecording()
{
    Journal().push_back("recording");
    return new qzguiwindow;
}

qzguimenubar* MakeMenuBar(bool vr)
{
    Journal().push_back(std::string("menu bar") + (vr ? " vr" : ""));
    auto* bar = new qzguimenubar;
    // Puts the bar into the lists, so that the teardown has something to clear from them.
    // calibrated_only[0] stays empty.
    qzsimgui::GetSlots().session_locked.PushBack(bar);
    qzsimgui::GetSlots().conditions.PushBack(bar);
    qzsimgui::GetSlots().calibrated_only[1].PushBack(bar);
    return bar;
}

qzguiquicklaunch* MakeQuickLaunch()
{
    return new qzguiquicklaunch;
}

void InstallAllHooks()
{
    // Covers the slots of WindowSlots except the message window, which the build makes without a
    // hook.
    qzsimgui::hooks& h = qzsimgui::GetHooks();
    h.create_aircraft_window = &MakePicker;
    h.add_aircraft_folders = [](qzguiwindow*, const qzstring&) { Journal().push_back("folders"); };
    h.create_scenery_window = &MakePicker;
    h.create_aircraft_folder_window = &MakeWindow;
    h.create_scenery_folder_window = &MakeWindow;
    h.create_multiplayer_host_window = &MakeWindow;
    h.create_multiplayer_join_window = &MakeWindow;
    h.create_general_settings_window = &MakeSettings;
    h.create_recording_window = &MakeRecording;
    h.create_info_windows = [](void* value) { Journal().push_back(value != nullptr ? "info value" : "info null"); };
    h.create_menu_bar = &MakeMenuBar;
    h.create_quick_launch_bar = &MakeQuickLaunch;
    h.create_model_editor = [](module_config*) -> qzguiwindow*
    {
        Journal().push_back("editor");
        return new qzguiwindow;
    };
    // "rooted" proves that the players' views are released while the root still exists.
    h.release_player_views = [](int32_t slot)
    { Journal().push_back("release " + std::to_string(slot) + (qzgui_Root != nullptr ? " rooted" : "")); };
    h.forget_info_windows = [] { Journal().push_back("forget info"); };
    h.forget_menu_slots = [] { Journal().push_back("forget menus"); };
}

TEST_F(qzsimgui_build, BuildDestroyTwiceFillsAndClearsEverySlotAndTellsListenersInOrder)
{
    InstallAllHooks();
    journal_listener first("first");
    journal_listener second("second");
    int value = 0;
    // The second round shows that a teardown leaves nothing that hinders a new build. It also asks
    // for the VR menu bar, which the first round does not.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Journal().clear();
        EXPECT_TRUE(AllSlotsEmpty());
        Build(round == 1, &value);
        ASSERT_TRUE(qzsimgui::IsBuilt());
        EXPECT_TRUE(qzsimgui::IsGuiActive());
        for (const void* slot : WindowSlots())
        {
            EXPECT_NE(slot, nullptr);
        }
        ASSERT_NE(qzguitips_Window, nullptr);
        // The stub returns a window without a parent, so it is the build that attaches it to the
        // root.
        EXPECT_EQ(qzsimgui::GetSlots().recording_window->GetParentItem(), qzgui_Root);
        qzsimgui::DestroyWindows();
        EXPECT_FALSE(qzsimgui::IsBuilt());
        EXPECT_TRUE(qzsimgui::IsGuiActive()); // its resting value
        EXPECT_TRUE(AllSlotsEmpty());
        EXPECT_EQ(qzgui_Root, nullptr);
        EXPECT_EQ(qzguitips_Window, nullptr);
        EXPECT_EQ(qzeasysetup_wizard, nullptr);
        // The order is part of the contract. Listeners hear of the creation between the settings
        // window and the recording window. In the teardown both pilots' views go first, under a
        // living root, then the listeners are told without one, and the info windows and menu
        // slots are forgotten last.
        const std::vector<std::string> expected = {"picker 1200x768",
                                                   "folders",
                                                   "picker 1200x768",
                                                   "settings ok",
                                                   "first created help",
                                                   "second created help",
                                                   "recording",
                                                   "info value",
                                                   round == 1 ? "menu bar vr" : "menu bar",
                                                   "editor",
                                                   "release 0 rooted",
                                                   "release 1 rooted",
                                                   "first shutdown rootless",
                                                   "second shutdown rootless",
                                                   "forget info",
                                                   "forget menus"};
        EXPECT_EQ(Journal(), expected);
    }
}

// A factory hook that is not set leaves its slot null and does not stop the build. The message
// window, the help window and the set-up wizard do not depend on hooks.
TEST_F(qzsimgui_build, WithoutHooksOnlyTheOwnWindowsExist)
{
    Build();
    const qzsimgui::slots& s = qzsimgui::GetSlots();
    EXPECT_NE(s.message_window, nullptr);
    EXPECT_NE(qzguitips_Window, nullptr);
    EXPECT_NE(qzeasysetup_GetWizard(), nullptr);
    EXPECT_EQ(s.aircraft_window, nullptr);
    EXPECT_EQ(s.menu_bar, nullptr);
    EXPECT_EQ(s.recording_window, nullptr);
}

// A factory that answers null is treated like one that is not set: the slot stays null and the
// build goes on.
TEST_F(qzsimgui_build, FactoriesReturningNullLeaveTheirSlotsNull)
{
    qzsimgui::hooks& h = qzsimgui::GetHooks();
    h.create_aircraft_window = [](int32_t, int32_t) -> qzguiwindow* { return nullptr; };
    h.add_aircraft_folders = [](qzguiwindow*, const qzstring&) { Journal().push_back("folders"); };
    h.create_recording_window = []() -> qzguiwindow* { return nullptr; };
    h.create_menu_bar = [](bool) -> qzguimenubar* { return nullptr; };
    h.create_model_editor = [](module_config*) -> qzguiwindow* { return nullptr; };
    // Earlier tests may have left entries, and the check at the end expects an empty journal.
    Journal().clear();
    Build();
    EXPECT_EQ(qzsimgui::GetSlots().aircraft_window, nullptr);
    EXPECT_EQ(qzsimgui::GetSlots().recording_window, nullptr);
    EXPECT_EQ(qzsimgui::GetSlots().menu_bar, nullptr);
    EXPECT_TRUE(Journal().empty()); // no picker: no folders
}

TEST_F(qzsimgui_build, SecondBuildIsRefusedAndDestroyWithoutBuildDoesNothing)
{
    // Without a build there is nothing to take down, and the call must leave the GUI ready for the
    // first Build.
    qzsimgui::DestroyWindows();
    EXPECT_FALSE(qzsimgui::IsBuilt());
    Build();
    qzguimessagebox* message = qzsimgui::GetSlots().message_window;
    // Capturing starts after the first Build, so the message found below comes from the second.
    qztest_logcapture log;
    Build();
    // The same pointer shows that the refused build did not replace the windows in use.
    EXPECT_EQ(qzsimgui::GetSlots().message_window, message);
    EXPECT_TRUE(log.Contains("(the GUI is built already: a second build is refused)"));
}

TEST_F(qzsimgui_build, ListenersSeeTheGuiInactiveDuringTeardown)
{
    journal_listener listener("l");
    Build();
    // Drops the entry about the creation, so that the shutdown is the one line left.
    Journal().clear();
    qzsimgui::DestroyWindows();
    EXPECT_EQ(Journal(), std::vector<std::string>{"l shutdown rootless"});
}

using qzsimgui_commands = qztest_simgui;

// The posted lambdas capture nothing, so they leave their results in these globals.
int g_Calls = 0;
bool g_Flag = false;
void* g_Pointer = nullptr;
void** g_Address = nullptr;

TEST_F(qzsimgui_commands, EachKindRunsInTheNextPassWithItsArgument)
{
    g_Calls = 0;
    g_Flag = false;
    int target = 0;
    void* original = &target;
    ASSERT_TRUE(qzsimgui::PostCall([] { ++g_Calls; }));
    ASSERT_TRUE(qzsimgui::PostCallFlag([](bool flag) { g_Flag = flag; }, true));
    ASSERT_TRUE(qzsimgui::PostCallPtr([](void* pointer) { g_Pointer = pointer; }, &target));
    // This kind hands the function the address of a pointer that the command keeps for itself. The
    // function may overwrite it, and the poster's variable, which may be gone by then, stays as it
    // was.
    ASSERT_TRUE(qzsimgui::PostCallPtrRef(
        [](void** address)
        {
            g_Address = address;
            g_Pointer = *address;
            *address = nullptr; // the copy's, not the poster's
        },
        original));
    // Posting runs nothing: four commands wait, and the counter is still 0.
    EXPECT_EQ(g_Calls, 0);
    EXPECT_EQ(Pending(), 4u);
    g_Pointer = nullptr;
    RunQueue();
    EXPECT_EQ(g_Calls, 1);
    EXPECT_TRUE(g_Flag);
    EXPECT_EQ(g_Pointer, &target);
    // A different address, and an original that still points to the target, together prove that
    // the command worked on its own copy.
    EXPECT_NE(g_Address, &original);
    EXPECT_EQ(original, &target);
    EXPECT_EQ(Pending(), 0u);
}

// With no room left, each kind of post returns false and leaves the queue as it was. A caller has
// to take false to mean that its function will not run.
TEST_F(qzsimgui_commands, WithTheArenaFullNothingIsPosted)
{
    FillQueue();
    const uint64_t pending = Pending();
    EXPECT_FALSE(qzsimgui::PostCall([] { ++g_Calls; }));
    EXPECT_FALSE(qzsimgui::PostCallFlag([](bool) {}, true));
    EXPECT_FALSE(qzsimgui::PostCallPtr([](void*) {}, nullptr));
    EXPECT_FALSE(qzsimgui::PostCallPtrRef([](void**) {}, nullptr));
    EXPECT_EQ(Pending(), pending);
}
} // namespace

namespace
{
using qzsimgui_windows = qztest_simgui;

// A window that keeps the events it got.
class journal_window final : public qzguiwindow
{
public:
    int HandleEvent(int id, void* parameter) override
    {
        // Noted before the base class handles it, so the event is recorded and the window still
        // behaves as usual.
        events.push_back(id);
        return qzguiwindow::HandleEvent(id, parameter);
    }

    std::vector<int> events;
};

// Set by the factory lambda during Build. The window belongs to the GUI, so the pointer is good
// only until the windows are destroyed.
journal_window* g_Picker = nullptr;

TEST_F(qzsimgui_windows, ShowMessageWindowTwiceKeepsTheFirstMessage)
{
    qzsimgui::ShowMessageWindow(qzstring("Before"), qzstring("the build")); // no window yet: nothing
    Build();
    qzguimessagebox* box = qzsimgui::GetSlots().message_window;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsShown());
    // The title the box has before a first message is shown.
    EXPECT_EQ(qztest_Narrow(box->GetTitleItem()->GetText()), "Fehler");
    qzsimgui::ShowMessageWindow(qzstring("Recording"), qzstring("could not be loaded"));
    // The box is still open, so this message is dropped, neither queued nor shown in place of the
    // first. Once the box is closed, the same message gets through.
    qzsimgui::ShowMessageWindow(qzstring("Network"), qzstring("host lost"));
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(qztest_Narrow(box->GetTitleItem()->GetText()), "Recording");
    EXPECT_EQ(qztest_Narrow(box->GetMessageText()->GetText()), "could not be loaded");
    box->Close();
    qzsimgui::ShowMessageWindow(qzstring("Network"), qzstring("host lost"));
    EXPECT_EQ(qztest_Narrow(box->GetMessageText()->GetText()), "host lost");
}

// One call deals with one window and returns whether it found one. The ring goes first, then the
// picker, and the message window last.
TEST_F(qzsimgui_windows, EscapeClosesTheFirstOpenWindowInItsOrder)
{
    qzsimgui::GetHooks().create_aircraft_window = [](int32_t, int32_t) -> qzguiwindow*
    {
        g_Picker = new journal_window;
        return g_Picker;
    };
    qzsimgui::GetHooks().create_quick_launch_bar = []() { return new qzguiquicklaunch; };
    EXPECT_FALSE(qzsimgui::CancelFirstOpenWindow()); // nothing built
    Build();
    const qzsimgui::slots& s = qzsimgui::GetSlots();
    // Closed by hand, so that the next call starts with no window open and has to return false.
    s.quick_launch_bar->Close();
    EXPECT_FALSE(qzsimgui::CancelFirstOpenWindow());
    s.message_window->Open();
    g_Picker->Open();
    s.quick_launch_bar->Open();
    // Opening may send events of its own. Without them, the first entry is the one the cancel
    // caused.
    g_Picker->events.clear();
    EXPECT_TRUE(qzsimgui::CancelFirstOpenWindow());
    EXPECT_FALSE(s.quick_launch_bar->IsShown());
    EXPECT_TRUE(g_Picker->events.empty());
    EXPECT_TRUE(qzsimgui::CancelFirstOpenWindow());
    EXPECT_EQ(g_Picker->events.front(), 47); // the picker's own cancel
    // Closed by the test itself, so that the next cancel passes on to the message window.
    g_Picker->Close();
    EXPECT_TRUE(s.message_window->IsShown());
    EXPECT_TRUE(qzsimgui::CancelFirstOpenWindow());
    EXPECT_FALSE(s.message_window->IsShown());
    EXPECT_FALSE(qzsimgui::CancelFirstOpenWindow());
}

TEST_F(qzsimgui_windows, EditorOkAndCancelResumeUnlessPausedBeforeAndOnlyOkResets)
{
    // The first three fields after the name set the scene, the last three are what must hold after
    // the event.
    struct row
    {
        const char* name;
        bool pausedBefore;
        bool mousePilot;
        int event; // 46 OK, 47 cancel or close
        bool paused;
        bool steering;
        bool reset;
    };

    // clang-format off
    const row rows[] = {
        {"ok, running before, mouse pilot",   false, true,  46, false, true,  true},
        {"ok, running before, no mouse",      false, false, 46, false, false, true},
        {"ok, paused before, mouse pilot",    true,  true,  46, true,  false, true},
        {"ok, paused before, no mouse",       true,  false, 46, true,  false, true},
        {"close, running before, mouse",      false, true,  47, false, true,  false},
        {"close, paused before, no mouse",    true,  false, 47, true,  false, false},
    };

    // clang-format on
    // A reset takes the launch aids off first: that is what the test sees of it.
    struct counting_services final : public qzsim_resetservices
    {
        void RemoveLaunchAids(qzsimplayer&) override { ++resets; }

        int resets = 0;
    } services;

    qzsim::SetResetServices(&services);
    UseScenery();
    qzsimgui::GetHooks().create_model_editor = [](module_config*) -> qzguiwindow* { return new qzguiwindow; };
    Build();
    qzguiwindow* editor = qzsimgui::GetSlots().model_editor_window;
    ASSERT_NE(editor, nullptr);
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // A row starts with a fresh aircraft, controller, input state and pause flag, since the
        // event of the row before has changed them.
        GiveAircraft();
        services.resets = 0;
        pilots[0]->SetController(r.mousePilot ? qzcontrollers_GetAt(0) : nullptr);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = true; // the editor paused the simulation
        qzsimgui::SetEditorPausedBefore(r.pausedBefore);
        editor->SendEvent(r.event, nullptr);
        EXPECT_EQ(qzsim_frame::Get().paused, r.paused);
        EXPECT_EQ(qzsim::GetInput().input_state == qzsim_inputstate::kSteering, r.steering);
        // While the mouse steers, the GUI is inactive, so the two flags are opposites.
        EXPECT_EQ(qzsimgui::IsGuiActive(), !r.steering);
        // Asks whether there was a reset, not how often the service was called for it.
        EXPECT_EQ(services.resets > 0, r.reset);
        // A row that ended in steering left the GUI inactive. The next one has to start with it
        // active.
        qzsimgui::SetGuiActive(true);
    }
    // The services object lives on this test's stack, so the global pointer has to be withdrawn
    // before the test returns.
    qzsim::SetResetServices(nullptr);
}

TEST_F(qzsimgui_windows, SetUpWindowsAnswerTheSimulator)
{
    Build();
    // The controller-off notice: ticked means never again.
    qzsettings_simulator& settings = qzsim::GetSettings();
    // The settings are shared beyond this window, so the test puts the old value back when it is
    // done.
    const bool before = settings.show_controller_warning;
    settings.show_controller_warning = true;
    ASSERT_NE(qzeasysetup_rcoffinfo, nullptr);
    qzeasysetup_rcoffinfo->GetNeverShowBox()->SetChecked(true);
    qzeasysetup_rcoffinfo->SendEvent(46, nullptr);
    EXPECT_FALSE(settings.show_controller_warning);
    settings.show_controller_warning = before;

    // Search runs the device search in the next command pass, not inside the click.
    ASSERT_NE(qzeasysetup_nointerfacewarning, nullptr);
    qzeasysetup_nointerfacewarning->SendEvent(46, nullptr);
    EXPECT_EQ(Pending(), 1u);
    RunQueue();
    EXPECT_EQ(Pending(), 0u);
    EXPECT_NE(qzcontrollers_GetAt(0), nullptr); // the registry was searched again and holds the keyboard
    FillQueue();
    const uint64_t full = Pending();
    // With the queue full, the click is still handled but adds no search.
    qzeasysetup_nointerfacewarning->SendEvent(46, nullptr);
    EXPECT_EQ(Pending(), full);
}

TEST_F(qzsimgui_windows, QuitInTheNoInterfaceWarningLeavesTheProgram)
{
    // Holds the exit request that the quit button makes, so it has to exist before the event is
    // sent.
    qztest_application application;
    Build();
    qzeasysetup_nointerfacewarning->SendEvent(47, nullptr);
    EXPECT_EQ(qzapplication::GetInstance()->GetExitRequest(), qzapplication::kQuit);
    // The application is a local object and ends with the test body, before the fixture's
    // TearDown. The windows are therefore destroyed here, while it still lives.
    qzsimgui::DestroyWindows();
}

// Both a missing player and a player without a controller end the call before a command is posted.
TEST_F(qzsimgui_windows, OpeningTheSetUpForNoPlayerPostsNothing)
{
    Build();
    qzsimgui::OpenControllerSetupForPlayer(nullptr);
    qzsimgui::OpenControllerSetupForPlayer(pilots[0].get()); // no controller
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(qzsimgui_windows, TheMenuRefreshWaitsForABuiltActiveGui)
{
    // Static, so that the hook can count without capturing. The separate assignment resets it when
    // the test runs more than once in the same program.
    static int refreshes = 0;
    refreshes = 0;
    qzsimgui::GetHooks().refresh_menu_state = [] { ++refreshes; };
    qzsimgui::RefreshMenuState(); // not built
    Build();
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(refreshes, 1);
    GiveAircraft();
    GiveMouseController();
    ASSERT_TRUE(qzsim::BeginMouseSteering());
    EXPECT_FALSE(qzsimgui::IsGuiActive());
    // Asked for while the GUI is inactive: the request is remembered, not run, and the count stays
    // at 1.
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(refreshes, 1);
    qzsim::EndMouseSteering();
    EXPECT_TRUE(qzsimgui::IsGuiActive());
    EXPECT_EQ(refreshes, 2); // the refresh asked for while steering comes now, once
    // A second round of steering without a request shows that the remembered one was used up.
    qzsim::BeginMouseSteering();
    qzsim::EndMouseSteering();
    EXPECT_EQ(refreshes, 2); // none was asked for
    // A finished set-up saves the controllers and refreshes the menus.
    qzeasysetup_notifier->SendEvent(46, nullptr);
    EXPECT_EQ(refreshes, 3);
    qzsimgui::DestroyWindows();
    // After the teardown a request is ignored, as it was before the build, so the count stays at
    // 3.
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(refreshes, 3);
}

// The committed data folder as the working folder (help files, GUI atlases) for as long as it lives.
class data_folder
{
public:
    data_folder()
    {
        char start[4096];
        // If the path cannot be read, "." stands in, and the way back then leads nowhere else.
        m_Start = getcwd(start, sizeof(start)) != nullptr ? start : ".";
        // The result is kept for IsEntered, because a fatal gtest assertion cannot be used in a
        // constructor. The test asserts it instead.
        m_Entered = chdir(QZ_SOURCE_DIR "/data") == 0;
    }

    ~data_folder()
    {
        if (chdir(m_Start.c_str()) != 0)
        {
            // ADD_FAILURE does not return from the function, so it can be used in a destructor.
            // The tests after this one would otherwise run in the wrong folder without notice.
            ADD_FAILURE() << "cannot return to " << m_Start;
        }
    }

    // A copy would change the working folder back a second time, at a moment nobody expects.
    data_folder(const data_folder&) = delete;
    data_folder& operator=(const data_folder&) = delete;

    bool IsEntered() const { return m_Entered; }

private:
    std::string m_Start;
    bool m_Entered = false;
};

uint64_t HelpPages()
{
    // No window and a window without pages both give 0, so a test that expects 0 checks the window
    // separately.
    return qzguitips_Window != nullptr ? qzguitips_Window->GetPagesBox()->GetChildren().GetCount() : 0;
}

TEST_F(qzsimgui_windows, TheHelpWindowHoldsTheHelpFilesOrStaysEmptyWithoutThem)
{
    {
        // Lives in a block of its own, so that the working folder is back to the test's before the
        // second Build looks for help files.
        data_folder data;
        ASSERT_TRUE(data.IsEntered());
        Build();
        EXPECT_GT(HelpPages(), 0u);
        qzsimgui::DestroyWindows();
    }
    Build(); // the test's own folder has no help/
    ASSERT_NE(qzguitips_Window, nullptr);
    EXPECT_EQ(HelpPages(), 0u);
}

TEST_F(qzsimgui_windows, TheHelpLanguageIsATwoLetterCodeOrTheDefault)
{
    data_folder data;
    ASSERT_TRUE(data.IsEntered());
    // Two characters are not enough, they have to be letters, in either case: "d1" fails by its
    // digit, and the last entry is two bytes long but a single accented letter. Too short, empty
    // and path-like values fall back to the default too.
    const std::pair<const char*, bool> cases[] = {{"de", true},  {"EN", true}, {"d", false},       {"../../x", false},
                                                  {"d1", false}, {"", false},  {"\xc3\xa9", false}};
    for (const auto& [language, accepted] : cases)
    {
        SCOPED_TRACE(language);
        // The init capture makes a plain copy, since a structured binding cannot be captured
        // directly before C++20.
        config->Write([language = language](qzsettings_sim& settings)
                      { settings.language = qzstring_u8::ConstructFromCString(language); });
        // Made anew for each language, so that a message from the case before cannot count for
        // this one.
        qztest_logcapture log;
        Build();
        EXPECT_EQ(log.Contains("is no two-letter code; the help uses 'en'"), !accepted);
        // The default language's pages are there whatever was asked.
        if (!accepted)
        {
            EXPECT_GT(HelpPages(), 0u);
        }
        // The next pass has to build with its own language, and a second Build without a teardown
        // is refused.
        qzsimgui::DestroyWindows();
    }
}

// The setting goes through the config while another thread changes it, so a read has to work in
// the middle of the writes. Units 0 reads as false and 1 as true.
TEST_F(qzsimgui_windows, UsesAlternateUnitsReadsTheSettingWhileAThreadWritesIt)
{
    EXPECT_FALSE(qzsimgui::UsesAlternateUnits()); // not built: metric
    Build();
    EXPECT_FALSE(qzsimgui::UsesAlternateUnits());
    std::thread writer(
        [this]
        {
            for (int i = 0; i < 2000; ++i)
            {
                config->Write([i](qzsettings_sim& settings) { settings.units = i % 2; });
            }
            // A last write with a known value, so that the result after the join does not depend
            // on timing.
            config->Write([](qzsettings_sim& settings) { settings.units = 1; });
        });
    int alternate = 0;
    for (int i = 0; i < 2000; ++i)
    {
        alternate += qzsimgui::UsesAlternateUnits() ? 1 : 0;
    }
    writer.join();
    // How many reads saw 1 depends on how the threads ran, so no exact count can be expected. The
    // loop is there to make reads and writes overlap.
    EXPECT_LE(alternate, 2000);
    EXPECT_TRUE(qzsimgui::UsesAlternateUnits());
}

// The states handed to the recording window, in order. g_Loaded is what the window stub answers
// when asked for a loaded recording.
std::vector<int32_t> g_States;
bool g_Loaded = false;

class qzsimgui_recordingwindow : public qztest_simgui
{
protected:
    void SetUp() override
    {
        // The base fixture prepares the pilots first; the aircraft and the recorder below are
        // given to one of them. The hooks are set here, but a test can still change them before it
        // builds.
        qztest_simgui::SetUp();
        g_States.clear();
        g_Loaded = false;
        qzsimgui::hooks& h = qzsimgui::GetHooks();
        h.create_recording_window = []() -> qzguiwindow* { return new qzguiwindow; };
        h.set_recording_state = [](qzguiwindow*, int32_t state) { g_States.push_back(state); };
        h.has_loaded_recording = [](qzguiwindow*) { return g_Loaded; };
        GiveAircraft();
        pilots[0]->CreateRecorder();
    }
};

TEST_F(qzsimgui_recordingwindow, ActionsMoveTheRecorderAndTheWindowState)
{
    qztest_logcapture quiet; // stopping a recording loads the playback model, which the test folder lacks
    Build();
    qzsimplayer& pilot = *pilots[0];
    qzguiwindow* window = qzsimgui::GetSlots().recording_window;
    ASSERT_NE(window, nullptr);
    // Closed first, so that the check below proves that starting a recording opens the window.
    window->Close();
    qzsimgui::RecordStart(&pilot);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(pilot.GetRecorderState(), qzsimplayer::kRecorderRecording);
    qzsimgui::RecordStop(&pilot);
    EXPECT_NE(pilot.GetRecorderState(), qzsimplayer::kRecorderRecording);
    // Without a loaded recording playback does not start.
    qzsimgui::PlaybackStart(&pilot);
    // g_Loaded is false, so the start is refused and the window is told no new state.
    EXPECT_NE(pilot.GetRecorderState(), qzsimplayer::kRecorderPlaying);
    qzsimgui::PlaybackPause(&pilot);
    EXPECT_TRUE(pilot.IsPlaybackPaused());
    qzsimgui::PlaybackResume(&pilot);
    EXPECT_FALSE(pilot.IsPlaybackPaused());
    qzsimgui::PlaybackStop(&pilot);
    pilot.SetPlaybackLength(80.0);
    qzsimgui::SetPlaybackFraction(&pilot, 0.25);
    // The fraction is taken of the length: 0.25 of 80 is 20.
    EXPECT_DOUBLE_EQ(pilot.GetPlaybackPosition(), 20.0);
    qzsimgui::RecordReset(&pilot);
    EXPECT_EQ(pilot.GetPlaybackLength(), 0.0);
    // Start gives 2 and stop 1, the refused playback nothing, pause 5, resume 4, playback stop 1
    // and the reset 1. Moving the position reports no state.
    EXPECT_EQ(g_States, (std::vector<int32_t>{2, 1, 5, 4, 1, 1}));
    // Without a pilot, none of the actions may reach the window. The list keeps its six entries,
    // also after the fraction call.
    for (auto action : {&qzsimgui::RecordStart, &qzsimgui::RecordStop, &qzsimgui::RecordReset, &qzsimgui::PlaybackStart,
                        &qzsimgui::PlaybackStop, &qzsimgui::PlaybackPause, &qzsimgui::PlaybackResume})
    {
        action(nullptr);
    }
    qzsimgui::SetPlaybackFraction(nullptr, 0.5);
    EXPECT_EQ(g_States.size(), 6u);
}

TEST_F(qzsimgui_recordingwindow, ActionsWithoutARecordingWindowMoveOnlyTheRecorder)
{
    // Takes back the factory that SetUp installed. This has to happen before Build, which would
    // otherwise make the window.
    qzsimgui::GetHooks().create_recording_window = nullptr;
    Build();
    qzsimgui::RecordStart(pilots[0].get());
    EXPECT_EQ(pilots[0]->GetRecorderState(), qzsimplayer::kRecorderRecording);
    g_Loaded = true;
    qzsimgui::PlaybackStart(pilots[0].get()); // no window: no loaded recording either
    EXPECT_NE(pilots[0]->GetRecorderState(), qzsimplayer::kRecorderPlaying);
    // The state hook is still set, but without a window there is nothing to report to.
    EXPECT_TRUE(g_States.empty());
}
} // namespace

namespace
{
// Runs sample bit sets through the folder table. Extra bits can add folders and also take a model
// out of one: 1 alone lands in Airplane, while 1 | 8 leaves it for Glider.
TEST(qzsimgui_folders, AModelLandsInEveryFolderWhoseBitsItHoldsAndNoneWhoseExclusionsItHits)
{
    struct row
    {
        uint32_t bits;
        std::vector<std::string> folders; // icon names, in folder order
    };

    // Names repeat where folders share an icon: 1 | 1024 | 2048 matches two folders with the
    // Airplane icon. A model with no bits still lands in All, which asks for none.
    const row rows[] = {
        {1, {"All", "Airplane"}},
        {1 | 8, {"All", "Glider"}}, // a glider is no plain airplane
        {1 | 16, {"All", "Jet"}},
        {2, {"All", "Heli"}},
        {2 | 4, {"All", "Quadcopter"}}, // nor is a quadcopter a heli
        {1 | 1024 | 2048, {"All", "Airplane", "Airplane", "Scale"}},
        {64 | 128 | 512, {"All", "Floatplane", "Special", "User"}},
        {0, {"All"}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.bits);
        std::vector<std::string> folders;
        for (const qzsimgui::aircraft_folder& folder : qzsimgui::kAircraftFolders)
        {
            if (qzsimgui::IsInFolder(folder, r.bits))
            {
                folders.push_back(folder.icon);
            }
        }
        // Compared as a whole and in table order, so a folder too many fails just as a missing one
        // does.
        EXPECT_EQ(folders, r.folders);
    }
}
} // namespace
