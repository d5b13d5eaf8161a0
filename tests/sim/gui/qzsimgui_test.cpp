#include "gui/qzgui_state.h"
#include "gui/qzguimenubar.h"
#include "gui/qzguimessagebox.h"
#include "gui/qzguiquicklaunch.h"
#include "gui/qzguitext.h"
#include "gui/qzguitips.h"
#include "gui/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzsimgui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qzsimgui_build = qztest_simgui;

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Records what it hears with its name, and whether the GUI existed then.
class journal_listener final : public qztest_quietlistener
{
public:
    explicit journal_listener(std::string name)
        : m_Name(std::move(name))
    {
    }

    void OnCreateWindows() override
    {
        Journal().push_back(m_Name + " created" + (qzguitips_Window != nullptr ? " help" : "") +
                            (qzsimgui::GetSlots().recording_window != nullptr ? " recording" : ""));
    }

    void OnShutdown() override
    {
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
    return s.session_locked.IsEmpty() && s.conditions.IsEmpty() && s.calibrated_only[0].IsEmpty() &&
           s.calibrated_only[1].IsEmpty();
}

qzguiwindow* MakeWindow()
{
    return new qzguiwindow;
}

qzguiwindow* MakePicker(int32_t minWidth, int32_t minHeight)
{
    Journal().push_back("picker " + std::to_string(minWidth) + "x" + std::to_string(minHeight));
    return new qzguiwindow;
}

qzguiwindow* MakeSettings(bool first, bool second, module_config* settings)
{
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
    h.create_model_editor = []() -> qzguiwindow*
    {
        Journal().push_back("editor");
        return new qzguiwindow;
    };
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
        EXPECT_EQ(qzsimgui::GetSlots().recording_window->GetParentItem(), qzgui_Root);
        qzsimgui::DestroyWindows();
        EXPECT_FALSE(qzsimgui::IsBuilt());
        EXPECT_TRUE(qzsimgui::IsGuiActive()); // its resting value
        EXPECT_TRUE(AllSlotsEmpty());
        EXPECT_EQ(qzgui_Root, nullptr);
        EXPECT_EQ(qzguitips_Window, nullptr);
        EXPECT_EQ(qzeasysetup_wizard, nullptr);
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

TEST_F(qzsimgui_build, WithoutHooksOnlyTheOwnWindowsExist)
{
    Build();
    const qzsimgui::slots& s = qzsimgui::GetSlots();
    EXPECT_NE(s.message_window, nullptr);
    EXPECT_NE(qzguitips_Window, nullptr);
    EXPECT_NE(qzeasysetup_wizard, nullptr);
    EXPECT_EQ(s.aircraft_window, nullptr);
    EXPECT_EQ(s.menu_bar, nullptr);
    EXPECT_EQ(s.recording_window, nullptr);
}

TEST_F(qzsimgui_build, FactoriesReturningNullLeaveTheirSlotsNull)
{
    qzsimgui::hooks& h = qzsimgui::GetHooks();
    h.create_aircraft_window = [](int32_t, int32_t) -> qzguiwindow* { return nullptr; };
    h.add_aircraft_folders = [](qzguiwindow*, const qzstring&) { Journal().push_back("folders"); };
    h.create_recording_window = []() -> qzguiwindow* { return nullptr; };
    h.create_menu_bar = [](bool) -> qzguimenubar* { return nullptr; };
    h.create_model_editor = []() -> qzguiwindow* { return nullptr; };
    Journal().clear();
    Build();
    EXPECT_EQ(qzsimgui::GetSlots().aircraft_window, nullptr);
    EXPECT_EQ(qzsimgui::GetSlots().recording_window, nullptr);
    EXPECT_EQ(qzsimgui::GetSlots().menu_bar, nullptr);
    EXPECT_TRUE(Journal().empty()); // no picker: no folders
}

TEST_F(qzsimgui_build, SecondBuildIsRefusedAndDestroyWithoutBuildDoesNothing)
{
    qzsimgui::DestroyWindows();
    EXPECT_FALSE(qzsimgui::IsBuilt());
    Build();
    qzguimessagebox* message = qzsimgui::GetSlots().message_window;
    qztest_logcapture log;
    Build();
    EXPECT_EQ(qzsimgui::GetSlots().message_window, message);
    EXPECT_TRUE(log.Contains("(the GUI is built already: a second build is refused)"));
}

TEST_F(qzsimgui_build, ListenersSeeTheGuiInactiveDuringTeardown)
{
    journal_listener listener("l");
    Build();
    Journal().clear();
    qzsimgui::DestroyWindows();
    EXPECT_EQ(Journal(), std::vector<std::string>{"l shutdown rootless"});
}

using qzsimgui_commands = qztest_simgui;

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
    ASSERT_TRUE(qzsimgui::PostCallPtrRef(
        [](void** address)
        {
            g_Address = address;
            g_Pointer = *address;
            *address = nullptr; // the copy's, not the poster's
        },
        original));
    EXPECT_EQ(g_Calls, 0);
    EXPECT_EQ(Pending(), 4u);
    g_Pointer = nullptr;
    RunQueue();
    EXPECT_EQ(g_Calls, 1);
    EXPECT_TRUE(g_Flag);
    EXPECT_EQ(g_Pointer, &target);
    EXPECT_NE(g_Address, &original);
    EXPECT_EQ(original, &target);
    EXPECT_EQ(Pending(), 0u);
}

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
