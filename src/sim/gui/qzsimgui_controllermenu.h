#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

class qzguiitem;
class qzguipulldown;
class qzguipulldownselector;
class qzguiradiogroup;
class qzguitext;
class qzsimplayer;

// The menu bar's Controller menu: for each pilot slot a header, the first eight connected controllers to choose
// from, the four set-up actions and the transmitter stick mode; then "Scan for new Controllers". Built once on the
// current menu bar; every menu refresh shows only what fits each flying pilot's controller. Entries refer to the
// controller list by index, never to a kept controller. Render thread only.
namespace qzsimgui
{
constexpr int32_t kControllerEntries = 8;
constexpr int32_t kStickModes = 9;

// What the menu reaches in windows other parts build; an empty member skips its step.
struct controllermenu_hooks
{
    // The quick launch bar's transmitter choice (pilot 1's info windows).
    qzfunction<void(bool enabled)> enable_quick_launch_transmitter;
    // A pilot slot's "Show Transmitter" entry, and whether its transmitter window is shown.
    qzfunction<qzguiitem*(int32_t slot)> transmitter_entry;
    qzfunction<bool(int32_t slot)> transmitter_window_shown;
    qzfunction<void(qzsimplayer* player)> toggle_transmitter_window;
};

// The menu's objects, per pilot slot; all null before CreateControllerMenu and after ForgetControllerMenu.
struct controllermenu_slots
{
    qzguipulldown* menu = nullptr;
    qzguipulldownselector* header[2] = {};
    qzguiradiogroup* controller_group[2] = {}; // a child of the pull-down; its buttons sit in the entries
    qzguipulldownselector* controller_entries[2][kControllerEntries] = {};
    qzguitext* controller_texts[2][kControllerEntries] = {};
    qzguipulldownselector* assign[2] = {};
    qzguipulldownselector* advanced[2] = {};
    qzguipulldownselector* calibrate[2] = {};
    qzguipulldownselector* configure[2] = {};
    qzguitext* configure_text[2] = {};
    qzguipulldownselector* mode[2] = {}; // "Controller Mode", with its sub-menu
    qzguiradiogroup* stick_modes[2] = {};
    qzguipulldownselector* rescan = nullptr;
};

controllermenu_hooks& GetControllerMenuHooks();
const controllermenu_slots& GetControllerMenuSlots();

// Adds the menu to the current menu bar (qzguimenubar::GetCurrent) and installs OnStickModeChosen as the GUI's
// change handler; nothing without a bar or when the menu exists already.
void CreateControllerMenu();
// Shows each flying pilot's entries by its controller's layout, lists the controllers, and mirrors the pilots'
// controllers and stick modes in the radio groups. Nothing before CreateControllerMenu.
void RefreshControllerMenu();
// A pilot slot's controller group changed: that pilot takes the chosen controller of the list.
void OnControllerChosen(int32_t slot);
// The GUI's change handler: a slot's stick-mode group changed. Other objects are ignored.
void OnStickModeChosen(void* group);
// The stick mode of the pilot's controller for the kind of its aircraft; nothing without controller or aircraft.
void SetPlayerStickMode(int32_t slot, int32_t mode);
// "Scan for new Controllers": posts a command that rescans the devices and opens the controller selector.
void OpenControllerSelector();
// The program's wiring: the menu bar builds this menu and the menu refresh refreshes it; the transmitter entries and
// windows are the info windows', the transmitter choice the quick launch bar's.
void InstallControllerMenuHooks();
// The GUI goes: forgets the menu's objects (the GUI root deletes them) and the change handler.
void ForgetControllerMenu();
} // namespace qzsimgui
