#pragma once
#include "core/memory/qzfunction.h"
#include "world/qzscenery_host.h"

#include <cstdint>
#include <utility>

class loadscreen;
class module_config;
class qzflighttimes;

// The simulator's answers to the scenery code: the program-wide settings and language (under the settings mutex),
// the front end's load screen, the sound system, the simulator settings and conditions files, the user folder, the
// pilots' aids, the scenery flight times, and the contest objects and heli precision courses through the program's
// scenery hooks. Render thread only.
class qzsim_sceneryhost : public qzscenery_host
{
public:
    // config: the program's configuration object, not owned; null answers the settings' defaults.
    explicit qzsim_sceneryhost(module_config* config);

    // Where the load screen comes from (the front end's, which exists only once the simulator starts); asked at
    // each load. Unset or null: nothing is shown.
    void SetLoadScreen(qzfunction<loadscreen*()> source) { m_LoadScreenSource = std::move(source); }

    // The load screen shows the text while a scenery loads; the definition's reader replaces it with the
    // scenery's name, drawn at once.
    void BeginLoadScreen(const qzstring& text) override;
    void EndLoadScreen() override;
    void SetLoadScreenText(const qzstring& text) override;
    // The setting "language"; "en" without a configuration object.
    qzstring GetLanguageCode() const override;
    // Every playing sound stops while the scenery loads; Resume switches on again only what Suspend switched off.
    void SuspendSound() override;
    void ResumeSound() override;
    // The trail and both grids of each pilot whose aircraft stands in the scene go with the old scenery.
    void DeletePlayersSceneryHelpers() override;

    // Made by the installed hook (qzsim_sceneryhooks); null without one.
    qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition) override;
    qzscenery_extension* CreateHeliCourse(const qzfile_chunkref& definition) override;
    bool IsSoundOn() const override;
    void SetSceneryName(const qzstring& name) override;
    qzstring GetUserDataFolder() const override;
    void SaveSceneryConditions() override;

    // The scenery table's seconds, before the scenery is left (not owned; null: nothing is saved).
    void SetFlightTimes(qzflighttimes* sceneryTimes) { m_SceneryTimes = sceneryTimes; }

    void SaveFlightTimes(const qzstring& stem) override;
    void LoadSceneryConditions(const qzstring& sceneryName) override;
    // The current conditions through the simulator's own apply (clouds included).
    void ApplyConditions() override;
    qzsceneryconditions GetCurrentConditions() const override;
    double GetTimeOfDay() const override;
    bool AreTreesEnabled() const override;
    int32_t GetTreeQuality() const override;
    // Both pilots stop recording and playing back, and their recorded length is reset.
    void StopRecordingAndPlayback() override;

private:
    module_config* m_Config;
    qzfunction<loadscreen*()> m_LoadScreenSource;
    loadscreen* m_LoadScreen = nullptr;      // not owned; the one the open requests began on
    int32_t m_OpenRequests = 0;              // begun on it and not yet ended
    bool m_SoundSuspended = false;           // Suspend switched the sound system off
    qzflighttimes* m_SceneryTimes = nullptr; // not owned
};
