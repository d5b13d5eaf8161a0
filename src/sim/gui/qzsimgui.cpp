/*
 * Builds the in-flight GUI in a fixed order, keeps it in module-level slots and takes it down
 * again. CreateWindows calls the installed hooks one after another, puts each returned window on
 * the screen and binds button events to small callbacks; DestroyWindows undoes this and leaves the
 * hooks in place, so a later build can follow. In between, menu refreshes are held back while the
 * GUI is inactive, and work that must not run inside an event goes through the simulator's command
 * queue. The recording functions drive a player's recorder first and then report the new state to
 * the recording window. The editor functions decide whether the simulation runs on.
 */
#include "sim/gui/qzsimgui.h"

#include "core/qzlistener.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/dialogs/qzguitips.h"
#include "input/qzcontroller_rc.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "sim/gui/qzcommand_call.h"
#include "sim/gui/qzcommand_call_flag.h"
#include "sim/gui/qzcommand_call_ptr.h"
#include "sim/gui/qzcommand_call_ptrref.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzsimgui_controllermenu.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "system/qzsysinputdevice.h"

namespace qzsimgui
{
// clang-format off
const aircraft_folder kAircraftFolders[kAircraftFolderCount] = {
    {"DefaultFolderNameAll",         "All models",     0,    0,  "All"},
    {"DefaultFolderNameAirplanes",   "Airplanes",      1,    24, "Airplane"},
    {"DefaultFolderNameHelis",       "Helis",          2,    4,  "Heli"},
    {"DefaultFolderNameQuadcopter",  "Quadcopter",     4,    0,  "Quadcopter"},
    {"DefaultFolderNameGliders",     "Gliders",        8,    0,  "Glider"},
    {"DefaultFolderNameJets",        "Jets",           16,   0,  "Jet"},
    {"DefaultFolderNameAerobatic",   "Aerobatic",      1024, 0,  "Airplane"},
    {"DefaultFolderNameFloatplanes", "Floatplanes",    64,   0,  "Floatplane"},
    {"DefaultFolderNameTrueScale",   "True Scale",     2048, 0,  "Scale"},
    {"DefaultFolderNameSpecial",     "Special Models", 128,  0,  "Special"},
    {"DefaultFolderNameUser",        "User Models",    512,  0,  "User"},
};

// clang-format on

bool IsInFolder(const aircraft_folder& folder, uint32_t categoryBits)
{
    // Every required bit must be set and no excluded one. With bits 9 (1 + 8) a model misses
    // Airplanes, because 9 & 24 is 8, but lands in Gliders. With bits 1025 it is in both Airplanes
    // and Aerobatic. A folder with both masks 0 takes every model.
    return (categoryBits & folder.required_bits) == folder.required_bits && (categoryBits & folder.excluded_bits) == 0;
}
} // namespace qzsimgui

namespace
{
qzsimgui::slots s_Slots;
// Not reset by DestroyWindows, so hooks installed once serve every later build.
qzsimgui::hooks s_Hooks;
bool s_Built = false;
bool s_GuiActive = true;
bool s_RefreshPending = false;       // a menu refresh asked for while the GUI was inactive
module_config* s_Settings = nullptr; // the build's; not owned
bool s_EditorPausedBefore = false;
int32_t s_ScreenWidth = 0; // pixels; 0: the toolkit's own
int32_t s_ScreenHeight = 0;

// A two-letter language code names the help files; anything else (a path, an empty text) takes the default.
qzstring HelpLanguage(const qzstring_u8& language)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const char* text = language.GetData();
    // The length is tested first, so both characters exist when they are read. "de" and "DE" pass
    // unchanged; "d1" or "deu" falls back to "en".
    if (language.GetLength() != 2 || !isLetter(text[0]) || !isLetter(text[1]))
    {
        qzsysdebug::Debug(false, "qzsimgui", "WARNING: language '%s' is no two-letter code; the help uses 'en'\n",
                          language);
        return qzstring("en");
    }
    return qzstring::ConstructFromBytes(language);
}

qzguiframe* Screen()
{
    return static_cast<qzguiframe*>(qzgui_Root);
}

// A window of the build goes onto the screen unless its maker put it somewhere already.
template <typename T> T* AddToScreen(T* window, int code)
{
    // A window that already has a parent stays where it is. The pointer is returned in every case,
    // null included, so a caller can store the result straight into its slot.
    if (window != nullptr && Screen() != nullptr && window->GetParentItem() == nullptr)
    {
        Screen()->AddFreeChild(window, code, {});
    }
    return window;
}

// Hooks up a plain function to one event number of a widget. A null widget is skipped, so callers
// can bind to a slot whose hook is unset or returned nothing.
void Bind(qzguiobject* object, int event, void (*function)())
{
    if (object == nullptr || function == nullptr)
    {
        return;
    }
    auto* action = new qzguiaction(event, nullptr, 0, nullptr);
    // The action's callback takes a pointer argument that these functions have no use for, so the
    // lambda drops it. It captures the function pointer by value and does not depend on this
    // call's stack.
    action->SetCallbackD([function](void*) { function(); });
    object->AddAction(action);
}

void SaveControllersAndRefresh()
{
    qzcontrollers_save_all();
    qzsimgui::RefreshMenuState();
}

void RescanControllers(bool reassign)
{
    qzcontrollers_rescan(reassign);
}

// Queues the rescan with re-assignment instead of running it inside the button's event.
void PostRescan()
{
    qzsimgui::PostCallFlag(&RescanControllers, true);
}

void QuitProgram()
{
    if (qzapplication* application = qzapplication::GetInstance())
    {
        application->RequestExit(qzapplication::kQuit);
    }
}

void AssignPlayers()
{
    qzcontrollers_assign_players();
}

void EditorAccept()
{
    qzsimgui::OnEditorAccept();
}

void EditorClose()
{
    qzsimgui::OnEditorClose();
}

void RefreshMenus()
{
    qzsimgui::RefreshMenuState();
}

// Step 3: the controller set-up's windows and what the simulator does on their events.
void CreateControllerSetup()
{
    qzeasysetup_CreateWindows();
    // Bind reads the notifier pointer at once, so this has to follow the creation of the set-up
    // windows.
    Bind(qzeasysetup_notifier, 46, &SaveControllersAndRefresh);
}

void CreateHelpWindow()
{
    // Stays "en" when the build was given no settings.
    qzstring_u8 language("en");
    if (s_Settings != nullptr)
    {
        // Only the copy is made inside the read; the help files are loaded after it has returned,
        // so the settings are not held during file access.
        s_Settings->Read([&language](const qzsettings_sim& settings) { language = settings.language; });
    }
    const qzstring helpLanguage = HelpLanguage(language);
    qzguitips_Window = new qzguitips;
    qzguitips::LoadHelpFile(qzstring("general_help"), qzstring("help/"), helpLanguage);
    qzguitips::LoadHelpFile(qzstring("tipsoftheday"), qzstring("help/"), helpLanguage);
    AddToScreen(qzguitips_Window, 1);
}

void ResumeAfterEditor()
{
    // The simulation was already paused when the editor opened, so both the pause and the mouse
    // steering are left as they are.
    if (s_EditorPausedBefore)
    {
        return;
    }
    // A negative number means that no player steers with the mouse.
    if (qzsim::GetMouseSteeringPlayer() >= 0)
    {
        qzsim::BeginMouseSteering();
    }
    qzsim_frame::Get().paused = false;
}

// The set-up windows open on the next command run, after the re-assignment that asked for them has finished. A
// rebuild in between deletes the controller, and its successor may sit at the same address, where the windows'
// registry check would take it for the same one: the command hands over null once the generation has moved.
void PostSetupWindow(void (*show)(qzcontroller_rc*), qzcontroller_rc* controller)
{
    const uint64_t generation = qzcontrollers_GetGeneration();
    qzsim::GetCommandQueue().PostFunction(
        [show, controller, generation] { show(qzcontrollers_GetGeneration() == generation ? controller : nullptr); });
}

// A layout outside the known ones (0..3) is taken for a transmitter.
void NormaliseLayout(qzcontroller_rc& controller)
{
    if (controller.GetDeviceType() > qzcontroller_rc::kLayoutKeyboard)
    {
        controller.SetDeviceType(qzcontroller_rc::kLayoutRc);
    }
}

// No axes and no buttons: the transmitter is off or unplugged. The keyboard and mouse always count as present.
bool IsSilent(qzcontroller_rc& controller)
{
    // The device is read anew first, so the counts below describe its present state and not that
    // of an earlier check.
    controller.RefreshDevice();
    const qzsysinputdevice_info& device = controller.GetDevice();
    if (device.axes.GetCount() != 0 || device.buttons.GetCount() != 0)
    {
        return false;
    }
    // This writes to the controller: an unknown layout is corrected on it, though only when the
    // device shows no inputs. The answer is the same either way, as an unknown layout is not the
    // keyboard.
    NormaliseLayout(controller);
    return controller.GetDeviceType() != qzcontroller_rc::kLayoutKeyboard;
}

// Does nothing without a recording window or without the hook, so the recording functions can call
// it unconditionally after driving the player.
void SetRecordingState(int32_t state)
{
    if (s_Slots.recording_window != nullptr && s_Hooks.set_recording_state != nullptr)
    {
        s_Hooks.set_recording_state(s_Slots.recording_window, state);
    }
}
} // namespace

namespace qzsimgui
{
// The reference stays valid across builds, because the teardown assigns new contents to the same
// object. Pointers copied out of it do not survive the teardown.
slots& GetSlots()
{
    return s_Slots;
}

hooks& GetHooks()
{
    return s_Hooks;
}

bool IsBuilt()
{
    return s_Built;
}

bool IsGuiActive()
{
    return s_GuiActive;
}

void SetGuiActive(bool active)
{
    // Must be set before the refresh below, which would otherwise find the GUI inactive and only
    // mark itself as pending again.
    s_GuiActive = active;
    // What changed while the mouse steered (a session ended, say) shows once the menus are back.
    if (active && s_RefreshPending)
    {
        RefreshMenuState();
    }
}

void CreateWindows(bool vr, module_config* settings, void* infoWindowValue)
{
    if (s_Built)
    {
        qzsysdebug::Debug(true, "qzsimgui", "(the GUI is built already: a second build is refused)\n");
        return;
    }
    // Set before anything is built, so a nested call is refused too, and a menu refresh asked for
    // during the build already reaches its hook.
    s_Built = true;
    s_Settings = settings;
    s_GuiActive = true;
    qzgui_Init();
    // Both sizes must be positive, else the toolkit's own screen stays. The rectangle is set
    // before the first window is made, since the windows are laid out on it.
    if (s_ScreenWidth > 0 && s_ScreenHeight > 0)
    {
        qzgui_SetScreenRect(0, 0, s_ScreenWidth, s_ScreenHeight);
    }
    CreateControllerSetup();

    const hooks& h = s_Hooks;
    if (h.create_aircraft_window != nullptr)
    {
        s_Slots.aircraft_window = AddToScreen(h.create_aircraft_window(kPickerMinWidth, kPickerMinHeight), 1);
    }
    // The folders go into an existing picker, so this step needs both the window from the step
    // above and its own hook.
    if (s_Slots.aircraft_window != nullptr && h.add_aircraft_folders != nullptr)
    {
        h.add_aircraft_folders(s_Slots.aircraft_window, qzsim::GetUserConfigFolder());
    }
    if (h.create_scenery_window != nullptr)
    {
        s_Slots.scenery_window = AddToScreen(h.create_scenery_window(kPickerMinWidth, kPickerMinHeight), 1);
    }
    if (h.create_aircraft_folder_window != nullptr)
    {
        s_Slots.aircraft_folder_window = AddToScreen(h.create_aircraft_folder_window(), 1);
    }
    if (h.create_scenery_folder_window != nullptr)
    {
        s_Slots.scenery_folder_window = AddToScreen(h.create_scenery_folder_window(), 1);
    }
    if (h.create_multiplayer_host_window != nullptr)
    {
        s_Slots.multiplayer_host_window = AddToScreen(h.create_multiplayer_host_window(), 1);
    }
    if (h.create_multiplayer_join_window != nullptr)
    {
        s_Slots.multiplayer_join_window = AddToScreen(h.create_multiplayer_join_window(), 1);
    }
    // Placeholders: every message replaces both.
    s_Slots.message_window = AddToScreen(new qzguimessagebox(qzstring("Fehler"), qzstring("Meldung Server")), 1);
    if (h.create_general_settings_window != nullptr)
    {
        s_Slots.general_settings_window = AddToScreen(h.create_general_settings_window(true, true, settings), 1);
    }
    CreateHelpWindow();

    // Listeners are called midway: the pickers, message, settings and help windows have had their
    // turn, while the recording window, menu bar, quick launch bar and editor slots are still
    // null.
    qzlistener::Broadcast([](qzlistener& listener) { listener.OnCreateWindows(); });

    if (h.create_recording_window != nullptr)
    {
        s_Slots.recording_window = AddToScreen(h.create_recording_window(), 6);
        Bind(s_Slots.recording_window, 37, &RefreshMenus);
    }
    if (h.create_info_windows != nullptr)
    {
        h.create_info_windows(infoWindowValue);
    }
    if (h.create_menu_bar != nullptr)
    {
        s_Slots.menu_bar = AddToScreen(h.create_menu_bar(vr), 1);
    }
    if (h.create_quick_launch_bar != nullptr)
    {
        s_Slots.quick_launch_bar = AddToScreen(h.create_quick_launch_bar(), 1);
    }
    if (h.create_model_editor != nullptr)
    {
        s_Slots.model_editor_window = AddToScreen(h.create_model_editor(settings), 1);
        Bind(s_Slots.model_editor_window, 46, &EditorAccept);
        Bind(s_Slots.model_editor_window, 47, &EditorClose);
    }
    // Sent once per build, after the last window slot has had its turn.
    if (qzgui_Root != nullptr)
    {
        qzgui_Root->SendEvent(57, nullptr);
    }
    // The warning's OK looks for controllers again and its cancel ends the program. A choice in
    // the selector assigns the players anew.
    Bind(qzeasysetup_nointerfacewarning, 46, &PostRescan);
    Bind(qzeasysetup_nointerfacewarning, 47, &QuitProgram);
    Bind(qzeasysetup_selector, 37, &AssignPlayers);
}

// Only stores the size; a GUI that is already built does not change. The values outlive
// DestroyWindows and apply to each later build.
void SetScreenSize(int32_t width, int32_t height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

void DestroyWindows()
{
    if (!s_Built)
    {
        return;
    }
    // From here on a refresh request only sets the pending mark, so the refresh hook does not run
    // on widgets that are being deleted. The mark is dropped at the end.
    s_GuiActive = false;
    // One call per pilot slot, made while the windows still exist.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (s_Hooks.release_player_views != nullptr)
        {
            s_Hooks.release_player_views(slot);
        }
    }
    // The set-up's pictures, hub and window slots; then the root with every window, the toolkit's textures,
    // shaders, fonts and pointers.
    qzeasysetup_ClearWindows();
    ForgetTestWindows();
    qzgui_Shutdown();
    qzeasysetup_Release();
    qzlistener::Broadcast([](qzlistener& listener) { listener.OnShutdown(); });
    if (s_Hooks.forget_info_windows != nullptr)
    {
        s_Hooks.forget_info_windows();
    }
    if (s_Hooks.forget_menu_slots != nullptr)
    {
        s_Hooks.forget_menu_slots();
    }
    ForgetControllerMenu();
    // Clears the pointers and lists without deleting anything; the windows went with the root in
    // qzgui_Shutdown.
    s_Slots = slots();
    s_Settings = nullptr;
    s_Built = false;
    // Back to the resting value, so code that asks between two builds does not take the missing
    // GUI for captured steering.
    s_GuiActive = true;
    s_RefreshPending = false;
}

void RefreshMenuState()
{
    if (!s_Built || s_Hooks.refresh_menu_state == nullptr)
    {
        return;
    }
    if (!s_GuiActive)
    {
        // A single mark is enough: however many requests arrive while the GUI is inactive, one
        // refresh follows when SetGuiActive turns it on.
        s_RefreshPending = true;
        return;
    }
    s_RefreshPending = false;
    s_Hooks.refresh_menu_state();
}

// Handles at most one window per call; the result tells the caller whether there was one. With the
// aircraft picker and the settings both shown, the first call goes to the picker and the settings
// wait for another.
bool CancelFirstOpenWindow()
{
    if (s_Slots.quick_launch_bar != nullptr && s_Slots.quick_launch_bar->IsShown())
    {
        s_Slots.quick_launch_bar->Close();
        return true;
    }
    for (qzguiwindow* window : {s_Slots.aircraft_window, s_Slots.scenery_window, s_Slots.general_settings_window})
    {
        if (window != nullptr && window->IsShown())
        {
            // The cancel event is sent instead of calling Close, so that whatever the window does
            // on cancel takes place.
            window->SendEvent(47, nullptr);
            return true;
        }
    }
    if (s_Slots.message_window != nullptr && s_Slots.message_window->IsShown())
    {
        s_Slots.message_window->Close();
        return true;
    }
    return false;
}

void ShowMessageWindow(const qzstring& title, const qzstring& text)
{
    qzguimessagebox* window = s_Slots.message_window;
    if (window == nullptr || window->IsShown())
    {
        return;
    }
    window->Open();
    window->SetTitle(title);
    window->SetText(text);
}

bool UsesAlternateUnits()
{
    // Zero is the metric value and also stands when there are no settings; any other value counts
    // as alternate units.
    int32_t units = 0;
    if (s_Settings != nullptr)
    {
        s_Settings->Read([&units](const qzsettings_sim& settings) { units = settings.units; });
    }
    return units != 0;
}

bool PostCall(void (*function)())
{
    return qzsim::GetCommandQueue().Post<qzcommand_call>(function) != nullptr;
}

bool PostCallFlag(void (*function)(bool), bool flag)
{
    return qzsim::GetCommandQueue().Post<qzcommand_call_flag>(function, flag) != nullptr;
}

// The argument must still be valid when the queue runs the command, which is later than this call.
bool PostCallPtr(void (*function)(void*), void* argument)
{
    return qzsim::GetCommandQueue().Post<qzcommand_call_ptr>(function, argument) != nullptr;
}

bool PostCallPtrRef(void (*function)(void**), void* argument)
{
    return qzsim::GetCommandQueue().Post<qzcommand_call_ptrref>(function, argument) != nullptr;
}

// Picks at most one set-up window, in this order: a silent device with others to choose from, a
// silent device, a device that is not calibrated. A working, calibrated controller gets none.
void OpenControllerSetupForPlayer(qzsimplayer* player)
{
    qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr;
    if (controller == nullptr)
    {
        return;
    }
    // Alone at the sim with a silent device: when another device is attached, offer to pick it instead.
    if (qzsim::GetActivePlayerCount() < 2 && player->GetSlot() == 0 && IsSilent(*controller))
    {
        qzsysinputdevice_infolist devices;
        qzsysinputdevice::ListDevices(devices);
        if (devices.GetCount() > 1)
        {
            PostSetupWindow(&qzeasysetup_ShowRcOffWarning, controller);
            return;
        }
    }
    if (IsSilent(*controller))
    {
        PostSetupWindow(&qzeasysetup_ShowRcOffInfo, controller);
    }
    else if (controller->GetIsCalibrated() == 0)
    {
        PostSetupWindow(player->GetSlot() == 0 ? &qzeasysetup_ShowCalibratePromptFirst
                                               : &qzeasysetup_ShowCalibratePromptSecond,
                        controller);
    }
}

// Recording starts even without a recording window; then only the opening and the state report are
// left out.
void RecordStart(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    if (s_Slots.recording_window != nullptr)
    {
        s_Slots.recording_window->Open();
    }
    player->StartRecording();
    SetRecordingState(2);
}

void RecordStop(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    player->StopRecordingOrPlayback();
    SetRecordingState(1);
}

// Sets the recorded length to zero and then goes through RecordStop, so the recording window ends
// in state 1 as after a normal stop.
void RecordReset(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    player->SetPlaybackLength(0.0);
    RecordStop(player);
}

void PlaybackStart(qzsimplayer* player)
{
    // Playback needs the window, the hook and a loaded recording. The hook is tested before its
    // call, and without any one of the three neither player nor state changes.
    if (player == nullptr || s_Slots.recording_window == nullptr || s_Hooks.has_loaded_recording == nullptr ||
        !s_Hooks.has_loaded_recording(s_Slots.recording_window))
    {
        return;
    }
    player->StartPlayback();
    SetRecordingState(4);
}

void PlaybackStop(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    player->StopRecordingOrPlayback();
    SetRecordingState(1);
}

void PlaybackPause(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    player->SetPlaybackPaused(true);
    SetRecordingState(5);
}

void PlaybackResume(qzsimplayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    player->ResumePlayback();
    SetRecordingState(4);
}

void SetPlaybackFraction(qzsimplayer* player, double fraction)
{
    if (player == nullptr)
    {
        return;
    }
    // Scales with the recorded length: 0.25 of a length of 80 gives position 20. The product is
    // passed on as it is, so callers keep the fraction within 0 to 1.
    player->SetPlaybackPosition(fraction * player->GetPlaybackLength());
}

// The value stays until the next call, even across a rebuild, so it has to be set each time the
// editor opens.
void SetEditorPausedBefore(bool paused)
{
    s_EditorPausedBefore = paused;
}

// The model is reset even when the simulation stays paused, because the early return in
// ResumeAfterEditor ends only that function. Without a player 0 the reset is skipped.
void OnEditorAccept()
{
    ResumeAfterEditor();
    if (qzsimplayer* player = qzsim::GetPlayer(0))
    {
        player->ResetModel(false, 0, false);
    }
}

void OnEditorClose()
{
    ResumeAfterEditor();
}
} // namespace qzsimgui
