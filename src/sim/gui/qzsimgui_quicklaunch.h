#pragma once
#include <cstdint>

class qzguiquicklaunch;

// The quick launch bar: the ring of large icons the right mouse button brings up anywhere on the simulator screen,
// with the menu bar's most used actions and three icons of four choices each; and the per-pilot info-window
// toggles that the bar, the View menu and the info windows post. Render thread only.
namespace qzsimgui
{
// Builds the bar on the GUI root, closed; nothing without a GUI root. The right-button press on the screen opens
// it, a click on the screen closes it.
qzguiquicklaunch* CreateQuickLaunchBar();

// Each posts a command that toggles that info window of the pilot in the slot; nothing for a slot above 1 or
// without a pilot, or when the command arena is full.
void PostToggleFlightInfo(int32_t slot);
void PostToggleModelView(int32_t slot);
void PostToggleVario(int32_t slot);
void PostToggleCompass(int32_t slot);
void PostToggleTransmitter(int32_t slot);
void PostToggleModelFunctions(int32_t slot);
void PostToggleSpeed(int32_t slot);
} // namespace qzsimgui
