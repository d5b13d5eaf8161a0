#include "sim/qzsim_sceneryhost.h"

#include "core/strings/qzstring_u8.h"
#include "shell/loadscreen.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_extrashost.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_sceneryhooks.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "system/qzsyssound.h"

qzsim_sceneryhost::qzsim_sceneryhost(module_config* config)
    : m_Config(config)
{
}

qzscenery_extension* qzsim_sceneryhost::CreateContestObjects(const qzfile_chunkref& definition)
{
    const auto create = qzsim_sceneryhooks::Get().create_contest_objects;
    return create != nullptr ? create(definition) : nullptr;
}

qzscenery_extension* qzsim_sceneryhost::CreateHeliCourse(const qzfile_chunkref& definition)
{
    const auto create = qzsim_sceneryhooks::Get().create_heli_course;
    return create != nullptr ? create(definition) : nullptr;
}

bool qzsim_sceneryhost::IsSoundOn() const
{
    return m_Config != nullptr ? m_Config->GetSoundOn() : qzsettings_sim().sound_on;
}

void qzsim_sceneryhost::SetSceneryName(const qzstring& name)
{
    qzsim::GetSettings().scenery = name;
}

qzstring qzsim_sceneryhost::GetUserDataFolder() const
{
    return qzsim::GetUserFolder();
}

void qzsim_sceneryhost::SaveFlightTimes(const qzstring& stem)
{
    if (m_SceneryTimes != nullptr)
    {
        qzsim::SaveFlightTimes(stem, *m_SceneryTimes);
    }
}

void qzsim_sceneryhost::SaveSceneryConditions()
{
    // The scenery is about to go: its contests' best results go into the conditions first.
    qzsim::GetExtrasHost().UnregisterSceneryObjects();
    qzsim::SaveSceneryConditions();
}

void qzsim_sceneryhost::LoadSceneryConditions(const qzstring& sceneryName)
{
    qzsim::LoadSceneryConditions(sceneryName);
}

void qzsim_sceneryhost::ApplyConditions()
{
    // A copy: the apply assigns into the record it would otherwise read from.
    const qzsceneryconditions current = qzsim::GetSettings().conditions;
    qzsim::ApplyConditions(current);
}

qzsceneryconditions qzsim_sceneryhost::GetCurrentConditions() const
{
    return qzsim::GetSettings().conditions;
}

double qzsim_sceneryhost::GetTimeOfDay() const
{
    return qzsim::GetSettings().time_of_day;
}

bool qzsim_sceneryhost::AreTreesEnabled() const
{
    bool enabled = qzsettings_sim().graphics_trees_enabled;
    if (m_Config != nullptr)
    {
        m_Config->Read([&](const qzsettings_sim& settings) { enabled = settings.graphics_trees_enabled; });
    }
    return enabled;
}

int32_t qzsim_sceneryhost::GetTreeQuality() const
{
    int32_t quality = qzsettings_sim().graphics_quality_tree;
    if (m_Config != nullptr)
    {
        m_Config->Read([&](const qzsettings_sim& settings) { quality = settings.graphics_quality_tree; });
    }
    return quality;
}

void qzsim_sceneryhost::StopRecordingAndPlayback()
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // A recording of the old scenery is over: nothing is left to play back, and the recording centre says so.
        qzsimgui::RecordReset(qzsim::GetPlayer(slot));
        if (qzsimplayer* pilot = qzsim::GetPlayer(slot))
        {
            qzsim::GetRecordingHost().SetWindowState(*pilot, 1);
        }
    }
}

void qzsim_sceneryhost::BeginLoadScreen(const qzstring& text)
{
    if (m_LoadScreen == nullptr && m_LoadScreenSource)
    {
        m_LoadScreen = m_LoadScreenSource();
    }
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->Begin(text);
        ++m_OpenRequests;
    }
}

void qzsim_sceneryhost::EndLoadScreen()
{
    // Only its own requests: one the front end holds around the load stays open.
    if (m_LoadScreen == nullptr || m_OpenRequests <= 0)
    {
        return;
    }
    m_LoadScreen->End();
    if (--m_OpenRequests == 0)
    {
        m_LoadScreen = nullptr;
    }
}

void qzsim_sceneryhost::SetLoadScreenText(const qzstring& text)
{
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->SetText(text);
        // Nothing else draws until the load ends: the scenery's name would never be seen.
        m_LoadScreen->Draw();
    }
}

qzstring qzsim_sceneryhost::GetLanguageCode() const
{
    qzstring_u8 language("en");
    if (m_Config != nullptr)
    {
        m_Config->Read([&language](const qzsettings_sim& settings) { language = settings.language; });
    }
    return qzstring::ConstructFromBytes(language);
}

void qzsim_sceneryhost::SuspendSound()
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    if (sound != nullptr && sound->IsEnabled())
    {
        sound->Disable();
        m_SoundSuspended = true;
    }
}

void qzsim_sceneryhost::ResumeSound()
{
    // Sound silenced before the load (a paused flight) stays silent.
    if (!m_SoundSuspended)
    {
        return;
    }
    m_SoundSuspended = false;
    qzsyssound* sound = qzsyssound::GetCurrent();
    if (sound != nullptr && !sound->IsEnabled())
    {
        sound->Enable();
    }
}

void qzsim_sceneryhost::DeletePlayersSceneryHelpers()
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        qzsimplayer* pilot = qzsim::GetPlayer(slot);
        if (pilot == nullptr || qzsim::FindSceneModel(pilot->GetAircraftId()) == nullptr)
        {
            continue;
        }
        // A trail across the old scenery and grids placed over its ground mean nothing in the new one.
        pilot->ClearFlightPath();
        pilot->HideVirtualGrid();
        pilot->HideF3AGrid();
    }
}
