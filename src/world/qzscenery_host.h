#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

struct qzfile_chunkref;
class qzsceneryconditions;
class qzscenery_extension;

// What the scenery code needs of the program around it: the load screen, the front end's language, settings,
// sound, the user folder, the simulator's conditions and flight-time files, the players, and the contest
// objects made from a definition. The program installs one implementation once those subsystems exist; until
// then, and in tests without a fake, the built-in defaults below answer (each does nothing, sound is off,
// settings keep their defaults, there is no user folder). Render thread only.
class qzscenery_host
{
public:
    qzscenery_host() = default;
    qzscenery_host(const qzscenery_host&) = delete;
    qzscenery_host& operator=(const qzscenery_host&) = delete;
    virtual ~qzscenery_host() = default;

    // The installed host, or the built-in defaults when none is; never null. Installing replaces the previous
    // one (not owned); null goes back to the defaults.
    static qzscenery_host& Get();
    static void Set(qzscenery_host* host);

    // The load screen's progress text, replaced under the load screen's lock while it is shown. Default: nothing.
    virtual void SetLoadScreenText(const qzstring& text);
    // The front end's two-letter language code. Default: "en".
    virtual qzstring GetLanguageCode() const;
    // The contest objects (runways, pads, courses, fields) read from a definition; the host makes the new record
    // the shared current one. Owned by the caller; null: none (the default).
    virtual qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition);
    // The heli precision course for a definition that has one; it reads its course as a listener. Owned by the
    // caller; null: none (the default).
    virtual qzscenery_extension* CreateHeliCourse(const qzfile_chunkref& definition);

    // Both players' recordings and playbacks stop, and the recording window shows its stopped state.
    virtual void StopRecordingAndPlayback();
    // The load screen shows the text; nests with EndLoadScreen.
    virtual void BeginLoadScreen(const qzstring& text);
    virtual void EndLoadScreen();
    // The setting "sound_on", read under the settings lock. Default: false.
    virtual bool IsSoundOn() const;
    // Every playing sound stops until ResumeSound.
    virtual void SuspendSound();
    virtual void ResumeSound();
    // The setting "scenery": the name of the scenery loaded last.
    virtual void SetSceneryName(const qzstring& name);
    // The user data folder ending in "/", where a "scenery/" folder may hold the user's own sceneries.
    // Default: empty, no user folder.
    virtual qzstring GetUserDataFolder() const;
    // Writes the flight times kept per scenery to the configuration file of the stem.
    virtual void SaveFlightTimes(const qzstring& stem);
    // Writes the current conditions to the current scenery's conditions file, or reads them from the file of
    // the named scenery.
    virtual void SaveSceneryConditions();
    virtual void LoadSceneryConditions(const qzstring& sceneryName);
    // Applies the current conditions (wind, visibility, clouds, time of day).
    virtual void ApplyConditions();
    // The current conditions. Default: the scenery's default conditions.
    virtual qzsceneryconditions GetCurrentConditions() const;
    // The setting "time_of_day" (fraction of the day). Default: 0.
    virtual double GetTimeOfDay() const;
    // The settings "graphics_trees_enabled" and "graphics_quality_tree". Defaults: true and 1.
    virtual bool AreTreesEnabled() const;
    virtual int32_t GetTreeQuality() const;
    // Deletes the scenery-dependent helper objects of the players whose model stands in the scene.
    virtual void DeletePlayersSceneryHelpers();
};
