#include "core/numerics/qzvector4d.h"
#include "core/threads/qzcommandqueue.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview_fixed.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The length handed over counts the terminating zero, so an empty text passes 1.
qzstring PlaybackText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size() + 1, text.c_str());
}

// Scene models by id, for the pilot's aircraft and the playback models the recorder loads.
class playbackhost : public qzsim_aircrafthost
{
public:
    playbackhost() { qzsim::SetAircraftHost(this); }

    ~playbackhost() override { qzsim::SetAircraftHost(nullptr); }

    template <size_t N> qzscenemodel* Add(const char (&name)[N])
    {
        auto model = std::make_unique<qzscenemodel>(nullptr, qzstring_u8(name));
        // Taken before the move: from then on the map owns the model, and the pointer holds until
        // RemoveSceneModel erases the entry.
        qzscenemodel* added = model.get();
        models[added->id] = std::move(model);
        return added;
    }

    // Logs the request before it decides, so failed loads are counted too. A successful load adds
    // a model named "playback" whatever was asked for; a failed one answers -1, and the pilot is
    // then left with a negative playback model id.
    int32_t LoadModel(const qzsim_modelrequest& request) override
    {
        loads.push_back(qztest_Narrow(request.geometry) + "|" + qztest_Narrow(request.configuration));
        return fail ? -1 : Add("playback")->id;
    }

    // Erasing the entry destroys the model, so a pointer from FindSceneModel must not be used
    // afterwards.
    void RemoveSceneModel(int32_t id) override
    {
        removed.push_back(id);
        models.erase(id);
    }

    qzscenemodel* FindSceneModel(int32_t id) const override
    {
        const auto found = models.find(id);
        return found != models.end() ? found->second.get() : nullptr;
    }

    std::map<int32_t, std::unique_ptr<qzscenemodel>> models;
    std::vector<std::string> loads;
    std::vector<int32_t> removed;
    // Set by a test before it loads, to make LoadModel answer -1.
    bool fail = false;
};

// The recording window and the message window as the pilot's operations see them.
class windowhost : public qzsim_recordinghost
{
public:
    windowhost() { qzsim::SetRecordingHost(this); }

    ~windowhost() override { qzsim::SetRecordingHost(nullptr); }

    void UpdateStatus(qzsimplayer&, const qzsim_recordingstatus& status) override
    {
        // Only the newest status is kept; a test sees the state the pilot reported last.
        last = status;
        ++updates;
    }

    void SetWindowState(qzsimplayer&, int32_t state) override { states.push_back(state); }

    void SetDescription(qzsimplayer&, const qzstring& text) override { description = qztest_Narrow(text); }

    bool IsPlaySet(const qzsimplayer&) const override { return play; }

    void ShowMessageWindow(const qzstring& title, const qzstring& text) override
    {
        messages.push_back(qztest_Narrow(title) + ": " + qztest_Narrow(text));
    }

    qzsim_recordingstatus last;
    int updates = 0;
    std::vector<int32_t> states;
    std::string description;
    std::vector<std::string> messages;
    bool play = false;
};

// Replaces the console message alone and leaves the other services to the base class. Colour and
// duration are checked on arrival, so a test needs to compare only the texts.
class consoleservices : public qzsim_resetservices
{
public:
    consoleservices() { qzsim::SetResetServices(this); }

    ~consoleservices() override { qzsim::SetResetServices(nullptr); }

    void ShowConsoleMessage(qzsimplayer&, const qzstring& text, const qzvector4d& colour, double seconds) override
    {
        messages.push_back(qztest_Narrow(text));
        EXPECT_EQ(colour.x, 0.1);
        EXPECT_EQ(colour.y, 1.0);
        EXPECT_EQ(seconds, 6.0);
    }

    std::vector<std::string> messages;
};

// A component with one continuous state: what a jump back restores.
class jumpback_component : public qzuniverse
{
public:
    // With a count of one, y has a single element, and GetStates and SetStates touch y[0] alone.
    jumpback_component() { SetContinuousStateCount(1); }

    void GetStates(double* y) override { y[0] = value; }

    void SetStates(double, const double* y) override { value = y[0]; }

    double value = 0.0;
};

// Pilot 0 flying an aircraft with one stateful component, its recorder made.
struct recordingfixture
{
    recordingfixture()
    {
        aircraft = host.Add("trainer");
        // The list receives the address of a fixture member, not a heap object, which is why the
        // destructor has to empty it again.
        aircraft->components.PushBack(&component);
        // The subscript creates the entry, so the fake scene knows the aircraft under the same id
        // as the host.
        scene.models[aircraft->id];
        pilot.SetAircraftId(aircraft->id);
        pilot.CreateModelViews(nullptr);
        pilot.SelectFixedView();
        qzsim::SetPlayer(0, &pilot);
        pilot.CreateRecorder();
        // The flag is global and may still be set from elsewhere; the fixture starts with the
        // simulation running.
        qzsim_frame::Get().paused = false;
    }

    ~recordingfixture()
    {
        // Pending commands run while the pilot is still registered and alive, instead of staying
        // in the global queue for the next test.
        qzsim::GetCommandQueue().Execute();
        qzsim::SetPlayer(0, nullptr);
        aircraft->components.Clear(); // the component is the fixture's
    }

    // The scene's messages of one frame: the aircraft's time record and its position.
    qzmessagepump Frame(double now, double x)
    {
        qzmessagepump frame;
        // The id packs the aircraft's id together with a record number, which sits in the low 16
        // bits; SampleTimes picks out the time records by it.
        frame.SendTime(qzmessagepump::MakeID(uint32_t(aircraft->id), qzmessagepump::kTimeRecordNumber), now, now);
        frame.SendVector3(qzmessagepump::MakeID(uint32_t(aircraft->id), 5), qzvector3d{x, 0.0, 10.0});
        return frame;
    }

    // Records seconds of flight at 60 Hz from now on, x = 10 m/s × t; the time after the last frame.
    double Fly(double now, double seconds)
    {
        // Rounded, not truncated: a product that falls a hair below a whole number would lose a
        // frame. Two seconds give 120 frames, so a flight from 10.0 has its last frame at 11.983
        // and returns 12.0.
        const int frames = int(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i)
        {
            // Computed from the index instead of summed up, so rounding errors do not build up
            // over the flight. x follows the absolute time: at 10 s it is 100 m.
            const double t = now + i / 60.0;
            pilot.UpdateRecorder(t, 1.0 / 60.0, Frame(t, 10.0 * t));
        }
        return now + frames / 60.0;
    }

    // Walks the records and collects the payload of the time records in the order they were
    // written, one per sample. The pilot must have a recorder.
    std::vector<double> SampleTimes() const
    {
        std::vector<double> times;
        const qzmessagepump& recording = pilot.GetRecorder()->recording;
        recording.ForEachRecord(
            [&](const qzmessagepump_record& r)
            {
                if ((r.header & 0xFFFFu) == qzmessagepump::kTimeRecordNumber)
                {
                    double t = 0.0;
                    // Copied byte by byte, since the payload lies at an arbitrary offset in a byte
                    // buffer and may not be aligned for a double.
                    std::memcpy(&t, recording.GetData() + r.GetPayloadOffset(), 8);
                    times.push_back(t);
                }
            });
        return times;
    }

    qzsim_fakescene scene;
    playbackhost host;
    windowhost window;
    consoleservices console;
    qzsimplayer pilot{0, nullptr};
    qzscenemodel* aircraft = nullptr;
    jumpback_component component;
};
} // namespace

TEST(qzsimplayer, RecordingAt60HzSamplesEverySixthOrSeventhFrame)
{
    recordingfixture f;
    f.pilot.StartRecording();
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderRecording);
    f.Fly(10.0, 3.0);
    const std::vector<double> times = f.SampleTimes();
    // 180 frames sampled at every seventh give 26 samples, so 20 is a loose lower bound that keeps
    // the loop below from passing on an empty list.
    ASSERT_GE(times.size(), 20u);
    EXPECT_EQ(times.front(), 10.0);
    for (size_t i = 1; i < times.size(); ++i)
    {
        // Six frames are nominally 0.1 s, but the difference of two rounded times can fall just
        // short of it; the sample then waits for the seventh frame.
        const long frames = std::lround((times[i] - times[i - 1]) * 60.0);
        EXPECT_TRUE(frames == 6 || frames == 7) << i << ": " << frames;
        EXPECT_GE(times[i] - times[i - 1], 0.1);
    }
    // The length runs from the first sample to the last, not to the moment the flight ended.
    EXPECT_DOUBLE_EQ(f.pilot.GetPlaybackLength(), times.back() - 10.0);
    EXPECT_EQ(f.window.last.state, qzsimplayer::kRecorderRecording);
}

TEST(qzsimplayer, StoppingARecordingLoadsTheHiddenPlaybackModelAndPlaybackLoops)
{
    recordingfixture f;
    f.pilot.StartRecording();
    double now = f.Fly(10.0, 2.0);
    f.pilot.StopRecordingOrPlayback();
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderStopped);
    // Stopping loads the model at once, so that a later StartPlayback only has to show it.
    ASSERT_EQ(f.host.loads.size(), 1u);
    qzscenemodel* playback = f.host.FindSceneModel(f.pilot.GetPlaybackModelId());
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->visible, 0);
    // The end is the last sample's time, which can lie some frames before the stop; playback has
    // nothing to show beyond it.
    EXPECT_EQ(f.pilot.GetRecorder()->end_time, f.SampleTimes().back());

    f.pilot.StartPlayback();
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderPlaying);
    EXPECT_TRUE(f.pilot.IsAircraftSilent());
    EXPECT_EQ(playback->visible, 1);
    EXPECT_EQ(playback->state.position.x, 100.0); // the first sample, at 10 s
    // Half a second in: where the aircraft was half a second after the start.
    for (int i = 0; i < 30; ++i)
    {
        // The live aircraft is sent at x = 0, so an x of about 100 on the playback model can come
        // only from the recording.
        f.pilot.UpdateRecorder(now, 1.0 / 60.0, f.Frame(now, 0.0));
        now += 1.0 / 60.0;
    }
    EXPECT_NEAR(f.pilot.GetPlaybackPosition(), 0.5, 1e-9);
    // An update poses the model at the position reached before it, then steps on. After 30 updates
    // the position is 0.5 s, so the 31st shows the flight at 10.5 s, x = 105.
    f.pilot.UpdateRecorder(now, 1.0 / 60.0, f.Frame(now, 0.0));
    EXPECT_NEAR(playback->state.position.x, 105.0, 1e-6);
    // Past the last sample it starts again from the beginning.
    double longest = 0.0;
    // 200 frames last 3.3 s, longer than the recording, so the position has to wrap at least once.
    for (int i = 0; i < 200; ++i)
    {
        f.pilot.UpdateRecorder(now, 1.0 / 60.0, f.Frame(now, 0.0));
        longest = std::max(longest, f.pilot.GetPlaybackPosition());
    }
    // Without a wrap the last position would itself be the longest one.
    EXPECT_LT(f.pilot.GetPlaybackPosition(), longest);
    EXPECT_LE(longest, 2.0);
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderPlaying);

    f.pilot.StopRecordingOrPlayback();
    EXPECT_EQ(playback->visible, 0);
    EXPECT_FALSE(f.pilot.IsAircraftSilent());
}

// Play on a paused playback while the simulation stands (the click that reached the window ended the steering):
// the simulation goes on with it, or the played model would stand still under "Playing...".
TEST(qzsimplayer, ResumingAPausedPlaybackResumesTheSimulation)
{
    recordingfixture f;
    f.pilot.StartRecording();
    f.Fly(10.0, 1.0);
    f.pilot.StopRecordingOrPlayback();
    // Sets both pauses, the playback's own and the simulation's. ResumePlayback clears the first
    // in either case, and the second only while a playback runs.
    const auto resumeWhilePaused = [&]
    {
        f.pilot.SetPlaybackPaused(true);
        qzsim_frame::Get().paused = true;
        f.pilot.ResumePlayback();
        EXPECT_FALSE(f.pilot.IsPlaybackPaused());
    };
    f.pilot.StartPlayback();
    resumeWhilePaused();
    EXPECT_FALSE(qzsim_frame::Get().paused);
    // Without a playback running it only clears the flag.
    f.pilot.StopRecordingOrPlayback();
    resumeWhilePaused();
    EXPECT_TRUE(qzsim_frame::Get().paused);
    // The last step left the global flag set; it is put back for whatever runs next.
    qzsim_frame::Get().paused = false;
}

TEST(qzsimplayer, AFullRecordingStopsAsIfTheUserStoppedIt)
{
    recordingfixture f;
    f.pilot.StartRecording();
    // Small enough to be reached well within the five seconds flown below.
    f.pilot.GetRecorder()->recording.SetLimit(600);
    // No stop is requested here: UpdateRecorder itself has to notice the full buffer and take the
    // same way as a stop by the user, which loads the playback model and tells the window.
    f.Fly(0.0, 5.0);
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderStopped);
    EXPECT_EQ(f.host.loads.size(), 1u);
    // The limit holds exactly: a sample that does not fit is left out rather than written past it.
    EXPECT_LE(f.pilot.GetRecorder()->recording.GetLength(), 600u);
    EXPECT_FALSE(f.pilot.GetRecorder()->recording_started);
    EXPECT_EQ(f.window.last.state, qzsimplayer::kRecorderStopped);
}

TEST(qzsimplayer, LoadingARecordingLeavesAPausedPlaybackAndPlaysWhenAsked)
{
    recordingfixture f;
    f.pilot.StartRecording();
    f.Fly(10.0, 1.0);
    f.pilot.StopRecordingOrPlayback();
    qztest_tempfolder folder("qzrec");
    model_recording_info info;
    info.model_base = PlaybackText("trainer");
    info.model = PlaybackText("trainer");
    info.description = PlaybackText("circuit");
    info.record_time_begin = f.pilot.GetRecorder()->start_time;
    // Read after the stop, when the end time matches the last sample.
    info.record_time_end = f.pilot.GetRecorder()->end_time;
    // The bytes of the recording go into the file's data unchanged. The buffer is sized first, and
    // its count then serves as the number of bytes to copy.
    info.record_data.Resize(f.pilot.GetRecorder()->recording.GetLength());
    std::memcpy(info.record_data.data, f.pilot.GetRecorder()->recording.GetData(), info.record_data.GetCount());
    const qzstring path = PlaybackText(folder.File("circuit.trf"));
    ASSERT_TRUE(qzscenemodel_recording::Save(info, path));

    // The window answers that play is set, so loading posts a start of playback as well.
    f.window.play = true;
    f.pilot.LoadRecording(path);
    // Loading leaves the recorder stopped and the playback paused. The start is a posted command,
    // so the state changes to playing only in Execute below, and the pause outlasts it.
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderStopped);
    EXPECT_TRUE(f.pilot.IsPlaybackPaused());
    EXPECT_NEAR(f.pilot.GetPlaybackLength(), info.record_time_end - info.record_time_begin, 1e-9);
    EXPECT_EQ(f.window.description, "circuit");
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderPlaying);
    EXPECT_TRUE(f.pilot.IsPlaybackPaused());
    EXPECT_EQ(f.window.states, (std::vector<int32_t>{4, 5}));
    // Paused: the first frame stands.
    f.pilot.UpdateRecorder(30.0, 1.0 / 60.0, f.Frame(30.0, 0.0));
    EXPECT_EQ(f.pilot.GetPlaybackPosition(), 0.0);
}

TEST(qzsimplayer, ARecordingWhoseModelIsMissingShowsTheMessageAndChangesNothing)
{
    recordingfixture f;
    qztest_tempfolder folder("qzrec");
    model_recording_info info;
    info.model_base = PlaybackText("nosuchmodel");
    info.model = PlaybackText("nosuchmodel");
    const qzstring path = PlaybackText(folder.File("other.trf"));
    ASSERT_TRUE(qzscenemodel_recording::Save(info, path));
    // The file itself is valid; the failure comes from the host, which answers -1 for the model.
    f.host.fail = true;
    // A marker value: a failed load must not reset the position of the playback.
    f.pilot.SetPlaybackPosition(1.5);
    f.pilot.LoadRecording(path);
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0], "Unable to load aircraft for playback: Unable to load the aircraft for playback. "
                                    "This aircraft does not exist on your rcsim installation.");
    EXPECT_EQ(f.pilot.GetPlaybackPosition(), 1.5);
    EXPECT_FALSE(f.pilot.IsPlaybackPaused());
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderStopped);
    EXPECT_LT(f.pilot.GetPlaybackModelId(), 0);
    // Executing shows that the failed load posted nothing either: no window state arrives.
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(f.window.states.empty());
}

TEST(qzsimplayer, JumpingBackTwiceWithinFiveSecondsGoesBackTenFromTheFirstPress)
{
    recordingfixture f;
    for (int frame = 0; frame <= 60 * 20; ++frame)
    {
        const double now = frame / 60.0;
        // The state equals the time, so the value after a jump tells directly which snapshot was
        // restored.
        f.component.value = now;
        f.pilot.UpdateSnapshots(now);
    }
    // Set so that the jump has something to clear; it must bring the status back to 0.
    f.aircraft->state.status = 1;
    f.pilot.JumpBackInTime(20.0);
    EXPECT_NEAR(f.component.value, 15.0, 0.25);
    // The target is 20 - 5 = 15. The snapshot used is never older than the target, and at most a
    // quarter of a second newer.
    EXPECT_GE(f.component.value, 15.0);
    EXPECT_EQ(f.aircraft->state.status, 0);
    EXPECT_EQ(f.pilot.GetJumpBackRequestTime(), 20.0);
    ASSERT_EQ(f.console.messages.size(), 1u);
    EXPECT_EQ(f.console.messages[0], "Jumping back 5 seconds");
    // One second after the first press, the target moves five seconds on from the previous target:
    // 15 - 5 = 10. Counted from this press it would be 16, and the second jump would go forward.
    f.pilot.JumpBackInTime(21.0);
    EXPECT_EQ(f.pilot.GetJumpBackTarget(), 10.0);
    EXPECT_NEAR(f.component.value, 10.0, 0.25);
    EXPECT_GE(f.component.value, 10.0);
}

TEST(qzsimplayer, JumpingBackToAnUnfilledSnapshotOnlyStoresTheRequestTime)
{
    recordingfixture f;
    f.component.value = 42.0;
    // No snapshot was ever taken here, and the target 3 - 5 = -2 lies before the start of time.
    f.pilot.JumpBackInTime(3.0);
    EXPECT_EQ(f.component.value, 42.0);
    EXPECT_EQ(f.pilot.GetJumpBackRequestTime(), 3.0);
    EXPECT_TRUE(f.console.messages.empty());
}

TEST(qzsimplayer, PlaybackViewOptionsHideTheOwnAircraft)
{
    recordingfixture f;
    qzsim_fakemodel& own = f.scene.models[f.aircraft->id];
    // The arguments say whether to look at the playback model and whether to hide the own
    // aircraft. Hiding takes effect at once, without a playback running.
    f.pilot.SetPlaybackViewOptions(false, true);
    EXPECT_FALSE(own.visible);
    EXPECT_FALSE(f.pilot.IsLookingAtPlaybackModel());
    EXPECT_TRUE(f.pilot.IsOwnModelHidden());
    f.pilot.SetPlaybackViewOptions(true, false);
    EXPECT_TRUE(own.visible);
}

TEST(qzsimplayer, ThePlaybackModelLeavesWithTheAircraft)
{
    recordingfixture f;
    ASSERT_TRUE(f.pilot.LoadPlaybackModel(PlaybackText("trainer"), PlaybackText("trainer"), qzstring(), 1.0));
    const int32_t id = f.pilot.GetPlaybackModelId();
    // The same model again stays in use.
    ASSERT_TRUE(f.pilot.LoadPlaybackModel(PlaybackText("trainer"), PlaybackText("trainer"), qzstring(), 1.0005));
    EXPECT_EQ(f.pilot.GetPlaybackModelId(), id);
    EXPECT_EQ(f.host.loads.size(), 1u);
    f.pilot.RemovePlaybackModel();
    EXPECT_EQ(f.host.removed, (std::vector<int32_t>{id}));
    EXPECT_LT(f.pilot.GetPlaybackModelId(), 0);
}

TEST(qzsim_sceneryhost, StopRecordingAndPlaybackStopsBothPilots)
{
    recordingfixture f;
    // This pilot gets neither an aircraft nor a call to CreateRecorder; stopping has to get past
    // it.
    qzsimplayer second(1, nullptr);
    qzsim::SetPlayer(1, &second);
    f.pilot.StartRecording();
    f.Fly(0.0, 1.0);
    qzsim_sceneryhost host(nullptr);
    host.StopRecordingAndPlayback();
    EXPECT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderStopped);
    // A single load, from the one pilot that had recorded.
    EXPECT_EQ(f.host.loads.size(), 1u);
    // The second pilot is a local destroyed before the fixture, so the global table must let go of
    // it first.
    qzsim::SetPlayer(1, nullptr);
}

TEST(qzsim_programframehost, UpdatePilotFillsTheSnapshotRingAndRecordsTheScenesMessagesUnlessPaused)
{
    recordingfixture f;
    qzscene scene(nullptr);
    qzsim_programframehost host(nullptr, &scene);
    qzsim_frame& frame = qzsim_frame::Get();
    // The host reads its times from the global frame, so the old values are kept and put back at
    // the end.
    const double savedTime = frame.simulation_time;
    const double savedStep = frame.physics_time;
    f.pilot.StartRecording();
    const qzsim_activepilot active{0, f.aircraft};
    for (int i = 0; i <= 30; ++i)
    {
        frame.simulation_time = i / 60.0;
        frame.physics_time = 1.0 / 60.0;
        // The host passes on the scene's last messages, so these must be in place before
        // UpdatePilot.
        scene.last_messages = f.Frame(frame.simulation_time, 0.0);
        host.UpdatePilot(active, false);
    }
    // Half a second at 60 Hz: a sample every sixth or seventh frame.
    const size_t samples = f.SampleTimes().size();
    // Frames 0 to 30: a sample every sixth frame gives 6 (0, 6, ... 30), every seventh gives 5 (0,
    // 7, ... 28).
    EXPECT_GE(samples, 5u);
    EXPECT_LE(samples, 6u);
    EXPECT_GT(f.pilot.GetRecorder()->snapshot_index, 0);
    frame.simulation_time = 2.0;
    // At 2.0 s the next sample is long overdue, so an unchanged count shows that the pause held it
    // back.
    host.UpdatePilot(active, true);
    EXPECT_EQ(f.SampleTimes().size(), samples);
    frame.simulation_time = savedTime;
    frame.physics_time = savedStep;
}

TEST(qzsimplayer, ViewsFollowThePlaybackModelWhilePlayingAndLookedAt)
{
    struct view_case
    {
        bool lookAt;
        bool hideOwn;
        bool playing;
        double followedX; // m: 500 the playback model, 0 the own aircraft
        bool ownVisible;
    };

    // The views go to the playback model only if it is both looked at and playing. Whether the own
    // aircraft is visible depends on hideOwn alone.
    const view_case cases[] = {
        {true, false, true, 500.0, true}, {false, false, true, 0.0, true},  {true, false, false, 0.0, true},
        {false, true, true, 0.0, false},  {true, true, true, 500.0, false},
    };
    for (const view_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lookAt << c.hideOwn << c.playing);
        // Made anew for each case, so that no recorder state or view option carries over.
        recordingfixture f;
        qzsim_fakemodel& own = f.scene.models[f.aircraft->id];
        own.position = qzvector3d{0.0, 0.0, 50.0};
        f.pilot.StartRecording();
        f.Fly(10.0, 1.0);
        f.pilot.StopRecordingOrPlayback();
        // The id exists only after the stop, which loads the model; the subscript then gives the
        // fake scene an entry for it.
        qzsim_fakemodel& played = f.scene.models[f.pilot.GetPlaybackModelId()];
        played.position = qzvector3d{500.0, 0.0, 30.0};
        f.pilot.SetPlaybackViewOptions(c.lookAt, c.hideOwn);
        if (c.playing)
        {
            f.pilot.StartPlayback();
            ASSERT_EQ(f.pilot.GetRecorderState(), qzsimplayer::kRecorderPlaying);
        }
        f.pilot.UpdateViews(0.016, 0.75);
        EXPECT_EQ(f.pilot.GetFixedView().GetModelPosition().x, c.followedX);
        EXPECT_EQ(own.visible, c.ownVisible);
    }
}
