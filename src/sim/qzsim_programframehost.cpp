#include "sim/qzsim_programframehost.h"

#include "core/qzsystimer.h"
#include "physics/collision/qzcollision_pairhulls.h"
#include "scene/qzscene.h"
#include "scene/qzscenemodel.h"
#include "shell/module_config.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

qzsim_programframehost::qzsim_programframehost(module_config* config, qzscene* scene)
    : m_Config(config)
    , m_Scene(scene)
{
}

double qzsim_programframehost::GetClock() const
{
    return qzsystimer::GetTime();
}

int32_t qzsim_programframehost::GetMouseSteeringPlayer() const
{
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

void qzsim_programframehost::UpdateControllers()
{
    const qzsim_frame& frame = qzsim_frame::Get();
    qzcontrollers_update(frame.frame_time, frame.simulation_time);
}

double qzsim_programframehost::GetCrashRestartDelay() const
{
    double delay = 3.0;
    if (m_Config != nullptr)
    {
        m_Config->Read([&delay](const qzsettings_sim& settings) { delay = settings.crash_restart_delay; });
    }
    return delay;
}

void qzsim_programframehost::ResetModel(const qzsim_activepilot& pilot)
{
    // TODO: the full reset (launch aids, the viewer's own reset) comes with the launch aids; until then a crashed
    // aircraft goes back to its start position, which clears the crash.
    qzsimplayer* player = qzsim::GetPlayer(pilot.slot);
    if (player != nullptr)
    {
        player->ResetPosition(player->GetStartPosition());
    }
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
