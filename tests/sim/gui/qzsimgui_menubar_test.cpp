/*
 * Checks the simulator's menu bar: which menus and entries it holds on the desktop and in VR, what
 * each entry sets off, and how the bar fades. One fixture builds the bar directly on a test screen
 * with hooks that write down their calls. The other goes through the program's own GUI build, for
 * entries that need windows, settings or a teardown. The contents are compared as lines of text
 * dumped from the item tree. Some entries act at once and others post a command, so tests look at
 * the result both before and after the queue runs.
 */
#include "core/strings/qzstring.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiseparatorh.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_commandqueue.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
std::string MenuBarAscii(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

// One line per entry: indentation, text, the left item's kind, the right text, ">" for a sub-menu.
void DumpPullDown(const qzguipulldown& menu, const std::string& indent, std::vector<std::string>& lines)
{
    // Sub-menus are dumped by recursion, four spaces deeper. A radio entry "None" in the
    // Splitscreen menu comes out as "      None (o)", right below the line "  Splitscreen >".
    for (qzguiitem* child : menu.GetAllChildren())
    {
        if (dynamic_cast<qzguiseparatorh*>(child) != nullptr)
        {
            lines.push_back(indent + "---");
            continue;
        }
        auto* entry = dynamic_cast<qzguipulldownselector*>(child);
        if (entry == nullptr)
        {
            // Items that are neither separators nor entries leave no line.
            continue;
        }
        // An entry's first three children are its left column, its text and its right column; a
        // sub-menu is a further child.
        const auto& parts = entry->GetAllChildren();
        std::string line = indent + MenuBarAscii(parts[1]->GetText());
        const auto& left = static_cast<qzguiframe*>(parts[0])->GetAllChildren();
        if (!left.IsEmpty())
        {
            // The mark tells the kind of the item, not its state: an unchecked box is dumped as
            // [x] too.
            line += left[0]->GetTypeName() == "qzguiradiobutton" ? " (o)" : " [x]";
        }
        // The right column is expected to hold a text item in each entry, empty where there is
        // nothing to show, so its first child is read without a check.
        const std::string right = MenuBarAscii(static_cast<qzguiframe*>(parts[2])->GetAllChildren()[0]->GetText());
        if (!right.empty())
        {
            line += " {" + right + "}";
        }
        const qzguipulldown* submenu = nullptr;
        for (qzguiitem* part : parts)
        {
            if (auto* found = dynamic_cast<qzguipulldown*>(part))
            {
                submenu = found;
            }
        }
        lines.push_back(submenu != nullptr ? line + " >" : line);
        if (submenu != nullptr)
        {
            DumpPullDown(*submenu, indent + "    ", lines);
        }
    }
}

std::vector<std::string> DumpBar(const qzguimenubar& bar)
{
    std::vector<std::string> lines;
    for (qzguipulldown* menu : bar.GetMenus())
    {
        // A pull-down is a child of its title's frame, so the title text is found through the
        // parent.
        auto* title = static_cast<qzguiframe*>(menu->GetParent());
        lines.push_back(MenuBarAscii(title->FindTextItem()->GetText()));
        DumpPullDown(*menu, "  ", lines);
    }
    return lines;
}

std::vector<qzguiobject*> Items(const qzlist<qzguiobject*, 8>& list)
{
    // Copied to a vector so that one comparison covers length, members and order.
    return std::vector<qzguiobject*>(list.begin(), list.end());
}

std::vector<std::string> LookAtLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < qzsimgui::kLookAtEntries; ++i)
    {
        // Gives the look-at entries the labels they have before a refresh puts anything else
        // there, "Look at player 0" being the first.
        lines.push_back("  Look at player " + std::to_string(i) + " (o)");
    }
    return lines;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    // Pieces are joined without anything between them, so one piece can carry on the menu that the
    // piece before it began.
    std::vector<std::string> all;
    for (const auto& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The GUI on the test screen with the bar built, pilots in both slots and hooks that record what they are asked.
class qzsimgui_menubar_gui : public ::testing::Test
{
protected:
    void Build(bool vr)
    {
        qzsimgui::menubar_hooks& hooks = qzsimgui::GetMenuBarHooks();
        // Emptied first, so a hook set by an earlier call can't remain beside those set here.
        hooks = qzsimgui::menubar_hooks{};
        // Each hook adds one line to calls with its argument, so a test checks what was called,
        // with what and in which order in one comparison.
        hooks.open_aircraft_picker = [this](int32_t pilot) { calls.push_back("aircraft " + std::to_string(pilot)); };
        hooks.open_scenery_picker = [this](const qzstring& name) { calls.push_back("scenery " + MenuBarAscii(name)); };
        hooks.open_save_dialog = [this] { calls.push_back("save dialog"); };
        hooks.save_modified_model = [this](const qzstring& name) { calls.push_back("save " + MenuBarAscii(name)); };
        hooks.open_model_editor = [this](qzmodel* model)
        {
            edited = model;
            calls.push_back("editor");
        };
        // Tells the pilot by address; the question mark makes a test fail visibly if the recording
        // is loaded for anyone but the first pilot.
        hooks.load_recording = [this](qzsimplayer* pilot)
        { calls.push_back(pilot == &pilot1 ? "load recording 1" : "load recording ?"); };
        hooks.look_at_player = [this](int32_t index) { calls.push_back("look at " + std::to_string(index)); };
        qzsimgui::CreateMenuBar(vr);
        bar = qzsimgui::GetMenuBarSlots().bar;
        // A failed assertion in a helper ends the helper, not the test.
        ASSERT_NE(bar, nullptr);
    }

    void SetUp() override
    {
        // Tests that install the program's hooks leave them behind; this bar is built from the test's own.
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks{};
        // A command left over from another test would otherwise run in this one's first pass and
        // could act on pilots that no longer exist.
        qzsim::GetCommandQueue().Clear();
        // Slots count from 0 while the members count from 1: pilot1 sits in slot 0 and pilot2 in
        // slot 1.
        qzsim::SetPlayer(0, &pilot1);
        qzsim::SetPlayer(1, &pilot2);
        qzsim_frame::Get().paused = false;
    }

    void TearDown() override
    {
        // Posted commands may refer to the pilots and hooks of this fixture, so they go before
        // either does.
        qzsim::GetCommandQueue().Clear();
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim_frame::Get().paused = false;
        // The hooks capture the fixture and must be gone before it is destroyed.
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks{};
        // The slots hold plain pointers to items of the GUI. They are cleared here because the gui
        // member is destroyed after TearDown.
        qzsimgui::ClearMenuBarSlots();
        qzsimgui::GetSlots() = qzsimgui::slots{};
        // The pause state remembered for the editor is global and would carry over to the next
        // test.
        qzsimgui::SetEditorPausedBefore(false);
    }

    // The pull-down of the menu with that title.
    qzguipulldown* Menu(const std::string& title) const
    {
        for (qzguipulldown* menu : bar->GetMenus())
        {
            if (MenuBarAscii(static_cast<qzguiframe*>(menu->GetParent())->FindTextItem()->GetText()) == title)
            {
                return menu;
            }
        }
        return nullptr;
    }

    static qzguipulldownselector* Entry(const qzguipulldown* menu, const std::string& text)
    {
        // Searches the entries of this menu's group by their text column. A text no entry has
        // gives null, while the menu itself must not be null.
        for (qzguiselectorframe* member : menu->GetGroup()->GetMembers())
        {
            if (MenuBarAscii(member->GetAllChildren()[1]->GetText()) == text)
            {
                return static_cast<qzguipulldownselector*>(member);
            }
        }
        return nullptr;
    }

    static void Layout()
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            qztest_gui::Root().InvalidateLayout();
            qztest_gui::Root().Relayout();
        }
    }

    // Opens the entry's menu by a click on its title and clicks the entry at its laid-out centre.
    void PointerClick(const std::string& title, const std::string& text)
    {
        qzguipulldown* menu = Menu(title);
        ASSERT_NE(menu, nullptr);
        Layout();
        qztest_gui::Click(*static_cast<qzguiitem*>(menu->GetParent()));
        ASSERT_TRUE(menu->IsShown()) << title;
        // Laid out again now that the menu is shown, since the click below needs the entry's
        // current rectangle.
        Layout();
        qzguipulldownselector* entry = Entry(menu, text);
        ASSERT_NE(entry, nullptr) << text;
        // An entry without height has no centre to hit, and the click would land somewhere else.
        ASSERT_GT(entry->GetAbsoluteRect().height, 0);
        qztest_gui::Click(*entry);
        EXPECT_FALSE(menu->IsShown()) << "a click on an entry closes its menu";
    }

    void ToolkitClick(const std::string& title, const std::string& text)
    {
        qzguipulldownselector* entry = Entry(Menu(title), text);
        ASSERT_NE(entry, nullptr) << text;
        // Sends the activation event straight to the entry, so neither a layout nor an open menu
        // is needed. The pointer way above takes the longer path through hit testing.
        entry->SendEvent(5, nullptr);
    }

    // Declared first and so destroyed last, after the pilots and the scene.
    qztest_gui gui;
    qzsim_fakescene scene;
    qzsimplayer pilot1{0, nullptr};
    qzsimplayer pilot2{1, nullptr};
    qzguimenubar* bar = nullptr;
    std::vector<std::string> calls;
    // The model most recently handed to the editor hook.
    qzmodel* edited = nullptr;
};

const std::vector<std::string> kSimulation = {
    "Simulation", "  Simulation settings", "  Sound settings", "  ---", "  Back to Main menu...",
};
const std::vector<std::string> kSimulationVR = {
    "Simulation", "  Start simulation...",  "  ---", "  Simulation settings", "  Sound settings",
    "  ---",      "  Back to Main menu...",
};
const std::vector<std::string> kAircraftVR = {
    "Aircraft", "  Load Aircraft", "  ---", "  Edit Aircraft", "  Save Aircraft", "  Save Aircraft As...",
};
// Belongs to the end of the Aircraft menu on the desktop. It is a piece of its own because the VR
// bar leaves it out.
const std::vector<std::string> kAircraftPlayer2 = {"  ---", "  Load Player 2 Aircraft", "  Remove Player 2 Aircraft"};
const std::vector<std::string> kScenery = {"Scenery", "  Load scenery", "  ---", "  Set conditions", "  Set wind"};
const std::vector<std::string> kView = {
    "View",
    "  Splitscreen >",
    "      None (o)",
    "      Horizontal Split (o)",
    "      Vertical Split (o)",
    "  ---",
    "  ---",
    "  Player 2 Info Windows >",
};
// A title alone: no builder for this menu is hooked up in this fixture, so nothing fills it.
const std::vector<std::string> kController = {"Controller"};
const std::vector<std::string> kRecording = {"Recording", "  Recording Center", "  ---", "  Load recorded Flight"};
// Ends with the separator the look-at entries follow, so the expected lists put LookAtLines right
// after it.
const std::vector<std::string> kMultiplayer = {"Multiplayer",  "  Host", "  ---", "  Join",
                                               "  Disconnect", "  ---",  "  ---"};
// The {X} is the text of the entry's right column.
const std::vector<std::string> kExtras = {
    "Extras",
    "  Show flight path [x] {X}",
    "  Clear flight path",
    "  Show virtual grid [x]",
    "  Show position guide [x]",
    "  ---",
    "  F3A practice with grid [x]",
    "  ---",
};
const std::vector<std::string> kGraphics = {
    "Graphics", "  Show smoke [x]", "  ---", "  Show sun glare [x]", "  ---", "  Show Frames per Second (FPS) [x]",
};
} // namespace

TEST_F(qzsimgui_menubar_gui, TheDesktopBarHoldsItsNineMenusInOrder)
{
    Build(false);
    // Eleven pieces but nine menus: the player 2 piece continues Aircraft and the look-at lines
    // continue Multiplayer.
    const std::vector<std::string> expected =
        Join({kSimulation, kAircraftVR, kAircraftPlayer2, kScenery, kView, kController, kRecording, kMultiplayer,
              LookAtLines(), kExtras, kGraphics});
    EXPECT_EQ(DumpBar(*bar), expected);
    EXPECT_EQ(qztest_gui::Root().GetMenuBar(), bar);
    // Only the desktop bar fades: after a second it goes from opaque to clear over two seconds.
    ASSERT_EQ(bar->GetTimers().count, 1u);
    const qzguitimer& fade = *bar->GetTimers()[0];
    EXPECT_EQ(fade.GetKind(), qzguitimer::kFadeOut);
    EXPECT_EQ(fade.GetDelay(), 1.0);
    EXPECT_EQ(fade.GetEvent(), 58);
    EXPECT_EQ(fade.GetFadeTime(), 2.0);
    EXPECT_EQ(fade.GetCount(), -1);
}

TEST_F(qzsimgui_menubar_gui, TheVRBarStartsTheSimulationAndLeavesOutTheDesktopMenus)
{
    Build(true);
    const std::vector<std::string> expected =
        Join({kSimulationVR, kAircraftVR, kScenery, kController, kMultiplayer, LookAtLines(), kExtras, kGraphics});
    EXPECT_EQ(DumpBar(*bar), expected);
    // Without the View menu the Controller menu moves up from index 4 to 3.
    EXPECT_EQ(MenuBarAscii(static_cast<qzguiframe*>(bar->GetMenus()[3]->GetParent())->FindTextItem()->GetText()),
              "Controller");
    EXPECT_TRUE(bar->GetTimers().IsEmpty());
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    // These entries are null in VR, so code that works on the slots has to check them before use.
    EXPECT_EQ(slots.remove_player2, nullptr);
    EXPECT_EQ(slots.splitscreen, nullptr);
    EXPECT_EQ(slots.player2_info, nullptr);
    // The group exists even though the menu that would show its buttons does not.
    EXPECT_NE(slots.splitscreen_group, nullptr);
}

TEST_F(qzsimgui_menubar_gui, KeepsTheEntriesTheRefreshUsesAndItsLists)
{
    Build(false);
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    const std::pair<qzguipulldownselector*, const char*> kept[] = {
        {slots.edit_aircraft, "Edit Aircraft"},
        {slots.save_aircraft, "Save Aircraft"},
        {slots.save_aircraft_as, "Save Aircraft As..."},
        {slots.remove_player2, "Remove Player 2 Aircraft"},
        {slots.set_conditions, "Set conditions"},
        {slots.splitscreen, "Splitscreen"},
        {slots.player2_info, "Player 2 Info Windows"},
        {slots.host, "Host"},
        {slots.join, "Join"},
        {slots.disconnect, "Disconnect"},
        {slots.f3a_entry, "F3A practice with grid"},
    };
    for (const auto& [entry, text] : kept)
    {
        SCOPED_TRACE(text);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(MenuBarAscii(entry->GetAllChildren()[1]->GetText()), text);
    }
    // Edit Aircraft starts enabled, the other three disabled until the refresh sees an aircraft.
    EXPECT_EQ(slots.edit_aircraft->GetState(), qzguiitem::kNormal);
    EXPECT_EQ(slots.save_aircraft->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(slots.save_aircraft_as->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(slots.remove_player2->GetState(), qzguiitem::kDisabled);

    const std::pair<qzguicheckbox*, const char*> boxes[] = {
        {slots.smoke, "Show smoke"},
        {slots.sun_glare, "Show sun glare"},
        {slots.fps, "Show Frames per Second (FPS)"},
        {slots.flight_path, "Show flight path"},
        {slots.virtual_grid, "Show virtual grid"},
        {slots.position_guide, "Show position guide"},
        {slots.f3a_grid, "F3A practice with grid"},
    };
    for (const auto& [box, text] : boxes)
    {
        SCOPED_TRACE(text);
        ASSERT_NE(box, nullptr);
        // The box stands in the left column of the entry with that text.
        auto* entry = static_cast<qzguiframe*>(box->GetParent()->GetParent());
        // The entry is two levels up: the box's parent is the left column and the column's parent
        // is the entry.
        EXPECT_EQ(MenuBarAscii(entry->GetAllChildren()[1]->GetText()), text);
        // The entry's own text column names the box, so it carries no label.
        EXPECT_EQ(box->GetLabel(), nullptr);
    }

    ASSERT_NE(slots.splitscreen_group, nullptr);
    // One more than the three radio entries the Splitscreen menu shows.
    EXPECT_EQ(slots.splitscreen_group->GetButtonCount(), 4);
    // Nothing is chosen at first, since the bar is built without reading the current state.
    EXPECT_EQ(slots.splitscreen_group->GetSelectedIndex(), -1);
    EXPECT_EQ(slots.lookat_group->GetButtonCount(), qzsimgui::kLookAtEntries);
    EXPECT_EQ(slots.lookat_group->GetSelectedIndex(), -1);
    ASSERT_NE(slots.lookat_separator, nullptr);
    qzguipulldown* multiplayer = Menu("Multiplayer");
    const auto& children = multiplayer->GetAllChildren();
    // The look-at entries must follow this separator without a gap and in order: entry 0 directly
    // after it, entry 15 sixteen places on.
    const uint64_t separatorAt = children.IndexOf(slots.lookat_separator);
    for (int i = 0; i < qzsimgui::kLookAtEntries; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(children.IndexOf(slots.lookat_entries[i]), separatorAt + 1 + static_cast<uint64_t>(i));
        // The kept text is the very item the entry shows, so writing to lookat_texts changes the
        // label on screen.
        EXPECT_EQ(slots.lookat_entries[i]->GetAllChildren()[1], slots.lookat_texts[i]);
        EXPECT_EQ(slots.lookat_texts[i]->GetFontIndex(), 0);
    }
    // Without a Controller menu builder no stick-mode groups are made.
    EXPECT_EQ(slots.stick_modes[0], nullptr);
    EXPECT_EQ(slots.stick_modes[1], nullptr);

    // Six single entries and two whole pull-downs. The comparison is by position, so adding an
    // item to the bar in another order fails here as well.
    const std::vector<qzguiobject*> sessionLocked = {
        Entry(Menu("Simulation"), "Simulation settings"),
        slots.edit_aircraft,
        slots.save_aircraft,
        slots.save_aircraft_as,
        Entry(Menu("Aircraft"), "Load Player 2 Aircraft"),
        Entry(Menu("Scenery"), "Load scenery"),
        Menu("Recording"),
        Menu("Extras"),
    };
    EXPECT_EQ(Items(qzsimgui::GetSlots().session_locked), sessionLocked);
    const std::vector<qzguiobject*> conditions = {slots.set_conditions, Entry(Menu("Scenery"), "Set wind")};
    EXPECT_EQ(Items(qzsimgui::GetSlots().conditions), conditions);

    qzsimgui::ClearMenuBarSlots();
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().bar, nullptr);
}

TEST_F(qzsimgui_menubar_gui, ASecondBuildIsRefused)
{
    Build(false);
    // Counting the root's children shows that the refused build leaves no stray items on the
    // screen, which the unchanged slot alone would not prove.
    const uint64_t children = qztest_gui::Root().GetAllChildren().count;
    qzsimgui::CreateMenuBar(false);
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().bar, bar);
    EXPECT_EQ(qztest_gui::Root().GetAllChildren().count, children);
}

TEST_F(qzsimgui_menubar_gui, EntriesActByToolkitClickAndByPointer)
{
    // The scenery picker is handed the name from the settings, so a recognisable one is set for
    // the expected call.
    qzsim::GetSettings().scenery = qzstring("default-field");
    Build(false);

    struct action
    {
        const char* title;
        const char* entry;
        std::vector<std::string> calls;  // at once
        std::vector<std::string> posted; // after the next command pass
    };

    const action actions[] = {
        {"Aircraft", "Load Aircraft", {"aircraft 0"}, {}},
        {"Aircraft", "Load Player 2 Aircraft", {"aircraft 1"}, {}},
        {"Scenery", "Load scenery", {"scenery default-field"}, {}},
        {"Recording", "Load recorded Flight", {}, {"load recording 1"}},
        {"Multiplayer", "Look at player 0", {"look at -1"}, {}},
        {"Multiplayer", "Look at player 1", {"look at 0"}, {}},
        {"Multiplayer", "Look at player 15", {"look at 14"}, {}},
    };
    for (const bool pointer : {false, true})
    {
        for (const action& expected : actions)
        {
            SCOPED_TRACE(std::string(expected.entry) + (pointer ? " by pointer" : " by toolkit"));
            calls.clear();
            if (pointer)
            {
                PointerClick(expected.title, expected.entry);
            }
            else
            {
                ToolkitClick(expected.title, expected.entry);
            }
            EXPECT_EQ(calls, expected.calls);
            // Cleared between the two checks, so what follows Execute can only come from posted
            // commands.
            calls.clear();
            qzsim::GetCommandQueue().Execute();
            EXPECT_EQ(calls, expected.posted);
        }
    }
}

TEST_F(qzsimgui_menubar_gui, AFullCommandArenaDropsThePostedActions)
{
    Build(false);
    // With no room left in the queue the entry can't post its command. Nothing must be called
    // later, and the click must not run the action directly instead.
    ASSERT_TRUE(qztest_FillCommandQueue(qzsim::GetCommandQueue()));
    ToolkitClick("Recording", "Load recorded Flight");
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(calls.empty());
}

TEST_F(qzsimgui_menubar_gui, EntriesWithoutTheirWindowDoNothing)
{
    // Calls the builder directly rather than through Build, which leaves the hooks empty as SetUp
    // made them.
    qzsimgui::CreateMenuBar(false);
    bar = qzsimgui::GetMenuBarSlots().bar;
    ASSERT_NE(bar, nullptr);
    // Naming the index is enough to put a model into the scene. With an aircraft present, the
    // editing entries get past that check and as far as the missing hook.
    scene.models[3];
    pilot1.SetAircraftId(3);
    for (qzguipulldown* menu : bar->GetMenus())
    {
        for (qzguiselectorframe* entry : menu->GetGroup()->GetMembers())
        {
            const std::string text = MenuBarAscii(entry->GetAllChildren()[1]->GetText());
            // Going back to the menus is the program's own action, not a window's.
            if (text == "Back to Main menu...")
            {
                continue;
            }
            SCOPED_TRACE(text);
            entry->SendEvent(5, nullptr);
        }
    }
    // Some entries would act only in a command pass, so one is run before the result is judged.
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(qzsim_frame::Get().paused);
}

TEST_F(qzsimgui_menubar_gui, SaveAircraftSavesAModifiedCopyAtOnceAndAsksForANameOtherwise)
{
    Build(false);
    scene.models[3];
    pilot1.SetAircraftId(3);
    // As the menu refresh leaves them with an aircraft.
    qzsimgui::GetMenuBarSlots().save_aircraft->Enable();
    qzsimgui::GetMenuBarSlots().save_aircraft_as->Enable();
    // A name counts as a modified copy when digits follow the double underscore at its end, as in
    // "trainer40__002" and "a__1". With letters after it, as in "my__model", or nothing, as in
    // "a__", a new name is asked for.
    const std::pair<const char*, const char*> cases[] = {
        {"trainer40__002", "save trainer40__002"},
        {"a__1", "save a__1"},
        {"trainer40", "save dialog"},
        {"my__model", "save dialog"},
        {"a__x", "save dialog"},
        {"a__", "save dialog"},
    };
    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE(name);
        qzsim::GetSettings().model_settings0.model_config = qzstring::ConstructFromChars(64, name);
        calls.clear();
        ToolkitClick("Aircraft", "Save Aircraft");
        EXPECT_EQ(calls, std::vector<std::string>{expected});
    }
    calls.clear();
    // This entry asks for a name whatever the current one is.
    ToolkitClick("Aircraft", "Save Aircraft As...");
    EXPECT_EQ(calls, std::vector<std::string>{"save dialog"});

    // Without pilot 1's aircraft the three editing entries do nothing.
    pilot1.SetAircraftId(-1);
    // All three entries are still enabled at this point, so it is the missing aircraft that stops
    // them.
    calls.clear();
    for (const char* entry : {"Edit Aircraft", "Save Aircraft", "Save Aircraft As..."})
    {
        ToolkitClick("Aircraft", entry);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(qzsim_frame::Get().paused);
}

TEST_F(qzsimgui_menubar_gui, EditAircraftPausesAndHandsTheModelToTheEditor)
{
    Build(false);
    // First without a pilot in slot 0: the entry must neither pause the simulation nor call the
    // editor.
    qzsim::SetPlayer(0, nullptr);
    ToolkitClick("Aircraft", "Edit Aircraft");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(qzsim_frame::Get().paused);

    qzsim::SetPlayer(0, &pilot1);
    qzsim_fakemodel& aircraft = scene.models[3];
    pilot1.SetAircraftId(3);
    for (const bool pausedBefore : {false, true})
    {
        SCOPED_TRACE(pausedBefore);
        qzsim_frame::Get().paused = pausedBefore;
        calls.clear();
        PointerClick("Aircraft", "Edit Aircraft");
        EXPECT_EQ(calls, std::vector<std::string>{"editor"});
        // The editor gets the scene's own model and not a copy, so its changes show on the
        // aircraft in flight.
        EXPECT_EQ(edited, &aircraft.model);
        EXPECT_NE(aircraft.model.GetEditState(), nullptr);
        // Paused in both rounds while editing. After the close the first round returns to running
        // and the second stays paused, as it was before.
        EXPECT_TRUE(qzsim_frame::Get().paused);
        // The editor's close goes back to the pause state the editing found.
        qzsimgui::OnEditorClose();
        EXPECT_EQ(qzsim_frame::Get().paused, pausedBefore);
    }

    // Without the editor the entry does nothing at all.
    qzsim_frame::Get().paused = false;
    // Taken away after the bar was built, which works because the entry looks the hook up when it
    // is clicked.
    qzsimgui::GetMenuBarHooks().open_model_editor = nullptr;
    ToolkitClick("Aircraft", "Edit Aircraft");
    EXPECT_FALSE(qzsim_frame::Get().paused);
}

TEST_F(qzsimgui_menubar_gui, TheBarFadesWhenLeftAloneAndComesBackAtOnce)
{
    Build(false);
    Layout();
    gui.Advance(0.0);
    bar->SendEvent(61, nullptr);
    const double start = gui.now;
    // Sets the clock to t seconds after the start, runs one update and returns the opacity. Up to
    // 1 s the bar is opaque, then it falls evenly over 2 s: at 2.0 s the value is 1 - (2.0 - 1.0)
    // / 2.0 = 0.5, and from 3.0 s on it is 0.
    const auto alphaAt = [&](double t)
    {
        gui.now = start + t - 0.0;
        qzgui_Update(&gui.now);
        return bar->GetOpacity();
    };
    EXPECT_FLOAT_EQ(alphaAt(0.5), 1.0f);
    EXPECT_FLOAT_EQ(alphaAt(1.0), 1.0f);
    EXPECT_NEAR(alphaAt(2.0), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(alphaAt(3.0), 0.0f);
    EXPECT_FLOAT_EQ(alphaAt(3.5), 0.0f);

    // The pointer over a title, the bar's activation, or the pointer moving over the screen.
    const auto overTitle = [&]
    {
        // Index 2 is the Scenery title; the coordinates are its laid-out centre, so this needs the
        // layout made at the start.
        auto* title = static_cast<qzguiitem*>(bar->GetMenus()[2]->GetParent());
        qztest_gui::Move(qztest_gui::CentreX(*title), qztest_gui::CentreY(*title));
    };
    const auto activation = [&] { bar->SendEvent(59, nullptr); };
    const auto screenMotion = [&]
    {
        qztest_gui::Move(600, 400);
        qztest_gui::Move(610, 410);
    };
    const std::pair<const char*, std::function<void()>> wakers[] = {
        {"over the bar", overTitle}, {"activated", activation}, {"screen motion", screenMotion}};
    double t = 3.5;
    for (const auto& [name, wake] : wakers)
    {
        SCOPED_TRACE(name);
        qztest_gui::Move(600, 300); // off the bar
        // A full fade takes 1 + 2 = 3 s. Even if the move above wakes the bar while the clock
        // still stands 0.9 s past the last wake, 4.0 - 0.9 = 3.1 s remain, enough to clear it
        // again.
        t += 4.0;
        ASSERT_FLOAT_EQ(alphaAt(t), 0.0f);
        wake();
        // Read without another update, as the bar has to be opaque at once and not from the next
        // frame on.
        EXPECT_FLOAT_EQ(bar->GetOpacity(), 1.0f);
        // 0.9 s lies inside the 1 s delay; had the old timer gone on, the bar would be clear
        // again.
        EXPECT_FLOAT_EQ(alphaAt(t + 0.9), 1.0f) << "the timer starts over";
    }
}

TEST_F(qzsimgui_menubar_gui, UnderTheTestSwitchTheTitlesAndTheOpenMenusEntriesAreLoggedWhenTheyMove)
{
    // The switch is on while the bar is built and off afterwards, yet the lines still come: the
    // choice is made at build time.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    Build(false);
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    qztest_logcapture log;
    Layout();
    gui.Advance(0.5);
    const auto title = static_cast<qzguiitem*>(Menu("Aircraft")->GetParent());
    const qzguiarea& rect = title->GetAbsoluteRect();
    // Window pixels: y from the top.
    const std::string line = "menu title rect=" + std::to_string(rect.x) + " " +
                             std::to_string(qztest_gui::Root().GetAbsoluteRect().height - rect.y - rect.height) + " " +
                             std::to_string(rect.width) + " " + std::to_string(rect.height) + " text=Aircraft";
    EXPECT_EQ(log.Count(line), 1) << log.GetText();
    EXPECT_FALSE(log.Contains("menu entry")) << "no menu is open";
    gui.Advance(0.5);
    EXPECT_EQ(log.Count(line), 1) << "nothing moved";

    qztest_gui::Click(*title);
    Layout();
    gui.Advance(0.5);
    EXPECT_EQ(log.Count("text=Load Aircraft"), 1);
    // Opening the menu changes what there is to report, so the title's line comes a second time
    // although the title itself stayed where it was.
    EXPECT_EQ(log.Count(line), 2);
}

namespace
{
// The program's hooks may be installed: the bar's and the refresh's go back to empty afterwards.
class qzsimgui_menubar_build : public qztest_simgui
{
protected:
    void TearDown() override
    {
        // The GUI goes down first, while the hooks it was built with are still set.
        qztest_simgui::TearDown();
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks{};
        qzsimgui::GetMenuRefreshHooks() = qzsimgui::menurefresh_hooks{};
    }
};
} // namespace

TEST_F(qzsimgui_menubar_build, TheProgramsGuiBuildsTheBarAndForgetsItAtTeardown)
{
    qzsimgui::InstallProgramHooks();
    EXPECT_EQ(qzsimgui::GetHooks().create_menu_bar, &qzsimgui::CreateMenuBarForGui);
    EXPECT_EQ(qzsimgui::GetHooks().forget_menu_slots, &qzsimgui::ClearMenuBarSlots);
    // The bar alone, so that the lists hold only its items.
    qzsimgui::GetHooks() = qzsimgui::hooks{};
    // Just these two are needed: one makes the bar during Build, the other clears its slots when
    // the windows are destroyed.
    qzsimgui::GetHooks().create_menu_bar = &qzsimgui::CreateMenuBarForGui;
    qzsimgui::GetHooks().forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
    Build(false);
    qzguimenubar* bar = qzsimgui::GetMenuBarSlots().bar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(qzsimgui::GetSlots().menu_bar, bar);
    EXPECT_EQ(static_cast<qzguiframe*>(qzgui_Root)->GetMenuBar(), bar);
    EXPECT_EQ(bar->GetMenus().count, 9u);
    // The bar's own eight and two: the settings window, which adds its tabs, is not built here.
    EXPECT_EQ(qzsimgui::GetSlots().session_locked.count, 8u);
    EXPECT_EQ(qzsimgui::GetSlots().conditions.count, 2u);
    // Destroying the windows also deletes the bar, so its slots have to be null afterwards;
    // otherwise the next build would be refused because of a bar that is gone.
    qzsimgui::DestroyWindows();
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().bar, nullptr);
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().smoke, nullptr);
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().lookat_entries[15], nullptr);

    // Built again with VR: eight menus' worth less the View and Recording menus.
    Build(true);
    ASSERT_NE(qzsimgui::GetMenuBarSlots().bar, nullptr);
    // The desktop's nine menus less those two make seven.
    EXPECT_EQ(qzsimgui::GetMenuBarSlots().bar->GetMenus().count, 7u);
}

TEST_F(qzsimgui_menubar_build, RecordingCentreHostAndJoinOpenTheirWindows)
{
    qzsimgui::hooks& hooks = qzsimgui::GetHooks();
    hooks.create_menu_bar = &qzsimgui::CreateMenuBarForGui;
    hooks.forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
    // Plain windows are enough, as the test only looks at whether they are shown. They are hooked
    // up before Build, which creates them and fills the slots read below.
    hooks.create_recording_window = [] { return new qzguiwindow; };
    hooks.create_multiplayer_host_window = [] { return new qzguiwindow; };
    hooks.create_multiplayer_join_window = [] { return new qzguiwindow; };
    Build(false);
    const qzsimgui::slots& slots = qzsimgui::GetSlots();
    const qzsimgui::menubar_slots& bar = qzsimgui::GetMenuBarSlots();
    qzguipulldownselector* centre = nullptr;
    // Index 5 is the Recording menu on the desktop bar, and its first entry is the Recording
    // Center.
    for (qzguiselectorframe* entry : bar.bar->GetMenus()[5]->GetGroup()->GetMembers())
    {
        if (centre == nullptr)
        {
            centre = static_cast<qzguipulldownselector*>(entry);
        }
    }
    const std::pair<qzguiobject*, qzguiwindow*> cases[] = {
        {centre, slots.recording_window},
        {bar.host, slots.multiplayer_host_window},
        {bar.join, slots.multiplayer_join_window},
    };
    for (const auto& [entry, window] : cases)
    {
        ASSERT_NE(window, nullptr);
        // Closed first, so that being shown afterwards must be the entry's doing.
        window->Close();
        entry->SendEvent(5, nullptr);
        EXPECT_TRUE(window->IsShown());
    }
}

TEST_F(qzsimgui_menubar_build, DisplayTogglesFlipTheirSettingsAndTwiceLeaveThemAsBefore)
{
    qzsim::Prepare(config.get(), false, qzstring());
    qzsimgui::GetHooks().create_menu_bar = &qzsimgui::CreateMenuBarForGui;
    qzsimgui::GetHooks().forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
    // The toggles refresh the menus, which check the boxes as the settings say.
    qzsimgui::GetHooks().refresh_menu_state = &qzsimgui::RefreshMenuBarState;
    Build(false);
    // Brings the boxes in line with the settings before the first click, since a new bar doesn't
    // know them.
    qzsimgui::RefreshMenuState();
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    // A check box's entry: its left column's frame.
    const auto click = [](qzguicheckbox* box) { box->GetParent()->GetParent()->SendEvent(5, nullptr); };
    const bool smoke = qzsim::GetSettings().show_smoke;
    click(slots.smoke);
    EXPECT_NE(qzsim::GetSettings().show_smoke, smoke);
    EXPECT_EQ(slots.smoke->IsChecked(), !smoke);
    click(slots.smoke);
    EXPECT_EQ(qzsim::GetSettings().show_smoke, smoke);
    EXPECT_EQ(slots.smoke->IsChecked(), smoke);

    // Reads one switch from the configuration through its member pointer, so the loop below can
    // serve several switches. Smoke is checked above on the running settings instead.
    const auto read = [&](bool qzsettings_sim::*member)
    {
        bool value = false;
        config->Read([&](const qzsettings_sim& settings) { value = settings.*member; });
        return value;
    };
    const std::pair<qzguicheckbox*, bool qzsettings_sim::*> switches[] = {
        {slots.sun_glare, &qzsettings_sim::vr_show_lens_flare},
        {slots.fps, &qzsettings_sim::graphics_show_fps},
    };
    for (const auto& [box, member] : switches)
    {
        const bool before = read(member);
        // Saving resets the changed mark, so IsChanged turning true after the click shows that the
        // toggle reached the configuration and will be saved.
        ASSERT_TRUE(config->Save());
        EXPECT_FALSE(config->IsChanged());
        click(box);
        EXPECT_EQ(read(member), !before);
        EXPECT_EQ(box->IsChecked(), !before);
        EXPECT_TRUE(config->IsChanged());
        click(box);
        EXPECT_EQ(read(member), before);
    }
    // Takes the fixture's configuration out of the global settings again before the fixture goes
    // away.
    qzsim::Prepare(nullptr, false, qzstring());
    qzsim::ReleaseGroundHeightProvider();
}

TEST_F(qzsimgui_menubar_build, RemovePlayer2AircraftRunsInTheNextCommandPass)
{
    qzsimgui::GetHooks().create_menu_bar = &qzsimgui::CreateMenuBarForGui;
    qzsimgui::GetHooks().forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
    qzsimplayer& second = AddSecondPilot();
    // Puts model 4 into the scene, so that the second pilot has an aircraft to lose.
    scene.models[4];
    second.SetAircraftId(4);
    qzsim::SetActivePlayerCount(2);
    Build(false);
    qzguipulldownselector* remove = qzsimgui::GetMenuBarSlots().remove_player2;
    qzguipulldown* aircraft = qzsimgui::GetMenuBarSlots().bar->GetMenus()[1];
    for (const bool pointer : {false, true})
    {
        SCOPED_TRACE(pointer);
        // Set again in each round, because the round before it removed the aircraft and brought
        // the player count down to 1.
        second.SetAircraftId(4);
        qzsim::SetActivePlayerCount(2);
        // The entry is built disabled and no refresh runs here to enable it.
        remove->Enable();
        if (pointer)
        {
            auto& root = *static_cast<qzguiframe*>(qzgui_Root);
            const auto layout = [&]
            {
                for (int pass = 0; pass < 2; ++pass)
                {
                    root.InvalidateLayout();
                    root.Relayout();
                }
            };
            layout();
            qztest_gui::Click(*static_cast<qzguiitem*>(aircraft->GetParent()));
            ASSERT_TRUE(aircraft->IsShown());
            layout();
            qztest_gui::Click(*remove);
        }
        else
        {
            remove->SendEvent(5, nullptr);
        }
        // Right after the click both players are still there and one command waits; the removal
        // happens in RunQueue.
        EXPECT_EQ(qzsim::GetActivePlayerCount(), 2);
        EXPECT_EQ(Pending(), 1u);
        RunQueue();
        EXPECT_EQ(qzsim::GetActivePlayerCount(), 1);
        EXPECT_EQ(second.GetAircraftId(), -1);
    }
    qzsim::SetActivePlayerCount(1);
}
