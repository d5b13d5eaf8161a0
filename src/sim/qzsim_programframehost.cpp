/*
 * Answers the frame step's requests by passing them on to the program's players, scene, settings,
 * sound, controllers and windows. GetActivePilots hands out pairs of slot and model, and several
 * methods take such a pair and look the player up again by its slot. Settings are copied out
 * inside the configuration's Read, with a default where there is no configuration.
 * UpdateSoundListener leaves the listener's place in a member that UpdatePilot reads, so it
 * belongs before it in a frame. The network step, the functions refresh, the master time and the
 * stick mover are installed from outside through static pointers, and each may be null.
 */
#include "sim/qzsim_programframehost.h"

#include "core/threads/qzcommandqueue.h"
#include "core/threads/qzsystimer.h"
#include "file/qzmusic.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguirange.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"
#include "shell/rcsim_vrholder.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_layouttour.h"
#include "sim/gui/qzsimview.h"
#include "sim/gui/qztransmittersticks.h"
#include "sim/qzcontrollers.h"
#include "sim/qzscenemodel_sounds.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_vrlook.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview.h"
#include "system/qzsysasm_stickmover.h"
#include "system/qzsyssound.h"
#include "world/qzscenery.h"
#include "world/qzscenery_windinterface.h"
#include "world/qzsim_scenery.h"

#include <mutex>

namespace
{
void (*s_ProgramNetworkStep)(double frameStamp) = nullptr;
} // namespace

void qzsim_programframehost::SetNetworkStep(void (*step)(double frameStamp))
{
    s_ProgramNetworkStep = step;
}

void qzsim_programframehost::UpdateNetwork(double frameStamp)
{
    if (s_ProgramNetworkStep != nullptr)
    {
        s_ProgramNetworkStep(frameStamp);
    }
}

namespace
{
void (*s_ModelFunctionsRefresh)(qzsimplayer&) = nullptr;

// Held during the calls through the pointer as well as during its exchange, so a mover cannot be
// swapped out in the middle of SetStickMoverPositions.
std::mutex s_StickMoverMutex;
qzsysasm_stickmover* s_StickMover = nullptr; // under s_StickMoverMutex

// The controller's output at the first function the table gives the stick code for the model kind (1 airplane,
// 2 helicopter); the output at place 0 when there is none.
double StickOutput(const qzcontroller_rc& controller, int32_t stickCode, int32_t modelKind)
{
    int32_t position = 0;
    // The table ends at its first null entry or at kTableSize, whichever comes first. The first
    // match wins, so the order of the entries decides where several functions share a stick and a
    // model kind.
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        if (info.stick == stickCode && info.model_kind == modelKind)
        {
            position = i;
            break;
        }
    }
    // The table is searched by its own size, so the place found is checked against the
    // controller's count: a place at or past kFunctions reads as 0.
    return position < qzcontroller_rc::kFunctions ? double(controller.GetFunctionValueAt(position)) : 0.0;
}
} // namespace

// Either pointer may be null: the methods here test them before they follow them and then fall
// back to a default or do nothing.
qzsim_programframehost::qzsim_programframehost(module_config* config, qzscene* scene)
    : m_Config(config)
    , m_Scene(scene)
{
}

double qzsim_programframehost::GetClock() const
{
    return qzsystimer::GetTime();
}

bool qzsim_programframehost::IsWindowActive() const
{
    return qzsyswin::GetWindowState().application_active.load();
}

void qzsim_programframehost::UpdateGui(double frameStamp)
{
    qzgui_Update(&frameStamp);
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        qzsimgui::LogTestWindows();
    }
    if (qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::layout)
    {
        // Built on the first frame in layout mode and kept from then on, so each frame takes one
        // step of the same tour. A true result from the step asks the program to quit.
        static qzsimgui_layouttour tour(qzsimgui_layouttour::ProgramStops());
        if (tour.Step())
        {
            qzsim::RequestQuit();
        }
    }
}

bool qzsim_programframehost::IsModalOpen() const
{
    return !qzgui_ModalWindows.IsEmpty();
}

int32_t qzsim_programframehost::GetMouseSteeringPlayer() const
{
    // The qualification is needed: without it the name would find this method first and the call
    // would recurse without end. The same holds for BeginMouseSteering below.
    return qzsim::GetMouseSteeringPlayer();
}

void qzsim_programframehost::ShowMouseHint(int32_t slot)
{
    qzsim::ShowMouseSteeringHint(slot);
}

void qzsim_programframehost::RemoveMouseHints()
{
    qzsim::RemoveMouseSteeringHints();
}

int32_t qzsim_programframehost::GetInputState() const
{
    return qzsim::GetInput().input_state;
}

void qzsim_programframehost::UpdateInstruments(const qzsim_activepilot& pilot, bool modalJustClosed)
{
    qzsimplayer* player = qzsim::GetPlayer(pilot.slot);
    if (player == nullptr || m_Scene == nullptr)
    {
        return;
    }
    // During playback the function table is read from the playback model. If the scene does not
    // hold that model, the pilot's own aircraft stays the source.
    const qzscenemodel* shown = pilot.aircraft;
    if (player->GetRecorderState() == qzsimplayer::kRecorderPlaying)
    {
        if (const qzscenemodel* playback = m_Scene->FindModel(player->GetPlaybackModelId()))
        {
            shown = playback;
        }
    }
    if (shown == nullptr)
    {
        return;
    }
    int32_t values[qzscenemodel_state::kInputCount];
    uint64_t keys[qzscenemodel_state::kInputCount];
    shown->CopyInputTable(values, keys);
    bool hasFunctions = false;
    for (uint64_t key : keys)
    {
        // One nonzero key is enough to count as having functions; the values are copied along but
        // not looked at here.
        hasFunctions = hasFunctions || key != 0;
    }
    if (player->GetController() == nullptr || pilot.slot < 0 || pilot.slot > 1)
    {
        return;
    }
    // A model without functions still gets the window's refresh, which shows its name and that it has none; a model
    // fills its table with its first steps, after the load's refresh, so a table that filled refreshes once more.
    bool& shownWithFunctions = m_FunctionsShown[pilot.slot];
    // True only on the change from empty to filled. A refresh with an empty table leaves the mark
    // false; once a key appears this turns true, the refresh sets the mark, and the next frame
    // sees false again. A later refresh with an empty table clears the mark, so the next filling
    // is noticed too.
    const bool tableFilled = hasFunctions && !shownWithFunctions;
    // The flag is kept for the next frame when a closing modal window or a filled table asks anyway.
    if ((modalJustClosed || tableFilled || player->TakeFunctionsChanged()) && s_ModelFunctionsRefresh != nullptr)
    {
        shownWithFunctions = hasFunctions;
        s_ModelFunctionsRefresh(*player);
    }
}

// The array must have room for two entries, the most that GetActivePlayers returns. Entries are
// packed from index 0 and carry their slot with them. The aircraft id is looked up once more in
// m_Scene, so a pilot whose model this scene does not hold is dropped and the count can be lower
// than the number of active players.
int32_t qzsim_programframehost::GetActivePilots(qzsim_activepilot* pilots)
{
    if (m_Scene == nullptr)
    {
        return 0;
    }
    const qzsim::active_players active = qzsim::GetActivePlayers();
    int32_t count = 0;
    for (int32_t i = 0; i < active.count; ++i)
    {
        if (qzscenemodel* model = m_Scene->FindModel(active.players[i]->GetAircraftId()))
        {
            pilots[count].slot = active.players[i]->GetSlot();
            pilots[count].aircraft = model;
            ++count;
        }
    }
    return count;
}

void qzsim_programframehost::ApplyUnits()
{
    int32_t units = 0;
    if (m_Config != nullptr)
    {
        // Only the copy happens inside Read. The work on the windows follows after it has
        // returned, so the configuration's mutex is not held meanwhile.
        m_Config->Read([&units](const qzsettings_sim& settings) { units = settings.units; });
    }
    // Any nonzero setting becomes 1, and a missing configuration gives 0. The windows are
    // refreshed afterwards so that the refresh meets the new unit system.
    qzgui_ApplyUnitSystem(units != 0 ? 1 : 0);
    qzsimview::RefreshPlayerWindows();
}

void qzsim_programframehost::PrepareVR()
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr || main->vr == nullptr)
    {
        return;
    }
    // The second pilot's aircraft is removed before the look direction is set, which follows the
    // viewer of slot 0 alone.
    if (qzsim::GetActivePlayerCount() > 1)
    {
        qzsim::RemovePlayer2Aircraft();
    }
    if (const qzsimplayer* pilot = qzsim::GetPlayer(0))
    {
        // The cast is not checked at run time, so main->vr has to point to a rcsim_vrholder
        // whenever it is not null.
        qzsim::SetVRLookDirection(static_cast<rcsim_vrholder*>(main->vr), pilot->GetViewerPosition(), false);
    }
}

bool qzsim_programframehost::HasMusic() const
{
    const qzmusic* music = qzsim::GetMusic();
    // Music that is switched on still counts as absent while it has no player or its song list is
    // empty.
    return qzsim::GetSettings().music_on && music != nullptr && music->HasPlayer() && !music->GetSongs().IsEmpty();
}

void qzsim_programframehost::CheckMusic()
{
    if (qzmusic* music = qzsim::GetMusic())
    {
        music->CheckSongEnd();
    }
}

bool qzsim_programframehost::IsSoundOn() const
{
    bool on = true;
    if (m_Config != nullptr)
    {
        m_Config->Read([&on](const qzsettings_sim& settings) { on = settings.sound_on; });
    }
    return on;
}

void qzsim_programframehost::SilenceSound()
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    // Testing the state first makes a repeated call do nothing, so this and ResumeSound can be
    // asked for in every frame.
    if (sound != nullptr && sound->IsEnabled())
    {
        sound->Disable();
    }
}

void qzsim_programframehost::ResumeSound()
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    if (sound != nullptr && !sound->IsEnabled())
    {
        sound->Enable();
    }
}

// Sets m_Listener even when there is no sound system. It is the active view's position, or the
// aircraft's position without a view, or zero when pilot 0 has no aircraft in the scene. In that
// last case the sound system keeps the listener it was given before.
void qzsim_programframehost::UpdateSoundListener(void* /*headMountedDisplay*/)
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    qzsimplayer* player = qzsim::GetPlayer(0);
    qzscenemodel* aircraft =
        m_Scene != nullptr && player != nullptr ? m_Scene->FindModel(player->GetAircraftId()) : nullptr;
    if (aircraft == nullptr)
    {
        m_Listener = qzvector3d{};
        return;
    }
    const qzview* view = player->GetActiveView();
    m_Listener = view != nullptr ? view->position : aircraft->state.position;
    if (sound == nullptr)
    {
        return;
    }
    sound->SetListenerOrigin(aircraft->state.position);
    if (view != nullptr)
    {
        sound->SetListener(view->position, view->GetVelocity(), view->direction, view->up);
    }
}

void qzsim_programframehost::UpdatePilot(const qzsim_activepilot& pilot, bool paused)
{
    if (pilot.aircraft == nullptr)
    {
        return;
    }
    const qzsim_frame& frame = qzsim_frame::Get();
    // These defaults hold when the slot has no player: the aircraft is heard, but its vario stays
    // quiet.
    bool silent = false;
    bool varioAllowed = false;
    if (qzsimplayer* player = qzsim::GetPlayer(pilot.slot))
    {
        // The tone sounds only while the pilot sees the vario and has its switch on.
        const qzguiviewwindow* vario = qzsimview::GetWindow(pilot.slot, qzsimview::kVario);
        varioAllowed = vario != nullptr && vario->IsShown() && player->GetConfig().vario_sound;
        player->UpdateSnapshots(frame.simulation_time);
        player->UpdateVisualAids(frame.frame_time);
        // A pause stops the recorder only; the snapshots and visual aids above and the sounds
        // below still get their update.
        if (!paused && m_Scene != nullptr)
        {
            player->UpdateRecorder(frame.simulation_time, frame.physics_time, m_Scene->last_messages);
        }
        silent = player->IsAircraftSilent();
    }
    // Uses the place stored by the last UpdateSoundListener; if that has not run yet in this
    // frame, the airflow is computed for the previous frame's listener.
    qzscenemodel_UpdateAirflowSound(*pilot.aircraft, m_Listener, silent);
    qzscenemodel_UpdateSoundObjects(*pilot.aircraft, varioAllowed, silent, frame.frame_stamp,
                                    qzsim::GetSettings().vario_volume);
}

void qzsim_programframehost::ClearFlightPath(const qzsim_activepilot& pilot)
{
    if (qzsimplayer* player = qzsim::GetPlayer(pilot.slot))
    {
        player->ClearFlightPath();
    }
}

qzsoundinstance* qzsim_programframehost::GetCrashSound(bool water) const
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr)
    {
        return nullptr;
    }
    return water ? main->sound_crash_water : main->sound_crash_ground;
}

void qzsim_programframehost::PlayCrashSound(bool water, const qzscenemodel& aircraft)
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    qzsoundinstance* crash = GetCrashSound(water);
    if (sound != nullptr && crash != nullptr)
    {
        sound->Play3D(crash, false, aircraft.state.position, qzvector3d{}, 1.0, 1.0);
    }
}

void qzsim_programframehost::UpdateGroupOneSounds()
{
    if (m_Scene == nullptr)
    {
        return;
    }
    // Models of other players and launch aids: heard, their variometers always stopped.
    const double stamp = qzsim_frame::Get().frame_stamp;
    const double varioVolume = qzsim::GetSettings().vario_volume;
    for (qzscenemodel* model : m_Scene->physics_groups[1])
    {
        if (model != nullptr)
        {
            qzscenemodel_UpdateSoundObjects(*model, false, false, stamp, varioVolume);
        }
    }
}

void qzsim_programframehost::UpdateControllers()
{
    const qzsim_frame& frame = qzsim_frame::Get();
    qzcontrollers_update(frame.frame_time, frame.simulation_time);
}

// Fills one value per stick code, code 1 at index 0, so the array needs at least four places.
// Without a stick mover or a pilot in slot 0 it returns false and leaves both outputs untouched.
// The mutex is held to the end and is not recursive: nothing called from here may reach
// SetStickMover, GetStickMover or SetStickMoverPositions.
bool qzsim_programframehost::GetStickValues(double* values, int32_t& transmitterMode)
{
    const std::lock_guard<std::mutex> lock(s_StickMoverMutex);
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (s_StickMover == nullptr || pilot == nullptr)
    {
        return false;
    }
    const qzscenemodel* aircraft = m_Scene != nullptr ? m_Scene->FindModel(pilot->GetAircraftId()) : nullptr;
    const uint32_t flags = aircraft != nullptr ? uint32_t(aircraft->model_flags) : 0u;
    const int32_t kind = modelinformation::StickFunctionKind(flags);
    const qzcontroller_rc* controller = pilot->GetController();
    for (int32_t axis = 0; axis < 4; ++axis)
    {
        // Stick codes start at 1 while the array starts at 0. Without a controller the sticks are
        // reported as 0, and the call still succeeds.
        values[axis] = controller != nullptr ? StickOutput(*controller, axis + 1, kind) : 0.0;
    }
    transmitterMode = qzguiviewwindow_transmitter::GetShownDisplayMode();
    // Under the trainer the sticks follow what it applies, not what the pilot holds; its sets come by displayed axis.
    double applied[qztransmittersticks::kAxisCount];
    double own[qztransmittersticks::kAxisCount];
    if (controller != nullptr &&
        qzguiviewwindow_transmitter::ReadTrainerSets(*pilot, kind, transmitterMode, applied, own))
    {
        for (int32_t code = 1; code <= qztransmittersticks::kAxisCount; ++code)
        {
            // Turns the display order back into code order. If the shown mode puts code 3 on axis
            // 1, values[2] takes applied[1]. A code that has no axis, given as a negative number,
            // keeps the controller output written above.
            const int32_t axis = qztransmittersticks::AxisOfCode(qztransmittersticks::ValidMode(transmitterMode), code);
            if (axis >= 0)
            {
                values[code - 1] = applied[axis];
            }
        }
    }
    return true;
}

void qzsim_programframehost::SetStickMoverPositions(const double* positions)
{
    const std::lock_guard<std::mutex> lock(s_StickMoverMutex);
    if (s_StickMover != nullptr)
    {
        // Reads four positions, so the array must hold that many. The call runs under the lock,
        // and an exchange of the mover waits until it is done.
        s_StickMover->SetPositions(positions[0], positions[1], positions[2], positions[3]);
    }
}

double qzsim_programframehost::GetCrashRestartDelay() const
{
    // Stands only while there is no configuration; otherwise the setting replaces it.
    double delay = 3.0;
    if (m_Config != nullptr)
    {
        m_Config->Read([&delay](const qzsettings_sim& settings) { delay = settings.crash_restart_delay; });
    }
    return delay;
}

void qzsim_programframehost::ResetModel(const qzsim_activepilot& pilot)
{
    if (qzsimplayer* player = qzsim::GetPlayer(pilot.slot))
    {
        player->ResetModel(false, 0, true);
    }
}

void qzsim_programframehost::ExecuteCommands()
{
    qzsim::GetCommandQueue().Execute();
}

qzscenemodel* qzsim_programframehost::GetLauncher()
{
    return qzsim::GetAuxiliaryModel(qzsim_main::kLauncher);
}

double qzsim_programframehost::GetLaunchTime() const
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    return main != nullptr ? main->launch_time : 0.0;
}

double qzsim_programframehost::GetSimulationSpeed() const
{
    double speed = 1.0;
    if (m_Config != nullptr)
    {
        m_Config->Read([&speed](const qzsettings_sim& settings) { speed = settings.simulation_speed; });
    }
    return speed;
}

void qzsim_programframehost::BeginMouseSteering()
{
    qzsim::BeginMouseSteering();
}

void qzsim_programframehost::PairHulls(qzcontactsolver* a, qzcontactsolver* b)
{
    qzcollision_PairHulls(a, b);
}

namespace qzsim
{
void SetModelFunctionsRefresh(void (*refresh)(qzsimplayer& pilot))
{
    s_ModelFunctionsRefresh = refresh;
}

// Takes no ownership; null detaches the mover. Once this returns, SetStickMoverPositions no longer
// uses the former mover, so an owner has to call it before deleting one.
void SetStickMover(qzsysasm_stickmover* mover)
{
    const std::lock_guard<std::mutex> lock(s_StickMoverMutex);
    s_StickMover = mover;
}

qzsysasm_stickmover* GetStickMover()
{
    // The lock covers the read of the pointer only, not what the caller then does with it.
    const std::lock_guard<std::mutex> lock(s_StickMoverMutex);
    return s_StickMover;
}
} // namespace qzsim

namespace
{
qzsim_programframehost::mastertime (*s_MasterTimeSource)(double& time) = nullptr;
} // namespace

void qzsim_programframehost::SetMasterTimeSource(mastertime (*source)(double& time))
{
    s_MasterTimeSource = source;
}

// Computes one ocean level and hands it to the scenery, the scene and the physics environment, so
// that drawing and floating agree. Nothing happens without a scenery.
void qzsim_programframehost::UpdateWaterLevel(double simulationTime, bool modal, bool paused)
{
    qzscenery* scenery = qzsim::GetScenery();
    if (scenery == nullptr)
    {
        return;
    }
    // Every simulator of a session shows the master's ocean, even while its own simulation stands.
    double time = simulationTime;
    // The source may overwrite the time through its reference, and its answer tells whose time it
    // is. Without a source the simulator's own time stands.
    const mastertime whose = s_MasterTimeSource != nullptr ? s_MasterTimeSource(time) : mastertime::own;
    // A scenery just loaded gets its level even while the flight stands: its ocean would keep the last one's.
    const bool newScenery = m_WaterScenery != scenery;
    // For a scenery seen before, an unknown master time skips the update, and the simulator's own
    // time skips it while a modal window is open or the flight is paused. With any other answer
    // the level moves on even during a pause: with paused set, own returns here and a master's
    // time does not.
    if (!newScenery && (whose == mastertime::unknown || (whose == mastertime::own && (modal || paused))))
    {
        return;
    }
    // Marked only once the update goes ahead, so the exception for a new scenery applies to a
    // single call.
    m_WaterScenery = scenery;
    const double level = qzscene::ComputeOceanLevel(scenery->ocean_level_base, scenery->ocean_level_delta, time);
    scenery->SetWaterLevel(level);
    if (m_Scene != nullptr)
    {
        m_Scene->SetOceanLevel(level);
    }
    // The frame step never overlaps the physics step, so the floats read one level for a whole step.
    if (scenery->has_ocean && qzsimenvironment::HasSceneryWater())
    {
        qzsimenvironment::SetSceneryWater(true, level);
    }
}

void qzsim_programframehost::UpdateAirData(const qzsim_activepilot& pilot, double frameStamp, double physicsTime)
{
    const qzmodel* model = pilot.aircraft != nullptr ? pilot.aircraft->model : nullptr;
    aircraft* airData = model != nullptr ? model->GetAirData() : nullptr;
    const telemetry* hub = model != nullptr ? model->GetTelemetry() : nullptr;
    const rigidbody* body = hub != nullptr ? hub->GetBody() : nullptr;
    // A missing link anywhere in the chain above ends in a null here. Air data that is not null
    // also proves that pilot.aircraft is not null, which is why the access below needs no test of
    // its own.
    if (airData == nullptr || body == nullptr)
    {
        return;
    }
    // The frame keeps its last physics time through a pause; a halted aircraft's stall must not build or fade.
    airData->UpdateAirData(body->GetPosition(), frameStamp, pilot.aircraft->active != 0 ? physicsTime : 0.0);
}

void qzsim_programframehost::AddFlightTime(const qzsim_activepilot& pilot, double seconds)
{
    if (m_AircraftTimes == nullptr || pilot.slot < 0 || pilot.slot > 1)
    {
        return;
    }
    // The time is booked under the model chosen in the slot's settings, not under the model in the
    // scene. The slot has been checked by then, as it selects the settings entry.
    const qzstring& folder = qzsim::GetSettings().GetModelSettings(pilot.slot).model;
    if (!folder.IsEmpty())
    {
        m_AircraftTimes->AddTime(folder, seconds);
    }
}

void qzsim_programframehost::AddSceneryTime(double frameTime)
{
    const qzscenery* scenery = qzsim::GetScenery();
    // A scenery without a name is not counted, since the name is the key of its time.
    if (m_SceneryTimes != nullptr && scenery != nullptr && !scenery->GetName().IsEmpty())
    {
        m_SceneryTimes->AddTime(scenery->GetName(), frameTime);
    }
}

void qzsim_programframehost::UpdateWind(const qzsim_activepilot& pilot0)
{
    // The cast gives null both when no wind is current and when the current one is of another
    // type, so thermals are updated only for a scenery's wind.
    auto* wind = dynamic_cast<qzscenery_windinterface*>(qzwindinterface::GetCurrent());
    if (wind == nullptr || pilot0.aircraft == nullptr)
    {
        return;
    }
    const qzscenemodel_state& state = pilot0.aircraft->state;
    // Without a scene the light is taken to come along the vertical axis.
    const qzvector3d light = m_Scene != nullptr ? m_Scene->light_direction : qzvector3d{0.0, 0.0, 1.0};
    wind->UpdateThermals(state.position, state.velocity, light, pilot0.aircraft->radius);
}

void qzsim_programframehost::UpdateFixedViewOptions(const qzsim_activepilot& pilot)
{
    if (qzsimplayer* player = qzsim::GetPlayer(pilot.slot))
    {
        // The configuration is handed on as it is, null included.
        player->ApplyFixedViewOptions(m_Config);
    }
}
