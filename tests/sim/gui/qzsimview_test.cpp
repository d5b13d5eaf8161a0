/*
 * Exercises the simulator's info windows, one set for each of two pilot slots, from building
 * through toggling and placing to destruction. Most tests install the program hooks, call the
 * fixture's Build(), act on a pilot, and then check that three pieces of state agree: the flag in
 * the pilot's config, the window being shown, and the check mark in the menu. Clicks and keys do
 * not change the flag directly: they post a command, so a test has to run the queue before it
 * reads the result. Hooks, factories, the active player count and the test switch are
 * process-wide, which is why tests that change them usually put them back.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiscreen.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguicheckbox.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_testswitch.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using qzsimview_set = qztest_simgui;
using qzsimview::window_kind;

// Falls back to "(none)" for a missing window or title item, so a failed comparison prints a
// readable text instead of crashing the run.
std::string Title(const qzguiwindow* window)
{
    return window != nullptr && window->GetTitleItem() != nullptr ? qztest_Narrow(window->GetTitleItem()->GetText())
                                                                  : std::string("(none)");
}

// One row ties a toggle function to the window it opens and the config flag it flips, so a single
// loop can check all the toggles alike.
struct toggle_case
{
    const char* name;
    void (*toggle)(qzsimplayer*);
    window_kind kind;
    // A pointer to member rather than a reference, so the same row can be applied to either
    // pilot's record, as in pilot->GetConfig().*c.flag.
    bool config_player::*flag;
};

// clang-format off
const toggle_case kToggles[] = {
    {"flight info",     &qzsimview::ToggleFlightInfoWindow,      qzsimview::kFlightInfo,      &config_player::show_flightinfo},
    {"model view",      &qzsimview::ToggleModelViewWindow,       qzsimview::kModelView,       &config_player::show_aircraft},
    {"compass",         &qzsimview::ToggleCompassWindow,         qzsimview::kCompass,         &config_player::show_wind},
    {"vario",           &qzsimview::ToggleVarioWindow,           qzsimview::kVario,           &config_player::show_vario},
    {"transmitter",     &qzsimview::ToggleTransmitterWindow,     qzsimview::kTransmitter,     &config_player::show_radio},
    {"model functions", &qzsimview::ToggleModelFunctionsWindow,  qzsimview::kModelFunctions,  &config_player::show_modelfunctions},
    {"speed",           &qzsimview::ToggleSpeedWindow,           qzsimview::kSpeed,           &config_player::show_speed},
    {"radar",           &qzsimview::ToggleRadarWindow,           qzsimview::kRadar,           &config_player::show_radar},
    {"console",         &qzsimview::ToggleConsoleWindow,         qzsimview::kConsole,         &config_player::show_further_info},
    {"multiplayer",     &qzsimview::ToggleMultiplayerInfoWindow, qzsimview::kMultiplayerInfo, &config_player::show_multiplayer_info},
    {"chat",            &qzsimview::ToggleChatWindow,            qzsimview::kChat,            &config_player::show_chat},
};

// clang-format on

// The right column's text of a pull-down entry.
std::string RightText(const qzguiobject* entry)
{
    // The loop has no break on purpose: each further frame replaces the one before, and the last
    // one is kept.
    const qzguiobject* column = nullptr;
    for (const qzguiobject* child : entry->GetChildren())
    {
        if (child != nullptr && child->GetTypeName() == "qzguiframe")
        {
            column = child; // the last frame: the right column
        }
    }
    if (column == nullptr)
    {
        // "(none)" means that the entry has no frame at all, while the empty string at the end
        // means that the column exists but holds no text. A failing test can thus tell the two
        // apart.
        return "(none)";
    }
    for (const qzguiobject* child : column->GetChildren())
    {
        if (child != nullptr && !child->GetText().IsEmpty())
        {
            return qztest_Narrow(child->GetText());
        }
    }
    return "";
}

// Entries and separators of a pull-down, as their texts and "-".
std::vector<std::string> MenuLines(const qzguipulldown* menu)
{
    // Lines keep the order of the children, so comparing the whole vector also checks the order of
    // the entries and the position of the separators. Children of other types are skipped without
    // a trace.
    std::vector<std::string> lines;
    for (const qzguiobject* child : menu->GetChildren())
    {
        if (child == nullptr)
        {
            continue;
        }
        if (child->GetTypeName() == "qzguipulldownselector")
        {
            lines.push_back(RightText(child));
        }
        else if (child->GetTypeName() == "qzguiseparatorh")
        {
            lines.push_back("-");
        }
    }
    return lines;
}

// The GUI names its atlases and fonts relative to the data folder, where the program runs.
struct DataFolder
{
    // The member initializer of the saved path runs before this body, so the old folder is
    // recorded before the change.
    DataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    // Working in the destructor restores the folder even when a failed ASSERT leaves the test
    // early; otherwise later tests would run in the data folder.
    ~DataFolder() { std::filesystem::current_path(before); }

    // A copy would switch the folder back as soon as it was destroyed, while the original was
    // still in use.
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};

// The pointer comes onto the item and moves there (the frame shows itself), then clicks it.
void HoverAndClick(const qzguiitem& item)
{
    // The second move is one unit further in x, so it is a real motion and not a repeat of the
    // same position.
    qztest_gui::Move(qztest_gui::CentreX(item), qztest_gui::CentreY(item));
    qztest_gui::Move(qztest_gui::CentreX(item) + 1, qztest_gui::CentreY(item));
    qztest_gui::Click(item);
}

// Runs several layout passes in a row. Tests call it before they read rectangles or aim the
// pointer, because both depend on where the layout has put things.
void SettleRoot()
{
    for (int i = 0; i < 3; ++i)
    {
        qzgui_Root->Relayout();
    }
}
} // namespace

TEST_F(qzsimview_set, BuildsBothPilotsWindowsInOrderWithTitlesAndPlacements)
{
    // Built by hand after the rest of the GUI, so that the capture holds the set's own lines.
    qzsimgui::GetHooks().forget_info_windows = &qzsimview::ForgetWindows;
    Build();
    // The binoculars' factory may be left installed by an earlier test of the run: this one wants the plain window.
    qzsimview::SetFactory(qzsimview::kModelView, nullptr);
    qztest_logcapture log;
    qzsimview::CreateWindows(nullptr);
    ASSERT_TRUE(qzsimview::IsBuilt());
    // This table and the two below are indexed by window_kind, so their order has to follow the
    // enum. A kind added without an entry here would silently get a null title and zeros.
    const char* titles[qzsimview::kWindowKinds] = {
        "Binoculars",       "Flight Information", "Wind",    "Vario", "Radio", "Model Functions", "Speed", "Radar",
        "Multiplayer Info", "Multiplayer Chat",   "Console",
    };
    const int32_t placements[qzsimview::kWindowKinds] = {0, 0, 0, 0, 0, 0, 0, 0, 13, 19, 19};
    const int32_t preferred[qzsimview::kWindowKinds] = {0, 7, -1, -1, -1, 2, -1, 2, -1, -1, -1};
    // The root also holds other GUI items, so the cast filters out the view windows while keeping
    // their order among the children.
    std::vector<const qzguiobject*> order;
    for (const qzguiobject* child : qzgui_Root->GetChildren())
    {
        if (dynamic_cast<const qzguiviewwindow*>(child) != nullptr)
        {
            order.push_back(child);
        }
    }
    // An ASSERT, because the loop below indexes this vector and would read past its end if windows
    // were missing.
    ASSERT_EQ(order.size(), 2u * qzsimview::kWindowKinds);
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        for (int32_t kind = 0; kind < qzsimview::kWindowKinds; ++kind)
        {
            SCOPED_TRACE(std::to_string(slot) + " " + titles[kind]);
            qzguiviewwindow* window = qzsimview::GetWindow(slot, window_kind(kind));
            ASSERT_NE(window, nullptr);
            // All windows of slot 0 come before those of slot 1. With the eleven kinds above,
            // Vario (kind 3) of slot 1 is expected at 1 * 11 + 3 = 14.
            EXPECT_EQ(order[size_t(slot * qzsimview::kWindowKinds + kind)], window);
            // In slot 1 the kinds before kMultiplayerInfo carry the prefix, as in "Player 2
            // Radar". From that kind on the title is the same in both slots, as in "Multiplayer
            // Chat".
            const bool prefixed = slot == 1 && kind < qzsimview::kMultiplayerInfo;
            EXPECT_EQ(Title(window), (prefixed ? std::string("Player 2 ") : std::string()) + titles[kind]);
            EXPECT_EQ(window->GetPlacementCode(), placements[kind]);
            EXPECT_EQ(window->GetPreferredSlot(), preferred[kind]);
            // The fixture starts with one pilot, so the windows of slot 1 are built all the same
            // but belong to nobody.
            EXPECT_EQ(window->GetPlayer(), slot == 0 ? pilots[0].get() : nullptr);
            EXPECT_NE(qzsimview::GetCheckMark(slot, kind), nullptr);
            EXPECT_FALSE(window->IsShown());
        }
        // The player tags have a check mark of their own, checked apart from the loop over the
        // window kinds.
        EXPECT_NE(qzsimview::GetCheckMark(slot, qzsimview::kPlayerTags), nullptr);
    }
    // A kind without a registered factory gets a plain window and this log line, which names the
    // title without any player prefix.
    EXPECT_NE(log.GetText().find("info window 'Binoculars' not built yet"), std::string::npos);
    EXPECT_NE(log.GetText().find("info window 'Multiplayer Info' not built yet"), std::string::npos);
    // Flight information fits its lines.
    EXPECT_EQ(qzsimview::GetWindow(0, qzsimview::kFlightInfo)->GetContentArea()->GetNaturalWidth(), 248);
    // Keys the screen does not use reach the chat the user sees.
    EXPECT_EQ(static_cast<qzguiscreen*>(qzgui_Root)->GetKeyTarget(), qzsimview::GetWindow(0, qzsimview::kChat));
    // A slot past the second yields null and not an out-of-range access.
    EXPECT_EQ(qzsimview::GetWindow(2, qzsimview::kChat), nullptr);

    // Destroying the GUI runs the hook set at the top of the test, which makes the set forget its
    // pointers. Without it GetWindow() could hand out windows that no longer exist.
    qzsimgui::DestroyWindows();
    EXPECT_FALSE(qzsimview::IsBuilt());
    EXPECT_EQ(qzsimview::GetWindow(0, qzsimview::kChat), nullptr);
}

TEST_F(qzsimview_set, UsesTheRegisteredFactory)
{
    // Static, because the factory is passed as a lambda without captures, which can reach a static
    // variable but not an ordinary local one. Each call overwrites it, so it ends up holding the
    // player of the last call.
    static qzsimplayer* seen = nullptr;
    qzsimview::SetFactory(qzsimview::kModelView,
                          [](qzsimplayer* player, qzpaint*)
                          {
                              seen = player;
                              auto* window = new qzguiviewwindow(player);
                              // Deliberately different from the 0 expected below: CreateWindows()
                              // sets the kind's own preferred slot on whatever window the factory
                              // returns.
                              window->SetPreferredSlot(5);
                              return window;
                          });
    qzsimgui::GetHooks().forget_info_windows = &qzsimview::ForgetWindows;
    Build();
    qztest_logcapture log;
    qzsimview::CreateWindows(nullptr);
    // The registration outlives the test, so it is removed as soon as the windows exist.
    qzsimview::SetFactory(qzsimview::kModelView, nullptr);
    EXPECT_EQ(seen, nullptr); // slot 1, made last, has no pilot
    EXPECT_EQ(qzsimview::GetWindow(0, qzsimview::kModelView)->GetPreferredSlot(), 0);
    EXPECT_EQ(log.GetText().find("info window 'Binoculars' not built yet"), std::string::npos);
}

TEST_F(qzsimview_set, EveryToggleFlipsItsFlagWindowAndMark)
{
    qzsimview::InstallProgramHooks();
    Build();
    qzsimplayer* pilot = pilots[0].get();
    for (const toggle_case& c : kToggles)
    {
        SCOPED_TRACE(c.name);
        qzguiviewwindow* window = qzsimview::GetWindow(0, c.kind);
        qzguicheckbox* check = qzsimview::GetCheckMark(0, c.kind);
        // Flag and window are brought to the same known state first, since a pilot's defaults may
        // have some of them on.
        pilot->GetConfig().*c.flag = false;
        window->Close();
        // Three calls cover opening, closing and opening again; the last one shows that closing
        // leaves the window usable.
        for (const bool expected : {true, false, true})
        {
            c.toggle(pilot);
            EXPECT_EQ(pilot->GetConfig().*c.flag, expected);
            EXPECT_EQ(window->IsShown(), expected);
            EXPECT_EQ(check->IsChecked(), expected);
        }
        // The other pilot's window is left alone.
        EXPECT_FALSE(qzsimview::GetWindow(1, c.kind)->IsShown());
    }
    // The tags have no window to compare with, so the test reads the starting value and expects
    // its opposite in both the flag and the mark.
    const bool tags = pilot->GetConfig().show_player_tags;
    qzsimview::TogglePlayerTags(pilot);
    EXPECT_EQ(pilot->GetConfig().show_player_tags, !tags);
    EXPECT_EQ(qzsimview::GetCheckMark(0, qzsimview::kPlayerTags)->IsChecked(), !tags);

    // Closing the chat keeps its flag.
    pilot->GetConfig().show_chat = true;
    // This differs from the toggle: window and mark go off, but the flag stays, so the pilot's
    // wish to see the chat is still on record.
    qzsimview::CloseChatWindow(pilot);
    EXPECT_TRUE(pilot->GetConfig().show_chat);
    EXPECT_FALSE(qzsimview::GetWindow(0, qzsimview::kChat)->IsShown());
    EXPECT_FALSE(qzsimview::GetCheckMark(0, qzsimview::kChat)->IsChecked());
    // A null pilot has to be tolerated; the check is simply that the call returns.
    qzsimview::ToggleFlightInfoWindow(nullptr);
}

TEST_F(qzsimview_set, TransmitterRefusesJoystickAndKeyboardLayoutsWhenOpening)
{
    qzsimview::InstallProgramHooks();
    Build();
    qzsimplayer* pilot = pilots[0].get();
    // The controller lives in this test's body while the pilot belongs to the fixture, so it has
    // to be detached at the end or the pilot would keep a dangling pointer.
    qzcontroller_rc controller{qzsysinputdevice_info()};
    pilot->SetController(&controller);

    struct layout_case
    {
        int32_t layout;
        bool opens;
        // Device type expected once the toggle has run, whether or not the window opened.
        int32_t after;
    };

    // Layouts 0 and 2 open the window, while 1 and 3 are refused and keep their value. The
    // out-of-range 7 and -2 end up as 0 and therefore open it.
    const layout_case cases[] = {{0, true, 0}, {1, false, 1}, {2, true, 2}, {3, false, 3}, {7, true, 0}, {-2, true, 0}};
    qzguiviewwindow* window = qzsimview::GetWindow(0, qzsimview::kTransmitter);
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        // Flag, window and mark are all reset, so that a refused case cannot pass or fail on what
        // the case before it left behind.
        pilot->GetConfig().show_radio = false;
        window->Close();
        qzsimview::GetCheckMark(0, qzsimview::kTransmitter)->SetChecked(false);
        controller.SetDeviceType(c.layout);
        qzsimview::ToggleTransmitterWindow(pilot);
        EXPECT_EQ(pilot->GetConfig().show_radio, c.opens);
        EXPECT_EQ(window->IsShown(), c.opens);
        EXPECT_EQ(qzsimview::GetCheckMark(0, qzsimview::kTransmitter)->IsChecked(), c.opens);
        EXPECT_EQ(controller.GetDeviceType(), c.after);
    }
    // Closing is never refused.
    pilot->GetConfig().show_radio = false;
    window->Close();
    controller.SetDeviceType(0);
    qzsimview::ToggleTransmitterWindow(pilot);
    ASSERT_TRUE(window->IsShown());
    // The layout changes to a refused one while the window is open. The next toggle must still
    // close it, or the user could not get rid of it.
    controller.SetDeviceType(1);
    qzsimview::ToggleTransmitterWindow(pilot);
    EXPECT_FALSE(window->IsShown());
    EXPECT_FALSE(pilot->GetConfig().show_radio);
    pilot->SetController(nullptr);
}

TEST_F(qzsimview_set, GuardedTogglesWaitForTheirMarks)
{
    // Build() is left out on purpose: there are no windows and no check marks, which is the state
    // the guarded toggles have to recognise.
    qzsimplayer* pilot = pilots[0].get();
    config_player& record = pilot->GetConfig();
    // A copy, while record refers to the live config, so later changes show up as differences
    // between the two.
    const config_player before = record;
    qzsimview::ToggleRadarWindow(pilot);
    qzsimview::ToggleConsoleWindow(pilot);
    qzsimview::ToggleChatWindow(pilot);
    qzsimview::ToggleMultiplayerInfoWindow(pilot);
    qzsimview::TogglePlayerTags(pilot);
    EXPECT_EQ(record.show_radar, before.show_radar);
    EXPECT_EQ(record.show_further_info, before.show_further_info);
    EXPECT_EQ(record.show_chat, before.show_chat);
    EXPECT_EQ(record.show_multiplayer_info, before.show_multiplayer_info);
    EXPECT_EQ(record.show_player_tags, before.show_player_tags);
    // The others keep the pilot's record even without windows.
    qzsimview::ToggleFlightInfoWindow(pilot);
    // This toggle has no such guard and flips the flag although there is no window to open, hence
    // NE and not EQ.
    EXPECT_NE(record.show_flightinfo, before.show_flightinfo);
}

TEST_F(qzsimview_set, CloseButtonPostsTheToggleAndTheWindowStaysClosedAfterARebuild)
{
    qzsimview::InstallProgramHooks();
    const DataFolder data; // the skins give the title bar its close button
    qzsimplayer* pilot = pilots[0].get();
    pilot->GetConfig().show_flightinfo = true;
    Build();
    qzsimview::ShowPlayerWindows(0);
    qzguiviewwindow* window = qzsimview::GetWindow(0, qzsimview::kFlightInfo);
    ASSERT_TRUE(window->IsShown());
    // The button needs its final position before the pointer is aimed at it.
    SettleRoot();
    ASSERT_TRUE(qzsimview::GetCheckMark(0, qzsimview::kFlightInfo)->IsChecked());

    // A full arena: the click closes the window but posts nothing.
    FillQueue();
    // With the queue full, the count before and after the click has to be equal: the toggle is
    // dropped, not queued for later.
    const uint64_t pending = Pending();
    HoverAndClick(*window->GetCloseButton());
    EXPECT_EQ(Pending(), pending);
    // Throws away the filler commands, so that they do not run below and the next click can be
    // counted from zero.
    qzsim::GetCommandQueue().Clear();
    EXPECT_FALSE(window->IsShown());
    // Window and flag now disagree, because only the command that never got into the queue would
    // have cleared the flag.
    EXPECT_TRUE(pilot->GetConfig().show_flightinfo);

    window->Open();
    SettleRoot();
    HoverAndClick(*window->GetCloseButton());
    // The click closes the window at once, but flag and mark follow when the queue runs. The
    // toggle has to cope with a window that is already closed: it must clear the flag and not open
    // the window again.
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(Pending(), 1u);
    RunQueue();
    EXPECT_FALSE(pilot->GetConfig().show_flightinfo);
    EXPECT_FALSE(qzsimview::GetCheckMark(0, qzsimview::kFlightInfo)->IsChecked());

    // The flags live in the pilot's config and outlast the windows, so a rebuild shows whether the
    // closing was really recorded.
    qzsimgui::DestroyWindows();
    Build();
    qzsimview::ShowPlayerWindows(0);
    EXPECT_FALSE(qzsimview::GetWindow(0, qzsimview::kFlightInfo)->IsShown());
    EXPECT_FALSE(qzsimview::GetCheckMark(0, qzsimview::kFlightInfo)->IsChecked());
    // These two show that ShowPlayerWindows() did open windows, so the closed flight info is not
    // just the result of nothing having happened.
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kModelFunctions)->IsShown());
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kConsole)->IsShown());
}

TEST_F(qzsimview_set, PlacesSurviveShutdownThroughThePlayerFile)
{
    qzsimview::InstallProgramHooks();
    qzsimplayer* pilot = pilots[0].get();
    pilot->GetConfig().show_flightinfo = true;
    Build();
    // Places are restored before the windows are shown, the same order as after the rebuild below.
    qzsimview::RestorePlayerWindowPositions(0);
    qzsimview::ShowPlayerWindows(0);
    qzguiviewwindow* window = qzsimview::GetWindow(0, qzsimview::kFlightInfo);
    SettleRoot();
    qztest_gui::Drag(*window->GetContentArea(), -300, -200);
    SettleRoot();
    // A copy rather than a reference, because the window is destroyed before the values are
    // compared.
    const qzguiarea moved = window->GetRect();
    qzguiviewwindow* chat = qzsimview::GetWindow(0, qzsimview::kChat);
    chat->Open();
    SettleRoot();

    // Order matters here: the places are first read from the living windows into the config, then
    // the config is written to the file, and only then are the windows destroyed.
    qzsimview::StorePlayerWindowPositions(0);
    const std::string path = folder.GetPath().string() + "/player0.mcf";
    const qzstring file = qzstring::ConstructFromChars(path.size(), path.c_str());
    qzsim::SavePlayerConfig(pilot, pilot->GetConfig(), nullptr, file);
    qzsimgui::DestroyWindows();

    // The record goes back to its defaults, so whatever is found after loading must have come from
    // the file.
    pilot->GetConfig() = config_player();
    pilot->GetConfig().Assign(config_player());
    const start_position* start = nullptr;
    qzsim::LoadPlayerConfig(pilot, pilot->GetConfig(), start, file);
    EXPECT_TRUE(pilot->GetConfig().show_flightinfo);
    // A placed window has a left edge of zero or more; -1 marks one without a stored place.
    EXPECT_GE(pilot->GetConfig().window_positions[config_player::kFlightInfo].x1, 0);
    EXPECT_EQ(pilot->GetConfig().window_positions[config_player::kAircraft].x1, -1); // never opened: not placed

    Build();
    qzsimview::RestorePlayerWindowPositions(0);
    qzsimview::ShowPlayerWindows(0);
    SettleRoot();
    // The old pointer died with the first set of windows, so it has to be fetched again.
    window = qzsimview::GetWindow(0, qzsimview::kFlightInfo);
    EXPECT_EQ(window->GetRect().x, moved.x);
    EXPECT_EQ(window->GetRect().y, moved.y);
    EXPECT_EQ(window->GetWidth(), moved.width);
    EXPECT_EQ(window->GetHeight(), moved.height);
    // Chat and console keep no place.
    EXPECT_EQ(qzsimview::GetWindow(0, qzsimview::kChat)->GetRelativeRect()[0], -1);
}

TEST_F(qzsimview_set, StoredPlacesOffTheScreenOrInvertedOpenInsideIt)
{
    qzsimview::InstallProgramHooks();
    qzsimplayer* pilot = pilots[0].get();
    pilot->GetConfig().show_flightinfo = true;
    pilot->GetConfig().show_aircraft = true;
    pilot->GetConfig().window_positions[config_player::kFlightInfo] = {};
    window_position& off = pilot->GetConfig().window_positions[config_player::kFlightInfo];
    // Stored places count 262144 to a screen, whatever its size in pixels. The 40000 added below
    // make the window about 15 percent of the screen wide and high.
    off.x1 = 3 * 262144; // three screens to the right
    off.y1 = 2 * 262144;
    off.x2 = 3 * 262144 + 40000;
    off.y2 = 2 * 262144 + 40000;
    window_position& inverted = pilot->GetConfig().window_positions[config_player::kAircraft];
    // The second corner lies left of and above the first, so the width comes out as 10000 - 200000
    // = -190000, and the height likewise. The place has to be corrected before it can be used.
    inverted.x1 = 200000;
    inverted.y1 = 200000;
    inverted.x2 = 10000;
    inverted.y2 = 10000;
    Build();
    qzsimview::RestorePlayerWindowPositions(0);
    qzsimview::ShowPlayerWindows(0);
    SettleRoot();
    for (window_kind kind : {qzsimview::kFlightInfo, qzsimview::kModelView})
    {
        SCOPED_TRACE(kind);
        const qzguiarea& r = qzsimview::GetWindow(0, kind)->GetRect();
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        // Together with the checks above this demands that the whole window lies on the screen,
        // not just its top left corner.
        EXPECT_LE(r.x + r.width, qzgui_Root->GetWidth());
        EXPECT_LE(r.y + r.height, qzgui_Root->GetHeight());
    }
}

TEST_F(qzsimview_set, RefreshHandsTheTransmitterItsStickModeAndGatesMultiplayerEntries)
{
    qzsimview::InstallProgramHooks();
    // Static, so that the hook lambdas below can use them without captures. The vector is cleared
    // on entry because it would keep its contents if the test ran again in the same process.
    static std::vector<int32_t> modes;
    static int32_t playerId = -1;
    modes.clear();
    qzsimview::refresh_hooks& hooks = qzsimview::GetRefreshHooks();
    // GetRefreshHooks() returns the live hooks, so they are copied here and put back at the end.
    const qzsimview::refresh_hooks saved = hooks;
    hooks.show_stick_mode = [](qzguiviewwindow*, int32_t mode) { modes.push_back(mode); };
    hooks.multiplayer_player_id = [](int32_t) { return playerId; };
    Build();
    auto* bar = new qzguimenubar;
    qzgui_Root->AttachChild(bar);
    // The calls that add entries take no menu bar: they fill the menu last added to the current
    // one. The current bar is cleared afterwards so that nothing else is added to it.
    qzguimenubar::SetCurrent(bar);
    bar->AddMenuHere(qzstring("Multiplayer"), 1);
    qzsimview::AddMultiplayerMenuEntries();
    qzguimenubar::SetCurrent(nullptr);

    qzsimplayer* pilot = pilots[0].get();
    qzcontroller_rc controller{qzsysinputdevice_info()};
    // Each controller slot has two stick modes, at 2 * slot and 2 * slot + 1. The first is used
    // for other models and the second for helicopters; the values 2 and 3 differ so that the test
    // can see which one was picked.
    controller.SetMode(2 * controller.GetActualSlot(), 2);
    controller.SetMode(2 * controller.GetActualSlot() + 1, 3);

    qzsimview::RefreshPlayerWindows(); // no controller
    pilot->SetController(&controller);
    qzsimview::RefreshPlayerWindows(); // no aircraft
    pilot->SetAircraftId(4);
    scene.models[4].flags = modelinformation::kHelicopter;
    qzsimview::RefreshPlayerWindows();
    scene.models[4].flags = 1;
    qzsimview::RefreshPlayerWindows();
    // One value for each of the four refreshes: -1 without a controller, -1 without an aircraft, 3
    // for the helicopter flag, and 2 once the flags are changed.
    EXPECT_EQ(modes, (std::vector<int32_t>{-1, -1, 3, 2})); // slot 1 has no pilot: no pass

    // So far the hook has returned -1, which means no multiplayer player, and the entries are
    // disabled. Zero is a valid id and has to enable them.
    for (int32_t index = 0; index < qzsimview::kMultiplayerEntries; ++index)
    {
        EXPECT_EQ(qzsimview::GetMultiplayerEntry(index)->GetState(), qzguiitem::kDisabled);
    }
    playerId = 0;
    qzsimview::RefreshPlayerWindows();
    for (int32_t index = 0; index < qzsimview::kMultiplayerEntries; ++index)
    {
        EXPECT_NE(qzsimview::GetMultiplayerEntry(index)->GetState(), qzguiitem::kDisabled);
    }
    playerId = -1;
    pilot->SetController(nullptr);
    pilot->SetAircraftId(-1);
    hooks = saved;
}

TEST_F(qzsimview_set, MenuEntriesNameTheirKeys)
{
    qzsimview::InstallProgramHooks();
    // Comes before Build(), because the windows receive their pilot when they are made.
    AddSecondPilot();
    Build();
    auto* bar = new qzguimenubar;
    qzgui_Root->AttachChild(bar);
    qzguimenubar::SetCurrent(bar);
    qzguipulldown* view = bar->AddMenuHere(qzstring("View"), 1);
    qzsimview::AddPlayerMenuEntries(0);
    qzguipulldown* second = bar->AddMenuHere(qzstring("Player 2"), 1);
    qzsimview::AddPlayerMenuEntries(1);
    qzguipulldown* multiplayer = bar->AddMenuHere(qzstring("Multiplayer"), 1);
    qzsimview::AddMultiplayerMenuEntries();
    // Slot 2 does not exist. The call is made while the multiplayer menu is still the one being
    // filled, so an entry added by mistake would show up in its lines below.
    qzsimview::AddPlayerMenuEntries(2);
    qzguimenubar::SetCurrent(nullptr);

    EXPECT_EQ(MenuLines(view), (std::vector<std::string>{"Shift+I", "Shift+B", "Shift+V", "Shift+W", "Shift+E",
                                                         "Shift+M", "Shift+S", "Shift+R"}));
    EXPECT_EQ(MenuLines(second),
              (std::vector<std::string>{"Ctrl+Shift+I", "Ctrl+Shift+B", "Ctrl+Shift+V", "Ctrl+Shift+W", "Ctrl+Shift+E",
                                        "Ctrl+Shift+M", "Ctrl+Shift+S", "Ctrl+Shift+R"}));
    // The "-" stands for the separator, so its position in the menu is checked along with the key
    // texts.
    EXPECT_EQ(MenuLines(multiplayer), (std::vector<std::string>{"Shift+N", "Shift+K", "-", "Shift+P"}));
    EXPECT_NE(qzsimview::GetTransmitterEntry(0), nullptr);
    EXPECT_NE(qzsimview::GetTransmitterEntry(1), nullptr);

    // A click on an entry posts its toggle for that pilot.
    const uint64_t before = Pending();
    qzsimview::GetTransmitterEntry(1)->SendEvent(5, nullptr);
    EXPECT_EQ(Pending(), before + 1);
    RunQueue();
    EXPECT_TRUE(pilots[1]->GetConfig().show_radio);
    EXPECT_TRUE(qzsimview::GetWindow(1, qzsimview::kTransmitter)->IsShown());
    EXPECT_FALSE(pilots[0]->GetConfig().show_radio);
}

TEST_F(qzsimview_set, SlotsWithoutPilotAndBeyondOneDoNothing)
{
    qzsimview::InstallProgramHooks();
    Build();
    // Slot 1 has windows but no pilot, while 2 and -1 lie outside the range. All three must be
    // ignored without a crash.
    for (const int32_t slot : {1, 2, -1})
    {
        SCOPED_TRACE(slot);
        qzsimview::ShowPlayerWindows(slot);
        qzsimview::StorePlayerWindowPositions(slot);
        qzsimview::RestorePlayerWindowPositions(slot);
        // False reports that nothing was posted, which the empty queue at the end confirms.
        EXPECT_FALSE(qzsimview::PostToggleRadarWindow(slot));
    }
    qzsimview::RefreshPlayerWindows();
    for (int32_t kind = 0; kind < qzsimview::kWindowKinds; ++kind)
    {
        EXPECT_FALSE(qzsimview::GetWindow(1, window_kind(kind))->IsShown());
    }
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(qzsimview_set, InfoWindowKeysToggleThePilotsWindows)
{
    qzsimview::InstallProgramHooks();
    AddSecondPilot();
    // The count is process-wide and is set back to 1 at the end of the test.
    qzsim::SetActivePlayerCount(2);
    Build();
    // The key command only posts the toggle, so the queue has to run before flag and window
    // change. Adding Ctrl, as below, addresses the second pilot.
    ASSERT_TRUE(qzsim::RunKeyCommand('I', qzsim::kModifierShift));
    RunQueue();
    EXPECT_TRUE(pilots[0]->GetConfig().show_flightinfo);
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kFlightInfo)->IsShown());
    ASSERT_TRUE(qzsim::RunKeyCommand('R', qzsim::kModifierShift | qzsim::kModifierCtrl));
    RunQueue();
    EXPECT_TRUE(pilots[1]->GetConfig().show_radar);
    EXPECT_TRUE(qzsimview::GetCheckMark(1, qzsimview::kRadar)->IsChecked());
    EXPECT_FALSE(pilots[0]->GetConfig().show_radar);
    qzsim::SetActivePlayerCount(1);
}

TEST_F(qzsimview_set, UnderTheTestSwitchOpenedAndClosedWindowsAreLogged)
{
    qzsimview::InstallProgramHooks();
    // The log mode is on just while the windows are built. The lines expected below appear after
    // it has been switched off, so logging is decided at build time.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    Build();
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    qztest_logcapture log;
    double now = 1.0;
    qzsimview::ToggleFlightInfoWindow(pilots[0].get());
    // The opened window is laid out between two updates half a second apart, so the logged
    // rectangle can be compared with the final one.
    qzgui_Update(&now);
    qzgui_Root->Relayout();
    now += 0.5;
    qzgui_Update(&now);
    const qzguiviewwindow* window = qzsimview::GetWindow(0, qzsimview::kFlightInfo);
    const qzguiarea& r = window->GetAbsoluteRect();
    // The log counts y from the opposite edge of the screen. With a root 600 high and a window at
    // y 100 that is 200 high, it holds 600 - 100 - 200 = 300.
    const std::string expected = "view window rect=" + std::to_string(r.x) + " " +
                                 std::to_string(qzgui_Root->GetHeight() - r.y - r.height) + " " +
                                 std::to_string(r.width) + " " + std::to_string(r.height) + " content=";
    EXPECT_NE(log.GetText().find(expected), std::string::npos) << log.GetText();
    EXPECT_NE(log.GetText().find("title=Flight Information\n"), std::string::npos);
    EXPECT_EQ(log.GetText().find("closed"), std::string::npos); // never-shown windows are not news
    qzsimview::ToggleFlightInfoWindow(pilots[0].get());
    // Time has to move on again for the update to notice and log the closing.
    now += 0.5;
    qzgui_Update(&now);
    EXPECT_NE(log.GetText().find("view window closed title=Flight Information\n"), std::string::npos);
}

// The program's wiring, with the menu bar and its refresh, and two pilots flying.
class qzsimview_program : public qztest_simgui
{
protected:
    // The base fixture comes first, since Prepare() needs its config. Both pilots and their
    // aircraft exist before Build(), so the windows of both slots get an owner.
    void SetUp() override
    {
        qztest_simgui::SetUp();
        qzsim::Prepare(config.get(), false, qzstring());
        saved = qzsim::GetSettings();
        qzsimgui::InstallProgramHooks();
        qzsimgui::GetHooks().refresh_menu_state = &qzsimgui::RefreshMenuBarState;
        AddSecondPilot();
        GiveAircraft(0);
        GiveAircraft(1);
        Build();
    }

    void TearDown() override
    {
        // Puts the process-wide state back before the base fixture goes: the hooks return to their
        // defaults, the settings to the saved copy, and Prepare(nullptr) replaces the pointer to
        // the fixture's config.
        qzsimgui::GetMenuRefreshHooks() = qzsimgui::menurefresh_hooks{};
        qzsim::GetSettings().Assign(saved);
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
        qztest_simgui::TearDown();
    }

    // A copy of the settings taken after Prepare(), so that changes made by a test do not reach
    // the next one.
    qzsettings_simulator saved;
};

TEST_F(qzsimview_program, RemovingPlayerTwosAircraftClosesItsOpenWindowsAsTheirTogglesWould)
{
    // Player 2 shows its binoculars, radar, speed and model functions, and its console; pilot 1 its flight info.
    config_player& second = pilots[1]->GetConfig();
    // All flags are cleared first, since defaults that are on would open windows the test does not
    // expect.
    for (const toggle_case& c : kToggles)
    {
        second.*c.flag = false;
    }
    second.show_aircraft = second.show_radar = second.show_speed = second.show_modelfunctions = true;
    second.show_further_info = true;
    qzsimview::ShowPlayerWindows(1);
    pilots[0]->GetConfig().show_flightinfo = true;
    qzsimview::ShowPlayerWindows(0);
    // The vario's flag is set while its window is closed: nothing closes it, so its flag stays.
    second.show_vario = true;
    // Checks the starting point: the radar is open, and the vario is closed although its flag is
    // on.
    ASSERT_TRUE(qzsimview::GetWindow(1, qzsimview::kRadar)->IsShown());
    ASSERT_FALSE(qzsimview::GetWindow(1, qzsimview::kVario)->IsShown());

    qzsim::RemovePlayer2Aircraft();
    ASSERT_EQ(pilots[1]->GetAircraftId(), -1);
    EXPECT_EQ(qzsim::GetActivePlayerCount(), 1);
    for (const toggle_case& c : kToggles)
    {
        // Relies on the enum order: the kinds after kRadar are multiplayer info, chat and console,
        // which removing the aircraft leaves alone.
        if (c.kind > qzsimview::kRadar)
        {
            continue; // not one of the eight windows of the menu entries
        }
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(qzsimview::GetWindow(1, c.kind)->IsShown());
        EXPECT_FALSE(qzsimview::GetCheckMark(1, c.kind)->IsChecked());
        // Only the vario's flag may still be set. The radar's went from true to false as its
        // window closed, and the compass's was false all along. Toggling closed windows as well
        // would have turned the vario's flag off and the compass's on.
        EXPECT_EQ(second.*c.flag, c.kind == qzsimview::kVario);
    }
    // The console is none of the eight; pilot 1's windows stay.
    EXPECT_TRUE(qzsimview::GetWindow(1, qzsimview::kConsole)->IsShown());
    EXPECT_TRUE(second.show_further_info);
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kFlightInfo)->IsShown());
    EXPECT_TRUE(pilots[0]->GetConfig().show_flightinfo);
    EXPECT_TRUE(qzsimview::GetCheckMark(0, qzsimview::kFlightInfo)->IsChecked());

    // Slots other than 0 and 1 are refused.
    qzsimview::ClosePlayerWindows(2);
    qzsimview::ClosePlayerWindows(-1);
}
