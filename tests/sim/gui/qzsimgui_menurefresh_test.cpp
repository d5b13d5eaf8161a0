/*
 * Checks how a menu refresh enables, hides, checks and relabels the menu bar and the quick launch
 * bar. The fixture builds the simulator GUI with hooks that feed it a session held in the fixture.
 * Apply puts one set of inputs into the session, scenery, settings, pilots and hooks and then
 * refreshes. Dump reads the resulting state back from the widgets, and Expected works out the same
 * map from the inputs alone, so the two can be compared whole. Tests that need session players,
 * labels or check marks change the state themselves and call RefreshMenuState directly.
 */
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiseparatorh.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimgui_quicklaunch.h"
#include "sim/gui/qzwindowgeneralsettings.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_visualaids.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_simgui.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
std::string MenuRefreshAscii(const qzstring& text)
{
    // The string is built from a pointer range, so the length comes from GetLength and no
    // terminator is needed. Each unit is converted to char one by one, which keeps the text intact
    // for ASCII labels.
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

std::string MenuRefreshEntryText(const qzguiitem* entry)
{
    // An entry's label is taken from its second child, so this works for entries laid out with at
    // least two children and the text in that place.
    return MenuRefreshAscii(static_cast<const qzguiframe*>(entry)->GetAllChildren()[1]->GetText());
}

// Counts the refreshes the listeners hear.
class counting_listener : public qztest_quietlistener
{
public:
    void OnRefreshMenus() override { ++refreshes; }

    // Public so that a test can read the count straight from its listener.
    int refreshes = 0;
};

// One case of the refresh's inputs.
struct inputs
{
    bool session = false;
    bool hosting = false;
    bool master = false;
    bool photo = false;
    bool f3a = false;
    // This, multiplayer and built start as true so that a case names just what it takes away; the
    // other flags start as false and name what it adds.
    bool modelEditor = true;
    bool multiplayer = true;
    bool aircraft1 = false;
    bool aircraft2 = false;
    // Goes unchanged into the splitscreen setting; 0 leaves the Player 2 Info Windows entry
    // disabled, and other values enable it.
    int32_t split = 0;
    bool built = true; // the model editor, the multiplayer windows and the visual aids are part of the program
};

// Visual aids that draw nothing: their presence is what the menus look at.
class idle_aids : public qzsim_visualaids
{
public:
    void UpdateFlightPath(bool, bool, const qzsim_followedmodel&, double) override {}

    void ClearFlightPath() override {}

    void ShowGuideline(bool) override {}

    void UpdateGuideline(const qzvector3d&, double, const qzvector3d&, const qzvector3d&) override {}

    void CreateVirtualGrid(const qzvector3d&) override {}

    void CreateF3AGrid(const qzvector3d&, double) override {}

    void DeleteVirtualGrid() override {}

    void DeleteF3AGrid() override {}
};

// The menus' and the quick launch bar's state the refresh decides: for each item "e" enabled or "-" disabled,
// then "h" when hidden.
using refresh_state = std::map<std::string, std::string>;

class qzsimgui_menurefresh_gui : public qztest_simgui
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the steps below use the config and the pilots it
        // provides.
        qztest_simgui::SetUp();
        qzsim::Prepare(config.get(), false, qzstring());
        // Kept so that TearDown can undo what Apply and the tests write into the global simulator
        // settings.
        saved = qzsim::GetSettings();
        // Installed before the replacements below; the other way round, the program's own
        // Conditions-tab hook would take the place of the one that records into conditionsTab.
        qzsimgui::InstallProgramHooks();
        qzsimgui::GetHooks().refresh_menu_state = &qzsimgui::RefreshMenuBarState;
        // The session is copied out at the time of each refresh, so a test may change the member
        // and simply refresh again. The capture of this ties the hook to the fixture's lifetime,
        // which is why TearDown replaces the hooks.
        qzsimgui::GetMenuRefreshHooks().read_session = [this](qzsimgui::session_state& out)
        {
            out = session;
            return true;
        };
        qzsimgui::GetMenuRefreshHooks().enable_conditions_tab = [this](bool enabled) { conditionsTab = enabled; };
        // The factories are set before Build, and plain windows are enough here: the tests look at
        // whether the window slots are filled, not at what the windows contain.
        qzsimgui::GetHooks().create_multiplayer_host_window = [] { return new qzguiwindow; };
        qzsimgui::GetHooks().create_multiplayer_join_window = [] { return new qzguiwindow; };
        // Apply indexes pilots[1], so the second pilot has to exist before the first Apply.
        AddSecondPilot();
        Build();
        // Remembered because Apply empties these slots for a program built without multiplayer and
        // needs the pointers to fill them again.
        hostWindow = qzsimgui::GetSlots().multiplayer_host_window;
        joinWindow = qzsimgui::GetSlots().multiplayer_join_window;
    }

    void TearDown() override
    {
        // The aids are a member of this fixture, so they are destroyed before anything the base
        // class holds. Clearing the pointer keeps the pilot from referring to them afterwards.
        pilots[0]->SetVisualAids(nullptr);
        // The last Apply may have left these slots empty; the windows go back before the base
        // class tears the GUI down.
        qzsimgui::GetSlots().multiplayer_host_window = hostWindow;
        qzsimgui::GetSlots().multiplayer_join_window = joinWindow;
        // Assigning fresh structs drops the lambdas that capture the fixture or a test's local
        // variables.
        qzsimgui::GetMenuRefreshHooks() = qzsimgui::menurefresh_hooks{};
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks{};
        qzsim::SetScenery(nullptr);
        qzsim::GetSettings().Assign(saved);
        // The simulator was prepared with the base fixture's config, so that pointer is withdrawn
        // before the base class tears down.
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
        qztest_simgui::TearDown();
    }

    // Sets each input anew instead of changing the last case's, so cases can follow one another in
    // the same GUI. The session is replaced too: players, viewed or flags set by a test before
    // this call are lost and have to be set after it.
    void Apply(const inputs& in)
    {
        session = qzsimgui::session_state{};
        session.connected = in.session;
        session.hosting = in.hosting;
        session.master = in.master;
        // Cleared first, so that a case with neither photo nor f3a runs without a scenery instead
        // of keeping the previous one.
        qzsim::SetScenery(nullptr);
        if (in.photo || in.f3a)
        {
            auto* scenery = new qzscenery(qzstring("test"), qzstring("scenery/"));
            scenery->f3a_grid = in.f3a;
            if (in.photo)
            {
                // One default sphere is enough to make this a photo scenery for the refresh; its
                // contents play no part in these tests.
                scenery->photo_spheres.PushBack(photo_sphere{});
            }
            qzsim::SetScenery(scenery);
        }
        qzsettings_simulator& settings = qzsim::GetSettings();
        settings.use_modeleditor = in.modelEditor;
        settings.use_multiplayer = in.multiplayer;
        settings.splitscreen = in.split;
        scene.models[1];
        scene.models[2];
        // An id of -1 stands for no aircraft. The ids 1 and 2 match the two scene models touched
        // just above.
        pilots[0]->SetAircraftId(in.aircraft1 ? 1 : -1);
        pilots[1]->SetAircraftId(in.aircraft2 ? 2 : -1);
        qzsimgui::menubar_hooks& actions = qzsimgui::GetMenuBarHooks();
        // Emptied before the check on built, because an empty hook is how the refresh learns that
        // the program lacks the feature. Without this, hooks from an earlier case would still
        // count as present.
        actions.open_model_editor = {};
        actions.open_save_dialog = {};
        actions.save_modified_model = {};
        if (in.built)
        {
            actions.open_model_editor = [](qzmodel*) {};
            actions.open_save_dialog = [] {};
            actions.save_modified_model = [](const qzstring&) {};
        }
        qzsimgui::GetSlots().multiplayer_host_window = in.built ? hostWindow : nullptr;
        qzsimgui::GetSlots().multiplayer_join_window = in.built ? joinWindow : nullptr;
        pilots[0]->SetVisualAids(in.built ? &aids : nullptr);
        // Has to come last, since it reads what was set above.
        qzsimgui::RefreshMenuState();
    }

    // Finds a pull-down by the title on the frame that holds it. An unknown title gives null,
    // which Entry uses without a check, so titles passed there must match the bar's exactly.
    static qzguipulldown* Menu(const std::string& title)
    {
        for (qzguipulldown* menu : qzsimgui::GetMenuBarSlots().bar->GetMenus())
        {
            if (MenuRefreshAscii(static_cast<qzguiframe*>(menu->GetParent())->FindTextItem()->GetText()) == title)
            {
                return menu;
            }
        }
        return nullptr;
    }

    // Matches the full current label, so it suits entries whose text stays the same; a label that
    // changes is better reached through its slot.
    static qzguiitem* Entry(const std::string& title, const std::string& text)
    {
        for (qzguiselectorframe* entry : Menu(title)->GetGroup()->GetMembers())
        {
            if (MenuRefreshEntryText(entry) == text)
            {
                return entry;
            }
        }
        return nullptr;
    }

    static qzguiitem* Icon(const std::string& name)
    {
        const qzguiquicklaunch* bar = qzsimgui::GetSlots().quick_launch_bar;
        for (uint64_t i = 0; i < bar->GetNames().count; ++i)
        {
            if (MenuRefreshAscii(bar->GetNames()[i]) == name)
            {
                // Names and icon frames are parallel arrays, so the index of the name also picks
                // the frame.
                return bar->GetIconFrames()[i];
            }
        }
        return nullptr;
    }

    // Enabled state comes from item, visibility from shownBy when one is given and otherwise from
    // item itself. A disabled item in a hidden frame therefore gives "-h".
    static std::string Look(const qzguiitem* item, const qzguiitem* shownBy = nullptr)
    {
        std::string look = item->GetState() == qzguiitem::kDisabled ? "-" : "e";
        if (!(shownBy != nullptr ? shownBy : item)->IsShown())
        {
            look += "h";
        }
        return look;
    }

    refresh_state Dump() const
    {
        refresh_state out;
        const std::pair<const char*, const char*> entries[] = {
            {"Simulation", "Simulation settings"},
            {"Aircraft", "Edit Aircraft"},
            {"Aircraft", "Save Aircraft"},
            {"Aircraft", "Save Aircraft As..."},
            {"Aircraft", "Load Player 2 Aircraft"},
            {"Aircraft", "Remove Player 2 Aircraft"},
            {"Scenery", "Load scenery"},
            {"Scenery", "Set conditions"},
            {"Scenery", "Set wind"},
            {"View", "Splitscreen"},
            {"View", "Player 2 Info Windows"},
            {"Recording", "Recording Center"},
            {"Multiplayer", "Host"},
            {"Multiplayer", "Join"},
            {"Extras", "Show flight path"},
            {"Extras", "F3A practice with grid"},
        };
        for (const auto& [title, text] : entries)
        {
            out[text] = Look(Entry(title, text));
        }
        // Read through its slot because its label changes while hosting, so a search by text would
        // miss it.
        out["Disconnect"] = Look(qzsimgui::GetMenuBarSlots().disconnect);
        for (const char* name : {"load_model", "load_model2", "load_scenery", "settings", "wind", "conditions",
                                 "camera_mode", "recording"})
        {
            const auto* frame = static_cast<const qzguiiconframe*>(Icon(name));
            // A quick launch button splits its state: the inner icon is enabled or disabled, while
            // the surrounding frame is shown or hidden.
            out[name] = Look(frame->GetIcon(), frame);
        }
        // Records what the hook was last told, not the state of a real tab; the last test looks at
        // the tab itself.
        out["conditions tab"] = conditionsTab ? "e" : "-";
        return out;
    }

    // The rules, one line each, as a reviewer reads them.
    static refresh_state Expected(const inputs& in)
    {
        const bool free = !in.session;
        // Weather stays open to the host or master of a session. With session, master and photo
        // set, free is false and weather true, so "Set wind" is "e", "Set conditions" is "-" and
        // the conditions icon is "eh".
        const bool weather = free || in.hosting || in.master;
        const auto e = [](bool enabled) { return std::string(enabled ? "e" : "-"); };
        refresh_state out;
        for (const char* text : {"Simulation settings", "Load Player 2 Aircraft", "Load scenery", "Recording Center",
                                 "load_model2", "load_scenery", "settings", "recording"})
        {
            out[text] = e(free);
        }
        // What this program lacks is disabled, never a click that does nothing.
        out["Show flight path"] = e(free && in.built);
        out["load_model"] = "e";
        for (const char* text : {"Edit Aircraft", "Save Aircraft", "Save Aircraft As..."})
        {
            out[text] = e(in.aircraft1 && free && in.modelEditor && in.built);
        }
        out["Set conditions"] = e(weather && !in.photo);
        out["Set wind"] = e(weather);
        out["wind"] = e(weather);
        out["conditions"] = e(weather) + (in.photo ? "h" : "");
        out["camera_mode"] = std::string("e") + (in.photo ? "h" : "");
        out["conditions tab"] = e(!in.photo);
        // Depends on the second aircraft alone, not on the session: with session and aircraft2
        // set, removing is enabled while loading a Player 2 aircraft is disabled.
        out["Remove Player 2 Aircraft"] = e(in.aircraft2);
        out["Splitscreen"] = e(in.aircraft2);
        out["Player 2 Info Windows"] = e(in.split != 0);
        out["Host"] = e(free && in.multiplayer && in.built);
        out["Join"] = e(free && in.multiplayer && in.built);
        out["Disconnect"] = e(in.session && in.multiplayer);
        // The F3A entry's own rule comes after the session's: the grid decides.
        out["F3A practice with grid"] = e(in.f3a && in.built);
        return out;
    }

    qzsim_fakescene scene;
    idle_aids aids;
    qzguiwindow* hostWindow = nullptr;
    qzguiwindow* joinWindow = nullptr;
    qzsimgui::session_state session;
    qzsettings_simulator saved;
    bool conditionsTab = true;
};
} // namespace

TEST_F(qzsimgui_menurefresh_gui, EnablesShowsAndHidesByTheRules)
{
    // The cases run in order on one GUI, so each also checks that the state left by the one before
    // is undone. The last one restores built after two cases without it, which shows that the
    // missing features' entries come back.
    const inputs cases[] = {
        {},
        {.aircraft1 = true},
        {.modelEditor = false, .aircraft1 = true},
        {.aircraft1 = true, .aircraft2 = true, .split = 2},
        {.aircraft2 = true, .split = 0},
        {.split = 1},
        {.photo = true},
        {.f3a = true},
        {.photo = true, .f3a = true, .aircraft1 = true},
        {.multiplayer = false},
        {.session = true, .aircraft1 = true, .aircraft2 = true, .split = 1},
        {.session = true, .hosting = true, .f3a = true},
        {.session = true, .master = true, .photo = true},
        {.session = true, .multiplayer = false},
        {.f3a = true, .aircraft1 = true, .built = false},
        {.session = true, .hosting = true, .f3a = true, .built = false},
        {.f3a = true, .aircraft1 = true},
    };
    int index = 0;
    for (const inputs& in : cases)
    {
        // Adds the case's index to a failure message, as the compared maps do not tell which
        // inputs produced them.
        SCOPED_TRACE(index++);
        Apply(in);
        EXPECT_EQ(Dump(), Expected(in));
    }
}

TEST_F(qzsimgui_menurefresh_gui, ASessionListsItsPlayersBehindLookAtMyself)
{
    Apply({});
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    EXPECT_FALSE(slots.lookat_separator->IsShown());
    for (qzguipulldownselector* entry : slots.lookat_entries)
    {
        EXPECT_FALSE(entry->IsShown());
    }
    EXPECT_EQ(slots.lookat_group->GetSelectedIndex(), 0);

    // Set after Apply, which would have reset the session, and followed by a plain refresh for the
    // same reason.
    session.connected = true;
    session.viewed = 1;
    // The third value decides the wording: 3 gives the plain model name, -1 puts "unknown" before
    // it. The second name has 40 characters and is expected cut to its first 31.
    session.players = {{qzstring("anna"), qzstring("trainer40"), 3},
                       {qzstring("a-name-of-forty-characters-is-too-long-x"), qzstring("glider2m"), -1}};
    qzsimgui::RefreshMenuState();
    EXPECT_TRUE(slots.lookat_separator->IsShown());
    const std::vector<std::string> expected = {
        "Look at myself",
        "Look at player anna ( trainer40 )",
        "Look at player a-name-of-forty-characters-is-t ( unknown glider2m )",
    };
    std::vector<std::string> shown;
    for (int i = 0; i < qzsimgui::kLookAtEntries; ++i)
    {
        if (slots.lookat_entries[i]->IsShown())
        {
            shown.push_back(MenuRefreshEntryText(slots.lookat_entries[i]));
            // Two players plus "Look at myself" make three entries, and these must fill the first
            // three places without a gap.
            EXPECT_LT(i, 3);
        }
    }
    EXPECT_EQ(shown, expected);
    // In list order behind the separator, in the menu's flow.
    const auto& flow = Menu("Multiplayer")->GetLayoutChildren();
    const uint64_t at = flow.IndexOf(slots.lookat_separator);
    // Stops the test before the loop reads past the end, as the loop goes up to flow[at + 3].
    ASSERT_LT(at + 3, flow.count);
    for (uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(flow[at + 1 + i], slots.lookat_entries[i]);
    }
    // Entry 0 is "Look at myself", so the player at index n sits at entry n + 1; viewed is 1,
    // hence 2.
    EXPECT_EQ(slots.lookat_group->GetSelectedIndex(), 2) << "looking at session player 1";

    // Sixteen players or more: fifteen get an entry.
    session.players.resize(20, {qzstring("p"), qzstring("m"), 1});
    qzsimgui::RefreshMenuState();
    for (qzguipulldownselector* entry : slots.lookat_entries)
    {
        EXPECT_TRUE(entry->IsShown());
    }
}

TEST_F(qzsimgui_menurefresh_gui, HostingRenamesDisconnectAndLeavingHidesTheLookAtList)
{
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    session.connected = true;
    session.hosting = true;
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(MenuRefreshEntryText(slots.disconnect), "Stop Server and Multiplayer session");
    session.hosting = false;
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(MenuRefreshEntryText(slots.disconnect), "Disconnect");
    session.hosting = true;
    qzsimgui::RefreshMenuState();
    // The session ends while still hosting, without passing through a connected state that does
    // not host. The label must return to "Disconnect" all the same.
    session = qzsimgui::session_state{};
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(MenuRefreshEntryText(slots.disconnect), "Disconnect");
    EXPECT_FALSE(slots.lookat_separator->IsShown());
    EXPECT_FALSE(slots.lookat_entries[0]->IsShown());
}

TEST_F(qzsimgui_menurefresh_gui, CheckBoxesShowTheSettings)
{
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on);
        qzsettings_simulator& settings = qzsim::GetSettings();
        settings.show_smoke = on;
        settings.show_position_guideline = on;
        settings.show_virtualgrid = on;
        settings.show_f3agrid = on;
        // Lens flare and the frame rate display belong to the shell's settings, so they are
        // written through the config, not the simulator settings.
        config->Write(
            [&](qzsettings_sim& shell)
            {
                shell.vr_show_lens_flare = on;
                // Set opposite to the others, so that a check box wired to the wrong setting would
                // show up.
                shell.graphics_show_fps = !on;
            });
        qzsimgui::RefreshMenuState();
        EXPECT_EQ(slots.smoke->IsChecked(), on);
        EXPECT_EQ(slots.sun_glare->IsChecked(), on);
        EXPECT_EQ(slots.fps->IsChecked(), !on);
        EXPECT_EQ(slots.position_guide->IsChecked(), on);
        // Without the aids that draw them the grids are their settings.
        EXPECT_EQ(slots.virtual_grid->IsChecked(), on);
        EXPECT_EQ(slots.f3a_grid->IsChecked(), on);
        EXPECT_EQ(slots.splitscreen_group->GetSelectedIndex(), 0);
    }
    qzsim::GetSettings().splitscreen = 2;
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(slots.splitscreen_group->GetSelectedIndex(), 2);
}

TEST_F(qzsimgui_menurefresh_gui, WithTheGuiInactiveOrGoneARefreshChangesNothing)
{
    Apply({});
    const refresh_state before = Dump();
    const std::string disconnect = MenuRefreshEntryText(qzsimgui::GetMenuBarSlots().disconnect);
    // From here a refresh must leave the widgets alone, although the inputs given next would
    // change many of them, the Disconnect label included.
    qzsimgui::SetGuiActive(false);
    session.connected = true;
    session.hosting = true;
    Apply({.session = true, .hosting = true, .photo = true, .aircraft1 = true});
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(MenuRefreshEntryText(qzsimgui::GetMenuBarSlots().disconnect), disconnect);
    qzsimgui::SetGuiActive(true);

    qzsimgui::DestroyWindows();
    // With the windows destroyed, both entry points must cope with a bar that is gone.
    qzsimgui::RefreshMenuState();
    qzsimgui::RefreshMenuBarState();
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().bar, nullptr);
}

TEST_F(qzsimgui_menurefresh_gui, ARefreshAskedForWhileTheGuiIsInactiveComesWhenItIsActiveAgain)
{
    Apply({.session = true});
    EXPECT_EQ(Dump(), Expected({.session = true}));
    // The session ends while the pilot steers with the mouse.
    qzsimgui::SetGuiActive(false);
    Apply({});
    // The refresh inside Apply has been held back, so the menus still show the session although
    // the inputs no longer have one.
    EXPECT_EQ(Dump(), Expected({.session = true}));
    qzsimgui::SetGuiActive(true);
    // No refresh is called in between: activating the GUI alone has to bring the menus up to date.
    EXPECT_EQ(Dump(), Expected({}));
}

TEST_F(qzsimgui_menurefresh_gui, EveryRefreshReachesEachListenerOnceAndShowsTheBar)
{
    // Declaring the listeners is all the test does to have them called; there is no separate
    // registration step here.
    counting_listener first;
    counting_listener second;
    qzguimenubar* bar = qzsimgui::GetMenuBarSlots().bar;
    // Made fully transparent first, so that the opacity of 1 below can be put down to the refresh.
    bar->SetAlpha(0.0f);
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(first.refreshes, 1);
    EXPECT_EQ(second.refreshes, 1);
    EXPECT_EQ(bar->GetOpacity(), 1.0f);
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(first.refreshes, 2);
}

TEST_F(qzsimgui_menurefresh_gui, PlayerTwosWindowsFollowItsAircraft)
{
    std::vector<std::string> calls;
    qzsimgui::menurefresh_hooks& hooks = qzsimgui::GetMenuRefreshHooks();
    hooks.show_player_windows = [&](int32_t slot) { calls.push_back("show " + std::to_string(slot)); };
    hooks.close_player_windows = [&](int32_t slot) { calls.push_back("close " + std::to_string(slot)); };
    hooks.refresh_player_windows = [&] { calls.push_back("refresh"); };
    hooks.refresh_controller_menu = [&] { calls.push_back("controller"); };
    hooks.refresh_multiplayer_info = [&] { calls.push_back("multiplayer info"); };
    Apply({.aircraft2 = true});
    // The order is part of the check. Slot 1 is the second pilot, counted from zero, and without a
    // session the multiplayer info is not refreshed.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "controller", "show 1"}));
    calls.clear();
    // Leaves out aircraft2, so the same step that showed the windows now closes them, and the
    // session adds the multiplayer info at the end.
    Apply({.session = true});
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "controller", "close 1", "multiplayer info"}));
}

TEST_F(qzsimgui_menurefresh_gui, TheVRBarsMissingEntriesAreSkipped)
{
    qzsimgui::DestroyWindows();
    // The argument selects the VR bar, which has no entries for removing Player 2 or for its info
    // windows; their slots stay null, as the assertions below confirm.
    Build(true);
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    ASSERT_NE(slots.bar, nullptr);
    ASSERT_EQ(slots.remove_player2, nullptr);
    ASSERT_EQ(slots.player2_info, nullptr);
    std::vector<std::string> calls;
    qzsimgui::GetMenuRefreshHooks().show_player_windows = [&](int32_t slot)
    { calls.push_back("show " + std::to_string(slot)); };
    // Asks for a second aircraft and a splitscreen on purpose, since these inputs would reach the
    // two missing entries.
    Apply({.session = true, .aircraft1 = true, .aircraft2 = true, .split = 2});
    EXPECT_EQ(slots.edit_aircraft->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(slots.disconnect->GetState(), qzguiitem::kNormal);
    EXPECT_TRUE(calls.empty()) << "without Remove Player 2 Aircraft the second pilot's windows are left alone";
}

TEST_F(qzsimgui_menurefresh_gui, APhotoSceneryDisablesTheSettingsWindowsConditionsTab)
{
    // Replaces the recording hook from SetUp, so the refresh now acts on the real tab in the
    // settings window.
    qzsimgui::InstallProgramHooks(); // the program's own Conditions-tab hook
    auto* window = dynamic_cast<qzwindowgeneralsettings*>(qzsimgui::GetSlots().general_settings_window);
    ASSERT_NE(window, nullptr);
    qzguitab* tab = window->GetTabFrame()->GetTabs()[qzwindowgeneralsettings::kConditionsPage];
    Apply({.photo = true});
    EXPECT_EQ(tab->GetState(), qzguiitem::kDisabled);
    Apply({});
    EXPECT_NE(tab->GetState(), qzguiitem::kDisabled);
}
