/*
 * Runs the simulator's frame in two halves that share the members of one object. FrameStep handles
 * pause, commands and dialogs, updates pilots and crashes, and late in the frame sets the sub-step
 * count and size; ComputeStep then pairs the models' hulls and steps the scene with that budget.
 * Stages of FrameStep that read physics_time before the budget is set therefore see the amount of
 * an earlier frame. Services outside the frame are reached through Host(), and Activate resets the
 * pause and hint state for a flight.
 */
#include "sim/qzsim_frame.h"

#include "core/qzlistener.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzdebugdraw.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/qzapplication.h"
#include "sim/qzsim_framehost.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview.h"

#include <cmath>

namespace
{
// Bounds the local pilot arrays and the slots that may index crash_timers.
constexpr int32_t kMaxPilots = 2;

// Crash kinds of a scene model's status.
constexpr int32_t kCrashGround = 1;
constexpr int32_t kCrashWater = 2;
// Skips the restart delay: UpdateCrash asks for the reset at once.
constexpr int32_t kCrashInvalid = 3;

// Made on first use. Host() returns it while no host is set, so the stages call the host without a
// null test.
qzsim_framehost& Absent()
{
    static qzsim_framehost absent;
    return absent;
}

// Any input state other than these three halts the aircraft and the sound through UpdateRunning.
bool IsRunningInput(int32_t inputState)
{
    return inputState == 0 || inputState == 5 || inputState == 6;
}
} // namespace

qzsim_framehost& qzsim_frame::Host() const
{
    return m_Host != nullptr ? *m_Host : Absent();
}

qzsim_frame& qzsim_frame::Get()
{
    static qzsim_frame frame;
    return frame;
}

// Negative, NaN and overlong times all become the maximum, not zero; zero itself passes. The
// budget thus never gets a NaN or a long stall as its frame time.
double qzsim_frame::ClampFrameTime(double value)
{
    return value < 0.0 || std::isnan(value) || value > kMaxFrameTime ? kMaxFrameTime : value;
}

// Splits the simulated time d into equal steps no longer than kMaxSubStep. With speed 1 and a
// frame of 0.0167 s, d * 1428.57 is about 23.86, so n is 24 and, if kMaxSubSteps allows it, size
// is about 0.000696 s. A d of 0 gives one step of size 0.
void qzsim_frame::ComputeBudget(double speed, double frameTime, int32_t& count, double& size)
{
    const double d = speed * frameTime;
    if (d > kMaxSubStep)
    {
        // 1 + floor(d / 0.0007), spelt as the truncation of the negated product so it stays bit-exact.
        const double n = 1.0 - std::trunc(d * -1428.5714285714287);
        if (n <= double(kMaxSubSteps))
        {
            count = int32_t(n);
            size = d / n;
        }
        else
        {
            // The time beyond the longest budget is dropped: the simulation falls behind the clock
            // instead of taking longer steps.
            count = kMaxSubSteps;
            size = kMaxSubStep;
        }
        return;
    }
    count = 1;
    size = d;
}

// Modes 1 to 4 choose the order and 5 to 8 repeat it with s[0] negated. Mode 6 gives i = 1 and k =
// -1, so p is s[3], -s[0], s[2], s[1]. A mode outside 1 to 8 is treated as mode 1.
void qzsim_frame::OrderStickPositions(int32_t mode, const double* s, double* p)
{
    const int32_t i = mode >= 1 && mode <= 8 ? (mode - 1) % 4 : 0;
    const double k = mode >= 5 && mode <= 8 ? -1.0 : 1.0;
    // clang-format off
    switch (i)
    {
    case 1:  p[0] = s[3]; p[1] = k * s[0]; p[2] = s[2];     p[3] = s[1]; break;
    case 2:  p[0] = s[1]; p[1] = -s[2];    p[2] = k * s[0]; p[3] = s[3]; break;
    case 3:  p[0] = s[1]; p[1] = k * s[0]; p[2] = s[2];     p[3] = s[3]; break;
    default: p[0] = s[3]; p[1] = -s[2];    p[2] = k * s[0]; p[3] = s[1]; break;
    }
    // clang-format on
}

// The stages in the order the frame needs them: input and commands before anything reads the pause and modal
// state; model messages before the pilots read crash kinds and input tables; the budget last, so the physics
// the compute step runs next is the one this frame's state allows.
void qzsim_frame::FrameStep(double now, double newFrameTime, void* headMountedDisplay)
{
    qzsim_framehost& host = Host();
    frame_time = ClampFrameTime(newFrameTime);
    // The previous frame's steps and drawing have all ended by now; the test switch's line closes with the same
    // frame as the figures' second, as both count from the first frame step.
    figures.AddFrame(now, frame_step_duration, compute_step_duration, qzsim_framerender::Get().render_time);
    if (++rate_counter == kRateFrames)
    {
        // An average over kRateFrames frames, held until the next group is full.
        frame_rate = double(kRateFrames) / (now - rate_time);
        rate_time = now;
        rate_counter = 0;
    }
    frame_stamp = now;
    if (host.IsWindowActive())
    {
        const int32_t mousePilot = host.GetMouseSteeringPlayer();
        // Both branches act only on a change of steering, which mouse_hint remembers; otherwise
        // the hint would be shown and the pause forced again every frame.
        if (mousePilot >= 0 && !mouse_hint)
        {
            mouse_hint = true;
            host.ShowMouseHint(mousePilot);
            paused = true;
        }
        else if (mousePilot < 0 && mouse_hint)
        {
            mouse_hint = false;
            host.RemoveMouseHints();
            paused = false;
        }
    }
    host.UpdateGui(frame_stamp);
    // Taken before the commands run. If a command changes paused, stages testing wasPaused finish
    // this frame in the old state, while those testing paused follow the new one at once.
    const bool wasPaused = paused;
    host.ExecuteCommands();
    const bool modal = host.IsModalOpen();

    qzsim_activepilot pilots[kMaxPilots];
    int32_t pilotCount = host.GetActivePilots(pilots);
    pilotCount = pilotCount < 0 ? 0 : (pilotCount > kMaxPilots ? kMaxPilots : pilotCount);
    UpdateRunning(wasPaused || modal || !IsRunningInput(host.GetInputState()), pilots, pilotCount);
    if (m_Scene != nullptr)
    {
        m_Scene->WriteModelMessages(frame_stamp);
    }
    host.UpdateSoundListener(headMountedDisplay);
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        host.UpdateAirData(pilots[i], frame_stamp, physics_time);
    }
    host.UpdateNetwork(frame_stamp);
    host.UpdateControllers();
    UpdateStickMover();
    qzdebugdraw& debugDraw = qzdebugdraw::Get();
    debugDraw.PresentFrame(debugDraw.IsOn());
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        host.UpdatePilot(pilots[i], wasPaused);
        if (!wasPaused)
        {
            host.AddFlightTime(pilots[i], physics_time);
        }
        UpdateCrash(pilots[i]);
    }
    if (qzsimenvironment* environment = qzsimenvironment::GetCurrent())
    {
        environment->SetFlag(0);
    }
    host.UpdateGroupOneSounds();
    bool modalJustClosed = false;
    if (modal)
    {
        // Remembers the open dialog so that modalJustClosed is true for just the first frame
        // without it.
        modal_seen = true;
    }
    else if (modal_seen)
    {
        modal_seen = false;
        modalJustClosed = true;
    }
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        host.UpdateInstruments(pilots[i], modalJustClosed);
    }
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        if (pilots[i].aircraft->pose_changed != 0)
        {
            host.ClearFlightPath(pilots[i]);
            const int32_t slot = pilots[i].slot;
            qzlistener::Broadcast([slot](qzlistener& listener) { listener.OnModelPlaced(slot); });
        }
    }
    if (!paused)
    {
        const double advanced = physics_time;
        const double total = simulation_time;
        qzlistener::Broadcast([advanced, total](qzlistener& listener) { listener.OnFrame(advanced, total); });
    }
    host.UpdateWaterLevel(simulation_time, modal, wasPaused);
    if (!wasPaused)
    {
        // Takes the clamped frame time, not the simulated time, so this clock ignores the
        // simulation speed and runs on while a dialog is open.
        host.AddSceneryTime(frame_time);
        UpdateBudget(modal);
    }
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        if (pilots[i].slot == 0)
        {
            host.UpdateWind(pilots[i]);
        }
    }
    UpdateLauncher(pilots, pilotCount);
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        // Cleared last, so that the stages above can still see a placement made earlier in this
        // frame.
        pilots[i].aircraft->pose_changed = 0;
    }
    ReportToTestSwitch(now, pilots, pilotCount);
    frame_step_duration = host.GetClock() - now;
}

void qzsim_frame::ReportToTestSwitch(double now, const qzsim_activepilot* pilots, int32_t pilotCount)
{
    qzsim_testswitch& test = qzsim_testswitch::Get();
    if (test.GetMode() == qzsim_testswitch::mode::off)
    {
        return;
    }
    qzscenemodel* aircraft = nullptr;
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        if (pilots[i].slot == 0)
        {
            aircraft = pilots[i].aircraft;
        }
    }
    // Pilot 0's camera as its active view last placed it; the frame renderer draws through the same one.
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzcamera camera;
    qzstring_u8 view;
    if (pilot != nullptr)
    {
        camera = pilot->BuildCamera();
        camera.UpdateMatrices();
        if (pilot->GetActiveView() != nullptr)
        {
            // Kept in a local because Report below is given a raw pointer into the text, which
            // must outlive that call.
            view = qzstring_u8::ConstructFromString(pilot->GetActiveView()->GetId());
        }
    }
    const qzapplication* application = qzapplication::GetInstance();
    const int32_t width = application != nullptr ? application->m_WindowWidth : 0;
    const int32_t height = application != nullptr ? application->m_WindowHeight : 0;
    qzstring_u8 model = aircraft != nullptr
                            ? qzstring_u8::ConstructFromString(qzsim::GetSettings().model_settings0.model)
                            : qzstring_u8();
    const qzscenemodel* playback =
        pilot != nullptr && m_Scene != nullptr && pilot->GetRecorderState() == qzsimplayer::kRecorderPlaying
            ? m_Scene->FindModel(pilot->GetPlaybackModelId())
            : nullptr;
    test.ReportMovableObjects(m_Scene, pilot != nullptr ? &camera : nullptr, width, height);
    test.Report(now, simulation_time, aircraft, pilot != nullptr ? &camera : nullptr, width, height, figures.GetLast(),
                view.GetLength() == 0 ? nullptr : view.GetTerminatedData(),
                model.GetLength() == 0 ? nullptr : model.GetTerminatedData(), playback);
}

void qzsim_frame::UpdateRunning(bool halt, const qzsim_activepilot* pilots, int32_t pilotCount)
{
    qzsim_framehost& host = Host();
    // Returns when nothing changes: the active flags are written and the sound is switched only on
    // the frame where halt flips.
    if (halt == !running)
    {
        return;
    }
    running = !halt;
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        pilots[i].aircraft->active = running ? 1 : 0;
    }
    if (host.IsSoundOn())
    {
        if (running)
        {
            host.ResumeSound();
        }
        else
        {
            host.SilenceSound();
        }
    }
}

void qzsim_frame::UpdateStickMover()
{
    qzsim_framehost& host = Host();
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t mode = 0;
    if (!host.GetStickValues(values, mode))
    {
        return;
    }
    double positions[4];
    OrderStickPositions(mode, values, positions);
    host.SetStickMoverPositions(positions);
}

// A position is not under ground if the first lookup finds a surface. Otherwise the second
// lookup's surface must lie more than kUnderGroundDepth above it. Where neither finds one, the
// position is compared with the lowest bottom of all the world's objects. Without a world, or with
// a coordinate that is not finite, the answer is false.
bool qzsim_frame::IsUnderGround(const qzvector3d& position)
{
    const qzcollision* world = qzcollision_GetCurrent();
    if (world == nullptr || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        return false;
    }
    if (world->GetHeight(position, false).found != 0)
    {
        return false;
    }
    const qzcollision_heightresult top = world->GetHeight(position, true);
    if (top.found != 0)
    {
        return top.height > position.z + kUnderGroundDepth;
    }
    double lowest = INFINITY;
    for (const qzcollision_object* object : world->GetObjectList())
    {
        lowest = std::fmin(lowest, object->GetWorldMin().z);
    }
    return position.z < lowest - kUnderSceneryDepth;
}

void qzsim_frame::UpdateCrash(const qzsim_activepilot& pilot)
{
    qzsim_framehost& host = Host();
    qzscenemodel_state& state = pilot.aircraft->state;
    // Whatever let a model through the ground (a hull too soft for the impact, a model without one), it must not
    // fall on for ever: it crashes there and comes back after the restart delay.
    if (state.status == 0 && !paused && IsUnderGround(state.position))
    {
        qzsysdebug::Debug(true, "sim", "model '%s' went through the ground at %.2f %.2f %.2f: crashed\n",
                          pilot.aircraft->name, state.position.x, state.position.y, state.position.z);
        // Set before kind is read below, so the crash is handled in this same call.
        state.status = kCrashGround;
    }
    const int32_t kind = state.status;
    if (kind == 0 || pilot.slot < 0 || pilot.slot >= kMaxPilots)
    {
        return;
    }
    double& timer = crash_timers[pilot.slot];
    // The timer stands still while paused, so a crash seen in a paused frame would sound again every frame until
    // the pause ends; it sounds with the first frame that runs instead.
    if (timer == 0.0 && !paused)
    {
        host.PlayCrashSound(kind == kCrashWater, *pilot.aircraft);
        ++crash_count;
    }
    // The timer adds up simulated time, so at speed 0.5 a delay of 3 s lasts about 6 s of real
    // time. If RequestReset answers false, the timer is kept and the request is repeated on the
    // next call while the crash lasts.
    if (timer > host.GetCrashRestartDelay() || kind == kCrashInvalid)
    {
        if (qzlistener::RequestReset())
        {
            host.ResetModel(pilot);
            timer = 0.0; // the start position clears the crash
        }
    }
    else if (!paused)
    {
        timer += physics_time;
    }
}

double qzsim_frame::ReadSimulationSpeed()
{
    qzsim_framehost& host = Host();
    const double speed = host.GetSimulationSpeed();
    if (!std::isfinite(speed))
    {
        // Warns once per run of bad values; a finite speed rearms the warning.
        if (!m_SpeedWarned)
        {
            qzsysdebug::Debug(false, "qzsim_frame", "WARNING: simulation_speed %f is not a number, 1.0 used\n", speed);
            m_SpeedWarned = true;
        }
        return 1.0;
    }
    m_SpeedWarned = false;
    // A negative speed stands still rather than running time backwards.
    return speed < 0.0 ? 0.0 : speed;
}

void qzsim_frame::UpdateBudget(bool modal)
{
    ComputeBudget(ReadSimulationSpeed(), frame_time, sub_step_count, sub_step_size);
    // Multiplied back from the steps, not taken from speed * frame_time, so the clock advances by
    // what the budget really covers even when time was dropped. A dialog stops the clock here,
    // though the count and size keep their values; the aircraft are halted by the active flag that
    // UpdateRunning clears.
    physics_time = modal ? 0.0 : double(sub_step_count) * sub_step_size;
    simulation_time += physics_time;
}

void qzsim_frame::UpdateLauncher(const qzsim_activepilot* pilots, int32_t pilotCount)
{
    qzsim_framehost& host = Host();
    qzscenemodel* launcher = host.GetLauncher();
    if (launcher == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        // The first launched pilot past the delay is enough, as there is one launcher to hide.
        if (pilots[i].slot <= 1 && pilots[i].aircraft->launch_started != 0 &&
            simulation_time > host.GetLaunchTime() + kLauncherHideDelay)
        {
            launcher->SetVisible(0);
            launcher->active = 0;
            return;
        }
    }
}

void qzsim_frame::ComputeStep(double now)
{
    qzsim_framehost& host = Host();
    host.UpdateInputDevices();
    // The counter advances only while there is music, and the check runs on every kMusicSteps-th
    // such step.
    if (host.HasMusic() && ++music_counter >= kMusicSteps)
    {
        music_counter = 0;
        host.CheckMusic();
    }
    if (!paused && m_Scene != nullptr)
    {
        // Clearing is a loop of its own, finished before any pairing: in a joint loop, a model
        // cleared later would lose the contacts already recorded with an earlier one.
        qzlist<qzscenemodel*>& models = m_Scene->models;
        // Display-only (remote) models are cleared too: they take part as the second of a pair, and records never
        // cleared would keep three partners for good and be touched by nothing after three frames of contact.
        for (qzscenemodel* model : models)
        {
            if (model->active != 0)
            {
                for (qzuniverse* component : model->components)
                {
                    component->ClearContacts();
                }
            }
        }
        // Each unordered pair once: the model with the higher ID meets every active one below it.
        for (qzscenemodel* a : models)
        {
            if (a->active == 0 || a->remote != 0)
            {
                continue;
            }
            for (qzscenemodel* b : models)
            {
                // Also keeps a model from meeting itself. Local active models with IDs 1, 2 and 3
                // give the pairs 2-1, 3-1 and 3-2.
                if (b->id >= a->id || b->active == 0)
                {
                    continue;
                }
                for (qzuniverse* ca : a->components)
                {
                    qzcontactsolver* hullA = nullptr;
                    if (!ca->GetContactRecord(&hullA) || hullA == nullptr)
                    {
                        continue;
                    }
                    for (qzuniverse* cb : b->components)
                    {
                        qzcontactsolver* hullB = nullptr;
                        if (cb->GetContactRecord(&hullB) && hullB != nullptr)
                        {
                            host.PairHulls(hullA, hullB);
                        }
                    }
                }
            }
        }
        // Two step rates cover the same total time. A budget of 24 steps of 0.0007 s becomes 96
        // steps of 0.000175 s and 48 of 0.00035 s, each 0.0168 s in all.
        m_Scene->StepModels(simulation_time, sub_step_size / 4, 4 * sub_step_count, sub_step_size / 2,
                            2 * sub_step_count);
    }
    compute_step_duration = host.GetClock() - now;
}

void qzsim_frame::Activate()
{
    qzsim_framehost& host = Host();
    host.ApplyUnits();
    if (host.IsSoundOn())
    {
        host.ResumeSound();
    }
    qzsim_activepilot pilots[kMaxPilots];
    int32_t pilotCount = host.GetActivePilots(pilots);
    pilotCount = pilotCount < 0 ? 0 : (pilotCount > kMaxPilots ? kMaxPilots : pilotCount);
    for (int32_t i = 0; i < pilotCount; ++i)
    {
        host.UpdateFixedViewOptions(pilots[i]);
    }
    host.PrepareVR();
    // The hint of an earlier flight went with that flight's GUI: this flight shows its own when steering starts.
    mouse_hint = false;
    host.BeginMouseSteering();
    // With the hint flag cleared above, a FrameStep that finds the window active and a pilot
    // steering by mouse shows the hint and pauses again.
    paused = false;
}
