#pragma once

class config_player;
class qzflighttimes;
class qzsimplayer;
class qzstring;
class start_position;

// The simulator's settings files in the user's configuration folder (qzsim::GetUserConfigFolder): main.mcf,
// "scenery_" + name + ".qzc", the pilots' player files and the two flight-time lists. Written in the text
// property form through a temporary file; files made here are readable by their owner alone, since main.mcf
// holds the voice-chat identity and key pair. Nothing is returned: a damaged or missing file logs (when it
// exists) and leaves the defaults or the values held before. The scenery and player files go through the
// staging records their keys are bound to, so these run on the render thread, one at a time.
namespace qzsim
{
// Resets the current settings to their defaults (user folder: userFolder), reads main.mcf when readFile is
// set and normalises both aircraft choices. The last text is not used.
void LoadMainSettings(const qzstring& userFolder, bool readFile, const qzstring& unused);
// Writes main.mcf and then the current scenery's conditions file.
void SaveMainSettings();

// Reads the time of day, conditions and high scores of that scenery into the current settings; an empty file
// counts as damaged. High-score lists are kept at 64 entries.
void LoadSceneryConditions(const qzstring& sceneryName);
void SaveSceneryConditions(); // for the current settings' `scenery`

// stem: "flighttime_aircraft" or "flighttime_scenery"; the file is stem + ".mcf". A file that is read
// replaces the list; otherwise the list stays as it was.
void LoadFlightTimes(const qzstring& stem, qzflighttimes& record);
void SaveFlightTimes(const qzstring& stem, qzflighttimes& record);

// Reads a pilot's file at path into its record. The special start position becomes the pilot's start
// position (startPosition points to it) when it lies more than 0.1 from the origin and is finite throughout;
// otherwise the pilot keeps the one chosen from the scenery.
void LoadPlayerConfig(qzsimplayer* player, config_player& record, const start_position*& startPosition,
                      const qzstring& path);
// Writes a pilot's record to path, with startInUse (the pilot's start position, or the scenery's first one)
// as its special start position; null keeps the record's own.
void SavePlayerConfig(qzsimplayer* player, const config_player& record, const start_position* startInUse,
                      const qzstring& path);
} // namespace qzsim
