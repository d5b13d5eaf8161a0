/*
 * Records the pilot's aircraft, plays recordings back on a separate scene model, and jumps the
 * aircraft back to an earlier snapshot. UpdateRecorder drives the first two from m_RecorderState:
 * it samples while recording, and while playing applies the recording at m_PlaybackPosition.
 * Stopping a recording or loading one from a file prepares the playback model, without which
 * StartPlayback does nothing. Snapshots share the recorder object but run independently of its
 * state. Status goes to the recording host whenever the state or position moves on in
 * UpdateRecorder.
 */
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "physics/model/qzuniverse_state.h"
#include "scene/models/qzscenemodel.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzscenemodel_sounds.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <cmath>
#include <cstdio>

namespace
{
// Recording and playback go on in a running simulation: a mouse pilot steers again and the pause ends.
void RunRecorderSimulation()
{
    if (qzsim::GetMouseSteeringPlayer() >= 0)
    {
        qzsim::BeginMouseSteering();
    }
    qzsim_frame::Get().paused = false;
}

constexpr char kPlayerRecordingTextContext[] = "ve5_player";
QZ_LOCALIZED_TEXT(s_TextJumpBackInTime1, kPlayerRecordingTextContext, "TextJumpBackInTime1", "Jumping back ");
QZ_LOCALIZED_TEXT(s_TextJumpBackInTime2, kPlayerRecordingTextContext, "TextJumpBackInTime2", " seconds");
QZ_LOCALIZED_TEXT(s_TextRecLoadFailTitle, kPlayerRecordingTextContext, "TextRecLoadFailTitle",
                  "Unable to load aircraft for playback");
QZ_LOCALIZED_TEXT(s_TextRecLoadFail, kPlayerRecordingTextContext, "TextRecLoadFail",
                  "Unable to load the aircraft for playback. This aircraft does not exist on your rcsim installation.");

// Scalings closer than this count as equal: 1.0005 reuses a model loaded at 1.0, while 1.002 loads
// it again.
constexpr double kScalingTolerance = 0.001;

// The base of a modified model copy "name__suffix" is "name"; any other name is its own base.
qzstring BaseOfName(const qzstring& name)
{
    // Written as i + 1 < length because the length is unsigned, and length - 1 would wrap around
    // for an empty name.
    for (uint64_t i = 0; i + 1 < name.GetLength(); ++i)
    {
        if (name[i] == u'_' && name[i + 1] == u'_')
        {
            qzstring base;
            if (i > 0)
            {
                // The second index is inclusive: in "Fox__b" the underscores start at 3, and 0 to
                // 2 gives "Fox". The check on i keeps i - 1 from wrapping when the name begins
                // with the underscores, which leaves an empty base.
                name.GetSubstring(0, i - 1, base);
            }
            return base;
        }
    }
    return name;
}

// Accepts both separators and keeps what follows the last one: in "rec/a.dat" the slash is at 3,
// so the name starts at 4. A path without separators comes back whole.
qzstring FileNameOf(const qzstring& path)
{
    uint64_t first = 0;
    for (uint64_t i = 0; i < path.GetLength(); ++i)
    {
        if (path[i] == u'/' || path[i] == u'\\')
        {
            first = i + 1;
        }
    }
    return path.SubstringFrom(first);
}

// The posted halves of loading a recording: the first starts the playback when the window says so, the second
// pauses it, so that the first frame stands.
void StartLoadedPlayback(void* context, double)
{
    qzsimplayer& pilot = *static_cast<qzsimplayer*>(context);
    qzsim_recordinghost& host = qzsim::GetRecordingHost();
    // The window may no longer ask for playback by the time this posted call runs, in which case
    // nothing starts.
    if (host.IsPlaySet(pilot))
    {
        pilot.StartPlayback();
        host.SetWindowState(pilot, 4);
    }
}

void PauseLoadedPlayback(void* context, double)
{
    qzsimplayer& pilot = *static_cast<qzsimplayer*>(context);
    pilot.SetPlaybackPaused(true);
    qzsim::GetRecordingHost().SetWindowState(pilot, 5);
}
} // namespace

qzscenemodel* qzsimplayer::FindSceneModel(int32_t id) const
{
    // Negative ids mean there is no model, and they are answered here without asking the host.
    return id >= 0 ? qzsim::GetAircraftHost().FindSceneModel(id) : nullptr;
}

void qzsimplayer::ShowAircraft(bool shown)
{
    if (qzsim_followedmodel* aircraft = GetAircraft())
    {
        aircraft->SetVisible(shown);
    }
}

void qzsimplayer::ResetViewerAtActiveView()
{
    ResetViewerPosition(m_ActiveView != nullptr ? m_ActiveView->position : GetViewerPosition());
}

void qzsimplayer::SendRecordingStatus()
{
    qzsim_recordingstatus status;
    // The simulation's pause and the playback's own pause are separate flags, and the host gets
    // both.
    status.paused = qzsim_frame::Get().paused;
    status.playback_paused = m_PlaybackPaused;
    status.position = m_PlaybackPosition;
    status.length = m_PlaybackLength;
    status.state = m_RecorderState;
    qzsim::GetRecordingHost().UpdateStatus(*this, status);
}

void qzsimplayer::StopPlaybackSounds()
{
    if (qzscenemodel* playback = FindSceneModel(m_PlaybackModelId))
    {
        // The third argument is the one UpdateRecorder fills with the playback pause, so stopping
        // silences the model in the same way as pausing, with the volume at 0 too.
        qzscenemodel_UpdateSoundObjects(*playback, false, true, qzsim_frame::Get().frame_stamp, 0.0);
    }
}

// An existing recorder is kept along with its recording, but the snapshots are set up again for
// the components of the present aircraft.
void qzsimplayer::CreateRecorder()
{
    if (m_Recorder == nullptr)
    {
        m_Recorder = std::make_unique<qzscenemodel_recording>();
    }
    if (qzscenemodel* aircraft = FindSceneModel(m_AircraftId))
    {
        m_Recorder->CreateSnapshots(aircraft->components);
    }
}

void qzsimplayer::DeleteRecorder()
{
    // The state must go back to stopped together with the recorder, so that no recording or
    // playback is reported for an object that is gone.
    m_Recorder.reset();
    m_RecorderState = kRecorderStopped;
    m_PlayingBack = false;
}

void qzsimplayer::StartRecording()
{
    if (GetAircraft() == nullptr || m_Recorder == nullptr)
    {
        return;
    }
    m_RecorderState = kRecorderRecording;
    m_PlayingBack = false;
    m_PlaybackLength = 0.0;
    // This just arms the recording: the next UpdateRecorder sees the flag, clears the old samples
    // and takes the first new one with its own time as the start.
    m_Recorder->recording_started = false;
    ShowAircraft(true);
    RunRecorderSimulation();
}

// Serves the stop command and also UpdateRecorder, when RecordFrame reports that recording must
// end. A finished recording gets its playback model loaded at once but hidden, so StartPlayback
// can show it without loading. Without an aircraft nothing changes, not even the state.
void qzsimplayer::StopRecordingOrPlayback()
{
    if (GetAircraft() == nullptr)
    {
        return;
    }
    ShowAircraft(true);
    // The old state decides between the two branches, so it may be overwritten only after them.
    if (m_RecorderState == kRecorderRecording && m_Recorder != nullptr)
    {
        m_Recorder->end_time = m_Recorder->last_sample_time;
        m_Recorder->recording_started = false;
        m_Recorder->size_scaling = m_AircraftSizeScaling;
        const qzsettings_model& settings = qzsim::GetSettings().GetModelSettings(m_Slot);
        if (LoadPlaybackModel(settings.model, settings.model_config, settings.model_paint, m_AircraftSizeScaling))
        {
            if (qzscenemodel* playback = FindSceneModel(m_PlaybackModelId))
            {
                playback->SetVisible(0);
            }
        }
    }
    else
    {
        if (qzscenemodel* playback = FindSceneModel(m_PlaybackModelId))
        {
            playback->SetVisible(0);
        }
        StopPlaybackSounds();
    }
    m_RecorderState = kRecorderStopped;
    m_PlayingBack = false;
    ResetViewerAtActiveView();
    SendRecordingStatus();
}

// Also the way a playback repeats, since UpdateRecorder calls it again when the recording has run
// out. It needs the aircraft, the playback model and the recorder, and leaves the state alone if
// one is missing.
void qzsimplayer::StartPlayback()
{
    qzscenemodel* playback = FindSceneModel(m_PlaybackModelId);
    if (GetAircraft() == nullptr || playback == nullptr || m_Recorder == nullptr)
    {
        return;
    }
    m_Recorder->end_time = m_Recorder->last_sample_time;
    m_Recorder->recording_started = false;
    if (m_HideOwnModel)
    {
        ShowAircraft(false);
    }
    // Stopping hid the model the recording plays on; it is shown for as long as it plays.
    playback->SetVisible(1);
    m_RecorderState = kRecorderPlaying;
    m_PlayingBack = true;
    // Clearing the pause here is why LoadRecording posts its pausing call after the starting one;
    // a pause set earlier would be lost.
    m_PlaybackPaused = false;
    m_PlaybackPosition = 0.0;
    // The first frame is applied at once, so the model does not appear where the last playback
    // left it.
    m_Recorder->ApplyAtTime(0.0, *playback);
    RunRecorderSimulation();
    ResetViewerAtActiveView();
}

void qzsimplayer::ResumePlayback()
{
    // The playback pause is lifted in every state, but the simulation is set running just when a
    // playback is active.
    m_PlaybackPaused = false;
    if (m_RecorderState != kRecorderPlaying)
    {
        return;
    }
    RunRecorderSimulation();
}

// Leaves the id at -1, so FindSceneModel returns null afterwards. A playback cannot go on without
// its model and is stopped, while a running recording is not affected.
void qzsimplayer::RemovePlaybackModel()
{
    if (m_PlaybackModelId > 0)
    {
        qzsim::GetAircraftHost().RemoveSceneModel(m_PlaybackModelId);
    }
    m_PlaybackModelId = -1;
    m_PlaybackModelName = qzstring();
    if (m_RecorderState == kRecorderPlaying)
    {
        m_RecorderState = kRecorderStopped;
        m_PlayingBack = false;
    }
}

// Makes sure the wanted model is the playback model, reusing the loaded one if key and scaling
// match. A different one is removed before its successor is loaded, so the pilot holds one
// playback model at most.
bool qzsimplayer::LoadPlaybackModel(const qzstring& base, const qzstring& name, const qzstring& paintScheme,
                                    double scaling)
{
    const qzstring folder = base.IsEmpty() ? BaseOfName(name) : base;
    // With an empty base, the name "Fox__b" gives the folder "Fox" and the key "Fox/Fox__b".
    const qzstring key = folder.Concat(qzstring("/")).Concat(name);
    if (m_PlaybackModelId >= 0 && m_PlaybackModelName == key &&
        std::fabs(m_PlaybackModelScaling - scaling) < kScalingTolerance)
    {
        qzsysdebug::Debug(false, kPlayerRecordingTextContext, "ok\n");
        return true;
    }
    qzsysdebug::Debug(false, kPlayerRecordingTextContext, "loading playback model (base='%s'  name='%s')= ", base,
                      name);
    if (m_PlaybackModelId > 0)
    {
        qzsim::GetAircraftHost().RemoveSceneModel(m_PlaybackModelId);
    }
    m_PlaybackModelId = 0;
    // The name stays empty until loading succeeds, so after a failure the next call does not
    // mistake the old key for a loaded model.
    m_PlaybackModelName = qzstring();
    qzstring paint;
    if (!paintScheme.IsEmpty())
    {
        // A paint scheme "red" is passed on as "/red/"; an empty one stays empty, without slashes.
        paint = qzstring("/").Concat(paintScheme).Concat(qzstring("/"));
    }
    m_PlaybackModelId = qzsim::LoadRemoteModel(folder, name, paint, scaling);
    if (m_PlaybackModelId < 0)
    {
        qzsim::GetRecordingHost().ShowMessageWindow(s_TextRecLoadFailTitle.GetText(), s_TextRecLoadFail.GetText());
        qzsysdebug::Debug(false, kPlayerRecordingTextContext, "fail\n");
        return false;
    }
    m_PlaybackModelName = key;
    m_PlaybackModelScaling = scaling;
    qzsysdebug::Debug(false, kPlayerRecordingTextContext, "ok\n");
    return true;
}

// Reads the file, then loads the model, then fills the recorder, giving up at the first failure.
// The samples already in the recorder are therefore kept if the file or its aircraft cannot be
// loaded.
void qzsimplayer::LoadRecording(const qzstring& path)
{
    model_recording_info info;
    if (!qzscenemodel_recording::Load(path, info))
    {
        qzsysdebug::Debug(true, kPlayerRecordingTextContext, "recording '%s' could not be loaded\n", path);
        return;
    }
    info.file_name = FileNameOf(path);
    if (!LoadPlaybackModel(info.model_base, info.model, info.paint_scheme, info.size_scaling))
    {
        return;
    }
    if (m_Recorder == nullptr)
    {
        m_Recorder = std::make_unique<qzscenemodel_recording>();
    }
    if (!m_Recorder->SetRecordData(info.record_data))
    {
        return;
    }
    m_Recorder->start_time = info.record_time_begin;
    m_Recorder->end_time = info.record_time_end;
    // Playback ends a recording at its last sample: a loaded one ends where its file says.
    m_Recorder->last_sample_time = info.record_time_end;
    m_Recorder->recording_started = false;
    m_PlaybackPosition = 0.0;
    m_PlaybackPaused = true;
    m_RecorderState = kRecorderStopped;
    m_PlayingBack = false;
    // The file's times need not begin at zero, but playback positions do: a recording from 12 to
    // 72 has a length of 60.
    m_PlaybackLength = info.record_time_end - info.record_time_begin;
    // The calls are posted with a bare pointer to this pilot, which must still exist when they
    // run.
    qzsim::PostCall(&StartLoadedPlayback, this, 0.0);
    qzsim::PostCall(&PauseLoadedPlayback, this, 0.0);
    SendRecordingStatus();
    qzsim::GetRecordingHost().SetDescription(*this, info.description);
}

void qzsimplayer::UpdateRecorder(double now, double dt, const qzmessagepump& frameMessages)
{
    if (m_Recorder == nullptr)
    {
        return;
    }
    qzscenemodel_recording& recorder = *m_Recorder;
    if (m_RecorderState == kRecorderRecording)
    {
        // The first update after StartRecording takes its sample without waiting for the sample
        // interval. Both times are set to now beforehand, so the recording begins at position 0.
        if (!recorder.recording_started)
        {
            m_PlaybackLength = 0.0;
            recorder.start_time = now;
            recorder.last_sample_time = now;
            recorder.recording_started = true;
            recorder.ClearRecording();
            if (recorder.RecordFrame(now, m_AircraftId, frameMessages))
            {
                StopRecordingOrPlayback();
                return;
            }
        }
        else if (now - recorder.last_sample_time >= qzscenemodel_recording::kSampleInterval)
        {
            // A true result means recording must end. StopRecordingOrPlayback sends the status
            // itself, hence the return before the call at the end.
            if (recorder.RecordFrame(now, m_AircraftId, frameMessages))
            {
                StopRecordingOrPlayback();
                return;
            }
            m_PlaybackLength = now - recorder.start_time;
        }
    }
    else if (m_RecorderState == kRecorderPlaying)
    {
        ShowAircraft(!m_HideOwnModel);
        qzscenemodel* playback = FindSceneModel(m_PlaybackModelId);
        if (playback == nullptr)
        {
            return;
        }
        // The position is applied before it is advanced: at 1.00 with a dt of 0.02, this frame
        // shows 1.00 and the next 1.02. While paused, the same position is applied again and holds
        // the model still. A false result starts the playback over from 0.
        const bool applied = recorder.ApplyAtTime(m_PlaybackPosition, *playback);
        if (!m_PlaybackPaused)
        {
            if (applied)
            {
                m_PlaybackPosition += dt;
            }
            else
            {
                StartPlayback();
            }
        }
        const double stamp = qzsim_frame::Get().frame_stamp;
        qzscenemodel_UpdateSoundObjects(*playback, false, m_PlaybackPaused, stamp, qzsim::GetSettings().vario_volume);
    }
    if (m_RecorderState == kRecorderRecording || m_RecorderState == kRecorderPlaying)
    {
        SendRecordingStatus();
    }
}

void qzsimplayer::UpdateSnapshots(double now)
{
    qzscenemodel* aircraft = FindSceneModel(m_AircraftId);
    if (m_Recorder != nullptr && aircraft != nullptr)
    {
        // Called without regard to the recorder state, so jumping back also works when nothing is
        // being recorded.
        m_Recorder->UpdateSnapshots(now, aircraft->components);
    }
}

void qzsimplayer::JumpBackInTime(double now)
{
    qzscenemodel* aircraft = FindSceneModel(m_AircraftId);
    if (aircraft == nullptr || m_Recorder == nullptr)
    {
        return;
    }
    // Presses within the jump's length go further back from where the last one went.
    const bool repeated = now - m_JumpBackRequestTime < kJumpBackSeconds;
    // If the jump were 5 seconds, a press at 100 would aim for 95 and another at 102 for 90,
    // counted from the last target. A press at 108 comes too late to add up and aims for 103.
    m_JumpBackTarget = (repeated ? m_JumpBackTarget : now) - kJumpBackSeconds;
    const int32_t slot = m_Recorder->FindSnapshot(m_JumpBackTarget);
    // A snapshot with a negative time counts as none. The press is still noted, so a quick further
    // one continues from the lowered target.
    if (slot < 0 || m_Recorder->snapshots[slot]->time < 0.0)
    {
        m_JumpBackRequestTime = now;
        return;
    }
    aircraft->state.status = 0;
    m_Recorder->snapshots[slot]->Restore(aircraft->components);
    m_JumpBackRequestTime = now;
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.0f", kJumpBackSeconds);
    const qzstring text = s_TextJumpBackInTime1.GetText()
                              .Concat(qzstring::ConstructFromChars(sizeof(seconds), seconds))
                              .Concat(s_TextJumpBackInTime2.GetText());
    qzsim::GetResetServices().ShowConsoleMessage(*this, text, qzvector4d{0.1, 1.0, 0.1, 1.0}, 6.0);
    ResetViewerAtActiveView();
    m_CrashTimer = 0.0;
    // The frame's crash timers are touched for slots 0 and 1 alone; the check keeps other slot
    // numbers from indexing the array.
    if (m_Slot >= 0 && m_Slot < 2)
    {
        qzsim_frame::Get().crash_timers[m_Slot] = 0.0;
    }
}

void qzsimplayer::SetPlaybackViewOptions(bool lookAtPlaybackModel, bool hideOwnModel)
{
    if (lookAtPlaybackModel != m_LookAtPlaybackModel)
    {
        ResetViewerAtActiveView();
    }
    m_LookAtPlaybackModel = lookAtPlaybackModel;
    m_HideOwnModel = hideOwnModel;
    // Takes effect at once; UpdateRecorder repeats it during playback, and StopRecordingOrPlayback
    // shows the aircraft again whatever the option says.
    ShowAircraft(!m_HideOwnModel);
}
