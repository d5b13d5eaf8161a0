#pragma once
#include <cstdint>

class qzguiobject;
class qzsimplayer;

// What the menu bar and the quick launch bar share of the simulator GUI: its lists, its window slots, the pickers
// and the posted commands. Render thread only.
namespace qzsimgui::menucommands
{
// Onto the simulator GUI's session-locked list (disabled while a multiplayer session runs) and its conditions list
// (disabled in a session unless this simulator sets the weather).
void AddSessionLocked(qzguiobject* item);
void AddConditions(qzguiobject* item);

// Posted for the next command pass; a full command arena drops them.
void PostRemovePlayer2Aircraft();
// Runs the load-recording hook with the pilot.
void PostLoadRecording(qzsimplayer* pilot);

// The aircraft picker for pilot 0 or 1; the scenery picker with the current scenery's name.
void OpenAircraftPicker(int32_t pilot);
void OpenSceneryPicker();

// Event 32 to the window in that slot of the simulator GUI; nothing while the slot is empty.
void OpenRecordingCentre();
void OpenMultiplayerHost();
void OpenMultiplayerJoin();
} // namespace qzsimgui::menucommands
