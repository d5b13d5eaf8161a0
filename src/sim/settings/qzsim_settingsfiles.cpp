/*
 * Moves settings between records in memory and files in the user's configuration folder. Each
 * public loader or saver builds a path, hands a record and its type to Load or Save, and deals
 * with the outcome. Loads fill a scratch or staging record first and reach the live one only on
 * success, since a failed read can leave its target half filled. The scenery and player staging
 * records are shared between loading and saving, so they are filled afresh before each use.
 */
#include "sim/settings/qzsim_settingsfiles.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/config_player.h"
#include "sim/settings/config_scenery.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzsceneryconditions_scenery.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr qzstring_view kSettingsFilesModule = "qzsim";

// The configuration folder + the parts, appended as they are: the folder already ends in "/".
qzstring_path ConfigPath(const qzstring& middle, const char* suffix)
{
    qzstring_path path = qzstring_path::ConstructFromString(qzsim::GetUserConfigFolder());
    path.Append(middle);
    path.AppendChars(64, suffix);
    return path;
}

// The object must be the record that type describes, as void* hides a mismatch. On false it may
// hold part of the file, so callers pass a record they can discard.
bool Load(const qzstring_path& path, qztype& type, void* object)
{
    qz2file file;
    if (file.LoadFile(path, {&type, object}))
    {
        return true;
    }
    qzsysdebug::Debug(false, kSettingsFilesModule,
                      "WARNING: settings file '%s' could not be read; its values are not used\n", path);
    return false;
}

void Save(const qzstring_path& path, qztype& type, void* object)
{
    qz2file file;
    if (!file.SaveFile(path, {&type, object}, qzsysfile_access::OwnerOnly))
    {
        qzsysdebug::Debug(true, kSettingsFilesModule, "(writing settings file '%s' failed)\n", path);
    }
}

// Contests index the high-score lists up to their fixed length, whatever a file held.
void KeepHighScoreCount(qzlist<double>& scores, const qzstring_path& path)
{
    if (scores.GetCount() == qzsettings_simulator::kHighScoreCount)
    {
        return;
    }
    qzsysdebug::Debug(false, kSettingsFilesModule, "WARNING: %u high scores in '%s'; kept at %u\n",
                      uint32_t(scores.GetCount()), path, uint32_t(qzsettings_simulator::kHighScoreCount));
    // Entries go from the back, so the first ones survive: with a length of 64, 70 scores lose the
    // last 6 and 10 scores gain 54 zeros.
    while (scores.GetCount() > qzsettings_simulator::kHighScoreCount)
    {
        scores.PopBack();
    }
    while (scores.GetCount() < qzsettings_simulator::kHighScoreCount)
    {
        scores.PushBack(0.0);
    }
}

bool AllFinite(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            return false;
        }
    }
    return true;
}

// Every value a player file can set; a position that is not a number would restart the aircraft every frame.
bool IsFiniteStart(const start_position& p)
{
    const double vectors[] = {p.acft_position.x,   p.acft_position.y,  p.acft_position.z,  p.acft_angle,
                              p.winch_position.x,  p.winch_position.y, p.winch_position.z, p.pulley_position.x,
                              p.pulley_position.y, p.pulley_position.z};
    return AllFinite(vectors, std::size(vectors)) && AllFinite(p.viewer_matrix.m, std::size(p.viewer_matrix.m)) &&
           AllFinite(p.winch_orientation.m, std::size(p.winch_orientation.m)) &&
           AllFinite(p.pulley_orientation.m, std::size(p.pulley_orientation.m));
}
} // namespace

namespace qzsim
{
void LoadMainSettings(const qzstring& userFolder, bool readFile, const qzstring&)
{
    qzsettings_simulator& settings = GetSettings();
    {
        qzsettings_simulator defaults;
        settings.MoveAssign(defaults);
    }
    settings.user_folder = userFolder;
    const qzstring_path path = ConfigPath(qzstring(), "main.mcf");
    // A missing or empty file is passed over without a warning and leaves the defaults.
    if (readFile && qzsysfile_GetFileSize(path) > 0)
    {
        // Read into a copy, so that a file that fails half-way leaves nothing but defaults.
        qzsettings_simulator loaded;
        // Starting from the reset settings lets a key absent from the file keep its default, and
        // carries along the user folder set above.
        loaded.Assign(settings);
        if (Load(path, qzsettings_simulator::GetType(), &loaded))
        {
            settings.MoveAssign(loaded);
        }
    }
    // Runs whether or not a file was read, so default and loaded choices go through the same step.
    settings.model_settings0.Normalize();
    settings.model_settings1.Normalize();
}

void SaveMainSettings()
{
    Save(ConfigPath(qzstring(), "main.mcf"), qzsettings_simulator::GetType(), &GetSettings());
    SaveSceneryConditions();
}

void LoadSceneryConditions(const qzstring& sceneryName)
{
    const qzstring_path path = ConfigPath(qzstring("scenery_").Concat(sceneryName), ".qzc");
    qzsettings_simulator& staging = config_scenery::GetStaging();
    // The whole record is copied back at the end, so it must first hold the current values;
    // otherwise fields the file does not set would come back with leftovers from an earlier load
    // or save.
    staging.Assign(GetSettings());
    if (qzsysfile_GetFileSize(path) < 0)
    {
        // A scenery never flown before starts at its own default time of day: a fresh settings record holds
        // midnight, which would open the first flight in the dark.
        GetSettings().time_of_day = qzsceneryconditions_scenery::Get().time_of_day;
        return;
    }
    // An empty file is handed to the loader too, which reports it as damaged.
    if (!Load(path, config_scenery::GetType(), &staging))
    {
        // The current settings are still untouched here, time of day included; the next use
        // overwrites the half-filled staging record.
        return;
    }
    KeepHighScoreCount(staging.hiscores, path);
    KeepHighScoreCount(staging.hiscores_heli_precision, path);
    GetSettings().Assign(staging);
}

void SaveSceneryConditions()
{
    qzsettings_simulator& settings = GetSettings();
    qzsettings_simulator& staging = config_scenery::GetStaging();
    staging.Assign(settings);
    Save(ConfigPath(qzstring("scenery_").Concat(settings.scenery), ".qzc"), config_scenery::GetType(), &staging);
}

void LoadFlightTimes(const qzstring& stem, qzflighttimes& record)
{
    const qzstring_path path = ConfigPath(stem, ".mcf");
    if (qzsysfile_GetFileSize(path) <= 0)
    {
        return;
    }
    qzflighttimes loaded;
    if (Load(path, qzflighttimes::GetType(), &loaded))
    {
        // Swapping only after a complete read keeps the old list when the file is damaged; the
        // record's other fields are not touched.
        record.flight_times.Swap(loaded.flight_times);
    }
}

void SaveFlightTimes(const qzstring& stem, qzflighttimes& record)
{
    Save(ConfigPath(stem, ".mcf"), qzflighttimes::GetType(), &record);
}

void LoadPlayerConfig(qzsimplayer* player, config_player& record, const start_position*& startPosition,
                      const qzstring& path)
{
    const qzstring_path file = qzstring_path::ConstructFromString(path);
    if (qzsysfile_GetFileSize(file) <= 0)
    {
        return;
    }
    config_player_slot& staging = config_player::GetStaging();
    // Owner and record must be in place before Load, which works through this shared slot; fields
    // the file does not set then keep the pilot's present values. The owner is cleared on success
    // and failure alike, so no player pointer stays behind.
    staging.owner = player;
    staging.record.Assign(record);
    const bool loaded = Load(file, config_player::GetType(), &staging);
    staging.owner = nullptr;
    if (!loaded)
    {
        return;
    }
    record.Assign(staging.record);
    const start_position& special = record.special_start_position;
    if (!IsFiniteStart(special))
    {
        qzsysdebug::Debug(false, kSettingsFilesModule, "WARNING: start position in '%s' is not finite; not used\n",
                          file);
        return;
    }
    const qzvector3d& p = special.acft_position;
    // Compares the squared length, so 0.01 stands for 0.1: (0.3, 0, 0) gives 0.09 and is taken,
    // (0.05, 0, 0) gives 0.0025 and is not.
    if (p.x * p.x + p.y * p.y + p.z * p.z > 0.01)
    {
        // This points into record, so record must outlive the pointer, and a later load into it
        // changes the start position too.
        startPosition = &special;
    }
}

void SavePlayerConfig(qzsimplayer* player, const config_player& record, const start_position* startInUse,
                      const qzstring& path)
{
    config_player_slot& staging = config_player::GetStaging();
    staging.owner = player;
    // The start position is replaced in the staging copy, which leaves the caller's record as it
    // was.
    staging.record.Assign(record);
    if (startInUse != nullptr)
    {
        staging.record.special_start_position = *startInUse;
    }
    Save(qzstring_path::ConstructFromString(path), config_player::GetType(), &staging);
    staging.owner = nullptr;
}
} // namespace qzsim
