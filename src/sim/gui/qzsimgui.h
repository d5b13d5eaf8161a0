#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class module_config;
class qzguimenubar;
class qzguimessagebox;
class qzguiobject;
class qzguiquicklaunch;
class qzguiwindow;
class qzsimplayer;
class qzstring;

// The flight module's in-flight GUI: free functions over module-level slots that hold every window, the menu bar,
// the quick launch bar and the lists the menu refresh walks. CreateWindows builds it once per start of the flight
// module, DestroyWindows deletes the whole tree; in between windows are only opened and closed. Windows built by
// other parts of the program come through the hooks: an unset hook, or one that returns null, leaves its slot null,
// and every user of a slot tests it. Render thread only.
namespace qzsimgui
{
// The pickers' smallest window: the shell's minimum window size.
constexpr int32_t kPickerMinWidth = 1200; // pixels
constexpr int32_t kPickerMinHeight = 768;

// One folder of the aircraft picker: models whose category bits hold every required bit and no excluded one.
struct aircraft_folder
{
    const char* key;          // localised text of context "qzmainmenu"
    const char* default_text; // its default
    uint32_t required_bits;
    uint32_t excluded_bits;
    const char* icon; // region name in the folder atlas
};

constexpr int32_t kAircraftFolderCount = 11;
// The picker's standard folders, in the order they are added.
extern const aircraft_folder kAircraftFolders[kAircraftFolderCount];
// Whether a model with those category bits belongs in the folder.
bool IsInFolder(const aircraft_folder& folder, uint32_t categoryBits);

// The slots. Every pointer is null before CreateWindows and after DestroyWindows; windows are owned by the GUI
// root (deleting the root deletes them), the lists only point into the tree.
struct slots
{
    qzguiwindow* aircraft_window = nullptr;        // the aircraft picker (qzmodelloaderwindow)
    qzguiwindow* scenery_window = nullptr;         // the scenery picker
    qzguiwindow* aircraft_folder_window = nullptr; // the picker's folder pane
    qzguiwindow* scenery_folder_window = nullptr;
    qzguiwindow* multiplayer_host_window = nullptr;
    qzguiwindow* multiplayer_join_window = nullptr;
    qzguimessagebox* message_window = nullptr;
    qzguiwindow* general_settings_window = nullptr; // qzwindowgeneralsettings
    qzguiwindow* recording_window = nullptr;        // the recording centre (qzwindowrecording)
    qzguimenubar* menu_bar = nullptr;
    qzguiquicklaunch* quick_launch_bar = nullptr;
    qzguiwindow* model_editor_window = nullptr; // qzmodeleditor_window
    // Entries, pull-downs and quick-launch items disabled while a multiplayer session runs; those that change the
    // weather and wind; the Controller menu's entries that need a calibrated controller, per player slot.
    qzlist<qzguiobject*, 8> session_locked;
    qzlist<qzguiobject*, 8> conditions;
    qzlist<qzguiobject*, 8> calibrated_only[2];
};

slots& GetSlots();

// What the build asks of the rest of the program. Each part installs its own member once at program start
// (InstallProgramHooks); tests install what they exercise. Factories return their window, not yet on the screen;
// CreateWindows stores it and adds it to the screen when it has no parent yet.
struct hooks
{
    qzguiwindow* (*create_aircraft_window)(int32_t minWidth, int32_t minHeight) = nullptr;
    // The standard folders (kAircraftFolders), favourites and recent files in configFolder, and the never-flown
    // folder, added to the aircraft picker.
    void (*add_aircraft_folders)(qzguiwindow* aircraftWindow, const qzstring& configFolder) = nullptr;
    qzguiwindow* (*create_scenery_window)(int32_t minWidth, int32_t minHeight) = nullptr;
    qzguiwindow* (*create_aircraft_folder_window)() = nullptr;
    qzguiwindow* (*create_scenery_folder_window)() = nullptr;
    qzguiwindow* (*create_multiplayer_host_window)() = nullptr;
    qzguiwindow* (*create_multiplayer_join_window)() = nullptr;
    qzguiwindow* (*create_general_settings_window)(bool first, bool second, module_config* settings) = nullptr;
    qzguiwindow* (*create_recording_window)() = nullptr; // added with placement 6
    // The recording centre's state (1 stopped, 2 recording, 4 playing, 5 playback paused), and whether it holds a
    // loaded recording (without the hook: none).
    void (*set_recording_state)(qzguiwindow* recordingWindow, int32_t state) = nullptr;
    bool (*has_loaded_recording)(qzguiwindow* recordingWindow) = nullptr;
    // Both pilots' info windows (qzsimview::CreateWindows), given the start-up's info-window value.
    void (*create_info_windows)(void* infoWindowValue) = nullptr;
    qzguimenubar* (*create_menu_bar)(bool vr) = nullptr; // fills session_locked, conditions, calibrated_only
    qzguiquicklaunch* (*create_quick_launch_bar)() = nullptr;
    qzguiwindow* (*create_model_editor)(module_config* settings) = nullptr; // the model editor, hidden
    // Teardown: a pilot slot's model-view and transmitter windows release their resources (before the root goes);
    // then, after the root is deleted, the info windows', menu bar's, quick launch bar's and Controller menu's
    // own slots are forgotten.
    void (*release_player_views)(int32_t slot) = nullptr;
    void (*forget_info_windows)() = nullptr;
    void (*forget_menu_slots)() = nullptr;
    // The menu-state refresh (null: nothing to refresh).
    void (*refresh_menu_state)() = nullptr;
};

hooks& GetHooks();
// The program's windows into the hooks.
void InstallProgramHooks();

// Builds the GUI: vr when a VR back end runs; settings the user settings record (not owned, may be null: the
// defaults); infoWindowValue handed on to the info windows' builder. A second call without DestroyWindows is
// refused with an error line.
void CreateWindows(bool vr, module_config* settings, void* infoWindowValue);
// The screen the next build lays its windows out on (pixels); until set, the toolkit's 1280 × 1024.
void SetScreenSize(int32_t width, int32_t height);
// Deletes the whole tree and clears every slot; nothing without a build.
void DestroyWindows();
bool IsBuilt();

// True while the GUI exists and the mouse is not captured for steering; false during the teardown. Its resting
// value is true.
bool IsGuiActive();
void SetGuiActive(bool active);

// The menu-state refresh through its hook; nothing while the GUI is inactive or not built.
void RefreshMenuState();

// Escape's first step: closes the shown quick launch bar, else cancels (event 47) the first shown of the aircraft
// picker, the scenery picker and the settings window, else closes the shown message window; false when none is
// shown.
bool CancelFirstOpenWindow();

// Shows a message in the message window; while it is shown, a new message is dropped.
void ShowMessageWindow(const qzstring& title, const qzstring& text);
// Posts the set-up window the player's controller needs (device off, not calibrated); nothing for null.
void OpenControllerSetupForPlayer(qzsimplayer* player);
// True when the user's unit system is not metric (the units setting, read under the settings mutex).
bool UsesAlternateUnits();

// The smoke test's view of the GUI (under the program's test switch, after each GUI update): a log line when a
// top-level window or pull-down opens, closes, moves or changes its opacity (title, window and content rectangles,
// opaque, fading or clear), one for every clickable item of an open one (type name, text, rectangle) whenever they
// change, and one when the menu bar's opacity changes. Rectangles are window pixels from the top-left corner. Forget
// drops what was seen (the teardown does it).
void LogTestWindows();
void ForgetTestWindows();

// Deferred GUI commands on the simulator's command queue; false (nothing posted) when its arena is full.
bool PostCall(void (*function)());
bool PostCallFlag(void (*function)(bool), bool flag);
bool PostCallPtr(void (*function)(void*), void* argument);
bool PostCallPtrRef(void (*function)(void**), void* argument);

// The recording actions, on the pilot's recorder, keeping the recording centre's state in step.
void RecordStart(qzsimplayer* player);
void RecordStop(qzsimplayer* player);
void RecordReset(qzsimplayer* player);
void PlaybackStart(qzsimplayer* player);
void PlaybackStop(qzsimplayer* player);
void PlaybackPause(qzsimplayer* player);
void PlaybackResume(qzsimplayer* player);
void SetPlaybackFraction(qzsimplayer* player, double fraction); // 0..1 of the recorded length

// The model editor's OK and cancel: resume steering unless the simulation was paused when the editor opened
// (remembered by the Edit Aircraft action), and on OK reset pilot 1's aircraft.
void SetEditorPausedBefore(bool paused);
void OnEditorAccept();
void OnEditorClose();
} // namespace qzsimgui
