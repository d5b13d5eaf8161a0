#pragma once
#include <cstdint>
#include <vector>

class qzguiobject;
class qzsimplayer;

// What the menu bar's entries call in the simulator and in the simulator GUI's shared state, gathered in one place
// so that the bar reads as a table of entries. Render thread only.
namespace qzsimgui::menucommands
{
// Session-locked items are disabled while a multiplayer session runs; conditions items unless this simulator
// sets the session's weather.
void AddSessionLocked(qzguiobject* item);
void AddConditions(qzguiobject* item);
const std::vector<qzguiobject*>& GetSessionLocked();
const std::vector<qzguiobject*>& GetConditions();
void ClearLists();

// Whether the simulation was paused when the editor opened, for the editor's accept and close.
void RememberPauseAtEdit(bool paused);
bool WasPausedAtEdit();

// Posted for the next command pass; a full command arena drops them.
void PostRemovePlayer2Aircraft();
// Runs the load-recording hook with the pilot.
void PostLoadRecording(qzsimplayer* pilot);

void BackToMainMenu();
void SetSplitscreen(int32_t mode);
void ToggleFlightPath(int32_t slot);
void ClearFlightPath(int32_t slot);
void ToggleVirtualGrid(int32_t slot);
void TogglePositionGuide(int32_t slot);
void ToggleF3AGrid(int32_t slot);
void ToggleSmoke();
void ToggleSunGlare();
void ToggleFpsDisplay();
} // namespace qzsimgui::menucommands
