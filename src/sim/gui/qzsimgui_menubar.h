#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

class qzguicheckbox;
class qzguimenubar;
class qzguipulldown;
class qzguipulldownselector;
class qzguiradiogroup;
class qzguiseparatorh;
class qzguitext;
class qzmodel;
class qzsimplayer;
class qzstring;

// The in-flight menu bar across the top of the simulator screen: Simulation, Aircraft, Scenery, View, Controller,
// Recording, Multiplayer, Extras and Graphics. Built once with the simulator GUI; entries act at once, through a
// simulator operation or by posting a command. Render thread only.
namespace qzsimgui
{
constexpr int32_t kLookAtEntries = 16;

// The tabs of the general settings window that the menus open.
enum class settingstab : int32_t
{
    simulation,
    sound,
    conditions,
    wind,
};

// What the bar reaches in windows and services other parts build; an empty hook leaves its entry in place doing
// nothing. Filled by their owners before the GUI is built; the tests put in fakes.
struct menubar_hooks
{
    // Sets the aircraft picker's pilot index (0 or 1) and opens it.
    qzfunction<void(int32_t pilot)> open_aircraft_picker;
    // Hands the scenery picker the current scenery name and opens it.
    qzfunction<void(const qzstring& scenery)> open_scenery_picker;
    // The general settings window at a tab; nothing when that tab is disabled.
    qzfunction<void(settingstab tab)> open_settings_at_tab;
    // Makes the model the editor's current one (its name copied, its part tree rebuilt) and opens the editor.
    qzfunction<void(qzmodel* model)> open_model_editor;
    // The editor's save window for pilot 1's aircraft.
    qzfunction<void()> open_save_dialog;
    // Saves pilot 1's aircraft as the modified copy of that name (qzsim::SaveModifiedModel over the aircraft).
    qzfunction<void(const qzstring& name)> save_modified_model;
    // Run by a posted command: the recording centre's list refreshed and its load dialog opened.
    qzfunction<void(qzsimplayer* pilot)> load_recording;
    qzfunction<void()> leave_multiplayer;
    // The pilot's camera looks at a session player (-1 the own aircraft).
    qzfunction<void(int32_t index)> look_at_player;
    // Add entries to the current bar's last menu, at its current pull-down.
    qzfunction<void(int32_t slot)> add_info_window_entries;
    qzfunction<void()> add_multiplayer_info_entries;
    qzfunction<void()> add_contest_entries;
    qzfunction<void()> create_heli_precision_window;
    // Adds the Controller menu to the current bar; without it the bar keeps an empty Controller title.
    qzfunction<void()> create_controller_menu;
};

// What the menu state refresh and the Controller menu use; all null before CreateMenuBar and after
// ClearMenuBarSlots. The VR bar leaves the entries it omits null.
struct menubar_slots
{
    qzguimenubar* bar = nullptr;
    qzguicheckbox* smoke = nullptr;
    qzguicheckbox* sun_glare = nullptr;
    qzguicheckbox* fps = nullptr;
    qzguicheckbox* flight_path = nullptr;
    qzguicheckbox* virtual_grid = nullptr;
    qzguicheckbox* position_guide = nullptr;
    qzguicheckbox* f3a_grid = nullptr;
    qzguipulldownselector* edit_aircraft = nullptr;
    qzguipulldownselector* save_aircraft = nullptr;
    qzguipulldownselector* save_aircraft_as = nullptr;
    qzguipulldownselector* remove_player2 = nullptr;
    qzguipulldownselector* set_conditions = nullptr;
    qzguipulldownselector* splitscreen = nullptr;
    qzguipulldownselector* player2_info = nullptr;
    qzguipulldownselector* host = nullptr;
    qzguipulldownselector* join = nullptr;
    qzguipulldownselector* disconnect = nullptr;
    qzguipulldownselector* f3a_entry = nullptr;
    qzguipulldownselector* flight_path_entry = nullptr;
    qzguipulldownselector* flight_path_clear_entry = nullptr;
    qzguipulldownselector* virtual_grid_entry = nullptr;
    qzguipulldownselector* position_guide_entry = nullptr;
    qzguiradiogroup* splitscreen_group = nullptr;         // 4 buttons
    qzguiradiogroup* stick_modes[2] = {nullptr, nullptr}; // 9 buttons each; made only for the Controller menu
    qzguiseparatorh* lookat_separator = nullptr;
    qzguiradiogroup* lookat_group = nullptr;
    qzguipulldownselector* lookat_entries[kLookAtEntries] = {};
    qzguitext* lookat_texts[kLookAtEntries] = {};
};

menubar_hooks& GetMenuBarHooks();
const menubar_slots& GetMenuBarSlots();

// Builds the bar on the GUI root and makes it the root's menu bar; vr: a VR back end runs (no desktop-view
// entries, a "Start simulation..." entry, no fading). Nothing without a GUI root or when a bar exists already.
// The bar's session-locked and conditions items go onto the simulator GUI's lists.
void CreateMenuBar(bool vr);
// The simulator GUI's menu-bar hook: builds the bar and answers it.
qzguimenubar* CreateMenuBarForGui(bool vr);
// Forgets the bar's objects; the GUI root deletes them with itself.
void ClearMenuBarSlots();

// The general settings window at a tab through its hook; nothing without one.
void OpenSettingsAtTab(settingstab tab);
} // namespace qzsimgui
