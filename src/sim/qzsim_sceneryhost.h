#pragma once
#include "world/qzscenery_host.h"

class module_config;

// The simulator's answers to the scenery code: the program-wide settings (under the settings mutex), the
// simulator settings and conditions files, the user folder, and the contest objects and heli precision courses
// through the program's scenery hooks. What belongs to parts still to come (load screen, language, sound suspension,
// flight-time tables, the players' helpers) keeps the built-in defaults. Render thread only.
class qzsim_sceneryhost : public qzscenery_host
{
public:
    // config: the program's configuration object, not owned; null answers the settings' defaults.
    explicit qzsim_sceneryhost(module_config* config);

    // Made by the installed hook (qzsim_sceneryhooks); null without one.
    qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition) override;
    qzscenery_extension* CreateHeliCourse(const qzfile_chunkref& definition) override;
    bool IsSoundOn() const override;
    void SetSceneryName(const qzstring& name) override;
    qzstring GetUserDataFolder() const override;
    void SaveSceneryConditions() override;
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
};
