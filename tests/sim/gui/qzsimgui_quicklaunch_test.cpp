/*
 * Drives the ring of quick launch icons with mouse input and with events sent straight to its
 * icons, and checks what arrives at the other end. The fixture installs the factory hook before a
 * test calls Build, so the bar is in the GUI slots when the helpers look it up. Icons that open
 * windows answer at once through the menu bar hooks, which write words into a list. Camera,
 * instrument and info choices post commands instead, and these take effect when RunQueue runs
 * them. The info-window commands end in a recording host that the fixture registers and takes away
 * again.
 */
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguiiconframe.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_quicklaunch.h"
#include "sim/qzsim_commandhost.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview_around.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The range runs by length, not up to a terminator, and each character is converted on its own, so
// the copy is faithful for ASCII text.
std::string QuickLaunchAscii(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

// Records the info-window toggles the posted commands run.
class infowindow_recorder : public qzsim_commandhost
{
public:
    // Keeps the slot number instead of the player, so an expectation is plain data: pilot 1
    // toggling the compass becomes {1, compass}.
    void ToggleInfoWindow(qzsimplayer& pilot, infowindow window) override
    {
        toggles.emplace_back(pilot.GetSlot(), window);
    }

    // In order of arrival. It grows over a whole test, so loops clear it before each case.
    std::vector<std::pair<int32_t, infowindow>> toggles;
};

class qzsimgui_quicklaunch_gui : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        qzsimgui::hooks& hooks = qzsimgui::GetHooks();
        // Has to be set before Build, which runs the factories. Build is left to the tests, so
        // that one can still change the settings first.
        hooks.create_quick_launch_bar = &qzsimgui::CreateQuickLaunchBar;
        qzsimgui::menubar_hooks& menus = qzsimgui::GetMenuBarHooks();
        // Starts from empty hooks, so that just the three set below can write to the list.
        menus = qzsimgui::menubar_hooks{};
        menus.open_aircraft_picker = [this](int32_t pilot) { calls.push_back("aircraft " + std::to_string(pilot)); };
        menus.open_scenery_picker = [this](const qzstring& name)
        { calls.push_back("scenery " + QuickLaunchAscii(name)); };
        menus.open_settings_at_tab = [this](qzsimgui::settingstab tab)
        { calls.push_back("settings " + std::to_string(static_cast<int>(tab))); };
        qzsim::SetCommandHost(&host);
    }

    void TearDown() override
    {
        // The host is a member of the fixture, so the global pointer to it has to go before the
        // fixture does.
        qzsim::SetCommandHost(nullptr);
        // The lambdas captured this fixture and must not stay behind for the next test.
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks{};
        qztest_simgui::TearDown();
    }

    // Null until Build has run. The helpers below use it unchecked, so they are for tests that
    // have built the GUI.
    static qzguiquicklaunch* Bar() { return qzsimgui::GetSlots().quick_launch_bar; }

    // The icon frame of that name.
    static qzguiiconframe* Icon(const std::string& name)
    {
        // Names and icon frames are parallel lists: the index of a name is also the index of its
        // frame.
        const auto& names = Bar()->GetNames();
        for (uint64_t i = 0; i < names.count; ++i)
        {
            if (QuickLaunchAscii(names[i]) == name)
            {
                return Bar()->GetIconFrames()[i];
            }
        }
        return nullptr;
    }

    // Choice 0-3 of a four-choice icon: two rows of two over its picture.
    static qzguiobject* Choice(const std::string& name, int index)
    {
        // Flattens the rows in child order: the first row gives choices 0 and 1, the second 2 and
        // 3. Index 2 is therefore the first choice of the second row.
        std::vector<qzguiobject*> choices;
        for (qzguiitem* row : static_cast<qzguiframe*>(Icon(name)->GetIcon())->GetAllChildren())
        {
            if (auto* frame = dynamic_cast<qzguiframe*>(row))
            {
                for (qzguiitem* choice : frame->GetAllChildren())
                {
                    // Rows may hold other items too. Counting those would shift the indices.
                    if (dynamic_cast<qzguipulldownselector*>(choice) != nullptr)
                    {
                        choices.push_back(choice);
                    }
                }
            }
        }
        return index < static_cast<int>(choices.size()) ? choices[static_cast<size_t>(index)] : nullptr;
    }

    // Moves the pointer to the spot before the button goes down. It sends no release, so a test
    // that needs a full click adds the button-up itself.
    static void Press(int32_t kind, int x, int y)
    {
        qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
        qzgui_MouseInput(kind, x, y, 0, 0);
    }

    infowindow_recorder host;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(qzsimgui_quicklaunch_gui, HoldsTheTenIconsInOrderClosedOnTheScreen)
{
    Build();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(qzgui_QuickLaunch, Bar());
    EXPECT_EQ(Bar()->GetParent(), qzgui_Root);
    EXPECT_FALSE(Bar()->IsShown());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"load_model", "Aircraft"},
        {"load_model2", "Second Aircraft"},
        {"load_scenery", "Scenery"},
        {"settings", "Settings"},
        {"wind", "Wind"},
        {"conditions", "Conditions"},
        {"camera_mode", "Camera Mode"},
        {"instruments", "Instruments"},
        {"infos", "Info Windows"},
        {"recording", "Recording Center"},
    };
    // Collected into one list and compared whole, so a missing, extra or misplaced icon fails as
    // well as a wrong caption.
    std::vector<std::pair<std::string, std::string>> icons;
    for (uint64_t i = 0; i < Bar()->GetNames().count; ++i)
    {
        icons.emplace_back(QuickLaunchAscii(Bar()->GetNames()[i]),
                           QuickLaunchAscii(Bar()->GetIconFrames()[i]->GetText()));
    }
    EXPECT_EQ(icons, expected);

    const qzsimgui::slots& slots = qzsimgui::GetSlots();
    // The slot lists hold the pictures inside the icon frames, not the frames. They are compared
    // in order, so the order of registration counts too.
    const std::vector<qzguiobject*> locked(slots.session_locked.begin(), slots.session_locked.end());
    const std::vector<qzguiobject*> conditions(slots.conditions.begin(), slots.conditions.end());
    EXPECT_EQ(locked, (std::vector<qzguiobject*>{Icon("load_model2")->GetIcon(), Icon("load_scenery")->GetIcon(),
                                                 Icon("settings")->GetIcon(), Icon("recording")->GetIcon()}));
    EXPECT_EQ(conditions, (std::vector<qzguiobject*>{Icon("wind")->GetIcon(), Icon("conditions")->GetIcon()}));
}

TEST_F(qzsimgui_quicklaunch_gui, TheRightButtonOnTheScreenOpensItAndALeftClickAnywhereClosesIt)
{
    Build();
    qzguiframe& root = *static_cast<qzguiframe*>(qzgui_Root);
    // Lays the screen out now, so that the mouse coordinates below meet items that have their
    // places.
    root.InvalidateLayout();
    root.Relayout();
    Press(kGuiMouseRightDown, 300, 300);
    qzgui_MouseInput(kGuiMouseRightUp, 300, 300, 0, 0);
    EXPECT_TRUE(Bar()->IsShown());
    Press(kGuiMouseLeftDown, 20, 20);
    qzgui_MouseInput(kGuiMouseLeftUp, 20, 20, 0, 0);
    EXPECT_FALSE(Bar()->IsShown());
}

TEST_F(qzsimgui_quicklaunch_gui, IconsRunTheMenuBarsActions)
{
    qzsim::GetSettings().scenery = qzstring("default-field");
    Build();
    // The number is the pilot's slot for the aircraft pickers and the settings tab for the others:
    // wind asks for tab 3, conditions for tab 2.
    const std::pair<const char*, const char*> cases[] = {
        {"load_model", "aircraft 0"}, {"load_model2", "aircraft 1"}, {"load_scenery", "scenery default-field"},
        {"settings", "settings 0"},   {"wind", "settings 3"},        {"conditions", "settings 2"},
    };
    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE(name);
        calls.clear();
        Bar()->Open();
        // Event 5 is the click, and it goes to the picture, not to its frame. The queue is not run
        // here, because these actions happen inside the event.
        Icon(name)->GetIcon()->SendEvent(5, nullptr);
        EXPECT_EQ(calls, std::vector<std::string>{expected});
        EXPECT_FALSE(Bar()->IsShown()) << "a click on an icon closes the ring";
    }
}

TEST_F(qzsimgui_quicklaunch_gui, CameraChoicesPostTheirViewForPilot1)
{
    Build();
    qzsimplayer& pilot = *pilots[0];
    Choice("camera_mode", 1)->SendEvent(5, nullptr);
    EXPECT_EQ(Pending(), 1u);
    // The click has only posted the change. The view switches when the queue runs.
    EXPECT_NE(pilot.GetActiveView(), &pilot.GetFollowView());
    RunQueue();
    EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFollowView());
    Choice("camera_mode", 2)->SendEvent(5, nullptr);
    RunQueue();
    EXPECT_NE(dynamic_cast<qzview_around*>(pilot.GetActiveView()), nullptr);

    // Without pilot 1 nothing is posted.
    qzsim::SetPlayer(0, nullptr);
    for (int choice = 0; choice < 4; ++choice)
    {
        Choice("camera_mode", choice)->SendEvent(5, nullptr);
    }
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(qzsimgui_quicklaunch_gui, TogglePostersReachTheInfoWindowsOfTheirPilot)
{
    // Fills slot 1. Slots 2 and -1 name no pilot in the loop below, so three posts per row leave a
    // single toggle.
    AddSecondPilot();
    using window = qzsim_commandhost::infowindow;
    const std::pair<void (*)(int32_t), window> posters[] = {
        {&qzsimgui::PostToggleFlightInfo, window::flight_info},
        {&qzsimgui::PostToggleModelView, window::binoculars},
        {&qzsimgui::PostToggleVario, window::vario},
        {&qzsimgui::PostToggleCompass, window::compass},
        {&qzsimgui::PostToggleTransmitter, window::radio},
        {&qzsimgui::PostToggleModelFunctions, window::model_functions},
        {&qzsimgui::PostToggleSpeed, window::speed},
    };
    for (const auto& [post, expected] : posters)
    {
        host.toggles.clear();
        post(1);
        post(2);
        post(-1);
        EXPECT_TRUE(host.toggles.empty()) << "posted, not run";
        RunQueue();
        EXPECT_EQ(host.toggles, (std::vector<std::pair<int32_t, window>>{{1, expected}}));
    }
    // An empty slot posts nothing.
    qzsim::SetPlayer(1, nullptr);
    qzsimgui::PostToggleSpeed(1);
    EXPECT_EQ(Pending(), 0u);
    // Nor does a full arena.
    FillQueue();
    // A full queue is not empty, so the test compares the count before and after instead of
    // expecting 0.
    const uint64_t pending = Pending();
    qzsimgui::PostToggleSpeed(0);
    EXPECT_EQ(Pending(), pending);
}

TEST_F(qzsimgui_quicklaunch_gui, InstrumentAndInfoChoicesToggleForPilot1AndTheFourthInstrumentDoesNothing)
{
    Build();
    using window = qzsim_commandhost::infowindow;
    // The expected result for the fourth instrument, which has no window to toggle.
    const std::vector<std::pair<int32_t, window>> none;
    const std::pair<const char*, std::vector<std::pair<int32_t, window>>> cases[] = {
        {"instruments", {{0, window::compass}}}, {"instruments", {{0, window::vario}}},
        {"instruments", {{0, window::speed}}},   {"instruments", none},
        {"infos", {{0, window::binoculars}}},    {"infos", {{0, window::flight_info}}},
        {"infos", {{0, window::radio}}},         {"infos", {{0, window::model_functions}}},
    };
    int index = 0;
    for (const auto& [icon, expected] : cases)
    {
        // The rows come in groups of four per icon, in choice order. Row 5, flight_info, gives 5 %
        // 4 = 1, the second choice of infos. A row added or left out would shift the choices after
        // it.
        const int choice = index++ % 4;
        SCOPED_TRACE(std::string(icon) + " " + std::to_string(choice));
        host.toggles.clear();
        Choice(icon, choice)->SendEvent(5, nullptr);
        RunQueue();
        EXPECT_EQ(host.toggles, expected);
    }
}
