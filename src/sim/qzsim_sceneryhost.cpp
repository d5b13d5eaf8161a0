#include "sim/qzsim_sceneryhost.h"

#include "shell/module_config.h"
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
