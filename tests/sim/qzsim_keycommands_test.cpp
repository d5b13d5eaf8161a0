/*
 * Compares the key command table with an expected list and then runs commands through it.
 * RunKeyCommand looks up a key and posts its command to the queue; Press also executes the queue,
 * so that the effect can be read at once, and tests about posting itself call the steps
 * separately. A recording host logs what is asked of windows, models and the flight, while other
 * effects show in the settings, the pause, the active view or a logging music player. Table,
 * queue, settings and pilot slots are shared by the tests, so the fixture cleans up around them,
 * and a test that edits the table or sets a scenery undoes that itself.
 */
#include "core/numerics/qzvector3d.h"
#include "core/qzlistener.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzcommandqueue.h"
#include "file/qzmusic.h"
#include "file/qzmusic_player.h"
#include "physics/visual/qzdebugdraw.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "shell/rcsim_vrholder.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programinputhost.h"
#include "sim/qzsimkeyaction.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview_master.h"
#include "support/qztest_commandqueue.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vrbackend.h"
#include "system/qzsysvr_holder.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The modifier bits lie above the nine bits of the key code, so one number holds both: S | 'Z' is
// 0x200 | 0x5a = 0x25a.
constexpr int32_t S = 0x200; // Shift
constexpr int32_t C = 0x400; // Ctrl
// The named keys start at 0x100, above the 8-bit characters, so a letter or digit cannot collide
// with one of them.
constexpr int32_t kUp = 0x100;
constexpr int32_t kDown = 0x101;
constexpr int32_t kLeft = 0x102;
constexpr int32_t kRight = 0x103;
constexpr int32_t kEscape = 0x104;
constexpr int32_t kPageUp = 0x105;
constexpr int32_t kPageDown = 0x106;
constexpr int32_t kTab = 0x107;
constexpr int32_t kBackspace = 0x108;
constexpr int32_t kReturn = 0x10d;
constexpr int32_t kSpace = 0x12f;

// F(1) is 0x10f and F(12) is 0x11a, directly after kReturn. With Ctrl, F(5) becomes 0x400 | 0x113
// = 0x513.
constexpr int32_t F(int32_t n)
{
    return 0x10e + n;
}

std::string NarrowCommandText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Each character is cut down to a char, which is exact for plain ASCII such as the
        // expected texts.
        out.push_back(char(text[i]));
    }
    return out;
}

// The key commands as the key menu lists them: 'h' heading, 'p' pilot action, 'g' general action.
struct expected_entry
{
    // Key code and modifier bits in one number; 0 for a heading, which no key press may match.
    int32_t key;
    const char* text;
    char kind;
};

// The order counts. A key may be listed several times, as kUp is under three headings, and
// pressing it runs the entry that comes first.
const expected_entry kExpected[] = {
    {0, "Virtual Reality", 'h'},
    {kReturn, "Recenter view to model", 'g'},
    {0, "Model placement", 'h'},
    {kSpace, "Reposition model", 'p'},
    {'U', "Move model to Viewer", 'p'},
    {'H', "Throw model 50m into air", 'p'},
    {'J', "Simulate hand launch", 'p'},
    {'V', "Previous Starting position", 'p'},
    {'B', "Next Starting position", 'p'},
    {0, "Camera Settings", 'h'},
    {'1', "Fixed Viewer Position", 'p'},
    {'2', "Follow Mode", 'p'},
    {'3', "Pivot View Mode", 'p'},
    {'4', "Cockpit View", 'p'},
    {'Z', "Zoom In", 'p'},
    {S | 'Z', "Zoom Out", 'p'},
    {'I', "Switch Split-Screen Mode", 'g'},
    {'X', "Toggle flight path", 'p'},
    {'L', "Toggle position guide", 'p'},
    {0, "3D Fixed View Camera Mode", 'h'},
    {kUp, "Move towards model", 'p'},
    {kDown, "Move away from model", 'p'},
    {kLeft, "Rotate viewer around model", 'p'},
    {kRight, "Rotate viewer around model", 'p'},
    {kPageUp, "Move viewer up", 'p'},
    {kPageDown, "Move viewer down", 'p'},
    {0, "3D Pivot and Cockpit Mode", 'h'},
    {kUp, "Move towards model", 'p'},
    {kDown, "Move away from model", 'p'},
    {kLeft, "Rotate around model", 'p'},
    {kRight, "Rotate around model", 'p'},
    {kPageUp, "Move viewer up", 'p'},
    {kPageDown, "Move viewer down", 'p'},
    {0, "3D Follow Mode", 'h'},
    {kUp, "Fly closer behind model", 'p'},
    {kDown, "Fly farther behind model", 'p'},
    {0, "MultiPano", 'h'},
    {kPageUp, "Next View Position", 'p'},
    {kPageDown, "Previous View Position", 'p'},
    {0, "Settings and Help", 'h'},
    {F(1), "Show this help", 'g'},
    {F(2), "Set Conditions (Time, Weather)", 'g'},
    {F(3), "Adjust Wind", 'g'},
    {F(4), "Simulation settings", 'g'},
    {0, "Info Windows", 'h'},
    {S | 'I', "View Flight Info", 'p'},
    {S | 'B', "View Binoculars", 'p'},
    {S | 'V', "View Vario", 'p'},
    {S | 'W', "View compass rose & wind", 'p'},
    {S | 'E', "View Radio", 'p'},
    {S | 'M', "View Model Functions", 'p'},
    {S | 'S', "View Speed", 'p'},
    {S | 'R', "View Radar Window", 'p'},
    {0, "Miscellaneous", 'h'},
    {C | 'S', "Make screenshot", 'g'},
    {0, "Time of day (4D sceneries only)", 'h'},
    {'T', "Change time +5 minutes", 'g'},
    {S | 'T', "Change time -5 minutes", 'g'},
    {0, "Multiplayer", 'h'},
    {S | 'N', "Open Multiplayer Info Window", 'g'},
    {S | 'K', "Open Multiplayer Chat", 'g'},
    {S | 'P', "Show Multiplayer Player tags", 'g'},
    {0, "Commonly used Functions", 'h'},
    {'Q', "Sound On/Off", 'g'},
    {'M', "Music On/Off", 'g'},
    {'P', "Pause", 'g'},
    {0, "Recording", 'h'},
    {'R', "Start/Stop recording", 'p'},
    {0, "Rewind", 'h'},
    {kBackspace, "Go back 5 seconds in time", 'p'},
    {0, "Glider Towing", 'h'},
    {kTab, "Glider-Tow", 'g'},
    {kEscape, "Quit", 'g'},
    {0, "Developer", 'h'},
    {C | F(1), "", 'g'},
    {C | F(2), "", 'g'},
    {C | F(3), "", 'g'},
    {C | F(5), "Show physics info", 'g'},
    {C | F(9), "", 'g'},
    {C | F(11), "", 'g'},
    {C | F(12), "Reload current model", 'g'},
};

// Records what the commands ask of the targets behind the host.
class keycommand_recorder : public qzsim_commandhost
{
public:
    // The window is logged as its enum number: "info 1 0" is window 0 for the pilot in slot 1.
    void ToggleInfoWindow(qzsimplayer& pilot, infowindow window) override { Note("info", pilot, int32_t(window)); }

    void ToggleFlightPath(qzsimplayer& pilot) override { Note("path", pilot, 0); }

    void ResetModel(qzsimplayer& pilot, bool moveViewer, int32_t step, bool useAids) override
    {
        Note("reset", pilot, step);
        // Note has just appended an entry, so back() is that entry. The flags are added as words
        // when true: "reset 0 1 viewer" is slot 0, step 1, the viewer moved and no aids.
        calls.back() += std::string(moveViewer ? " viewer" : "") + (useAids ? " aids" : "");
    }

    // windowOpen is the answer given to the caller and decides what Escape does next.
    bool CancelFirstOpenWindow() override
    {
        calls.push_back("cancel");
        return windowOpen;
    }

    void LeaveFlight() override { calls.push_back("leave"); }

    void Note(const char* what, qzsimplayer& pilot, int32_t value)
    {
        calls.push_back(std::string(what) + " " + std::to_string(pilot.GetSlot()) + " " + std::to_string(value));
    }

    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    bool windowOpen = false;
};

// A music player that logs what it is told.
class logging_player : public qzmusic_player
{
public:
    // Keeps a reference, so the vector must outlive the player. The tests declare the log before
    // the music object that owns the player.
    explicit logging_player(std::vector<std::string>& log)
        : m_Log(log)
    {
    }

    // Notes that there is a file and drops its name. Nothing is logged, so loading does not show
    // in the expected sequences.
    void PlayFile(const qzstring&) override { m_File = true; }

    void Release() override { m_File = false; }

    bool HasFile() const override { return m_File; }

    void Stop() override { m_Log.push_back("stop"); }

    // Not logged either, so the sequences say nothing about rewinding.
    void Rewind() override {}

    void Pause() override { m_Log.push_back("pause"); }

    void Run() override { m_Log.push_back("run"); }

    void SetVolume(int32_t volume) override { m_Log.push_back("volume " + std::to_string(volume)); }

    // Reports that there are no positions and leaves both arguments as they were.
    bool GetPositions(int64_t&, int64_t&) override { return false; }

private:
    std::vector<std::string>& m_Log;
    bool m_File = false;
};

// Two pilots in the slots (one flying unless a test adds the second), the recording host installed, the
// program's settings object prepared; the queue, the pause, split screen and the input state are left clean.
class keycommand_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A command left waiting by an earlier test would otherwise run in this test's first
        // Press.
        qzsim::GetCommandQueue().Clear();
        qzsim::Prepare(&config, false, qzstring());
        qzsim::SetCommandHost(&host);
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetPlayer(1, &second);
        qzsim::SetActivePlayerCount(1);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = false;
        qzsim::GetSettings().splitscreen = 0;
    }

    void TearDown() override
    {
        // A waiting command may still concern these pilots, so the queue is emptied before the
        // slots are.
        qzsim::GetCommandQueue().Clear();
        qzsim::SetMusic(nullptr);
        qzsim::SetCommandHost(nullptr);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = false;
        qzsim::GetSettings().splitscreen = 0;
        qzsim::ReleaseGroundHeightProvider();
        // config is a member of this fixture, so the program's settings pointer is taken off it
        // before it is destroyed.
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
    }

    // Presses the key and runs the commands it posted, as the next frame's command step would.
    bool Press(int32_t key, int32_t modifiers)
    {
        // True means that the key matched an entry, not that something was posted: Ctrl-B with one
        // pilot flying gives true and an empty queue.
        const bool taken = qzsim::RunKeyCommand(key, modifiers);
        qzsim::GetCommandQueue().Execute();
        return taken;
    }

    // Declared ahead of the pilots, which are given its address, so it is destroyed after them.
    module_config config{"config/", "base.mcf"};
    keycommand_recorder host;
    qzsimplayer pilot{0, &config};
    qzsimplayer second{1, &config};
};

using qzsim_keycommands = keycommand_fixture;
} // namespace

TEST(qzsim_keycommands_table, EqualsTheKeyListInOrder)
{
    constexpr int32_t count = int32_t(sizeof(kExpected) / sizeof(kExpected[0]));
    // A list of another length fails to compile, so the loop below cannot read past the end of the
    // table.
    static_assert(count == qzsim::kKeyCommandCount);
    const qzsim_keycommand* table = qzsim::GetKeyCommands();
    int32_t emptyTexts = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE("entry " + std::to_string(i) + " " + kExpected[i].text);
        const qzsim_keycommand& entry = table[i];
        EXPECT_EQ(entry.key, kExpected[i].key);
        EXPECT_EQ(NarrowCommandText(entry.text.GetDefaultText()), kExpected[i].text);
        EXPECT_EQ(NarrowCommandText(entry.text.GetContext()), "qzsim::qzsimcommand");
        EXPECT_EQ(NarrowCommandText(entry.text.GetKey()), "none");
        // A heading has no action. The continue keeps it away from the dereference below and out
        // of the count of empty texts.
        if (kExpected[i].kind == 'h')
        {
            EXPECT_EQ(entry.action, nullptr);
            continue;
        }
        ASSERT_NE(entry.action, nullptr);
        // IsFixed is what tells a pilot action ('p') from a general one ('g').
        EXPECT_EQ(entry.action->IsFixed(), kExpected[i].kind == 'p');
        emptyTexts += kExpected[i].text[0] == 0 ? 1 : 0;
    }
    // The five are Ctrl with F1, F2, F3, F9 and F11. Giving one of them a text changes this number
    // as well as the list.
    EXPECT_EQ(emptyTexts, 5);
}

TEST_F(qzsim_keycommands, CtrlOnAPilotKeyAddressesTheSecondPilotOnlyWhenTwoFly)
{
    // With one pilot, Ctrl-B finds its entry but the slot is not in use: nothing is posted.
    EXPECT_TRUE(qzsim::RunKeyCommand('B', C));
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);
    qzsim::SetActivePlayerCount(2);
    EXPECT_TRUE(Press('B', C));
    EXPECT_TRUE(Press('B', 0));
    // The calls come in the order of the presses: pilot 1 through Ctrl-B, then pilot 0 through B
    // alone, both with step 1.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"reset 1 1 viewer", "reset 0 1 viewer"}));

    // Shift-I is a pilot key: Ctrl-Shift-I reaches pilot 1's flight info, with two pilots only.
    EXPECT_TRUE(Press('I', S | C));
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"info 1 0"}));
    qzsim::SetActivePlayerCount(1);
    EXPECT_TRUE(Press('I', S | C));
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(qzsim_keycommands, GeneralKeysNeedTheirModifiersExactly)
{
    // Ctrl-S is general: S alone matches nothing, Shift-Ctrl-S neither (Shift-S is a pilot key of its own).
    EXPECT_FALSE(Press('S', 0));
    EXPECT_EQ(qzsim::GetInput().screenshot_request, 0);
    EXPECT_TRUE(Press('S', C));
    EXPECT_EQ(qzsim::GetInput().screenshot_request, 1);
    // The request stays at 1 until something takes it back, so the test does that itself.
    qzsim::GetInput().screenshot_request = 0;
    // P pauses, Ctrl-P is nothing.
    EXPECT_FALSE(Press('P', C));
    EXPECT_FALSE(qzsim_frame::Get().paused);
    EXPECT_TRUE(Press('P', 0));
    EXPECT_TRUE(qzsim_frame::Get().paused);
    EXPECT_TRUE(Press('P', 0));
    EXPECT_FALSE(qzsim_frame::Get().paused);
}

TEST_F(qzsim_keycommands, UpRunsTheFirstUpEntryInEveryView)
{
    // The fixed and follow views selected below have to be created first.
    pilot.CreateModelViews(nullptr);
    qzsim_keycommand* table = qzsim::GetKeyCommands();
    // The later UP entries only document the key: with the first one moved to another key, UP finds the second.
    for (qzview* view : {static_cast<qzview*>(&pilot.GetFixedView()), static_cast<qzview*>(&pilot.GetFollowView())})
    {
        pilot.SelectView(view);
        EXPECT_TRUE(qzsim::RunKeyCommand(kUp, 0));
        // Exactly one command, so the later entries for the same key are not run along with the
        // first. It is then cleared instead of executed, as the match is the point here.
        EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
        qzsim::GetCommandQueue().Clear();
    }
    int32_t firstUp = -1;
    // The second half of the condition ends the search at the first match, so a later kUp entry
    // cannot overwrite the index.
    for (int32_t i = 0; i < qzsim::kKeyCommandCount && firstUp < 0; ++i)
    {
        firstUp = table[i].key == kUp ? i : -1;
    }
    // Counted from 0 in kExpected, this is "Move towards model" under the fixed view heading.
    ASSERT_EQ(firstUp, 20);
    // The real table is edited here. Key 0 takes the entry out of the lookup, and its action is
    // moved aside so that this entry could not run anyway.
    table[firstUp].key = 0;
    // Kept for the comparison at the end; the ownership moves into removed on the next line.
    qzsimkeyaction* first = table[firstUp].action.get();
    std::unique_ptr<qzsimkeyaction, qzsim_keycommand::action_deleter> removed = std::move(table[firstUp].action);
    // An EXPECT and not an ASSERT: a failure here must still let the lines below restore the table
    // for the tests that follow.
    EXPECT_TRUE(qzsim::RunKeyCommand(kUp, 0)); // the second UP entry
    table[firstUp].action = std::move(removed);
    table[firstUp].key = kUp;
    EXPECT_EQ(table[firstUp].action.get(), first);
}

TEST_F(qzsim_keycommands, PilotCommandsOfOneFrameActEachOnItsOwnPilot)
{
    qzsim::SetActivePlayerCount(2);
    // Three commands wait in the queue before the first one runs, so each has to carry its own
    // pilot. If they shared one current pilot, "path 1 0" would come out as slot 0.
    EXPECT_TRUE(qzsim::RunKeyCommand('X', C));
    EXPECT_TRUE(qzsim::RunKeyCommand('X', 0));
    EXPECT_TRUE(qzsim::RunKeyCommand('I', S));
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"path 1 0", "path 0 0", "info 0 0"}));
}

// A listener that takes every reset request, as an open contest window does.
class reset_taker : public qzlistener
{
public:
    void OnCreateWindows() override {}

    void OnShutdown() override {}

    void OnFrame(double, double) override {}

    // Counts the request in any case and raises the caller's counter when it takes it, which is
    // how the caller learns that it must not reset. A null counter is left alone.
    void OnResetRequest(int32_t* counter) override
    {
        ++requests;
        if (take && counter != nullptr)
        {
            ++*counter;
        }
    }

    void OnModelPlaced(int32_t) override {}

    void OnSceneryDefinition(qztree*) override {}

    void OnSceneryLoaded() override {}

    void OnModelChange() override {}

    bool take = true;
    int32_t requests = 0;
};

TEST_F(qzsim_keycommands, SpaceAsksTheListenersFirstAndResetsOnlyWhenNoneTakesIt)
{
    // No call registers the listener; constructing it is enough for the request to arrive.
    reset_taker taker;
    EXPECT_TRUE(Press(kSpace, 0));
    EXPECT_EQ(taker.requests, 1);
    EXPECT_TRUE(host.Take().empty()) << "a contest window took the key: the model stays";
    taker.take = false;
    EXPECT_TRUE(Press(kSpace, 0));
    EXPECT_EQ(taker.requests, 2);
    // Once no listener takes the request, pilot 0 is reset with step 0 and with aids, and the
    // viewer is not moved.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"reset 0 0 aids"}));
}

TEST_F(qzsim_keycommands, BadKeysAndAFullQueueDoNothing)
{
    // Key 0 matters because headings carry it: a plain comparison would match entry 0, which has
    // no action. Further down, 0x200 | 'P' is 0x250, the same number as Shift with 'P' in the
    // table, so a code wider than nine bits has to be refused before the modifiers are joined to
    // it.
    for (int32_t key : {-1, 0, 4095, 4096, 100000})
    {
        EXPECT_FALSE(qzsim::RunKeyCommand(key, 0)) << key;
    }
    // A key code beyond the table's 9 bits does not alias a table key.
    EXPECT_FALSE(qzsim::RunKeyCommand(0x200 | 'P', 0));
    ASSERT_TRUE(qztest_FillCommandQueue(qzsim::GetCommandQueue()));
    const uint64_t filled = qzsim::GetCommandQueue().GetPendingCount();
    // Still true, since P matched its entry. The command itself is dropped: the count stays where
    // it was, and executing the queue does not pause.
    EXPECT_TRUE(qzsim::RunKeyCommand('P', 0));
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), filled);
    qzsim::GetCommandQueue().Execute();
    EXPECT_FALSE(qzsim_frame::Get().paused);
}

TEST_F(qzsim_keycommands, ZoomKeysChangeAndStoreTheActiveViewOnly)
{
    pilot.CreateModelViews(nullptr);
    pilot.SelectView(&pilot.GetFollowView());
    const double followBefore = pilot.GetFollowView().GetZoom();
    const double fixedBefore = pilot.GetFixedView().GetZoom();
    EXPECT_TRUE(Press('Z', 0));
    const double zoomedIn = pilot.GetFollowView().GetZoom();
    EXPECT_NE(zoomedIn, followBefore);
    EXPECT_EQ(pilot.GetFixedView().GetZoom(), fixedBefore);
    EXPECT_EQ(config.GetViewListValue(pilot.GetFollowView().GetId(), -1.0), zoomedIn);
    // The second argument is what comes back when nothing is stored, so -1.0 shows that the fixed
    // view was not written.
    EXPECT_EQ(config.GetViewListValue(pilot.GetFixedView().GetId(), -1.0), -1.0);
    EXPECT_TRUE(Press('Z', S));
    EXPECT_EQ(config.GetViewListValue(pilot.GetFollowView().GetId(), -1.0), pilot.GetFollowView().GetZoom());
    // Asks that the zoom has moved again, not that it is back at followBefore.
    EXPECT_NE(pilot.GetFollowView().GetZoom(), zoomedIn);
}

TEST_F(qzsim_keycommands, ViewKeysSelectTheirViewsExceptInAPhotoScenery)
{
    pilot.CreateModelViews(nullptr);
    pilot.SelectFixedView();
    EXPECT_TRUE(Press('2', 0));
    EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFollowView());
    EXPECT_TRUE(Press('3', 0));
    EXPECT_EQ(NarrowCommandText(pilot.GetActiveView()->GetId()), "view_around");
    // Cockpit: the current cockpit view first, then on through the list, wrapping.
    EXPECT_TRUE(Press('4', 0));
    EXPECT_EQ(pilot.GetActiveView(), pilot.GetListA()[0]);
    EXPECT_TRUE(Press('4', 0));
    EXPECT_EQ(pilot.GetActiveView(), pilot.GetListA()[1]);
    // With two cockpit views in the list, the third press is back at index 0.
    EXPECT_TRUE(Press('4', 0));
    EXPECT_EQ(pilot.GetActiveView(), pilot.GetListA()[0]);

    qzscenery* scenery = new qzscenery("test", "scenery/");
    // One sphere is enough to make this a photo scenery; its contents do not matter here.
    scenery->photo_spheres.PushBack(photo_sphere());
    qzsim::SetScenery(scenery);
    pilot.SelectFixedView();
    for (int32_t key : {'2', '3', '4'})
    {
        // The result stays true because the key matched; what the scenery prevents is the change
        // of view.
        EXPECT_TRUE(Press(key, 0));
        EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFixedView()) << char(key);
    }
    // Fixed viewer here and the master view stay off too: the photo sphere is where the pilot stands.
    pilot.SelectFollowView();
    // The follow view was selected directly and not by its key, so a change made by Ctrl-F9 or
    // Ctrl-F11 would show.
    EXPECT_TRUE(Press(F(9), C));
    EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFollowView());
    EXPECT_TRUE(Press(F(11), C));
    EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFollowView());
    qzsim::SetScenery(nullptr);
}

// In a photo scenery Page Up and Page Down step between the spheres; with a headset the pilot then faces the
// aircraft from the new sphere, without the headset being recentred. Without one the look stays as it was.
TEST_F(qzsim_keycommands, PageKeysInAPhotoSceneryTurnTheHeadsetTowardTheAircraft)
{
    struct page_case
    {
        int32_t key;
        bool vr;
        int32_t sphere;
        qzvector3d look;
    };

    // Its length is 1, as 0.36 + 0.64 = 1, and it equals none of the computed directions, so an
    // untouched look cannot pass for a new one.
    const qzvector3d kUntouched{0.6, 0.8, 0.0};
    qzscene scene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = qzvector3d{0.0, 0.0, 1.0};
    aircraft->model_flags = 0x8; // a glider: no runway decides the look
    pilot.SetAircraftId(aircraft->id);
    qzscenery* scenery = new qzscenery("test", "scenery/");
    // West, south and east of the aircraft.
    for (const qzvector3d& at : {qzvector3d{-30.0, 0.0, 2.0}, qzvector3d{0.0, -40.0, 2.0}, qzvector3d{50.0, 0.0, 2.0}})
    {
        photo_sphere sphere;
        sphere.sphere_view_position = at;
        scenery->photo_spheres.PushBack(sphere);
    }
    qzsim::SetScenery(scenery);
    pilot.CreateModelViews(nullptr);
    qzsim_main main{64, 32};
    qzsim_main::SetCurrent(&main);
    qzsim_programinputhost input;
    qzsim::SetInputHost(&input);
    auto script = std::make_shared<qztest_vrscript>();
    // The registration has to exist before the holder starts, so that Start can use the scripted
    // backend and the calls end up in script.
    qztest_vrregistration registration{script};
    qzsysvr_holder holder;
    ASSERT_TRUE(holder.Start(0));

    // From sphere 0, Page Up goes to 1 and Page Down wraps round to 2. Sphere 1 at (0, -40, 2)
    // sees the aircraft at (0, 0, 1) along (0, 40, -1); the expected look drops the height and has
    // length 1, giving (0, 1, 0). Sphere 2 at x = 50 gives (-1, 0, 0) in the same way.
    for (const page_case& c : {page_case{kPageUp, true, 1, qzvector3d{0.0, 1.0, 0.0}},
                               page_case{kPageDown, true, 2, qzvector3d{-1.0, 0.0, 0.0}},
                               page_case{kPageUp, false, 1, kUntouched}, page_case{kPageDown, false, 2, kUntouched}})
    {
        SCOPED_TRACE(std::to_string(c.key) + (c.vr ? " with headset" : " without headset"));
        // Each round starts again from sphere 0 with a known look. The calls are cleared after
        // that, so the list holds what the key itself causes.
        pilot.SelectViewerPosition(0);
        pilot.SetVrLookDirection(kUntouched);
        main.vr = c.vr ? static_cast<rcsim_vrholder*>(&holder) : nullptr;
        script->calls.clear();
        EXPECT_TRUE(Press(c.key, 0));
        EXPECT_EQ(pilot.GetViewerPositionIndex(), c.sphere);
        EXPECT_NEAR(pilot.GetVrLookDirection().x, c.look.x, 1e-9);
        EXPECT_NEAR(pilot.GetVrLookDirection().y, c.look.y, 1e-9);
        EXPECT_NEAR(pilot.GetVrLookDirection().z, c.look.z, 1e-9);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "Recenter"), 0);
    }

    // main, input and holder end with this test, before TearDown runs, so the pointers to them are
    // cleared here.
    main.vr = nullptr;
    qzsim::SetInputHost(nullptr);
    qzsim_main::SetCurrent(nullptr);
    qzsim::SetScenery(nullptr);
    scene.RemoveSceneModel(aircraft);
}

TEST_F(qzsim_keycommands, CtrlF9AndCtrlF11SelectTheFixedViewerHereAndTheMasterView)
{
    pilot.CreateModelViews(nullptr);
    pilot.SelectFollowView();
    pilot.GetFollowView().position = qzvector3d{12.0, -3.0, 7.0};
    EXPECT_TRUE(Press(F(9), C));
    EXPECT_EQ(pilot.GetActiveView(), &pilot.GetFixedView());
    // The fixed view takes over the place of the view that was active: 12 and 7 come from the
    // position given to the follow view above.
    EXPECT_EQ(pilot.GetFixedView().GetViewer().x, 12.0);
    EXPECT_EQ(pilot.GetFixedView().GetViewer().z, 7.0);
    EXPECT_FALSE(Press(F(9), 0)); // Ctrl is part of the key
    EXPECT_TRUE(Press(F(11), C));
    EXPECT_EQ(pilot.GetActiveView(), pilot.GetMasterView());
    // Pilot 0's commands: Ctrl does not address the second pilot here.
    second.CreateModelViews(nullptr);
    second.SelectFollowView();
    qzsim::SetActivePlayerCount(2);
    EXPECT_TRUE(Press(F(9), C));
    EXPECT_EQ(second.GetActiveView(), &second.GetFollowView());
}

TEST_F(qzsim_keycommands, SplitScreenCyclesOnlyWithTwoPilots)
{
    // With one pilot a single call ends at 0 from any of the three modes, so split screen cannot
    // stay on for a pilot who is not flying.
    for (int32_t start : {0, 1, 2})
    {
        qzsim::GetSettings().splitscreen = start;
        qzsim::CycleSplitscreen();
        EXPECT_EQ(qzsim::GetSettings().splitscreen, 0) << start;
    }
    qzsim::SetActivePlayerCount(2);
    qzsim::GetSettings().splitscreen = 2;
    std::vector<int32_t> modes;
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Press('I', 0));
        modes.push_back(qzsim::GetSettings().splitscreen);
    }
    // The mode counts down and wraps from 0 to 2: from 2 the four presses give 1, 0, 2 and 1.
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 0, 2, 1}));
}

TEST_F(qzsim_keycommands, SoundKeyChangesTheSettingUnderTheMutexAndMarksIt)
{
    // If the settings were already marked as changed, the last expectation would prove nothing.
    ASSERT_FALSE(config.IsChanged());
    bool before = false;
    config.Read([&before](const qzsettings_sim& settings) { before = settings.sound_on; });
    EXPECT_TRUE(Press('Q', 0));
    // Starting from the old value makes the comparison fail even if the callback is not run.
    bool after = before;
    config.Read([&after](const qzsettings_sim& settings) { after = settings.sound_on; });
    EXPECT_EQ(after, !before);
    EXPECT_TRUE(config.IsChanged());
}

TEST_F(qzsim_keycommands, MusicKeyWithoutASongOnlyInvertsTheSetting)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    const bool before = settings.music_on;
    std::vector<std::string> log;
    // No playlist is given, so there is no song to pause or run, and the player must not hear of
    // the key.
    qzmusic music(std::make_unique<logging_player>(log));
    qzsim::SetMusic(&music);
    EXPECT_TRUE(Press('M', 0));
    EXPECT_EQ(settings.music_on, !before);
    EXPECT_TRUE(log.empty());
    // The simulator settings are shared with later tests, so the switch is put back.
    settings.music_on = before;
}

TEST_F(qzsim_keycommands, MusicKeyPausesAndResumesTheSongAtTheVolume)
{
    struct volume_case
    {
        float volume;
        int32_t expected; // hundredths of a decibel
    };

    // Half volume gives 1000 × ln 0.5 = -693.1, truncated to -693. For 0.0005 the same formula
    // would give about -7600, but the lowest value, -10000, is expected instead. Full volume gives
    // ln 1 = 0.
    for (const volume_case& c : {volume_case{0.5f, int32_t(std::trunc(1000.0 * std::log(0.5f)))},
                                 volume_case{0.0005f, -10000}, volume_case{1.0f, 0}})
    {
        std::vector<std::string> log;
        qzmusic music(std::make_unique<logging_player>(log));
        qzlist<qzstring> songs;
        songs.PushBack(qzstring("a.mp3"));
        music.SetMode(1);
        music.ReplacePlaylist(songs);
        // The first M can pause only a song that is loaded and playing.
        ASSERT_TRUE(music.IsSongLoaded() && music.IsPlaying());
        qzsim::SetMusic(&music);
        qzsim::GetSettings().music_on = true;
        // Loading and starting the song has logged calls too; from here on the log holds what the
        // key does.
        log.clear();
        EXPECT_TRUE(Press('M', 0));
        EXPECT_FALSE(qzsim::GetSettings().music_on);
        EXPECT_TRUE(music.IsPaused());
        EXPECT_EQ(log, (std::vector<std::string>{"pause"}));
        // The volume changes while the song is paused, and the log is cleared after it. The
        // "volume" entry below therefore comes from resuming.
        music.SetVolume(c.volume);
        log.clear();
        EXPECT_TRUE(Press('M', 0));
        EXPECT_TRUE(qzsim::GetSettings().music_on);
        EXPECT_FALSE(music.IsPaused());
        // The volume is set before the song runs again, so it does not start at the old one.
        EXPECT_EQ(log, (std::vector<std::string>{"volume " + std::to_string(c.expected), "pause", "run"}));
        // music ends with each round of the loop, so the global pointer to it is cleared first.
        qzsim::SetMusic(nullptr);
    }
}

TEST_F(qzsim_keycommands, EscapeCancelsAnOpenWindowElseLeavesTheFlight)
{
    host.windowOpen = true;
    EXPECT_TRUE(Press(0x104, 0));
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"cancel"}));
    host.windowOpen = false;
    EXPECT_TRUE(Press(0x104, 0));
    // The windows are asked both times; the flight is left when the answer is that none was open.
    // In the case above, "cancel" alone shows that closing a window uses up the key.
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"cancel", "leave"}));
}

TEST_F(qzsim_keycommands, CtrlF5SwitchesThePhysicsDebugDrawing)
{
    qzsim::SetCommandHost(nullptr); // the base's own switch
    const bool before = qzdebugdraw::Get().IsOn();
    EXPECT_TRUE(Press(F(5), C));
    EXPECT_EQ(qzdebugdraw::Get().IsOn(), !before);
    EXPECT_FALSE(Press(F(5), 0)); // a general key: Ctrl is part of it
    // The second press tests switching back and also leaves the shared drawing switch as the test
    // found it.
    EXPECT_TRUE(Press(F(5), C));
    EXPECT_EQ(qzdebugdraw::Get().IsOn(), before);
}

TEST_F(qzsim_keycommands, F1AsksTheFlightModuleForTheKeyScreenOnce)
{
    qzsim::SetCommandHost(nullptr); // the base's own request
    // Shows that no earlier request is waiting, so the one taken below comes from F1.
    EXPECT_EQ(qzsim::TakeScreenRequest(), nullptr);
    EXPECT_TRUE(Press(F(1), 0));
    const char* screen = qzsim::TakeScreenRequest();
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen, "menu_keys");
    // Taking a request also clears it, so the screen is opened once for one press.
    EXPECT_EQ(qzsim::TakeScreenRequest(), nullptr);
}

TEST(qzsim_commandhost, TheBaseLogsEachMissingTargetOnce)
{
    // Capturing starts before the host exists, so nothing it logs can be missed.
    qztest_logcapture log;
    qzsim_commandhost host;
    // Without a headset recentring does nothing, quietly.
    host.RecenterVR();
    // The base has no windows to close and says so with false, the answer that lets Escape go on
    // to leaving the flight.
    EXPECT_FALSE(host.CancelFirstOpenWindow());
    EXPECT_EQ(log.Count("VR recentre"), 0);
    // Leaving is there: it is a request the flight module takes once.
    EXPECT_FALSE(qzsim::TakeLeaveRequest());
    // The call just leaves a request behind. The first take below returns true and clears it, and
    // the second finds nothing.
    host.LeaveFlight();
    EXPECT_TRUE(qzsim::TakeLeaveRequest());
    EXPECT_FALSE(qzsim::TakeLeaveRequest());
}
