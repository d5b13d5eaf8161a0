#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>
#include <ctime>

class qzsimplayer;

// The recording window's operations on the files of the user's recordings folder. File names are one plain
// name inside that folder (".trf" added to a saved name that lacks it); anything else is refused with a log
// line. Render thread only.
namespace qzsim
{
// Loads the named recording for the pilot of the slot at the next command step.
void PostLoadRecording(int32_t slot, const qzstring& fileName);
// Saves what the pilot's recorder holds with the pilot's aircraft, the scenery and the description; false when
// the pilot has no recorder or is recording (logged; the recording goes on), the name is refused or the file
// could not be written.
bool SaveRecording(qzsimplayer& pilot, const qzstring& fileName, const qzstring& description);
// Deletes a regular ".trf" file inside the recordings folder, named by its path or file name.
bool DeleteFile(const qzstring& path);
// The recordings folder's path of a file name; empty (logged) when the name is not one plain ".trf" name.
qzstring GetRecordingPath(const qzstring& fileName);
// Local time as the format gives it, at most 127 characters.
qzstring FormatLocalTime(const char* format, std::time_t when);
} // namespace qzsim
