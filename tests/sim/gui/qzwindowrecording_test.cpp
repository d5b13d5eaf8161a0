/*
 * Drives the flight recording window with status reports, direct calls and GUI events sent
 * straight to its controls, then checks its state, the look of its controls and the commands it
 * posts. One fixture swaps the window's actions for loggers, so a click ends as a string in
 * s_Posted. The other builds the window through the simulator GUI's hooks and lets the real
 * actions work a pilot's recorder. In both, a transport click only queues a command, so a test has
 * to run the queue before it can see the effect.
 */
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiloaddialog.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguirecordicon.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "physics/model/qzmessagepump.h"
#include "scene/models/qzscenemodel.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowrecording.h"
#include "sim/gui/qzwindowrecordinghost.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_recordings.h"
#include "sim/qzsim_sceneaircrafthost.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_commandqueue.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
qzstring WindowRecordingText(const std::string& text)
{
    // The count takes in the terminating null that c_str() guarantees, so an empty text still
    // passes one character.
    return qzstring::ConstructFromChars(text.size() + 1, text.c_str());
}

// What the window posted, in the order the queue ran it.
std::vector<std::string> s_Posted;

void Log(const char* what)
{
    s_Posted.push_back(what);
}

// The initialisers are positional and must keep the member order of qzwindowrecording_actions: two
// swapped entries of the same signature would still compile and log the wrong name. The lambdas
// capture nothing and ignore their context pointer, which is why the log they write to sits at
// namespace scope and not in the fixture. A seek is logged with std::to_string, so 0.0 reads "seek
// 0.000000".
const qzwindowrecording_actions kLoggedActions = {
    [](void*) { Log("record start"); },    [](void*) { Log("record stop"); },
    [](void*) { Log("record reset"); },    [](void*) { Log("playback start"); },
    [](void*) { Log("playback stop"); },   [](void*) { Log("playback pause"); },
    [](void*) { Log("playback resume"); }, [](void*, double f) { s_Posted.push_back("seek " + std::to_string(f)); },
};

qzsim_recordingstatus Status(int32_t state, double length, double position = 0.0, bool paused = false)
{
    qzsim_recordingstatus status;
    status.state = state;
    status.length = length;
    status.position = position;
    status.playback_paused = paused;
    return status;
}

// Every state but kDisabled counts as enabled, so the checks do not depend on which other state an
// item happens to be in.
bool Enabled(const qzguiitem* item)
{
    return item->GetState() != qzguiitem::kDisabled;
}

// 14:05:09 on 3 March 2024, UTC.
std::time_t FixedClock()
{
    return 1709474709;
}

// A started GUI on a user folder of its own, the window on the screen, pilot 0 with a recorder, and the
// window's actions logged instead of run.
class qzwindowrecording_window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The proposed file name is built from local time, so the zone is pinned to UTC, over any
        // value already in the environment. tzset makes the C library take up the change, and
        // FixedClock then reads 14:05:09 on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        qzsim::CreateUserFolders(WindowRecordingText(m_Folder.File("user")));
        m_Recordings = m_Folder.File("user/recordings/");
        m_Gui = std::make_unique<qztest_gui>();
        m_Window = new qzwindowrecording;
        qztest_gui::Root().AddFreeChild(m_Window, 6, {});
        m_Window->SetParent(&qztest_gui::Root());
        m_Window->SetClock(&FixedClock);
        // The actions are set on the class, not on this window, so they hold for other windows too
        // until TearDown puts nullptr back.
        qzwindowrecording::SetActions(&kLoggedActions);
        qzsim::SetPlayer(0, &m_Pilot);
        m_Pilot.CreateRecorder();
        // Each test starts from these two names, whatever an earlier one such as
        // NamePartsAreOnePlainFileName wrote through the same reference. Both become parts of the
        // proposed file name and decide which recordings the lists offer.
        qzsettings_simulator& settings = qzsim::GetSettings();
        settings.model_settings0.model_config = WindowRecordingText("trainer40");
        settings.scenery = WindowRecordingText("default-field");
        // Drops whatever the setup itself queued, so a test's first Posted() holds only its own
        // commands.
        Posted();
    }

    // The order matters, also after a failed ASSERT. The host goes first, because tests register
    // one that is a local of their body. Leftover commands then run while the loggers, the pilot
    // and the window still exist, so they end in the log and not in the real actions. The pilot is
    // taken out before the fixture's members are destroyed, and m_Window must not be used once
    // m_Gui is reset.
    void TearDown() override
    {
        qzsim::SetRecordingHost(nullptr);
        qzsim::GetCommandQueue().Execute();
        qzwindowrecording::SetActions(nullptr);
        qzsim::SetPlayer(0, nullptr);
        m_Gui.reset();
        s_Posted.clear();
    }

    // A click as the GUI delivers it to the item (the harness has no fonts, so items have no size to aim at).
    static void Click(qzguiitem* item) { item->SendEvent(5, nullptr); }

    // Runs the queue: what the window posted since the last call.
    static std::vector<std::string> Posted()
    {
        // Commands reach the log only when the queue runs. The swap leaves s_Posted empty, so each
        // call returns just what is new, and a bare Posted() serves to discard what earlier steps
        // caused.
        qzsim::GetCommandQueue().Execute();
        std::vector<std::string> posted;
        posted.swap(s_Posted);
        return posted;
    }

    // Open and laid out, so that clicks find its items.
    void Show()
    {
        m_Window->Open();
        Settle();
    }

    // Runs the layout the frame's GUI pass would run, twice so that what the first pass moved settles.
    void Settle()
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            qztest_gui::Root().Relayout();
            // The root is laid out before the window, because the window takes its clip rectangle
            // from it and is then placed afresh inside it.
            qztest_gui::Root().Update();
            m_Window->SetClipRect(qztest_gui::Root().GetClipRect());
            m_Window->InvalidatePosition();
            m_Window->Relayout();
            m_Window->UpdateSkinSize();
        }
    }

    // Stopped with a recording of length seconds; unsaved when it was just made here.
    void Stopped(double length, bool unsaved)
    {
        // Whether a recording counts as unsaved follows from the state it was stopped from, so two
        // reports are needed. Recording then stopped leaves a fresh, unsaved one; playing then
        // stopped leaves one that needs no saving. Stopped(5.0, false) thus gives a recording that
        // can be played while Save stays disabled. The stop of a recording also posts a seek,
        // which callers have to drain before they check the log.
        m_Window->UpdateStatus(
            Status(unsaved ? qzsimplayer::kRecorderRecording : qzsimplayer::kRecorderPlaying, length));
        m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, length));
    }

    // The file goes straight into the recordings folder without passing through the window. A
    // failed ASSERT_TRUE leaves only this helper; the calling test carries on.
    void WriteRecording(const std::string& file, const char* model, const char* scenery, const char* description)
    {
        model_recording_info info;
        info.model = WindowRecordingText(model);
        info.display_name = WindowRecordingText(std::string(model) + " display");
        info.scenery = WindowRecordingText(scenery);
        info.scenery_display_name = WindowRecordingText(std::string(scenery) + " display");
        info.description = WindowRecordingText(description);
        // The length is the difference of the two times, 85 - 10 = 75 seconds, which the load list
        // shows as "01:15".
        info.record_time_begin = 10.0;
        info.record_time_end = 85.0;
        ASSERT_TRUE(qzscenemodel_recording::Save(info, WindowRecordingText(m_Recordings + file)));
    }

    static std::vector<std::string> Rows(qzguiloaddialog& dialog)
    {
        std::vector<std::string> rows;
        for (const qzstring& name : dialog.GetEntryNames())
        {
            // Only the last path component is kept, so expected rows can be written as plain names
            // whatever folder the test was given.
            rows.push_back(std::filesystem::path(qztest_Narrow(name)).filename().string());
        }
        return rows;
    }

    // Members are destroyed in reverse order, so the log sandbox and the temporary folder,
    // declared first, outlive the GUI and the pilot.
    qztest_logsandbox m_Sandbox;
    qztest_tempfolder m_Folder{"qzwindowrecording"};
    std::string m_Recordings;
    std::unique_ptr<qztest_gui> m_Gui;
    qzwindowrecording* m_Window = nullptr; // the GUI root's
    // Registered as player 0 by address, so TearDown has to withdraw it before the fixture goes.
    qzsimplayer m_Pilot{0, nullptr};
};

// One row of the look table: the state to enter, the recording held beforehand, and what every
// control must then show.
struct statecase
{
    const char* name;
    // The window's own state, not the recorder's: in the rows below 1 is stopped, 2 recording, 4
    // playing and 5 paused.
    int32_t state;
    double length; // of the recording held; 0 none
    // Save is offered only for an unsaved recording, and only while stopped; the recording,
    // playing and paused rows expect it disabled even with this set.
    bool unsaved;
    bool tabs[4][2]; // Rec, Play, Pause, Stop: enabled, pressed
    // Load is open while stopped or paused and shut while recording or playing.
    bool save, load;
    // Compared in full, so the leading space of " Stopped." counts.
    const char* status;
    qzvector4f colour;
    bool slider;
};

// The table test compares the components with no tolerance, so these must be exactly the float
// values the window sets.
const qzvector4f kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const qzvector4f kRecordingRed{1.0f, 0.1f, 0.1f, 1.0f};
const qzvector4f kPlayingGreen{0.1f, 1.0f, 0.1f, 1.0f};

// The pressed column shows where the window stands, not what was clicked last. Stopped rests with
// Stop pressed, and paused keeps Play pressed together with Pause. Play is offered in the stopped
// state only when a recording is held: with length 0.0 its pair is {0, 0}, with 5.0 it is {1, 0}.
// Rec is shut during playback, paused or not.
const statecase kStateCases[] = {
    {"stopped, nothing recorded", 1, 0.0, false, {{1, 0}, {0, 0}, {0, 0}, {1, 1}}, 0, 1, " Stopped.", kBlack, 0},
    {"stopped, unsaved recording", 1, 5.0, true, {{1, 0}, {1, 0}, {0, 0}, {1, 1}}, 1, 1, " Stopped.", kBlack, 1},
    {"stopped, loaded recording", 1, 5.0, false, {{1, 0}, {1, 0}, {0, 0}, {1, 1}}, 0, 1, " Stopped.", kBlack, 1},
    {"recording", 2, 0.0, false, {{1, 1}, {0, 0}, {0, 0}, {1, 0}}, 0, 0, "Recording...", kRecordingRed, 0},
    {"recording over an unsaved one",
     2,
     5.0,
     true,
     {{1, 1}, {0, 0}, {0, 0}, {1, 0}},
     0,
     0,
     "Recording...",
     kRecordingRed,
     0},
    {"playing", 4, 5.0, false, {{0, 0}, {1, 1}, {1, 0}, {1, 0}}, 0, 0, "Playing...", kPlayingGreen, 1},
    {"playing, unsaved", 4, 5.0, true, {{0, 0}, {1, 1}, {1, 0}, {1, 0}}, 0, 0, "Playing...", kPlayingGreen, 1},
    {"paused", 5, 5.0, false, {{0, 0}, {1, 1}, {1, 1}, {1, 0}}, 0, 1, "Playback Paused.", kBlack, 1},
    {"paused, unsaved", 5, 5.0, true, {{0, 0}, {1, 1}, {1, 1}, {1, 0}}, 0, 1, "Playback Paused.", kBlack, 1},
};
} // namespace

TEST_F(qzwindowrecording_window, StateTableSetsButtonsStatusAndSlider)
{
    for (const statecase& c : kStateCases)
    {
        SCOPED_TRACE(c.name);
        // Without this the recording left by the previous row would still be held, and the
        // "nothing recorded" rows would offer Play.
        m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, 0.0)); // nothing held
        Stopped(c.length, c.unsaved);
        // Setting the state the window is already in is no change, so the window is first moved
        // elsewhere. Stopped() leaves it stopped; a stopped row therefore goes through playing,
        // and all others start from stopped.
        m_Window->SetState(c.state == qzwindowrecording::kStopped ? qzwindowrecording::kPlaying
                                                                  : qzwindowrecording::kStopped);
        // A value away from 0 tells the states that put the slider back to the start from those
        // that leave it alone.
        m_Window->GetTimeSlider()->GetValueEditor()->SetValue(0.5);
        m_Window->SetState(c.state);
        ASSERT_EQ(m_Window->GetState(), c.state);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(Enabled(m_Window->GetTransportTab(i)), c.tabs[i][0]);
            EXPECT_EQ(Enabled(m_Window->GetTransportIcon(i)), c.tabs[i][0]);
            EXPECT_EQ(m_Window->IsPressed(i), c.tabs[i][1]);
        }
        EXPECT_EQ(Enabled(m_Window->GetSaveButton()), c.save);
        EXPECT_EQ(Enabled(m_Window->GetLoadButton()), c.load);
        EXPECT_EQ(qztest_Narrow(m_Window->GetStatusText()->GetText()), c.status);
        const qzvector4f& colour = m_Window->GetStatusText()->GetColour();
        EXPECT_EQ(colour.x, c.colour.x);
        EXPECT_EQ(colour.y, c.colour.y);
        EXPECT_EQ(colour.z, c.colour.z);
        EXPECT_EQ(colour.w, c.colour.w);
        EXPECT_EQ(Enabled(m_Window->GetTimeSlider()), c.slider);
        const double value = m_Window->GetTimeSlider()->GetValueEditor()->GetValue();
        // Stopped and recording reset the slider; playing and paused must not touch it.
        if (c.state == 1 || c.state == 2)
        {
            EXPECT_EQ(value, 0.0);
        }
        else
        {
            EXPECT_EQ(value, 0.5); // playing keeps the position the reports give
        }
        // Only recording blinks, so the timer has to stop again on the way to any other state.
        EXPECT_EQ(m_Window->GetBlinkTimer()->IsActive(), c.state == 2);
    }
}

// The count goes 0 for stopped to stopped, 1 on entering recording, still 1 for recording again,
// and 2 on the way back.
TEST_F(qzwindowrecording_window, EveryStateChangeRaisesItsEventOnce)
{
    int raised = 0;
    auto* action = new qzguiaction(37, nullptr, 0, nullptr);
    action->SetCallbackD([&](void*) { ++raised; });
    m_Window->AddAction(action);
    m_Window->SetState(qzwindowrecording::kStopped);
    EXPECT_EQ(raised, 0);
    m_Window->SetState(qzwindowrecording::kRecording);
    m_Window->SetState(qzwindowrecording::kRecording);
    m_Window->SetState(qzwindowrecording::kStopped);
    EXPECT_EQ(raised, 2);
}

TEST_F(qzwindowrecording_window, ReportsMoveTheState)
{
    struct reportcase
    {
        // What the pilot's recorder reports. It has no paused state of its own here: playing with
        // the paused flag set becomes the window's kPlaybackPaused.
        int32_t recorder;
        bool paused;
        int32_t state;
        // Whether the report brings a closed window onto the screen; a stop does not.
        bool opens;
    };

    const reportcase cases[] = {
        {qzsimplayer::kRecorderPlaying, true, qzwindowrecording::kPlaybackPaused, true},
        {qzsimplayer::kRecorderPlaying, false, qzwindowrecording::kPlaying, true},
        {qzsimplayer::kRecorderRecording, false, qzwindowrecording::kRecording, true},
        {qzsimplayer::kRecorderStopped, false, qzwindowrecording::kStopped, false},
    };
    for (const reportcase& c : cases)
    {
        SCOPED_TRACE(c.state);
        // Closed before each row, so that IsShown answers for this report alone and not for the
        // one before.
        m_Window->Close();
        m_Window->UpdateStatus(Status(c.recorder, 8.0, 2.0, c.paused));
        EXPECT_EQ(m_Window->GetState(), c.state);
        EXPECT_EQ(m_Window->IsShown(), c.opens);
    }
    // Playing: slider and position follow the report; the length shows in its text.
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderPlaying, 80.0, 20.0));
    // The slider runs from 0 to 1, so position 20 of length 80 stands at 20 / 80 = 0.25, and 80
    // seconds read "01:20".
    EXPECT_NEAR(m_Window->GetTimeSlider()->GetValueEditor()->GetValue(), 0.25, 1e-6);
    EXPECT_EQ(qztest_Narrow(m_Window->GetPositionText()->GetText()), "00:20");
    EXPECT_EQ(qztest_Narrow(m_Window->GetLengthText()->GetText()), "01:20");
    // Recording: the position text shows the length and the slider stands at 0.
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderRecording, 12.0, 3.0));
    EXPECT_EQ(qztest_Narrow(m_Window->GetPositionText()->GetText()), "00:12");
    // The slider stood at 0.25 after the playback report, so 0 here means that recording moved it
    // back.
    EXPECT_EQ(m_Window->GetTimeSlider()->GetValueEditor()->GetValue(), 0.0);
}

TEST_F(qzwindowrecording_window, LengthsShowAsMinutesAndSeconds)
{
    // Minutes are not carried into hours: 3725 seconds are 62 * 60 + 5 and read "62:05".
    for (const auto& [seconds, text] : {std::pair{75.0, "01:15"}, std::pair{3725.0, "62:05"}, std::pair{0.0, "00:00"}})
    {
        m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, seconds));
        EXPECT_EQ(qztest_Narrow(m_Window->GetLengthText()->GetText()), text);
    }
}

TEST_F(qzwindowrecording_window, AShortRecordingCountsAsNone)
{
    // The same pair of reports with a length of 4.0 yields an unsaved recording and a seek. Five
    // milliseconds fall below what the window accepts as a recording, so neither may happen.
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderRecording, 0.005));
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, 0.005));
    EXPECT_FALSE(m_Window->IsRecordingAvailable());
    EXPECT_FALSE(m_Window->IsRecordingUnsaved());
    EXPECT_FALSE(Enabled(m_Window->GetTransportTab(1)));
    EXPECT_FALSE(Enabled(m_Window->GetSaveButton()));
    EXPECT_TRUE(Posted().empty()); // no seek back to the start either
}

// The stop arrives as a report and not as a click, yet it still posts a command: the seek that
// puts the fresh recording at its beginning.
TEST_F(qzwindowrecording_window, StoppingARecordingEnablesSaveAndSeeksToTheStart)
{
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderRecording, 4.0));
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, 4.0));
    EXPECT_TRUE(m_Window->IsRecordingUnsaved());
    EXPECT_TRUE(Enabled(m_Window->GetSaveButton()));
    EXPECT_TRUE(Enabled(m_Window->GetTransportTab(1)));
    EXPECT_EQ(Posted(), std::vector<std::string>{"seek 0.000000"});
}

TEST_F(qzwindowrecording_window, TransportButtonsPostTheirActions)
{
    Show();
    Stopped(10.0, true);
    // Stopping the unsaved recording has posted a seek, which must not mix with the clicks below.
    Posted();
    Click(m_Window->GetTransportTab(0));
    EXPECT_EQ(Posted(), std::vector<std::string>{"record start"});
    // The logger stands in for the action and changes no state, so the window must go on showing
    // Stop as pressed and Rec as released.
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped); // until the action sets it
    EXPECT_TRUE(m_Window->IsPressed(3));
    EXPECT_FALSE(m_Window->IsPressed(0));

    // Pause while stopped or recording does nothing, even when its handler is reached.
    for (int32_t state : {qzwindowrecording::kStopped, qzwindowrecording::kRecording})
    {
        // The loop ends in kRecording, and the Stop click after it relies on that.
        m_Window->SetState(state);
        Posted();
        Click(m_Window->GetTransportTab(2));
        // The click tries the disabled tab; the direct call goes past the tab and tests the
        // handler's own check of the state.
        m_Window->OnChildEvent(m_Window->GetTransportTab(2));
        EXPECT_TRUE(Posted().empty()) << state;
    }
    // Stop while recording stops the recording.
    Click(m_Window->GetTransportTab(3));
    EXPECT_EQ(Posted(), std::vector<std::string>{"record stop"});

    // Play while playing starts again from the beginning; Pause pauses; in state 5 Play and Pause resume.
    m_Window->SetState(qzwindowrecording::kPlaying);
    Click(m_Window->GetTransportTab(1));
    EXPECT_EQ(Posted(), std::vector<std::string>{"playback start"});
    Click(m_Window->GetTransportTab(2));
    EXPECT_EQ(Posted(), std::vector<std::string>{"playback pause"});
    Click(m_Window->GetTransportTab(3));
    EXPECT_EQ(Posted(), std::vector<std::string>{"playback stop"});
    m_Window->SetState(qzwindowrecording::kPlaybackPaused);
    Click(m_Window->GetTransportTab(1));
    Click(m_Window->GetTransportTab(2));
    // Both clicks wait in the queue and come out of a single run, in the order they were made.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"playback resume", "playback resume"}));
    Click(m_Window->GetTransportTab(3));
    EXPECT_EQ(Posted(), std::vector<std::string>{"playback stop"});
    // The looks stay those of the state.
    EXPECT_TRUE(m_Window->IsPressed(1));
    EXPECT_TRUE(m_Window->IsPressed(2));
    EXPECT_FALSE(m_Window->IsPressed(3));
}

// Both ways out must close the window at once and post exactly one reset. The comparison covers
// the whole log, so it also holds Show() to posting nothing.
TEST_F(qzwindowrecording_window, CancelAndTheCloseButtonPostTheReset)
{
    Show();
    Click(m_Window->GetButtonRow()->GetCancelButton());
    EXPECT_EQ(Posted(), std::vector<std::string>{"record reset"});
    EXPECT_FALSE(m_Window->IsShown());
    Show();
    Click(m_Window->GetCloseButton());
    EXPECT_EQ(Posted(), std::vector<std::string>{"record reset"});
    EXPECT_FALSE(m_Window->IsShown());
}

TEST_F(qzwindowrecording_window, APressOnTheBarSeeksOnceAndReportsNever)
{
    Show();
    Stopped(10.0, false);
    m_Window->SetState(qzwindowrecording::kPlaying);
    Posted();
    qzwindowrecording::timeslider& slider = *m_Window->GetTimeSlider();
    const qzguiarea bar = slider.GetSlideBar()->GetAbsoluteRect();
    // A whole pixel, cut off by integer division: a bar 210 wide gives 630 / 4 = 157, not 157.5.
    // The value under it need not be exactly 0.75, which is why the expected value is taken from
    // MapToValue for the same pixel.
    const int pixel = slider.BarWidth() * 3 / 4;
    // Pixels on the bar are counted from inside its left padding, while the pointer position is
    // absolute.
    const int x = bar.x + slider.GetSlideBar()->GetPadding().left + pixel;
    const int y = bar.y + bar.height / 2;
    // The event carries no coordinates; the pointer position is handed over in these globals,
    // which must be set before the press is sent.
    qzgui_MouseX = x;
    qzgui_MouseY = y;
    slider.GetSlideBar()->SendEvent(3, nullptr);
    // No release is sent, so the press is ended by hand; otherwise the bar would stay held in
    // globals that later steps and tests share.
    qzgui_Pressed = nullptr;
    qzgui_Dragged = nullptr;
    const double expected = qzwindowrecording::timeslider::MapToValue(pixel, 0.0, 1.0, slider.BarWidth(), 0);
    EXPECT_NEAR(slider.GetValueEditor()->GetValue(), expected, 1e-9);
    // The seek carries the fraction of the recording from 0 to 1, not seconds: on this 10 second
    // recording a press near three quarters posts about 0.75, not 7.5.
    EXPECT_EQ(Posted(), std::vector<std::string>{"seek " + std::to_string(expected)});

    // The report moves the slider to 2 / 10 = 0.2 but must not count as a user's move. If it
    // posted a seek, each report during playback would send the playback back to the position just
    // reported.
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderPlaying, 10.0, 2.0));
    EXPECT_NEAR(slider.GetValueEditor()->GetValue(), 0.2, 1e-6);
    EXPECT_TRUE(Posted().empty());

    // Stopped, the slider's own events seek nothing.
    m_Window->SetState(qzwindowrecording::kStopped);
    Posted();
    // The handler is called directly, so its own check of the state is what keeps the log empty.
    m_Window->OnChildEvent(&slider);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(qzwindowrecording_window, ProposedNameIsModelSceneryAndLocalTime)
{
    // Entering the recording state is what makes the name, from the settings and the clock as they
    // are at that moment.
    m_Window->SetState(qzwindowrecording::kRecording);
    const std::time_t when = FixedClock();
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64] = {};
    std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
    // The first comparison holds in whatever zone is in force; the second, against a fixed text,
    // needs the UTC set in SetUp.
    EXPECT_EQ(qztest_Narrow(m_Window->GetProposedName()), std::string("rec_trainer40_default-field_") + stamp);
    EXPECT_EQ(qztest_Narrow(m_Window->GetProposedName()), "rec_trainer40_default-field_20240303_140509");
    EXPECT_EQ(qztest_Narrow(m_Window->GetInfoLine()->GetText()), "New Recording");
}

// Slashes, backslashes, colons and control characters each become one underscore, and so does
// every dot of a run of dots, while a single dot stays. In "../../etc" the two pairs of dots and
// the two slashes make six underscores before "etc". The length is kept, and an empty text stays
// empty.
TEST_F(qzwindowrecording_window, NamePartsAreOnePlainFileName)
{
    struct namecase
    {
        const char* text;
        const char* part;
    };

    const namecase cases[] = {
        {"trainer40", "trainer40"},
        {"../../etc", "______etc"},
        {"a/b\\c", "a_b_c"},
        {"c:\\x", "c__x"},
        {"v1.2", "v1.2"},
        {"tab\there", "tab_here"},
        {"", ""},
        {"...", "___"},
    };
    for (const namecase& c : cases)
    {
        EXPECT_EQ(qztest_Narrow(qzwindowrecording::MakeNamePart(WindowRecordingText(c.text))), c.part) << c.text;
    }
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.model_settings0.model_config = WindowRecordingText("../x");
    settings.scenery = WindowRecordingText("a/..");
    m_Window->SetState(qzwindowrecording::kRecording);
    const std::string name = qztest_Narrow(m_Window->GetProposedName());
    // "../x" becomes "___x" and "a/.." becomes "a___"; with the separators that gives four
    // underscores after "rec" and four after "a".
    EXPECT_EQ(name, "rec____x_a____20240303_140509");
    // The replaced name has to be acceptable to the path lookup as well, which must return a path
    // for it.
    EXPECT_FALSE(qztest_Narrow(qzsim::GetRecordingPath(WindowRecordingText(name + ".trf"))).empty());
}

TEST_F(qzwindowrecording_window, SavingWritesTheProposedNameWithTheTypedDescription)
{
    Show();
    // Entering recording fixes the proposed name, and the stop after it leaves the recording
    // unsaved, without which the Save button would be disabled.
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderRecording, 3.0));
    m_Window->UpdateStatus(Status(qzsimplayer::kRecorderStopped, 3.0));
    Posted();
    Click(m_Window->GetSaveButton());
    qzguisavedialog& dialog = *m_Window->GetSaveDialog();
    ASSERT_TRUE(dialog.IsShown());
    EXPECT_EQ(qztest_Narrow(dialog.GetDescriptionField()->GetText()), "New Recording");
    dialog.GetDescriptionField()->SetText(WindowRecordingText("circuits"));
    // Accepts the dialog. The window drops the unsaved mark and takes over the description at
    // once, before the queue has run.
    dialog.SendEvent(46, nullptr);
    EXPECT_FALSE(m_Window->IsRecordingUnsaved());
    EXPECT_FALSE(Enabled(m_Window->GetSaveButton()));
    EXPECT_EQ(qztest_Narrow(m_Window->GetInfoLine()->GetText()), "circuits");
    // Runs what the save may have queued before the file is looked for.
    Posted();
    const std::string path = m_Recordings + "rec_trainer40_default-field_20240303_140509.trf";
    model_recording_info info;
    // Reading the file back shows that the description comes from the dialog's field and the
    // scenery from the settings.
    ASSERT_TRUE(qzscenemodel_recording::Load(WindowRecordingText(path), info)) << path;
    EXPECT_EQ(qztest_Narrow(info.description), "circuits");
    EXPECT_EQ(qztest_Narrow(info.scenery), "default-field");
}

TEST_F(qzwindowrecording_window, ListsHoldTheRightRecordingsAndDeleteRemovesOne)
{
    WriteRecording("a.trf", "trainer40", "default-field", "mine");
    WriteRecording("b.trf", "cub", "default-field", "other model");
    WriteRecording("c.trf", "trainer40", "lake", "other scenery");
    {
        // The inner scope closes the stream, so the text is on disk before the list is read.
        std::ofstream junk(m_Recordings + "junk.trf");
        junk << "not a recording";
    }
    // A file of zero bytes. Neither it nor the junk file may get a row, so five files give three
    // rows.
    std::ofstream(m_Recordings + "empty.trf").close();

    m_Window->RefreshList();
    qzguiloaddialog& load = *m_Window->GetLoadDialog();
    const std::vector<std::string> rows = Rows(load);
    ASSERT_EQ(rows.size(), 3u);
    // Only the last place is checked; the order of a.trf and b.trf among themselves is left open.
    EXPECT_EQ(rows.back(), "c.trf"); // other sceneries come last
    qzguitable& table = *load.GetList()->GetTable();
    const auto& members = table.GetGroup()->GetMembers();
    ASSERT_EQ(members.GetCount(), 3u);
    // Another model does not disable a row of the load list, but another scenery does, so only
    // c.trf cannot be chosen.
    EXPECT_TRUE(Enabled(members[0]));
    EXPECT_TRUE(Enabled(members[1]));
    EXPECT_FALSE(Enabled(members[2]));
    // Column 4 of the first row. All three files carry the same times, so the text is the same
    // whichever file comes first.
    auto* first = dynamic_cast<qzguitext*>(table.GetCellItem(4, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qztest_Narrow(first->GetText()), "01:15");

    // The pointer over a disabled row shows the hint; leaving it hides it.
    members[2]->SendEvent(17, nullptr);
    EXPECT_TRUE(load.GetStatusText()->IsShown());
    EXPECT_EQ(qztest_Narrow(load.GetStatusText()->GetText()), "Please load required scenery first!");
    members[2]->SendEvent(18, nullptr);
    EXPECT_FALSE(load.GetStatusText()->IsShown());

    // The save list is narrower than the load list: b.trf drops out for its model and c.trf for
    // its scenery.
    m_Window->RefreshSaveList();
    EXPECT_EQ(Rows(*m_Window->GetSaveDialog()), std::vector<std::string>{"a.trf"});

    // Delete the chosen file of the load list.
    table.GetGroup()->Select(members[0]);
    // The name is read back from the dialog, since which file stands in the first row is not
    // fixed.
    const std::string chosen = std::filesystem::path(qztest_Narrow(load.GetName())).filename().string();
    // With an empty name the path checked below would be the recordings folder itself.
    ASSERT_FALSE(chosen.empty());
    load.GetDeleteButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_Recordings + chosen));
    // The list is not refreshed by hand here, so the delete has to take the row out as well as the
    // file.
    EXPECT_EQ(Rows(load).size(), 2u);
}

TEST_F(qzwindowrecording_window, LoadingPostsTheLoadAndDisablesSave)
{
    // The file must exist before the Load button is pressed, because the press is what fills the
    // list.
    WriteRecording("a.trf", "trainer40", "default-field", "mine");
    Stopped(3.0, true);
    ASSERT_TRUE(Enabled(m_Window->GetSaveButton()));
    Posted();
    m_Window->GetLoadButton()->SendEvent(5, nullptr);
    qzguiloaddialog& load = *m_Window->GetLoadDialog();
    ASSERT_TRUE(load.IsShown());
    auto& group = *load.GetList()->GetTable()->GetGroup();
    group.Select(group.GetMembers()[0]);
    load.SendEvent(46, nullptr);
    // Checked before the queue runs: accepting the dialog gives up the unsaved recording at once,
    // and the window stays open and stopped.
    EXPECT_FALSE(m_Window->IsRecordingUnsaved());
    EXPECT_FALSE(Enabled(m_Window->GetSaveButton()));
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped);
    EXPECT_TRUE(m_Window->IsShown());
}

TEST_F(qzwindowrecording_window, AnIdleWindowFadesAndThePointerBringsItBack)
{
    Show();
    // With the focus cleared, nothing in the window can hold it and keep the window from counting
    // as idle.
    qzgui_Focus = nullptr;
    // 32 steps of 0.1 are 3.2 seconds without a pointer move, enough for the fade to reach exactly
    // 0.
    for (int i = 0; i < 32; ++i)
    {
        m_Gui->Advance(0.1);
    }
    EXPECT_EQ(m_Window->GetOpacity(), 0.0f);
    qztest_gui::Move(5, 5); // far from the window
    EXPECT_EQ(m_Window->GetOpacity(), 1.0f);
    // The move starts the idle time afresh, so half a second later the window must still be fully
    // opaque.
    m_Gui->Advance(0.5);
    EXPECT_EQ(m_Window->GetOpacity(), 1.0f);
    // Closed, it no longer follows the pointer.
    m_Window->Close();
    // The opacity is set to 0 by hand, so that any reaction to the next move would show.
    m_Window->SetAlpha(0.0f);
    qztest_gui::Move(6, 6);
    EXPECT_EQ(m_Window->GetOpacity(), 0.0f);
}

TEST_F(qzwindowrecording_window, AFullQueueDropsTheActionAndItsStateChange)
{
    Show();
    // With no room left the click's command is refused. The filler commands write nothing to the
    // log, so an empty Posted() means that the action was lost, and the state must not have run
    // ahead of it.
    ASSERT_TRUE(qztest_FillCommandQueue(qzsim::GetCommandQueue()));
    Click(m_Window->GetTransportTab(0));
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped);
}

TEST_F(qzwindowrecording_window, LoadsAndStopsOfTheSimulatorLeaveItStopped)
{
    qzwindowrecordinghost host(m_Window);
    qzsim::SetRecordingHost(&host);
    m_Window->SetState(qzwindowrecording::kRecording);
    // The aircraft side reaches the window through the registered recording host; no status report
    // is involved.
    qzsim_sceneaircrafthost aircraft;
    aircraft.StopRecordingOrPlayback(m_Pilot);
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped);
    // The scenery's stop goes through the simulator GUI's reset, which finds the window in its slot.
    m_Window->SetState(qzwindowrecording::kPlaying);
    // Hooks and slots are shared by the whole program, so the hooks are copied here and put back
    // below, and the slot is emptied before the fixture destroys the window.
    const qzsimgui::hooks saved = qzsimgui::GetHooks();
    qzsimgui::GetHooks().set_recording_state = &qzwindowrecording::SetStateOf;
    qzsimgui::GetSlots().recording_window = m_Window;
    qzsim_sceneryhost scenery(nullptr);
    scenery.StopRecordingAndPlayback();
    qzsimgui::GetSlots().recording_window = nullptr;
    qzsimgui::GetHooks() = saved;
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped);
}

TEST_F(qzwindowrecording_window, TheHostPassesTheFirstPilotsReportsAndEscape)
{
    qzwindowrecordinghost host(m_Window);
    qzsim::SetRecordingHost(&host);
    // A pilot with index 1. The window follows pilot 0 only, so this one's recording report must
    // leave it stopped.
    qzsimplayer second(1, nullptr);
    host.UpdateStatus(second, Status(qzsimplayer::kRecorderRecording, 2.0));
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kStopped);
    EXPECT_FALSE(host.IsPlaySet(second));
    EXPECT_TRUE(host.IsPlaySet(m_Pilot));
    // Apart from setting the state, this report opens the window, which the escape check below
    // needs.
    host.UpdateStatus(m_Pilot, Status(qzsimplayer::kRecorderRecording, 2.0));
    EXPECT_EQ(m_Window->GetState(), qzwindowrecording::kRecording);
    host.SetDescription(m_Pilot, WindowRecordingText("loops"));
    EXPECT_EQ(qztest_Narrow(m_Window->GetInfoLine()->GetText()), "loops");

    ASSERT_TRUE(m_Window->IsShown());
    Posted();
    // The result tells whether a window was closed: true here, with the reset posted as for
    // Cancel, and false on the second call because nothing is open any more.
    EXPECT_TRUE(qzsim::GetCommandHost().EscapeWindows());
    EXPECT_FALSE(m_Window->IsShown());
    EXPECT_EQ(Posted(), std::vector<std::string>{"record reset"});
    EXPECT_FALSE(qzsim::GetCommandHost().EscapeWindows());
}

// The window as the program builds it: through the simulator GUI's hooks, posting its real recording actions.
class qzwindowrecording_simgui : public qztest_simgui
{
protected:
    // Scene models by id: the pilot's aircraft and the playback model the recorder loads when a recording stops.
    class centremodels : public qzsim_aircrafthost
    {
    public:
        // Registers itself as the program's aircraft host for its whole lifetime, so only one may
        // exist at a time.
        centremodels() { qzsim::SetAircraftHost(this); }

        ~centremodels() override { qzsim::SetAircraftHost(nullptr); }

        qzscenemodel* Add()
        {
            auto model = std::make_unique<qzscenemodel>(nullptr, qzstring_u8("model"));
            // The raw pointer is taken before the move, after which the map owns the model; it
            // stays valid until RemoveSceneModel erases that id or the host goes.
            qzscenemodel* added = model.get();
            models[added->id] = std::move(model);
            return added;
        }

        // The request is ignored: every load yields a new, bare model under an id of its own.
        int32_t LoadModel(const qzsim_modelrequest&) override { return Add()->id; }

        void RemoveSceneModel(int32_t id) override { models.erase(id); }

        // An unknown id gives nullptr; find is used because the subscript would insert an empty
        // entry.
        qzscenemodel* FindSceneModel(int32_t id) const override
        {
            const auto found = models.find(id);
            return found != models.end() ? found->second.get() : nullptr;
        }

        std::map<int32_t, std::unique_ptr<qzscenemodel>> models;
    };

    // The program's window over pilot 1 flying an aircraft, with a user folder of the test's own.
    qzwindowrecording* BuildWithAircraft()
    {
        qzsim::CreateUserFolders(WindowRecordingText(folder.File("user")));
        qzsimgui::InstallProgramHooks();
        Build();
        m_Aircraft = m_Models.Add();
        // The bare subscript is used for its effect: it creates the scene's entry for the
        // aircraft's id.
        scene.models[m_Aircraft->id];
        pilots[0]->SetAircraftId(m_Aircraft->id);
        pilots[0]->CreateRecorder();
        return dynamic_cast<qzwindowrecording*>(qzsimgui::GetSlots().recording_window);
    }

    // The recorder's per-frame step over seconds of flight at 60 Hz from now on; the time after it.
    double Fly(double now, double seconds)
    {
        // The product is cut to whole frames: 2.0 seconds make 120 steps and 0.5 make 30. Callers
        // pass the returned time into the next call, so that the recorder never sees time run
        // backwards.
        for (int i = 0; i < int(seconds * 60.0); ++i, now += 1.0 / 60.0)
        {
            // A new pump for each step, so it holds the messages of this frame only.
            qzmessagepump frame;
            const auto id = uint32_t(m_Aircraft->id);
            frame.SendTime(qzmessagepump::MakeID(id, qzmessagepump::kTimeRecordNumber), now, now);
            // The x component equals the time, so the aircraft moves by one unit a second and each
            // frame differs from the last.
            frame.SendVector3(qzmessagepump::MakeID(id, 5), qzvector3d{now, 0.0, 10.0});
            pilots[0]->UpdateRecorder(now, 1.0 / 60.0, frame);
        }
        return now;
    }

    // A click on the control as the GUI delivers it, then the command pass, twice over for what the action posts.
    static void Press(qzguiitem* item)
    {
        item->SendEvent(5, nullptr);
        RunQueue();
        RunQueue();
    }

    centremodels m_Models;
    // Owned by m_Models, and null until BuildWithAircraft has run; Fly needs it set.
    qzscenemodel* m_Aircraft = nullptr;
};

TEST_F(qzwindowrecording_simgui, TheProgramsHooksBuildItAndItsActionsSetItsState)
{
    qzsimgui::InstallProgramHooks();
    Build();
    auto* window = dynamic_cast<qzwindowrecording*>(qzsimgui::GetSlots().recording_window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped);
    EXPECT_NE(dynamic_cast<qzwindowrecordinghost*>(&qzsim::GetRecordingHost()), nullptr);

    window->GetTransportTab(0)->SendEvent(5, nullptr);
    EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped); // the command has not run yet
    RunQueue();
    // The state comes from the real action when its command runs, unlike in the other fixture,
    // where the loggers leave it alone.
    EXPECT_EQ(window->GetState(), qzwindowrecording::kRecording);
    EXPECT_TRUE(window->IsShown());
    window->GetTransportTab(3)->SendEvent(5, nullptr);
    RunQueue();
    EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped);

    // Play without a recording does nothing; the pilot's reports make one available.
    window->GetTransportTab(1)->OnClick();
    window->OnChildEvent(window->GetTransportTab(1));
    RunQueue();
    EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped);

    // The Recording menu's load entry lists and opens the load dialog.
    qzwindowrecording::ShowLoadDialog(qzsim::GetPlayer(0));
    EXPECT_TRUE(window->GetLoadDialog()->IsShown());

    // Takes the window and its recording host down together; the window pointer must not be used
    // afterwards.
    qzsimgui::DestroyWindows();
    EXPECT_EQ(dynamic_cast<qzwindowrecordinghost*>(&qzsim::GetRecordingHost()), nullptr);
    qzwindowrecording::ShowLoadDialog(nullptr); // no window: nothing
}

TEST_F(qzwindowrecording_window, UnderTheTestSwitchItLogsWhereItStandsAndWhenItCloses)
{
    // The switch is on only while the second window is built. That window goes on logging after
    // the mode is off, so the mode counts at construction, and m_Window, built in SetUp, stays
    // silent.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    auto* logged = new qzwindowrecording;
    qztest_gui::Root().AddFreeChild(logged, 6, {});
    logged->SetParent(&qztest_gui::Root());
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    qztest_logcapture log;
    logged->Open();
    // Two steps, so that a line written on every pass would appear twice.
    m_Gui->Advance(0.3);
    m_Gui->Advance(0.3);
    const std::string text = log.GetText();
    EXPECT_NE(text.find("window open title=Flight Recording Center rect="), std::string::npos) << text;
    // The search starts one character past the first hit and therefore finds only a second one.
    EXPECT_EQ(text.find("window open", text.find("window open") + 1), std::string::npos) << "logged once";
    logged->Close();
    EXPECT_NE(log.GetText().find("window closed title=Flight Recording Center"), std::string::npos);
    // Without the switch nothing is logged.
    const size_t closed = log.GetText().find("window closed");
    // m_Window goes through the same steps; past the earlier close line the word "window" must not
    // turn up again.
    m_Window->Open();
    m_Gui->Advance(0.3);
    m_Window->Close();
    EXPECT_EQ(log.GetText().find("window", closed + 1), std::string::npos);
}

// After a playback's Stop and after Save the centre rests stopped with the recording kept: Rec and Play offered,
// Load enabled (Save while the recording is unsaved), and nothing recording again.
TEST_F(qzwindowrecording_simgui, AfterAPlaybacksStopAndASaveItRestsStoppedWithTheRecording)
{
    qzwindowrecording* window = BuildWithAircraft();
    ASSERT_NE(window, nullptr);
    Press(window->GetTransportTab(0));
    ASSERT_EQ(window->GetState(), qzwindowrecording::kRecording);
    // 120 frames from time 10, so about two seconds are recorded and the next flight starts near
    // 12.
    double now = Fly(10.0, 2.0);
    Press(window->GetTransportTab(3));
    ASSERT_EQ(window->GetState(), qzwindowrecording::kStopped);
    ASSERT_TRUE(window->IsRecordingAvailable());

    Press(window->GetTransportTab(1));
    ASSERT_EQ(pilots[0]->GetRecorderState(), qzsimplayer::kRecorderPlaying);
    now = Fly(now, 0.5);
    Press(window->GetTransportTab(3));
    // Flying on after the Stop gives a recorder that had started to record again the time to show
    // it.
    Fly(now, 0.5);

    const struct
    {
        const char* after;
        // Whether Save is still offered: playing the recording does not make it saved, writing the
        // file does.
        bool save;
    } rests[] = {{"the playback's Stop", true}, {"Save", false}};

    for (const auto& rest : rests)
    {
        SCOPED_TRACE(rest.after);
        // The rows build on each other: the first looks at the unsaved recording as the playback
        // left it, the second saves it and repeats the checks.
        if (!rest.save)
        {
            Press(window->GetSaveButton());
            ASSERT_TRUE(window->GetSaveDialog()->IsShown());
            window->GetSaveDialog()->SendEvent(46, nullptr);
            RunQueue();
            EXPECT_TRUE(std::filesystem::exists(folder.File("user/recordings/") +
                                                qztest_Narrow(window->GetProposedName()) + ".trf"));
        }
        EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped);
        EXPECT_EQ(pilots[0]->GetRecorderState(), qzsimplayer::kRecorderStopped);
        EXPECT_TRUE(window->IsRecordingAvailable());
        EXPECT_TRUE(Enabled(window->GetTransportTab(0)));
        EXPECT_FALSE(window->IsPressed(0));
        EXPECT_TRUE(Enabled(window->GetTransportTab(1)));
        EXPECT_FALSE(Enabled(window->GetTransportTab(2)));
        EXPECT_TRUE(window->IsPressed(3));
        EXPECT_TRUE(Enabled(window->GetLoadButton()));
        EXPECT_EQ(Enabled(window->GetSaveButton()), rest.save);
    }
}

// Play starts the playback from its beginning whether the simulation runs or stands (the click that reached the
// window ended the mouse steering and paused it), and the simulation runs with it.
TEST_F(qzwindowrecording_simgui, PlayStartsThePlaybackWhetherTheSimulationIsPausedOrNot)
{
    qzwindowrecording* window = BuildWithAircraft();
    ASSERT_NE(window, nullptr);
    Press(window->GetTransportTab(0));
    double now = Fly(10.0, 2.0);
    Press(window->GetTransportTab(3));
    for (const bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "running");
        ASSERT_EQ(window->GetState(), qzwindowrecording::kStopped);
        // Set directly in the frame state, in place of the pause that the end of mouse steering
        // would bring.
        qzsim_frame::Get().paused = paused;
        Press(window->GetTransportTab(1));
        EXPECT_EQ(window->GetState(), qzwindowrecording::kPlaying);
        EXPECT_EQ(pilots[0]->GetRecorderState(), qzsimplayer::kRecorderPlaying);
        // Play has to lift the pause itself, or the playback would stand at its beginning.
        EXPECT_FALSE(qzsim_frame::Get().paused);
        now = Fly(now, 0.5);
        // 30 frames of 1/60 second make 0.5, and the tolerance is a little over one frame. The
        // second round expects 0.5 again and not 1.0, which shows that Play starts from the
        // beginning.
        EXPECT_NEAR(pilots[0]->GetPlaybackPosition(), 0.5, 0.02);
        // Leaves the window stopped, as the check at the top of the next round requires.
        Press(window->GetTransportTab(3));
    }
}
