/*
 * Fills the hook tables through which the simulator GUI, its menu bar and its menu refresh reach
 * the program's windows. InstallProgramHooks stores functions and creates no GUI window itself;
 * the GUI, the menus and the refresh call them later. It has to run before the GUI is built,
 * because hooks such as create_menu_bar are used during that build. The two local helpers adapt
 * the settings window to the menu's tabs and to the refresh.
 */
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "sim/editor/qzmodeleditor_save.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "sim/gui/qzguiviewwindow_modelfunctions.h"
#include "sim/gui/qzguiviewwindow_modelview.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "sim/gui/qzsceneryloaderwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_controllermenu.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimgui_quicklaunch.h"
#include "sim/gui/qzsimview.h"
#include "sim/gui/qzwindowgeneralsettings.h"
#include "sim/gui/qzwindowrecording.h"

namespace qzsimgui
{
namespace
{
// The menu's tabs in the settings window's page order.
void OpenSettingsTab(settingstab tab)
{
    // The tabs are mapped one by one, so the menu's enumeration may be numbered differently from
    // the window's pages. A new tab needs its own case, as an unmatched value opens nothing.
    switch (tab)
    {
    case settingstab::simulation:
        qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::kSimulationPage);
        break;
    case settingstab::sound:
        qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::kSoundPage);
        break;
    case settingstab::conditions:
        qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::kConditionsPage);
        break;
    case settingstab::wind:
        qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::kWindPage);
        break;
    }
}

// The settings window's Conditions tab, which a photo scenery has no use for.
void EnableConditionsTab(bool enabled)
{
    // The slot holds a general window pointer. The cast gives null for an empty slot and for a
    // window of another class, and both end the call without effect.
    auto* window = dynamic_cast<qzwindowgeneralsettings*>(GetSlots().general_settings_window);
    if (window == nullptr || window->GetTabFrame() == nullptr)
    {
        return;
    }
    const auto& tabs = window->GetTabFrame()->GetTabs();
    const auto index = static_cast<uint64_t>(qzwindowgeneralsettings::kConditionsPage);
    // The page constant doubles as the tab's position in the frame, so the pages must be added in
    // that numbering. The check covers a frame with fewer tabs.
    if (index < tabs.count)
    {
        qzguiobject_SetEnabled(tabs[index], enabled);
    }
}
} // namespace

// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    hooks& h = GetHooks();
    h.create_general_settings_window = &qzwindowgeneralsettings_Create;
    h.create_menu_bar = &CreateMenuBarForGui;
    // Belongs with create_menu_bar: the slots are plain pointers to objects that the GUI root
    // deletes, so they must be cleared when the root goes, or a later refresh would use dead
    // entries.
    h.forget_menu_slots = &ClearMenuBarSlots;
    h.create_scenery_window = qzsceneryloader_CreateWindow;
    h.create_scenery_folder_window = qzsceneryloader_CreateFolderWindow;
    GetMenuBarHooks().open_scenery_picker = &qzsceneryloader_OpenWithScenery;
    h.create_aircraft_window = &qzmodelloader_CreateWindow;
    h.add_aircraft_folders = &qzmodelloader_AddFolders;
    GetMenuBarHooks().open_aircraft_picker = &qzmodelloader_OpenForPilot;
    qzsimview::InstallProgramHooks();
    h.create_quick_launch_bar = &CreateQuickLaunchBar;
    h.refresh_menu_state = &RefreshMenuBarState;
    // A third table, read by RefreshMenuBarState on each refresh. A member left empty makes the
    // refresh skip that step.
    menurefresh_hooks& refresh = GetMenuRefreshHooks();
    refresh.refresh_player_windows = &qzsimview::RefreshPlayerWindows;
    refresh.show_player_windows = &qzsimview::ShowPlayerWindows;
    refresh.enable_conditions_tab = &EnableConditionsTab;
    GetMenuBarHooks().open_settings_at_tab = &OpenSettingsTab;
    h.create_recording_window = &qzwindowrecording::Create;
    h.set_recording_state = &qzwindowrecording::SetStateOf;
    h.has_loaded_recording = &qzwindowrecording::HasRecording;
    GetMenuBarHooks().load_recording = &qzwindowrecording::ShowLoadDialog;
    h.create_model_editor = &qzmodeleditor_CreateWindow;
    GetMenuBarHooks().open_model_editor = &qzmodeleditor_OpenForModel;
    GetMenuBarHooks().open_save_dialog = &qzmodeleditor_OpenSaveDialogForPilot;
    GetMenuBarHooks().save_modified_model = &qzmodeleditor_SaveModifiedModelForPilot;
    // Sets what builds the model view window. The release hook below casts to this same class, so
    // a different factory needs a matching change there.
    qzsimview::SetFactory(qzsimview::kModelView, &qzguiviewwindow_modelview::Create);
    // Before the root goes: the binoculars and the transmitter give back their GPU objects.
    h.release_player_views = [](int32_t slot)
    {
        // The cast gives null when the pilot has no such window or it is of another class, so the
        // hook can run for a slot whose windows were not built.
        if (auto* binoculars =
                dynamic_cast<qzguiviewwindow_modelview*>(qzsimview::GetWindow(slot, qzsimview::kModelView)))
        {
            binoculars->ReleaseResources();
        }
        if (auto* transmitter =
                dynamic_cast<qzguiviewwindow_transmitter*>(qzsimview::GetWindow(slot, qzsimview::kTransmitter)))
        {
            transmitter->ReleaseResources();
        }
    };
    InstallControllerMenuHooks();
    qzguiviewwindow_modelfunctions::Install();
    qzguiviewwindow_transmitter::Install();
    qzguiviewwindow_dial::Install();
}
} // namespace qzsimgui
