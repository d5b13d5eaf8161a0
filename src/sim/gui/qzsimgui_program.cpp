#include "sim/gui/qzsceneryloaderwindow.h"
#include "sim/gui/qzsimgui.h"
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
} // namespace

// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    hooks& h = GetHooks();
    h.create_general_settings_window = &qzwindowgeneralsettings_Create;
    h.create_menu_bar = &CreateMenuBarForGui;
    h.forget_menu_slots = &ClearMenuBarSlots;
    h.create_scenery_window = qzsceneryloader_CreateWindow;
    h.create_scenery_folder_window = qzsceneryloader_CreateFolderWindow;
    GetMenuBarHooks().open_scenery_picker = &qzsceneryloader_OpenWithScenery;
    qzsimview::InstallProgramHooks();
    h.create_quick_launch_bar = &CreateQuickLaunchBar;
    h.refresh_menu_state = &RefreshMenuBarState;
    GetMenuBarHooks().open_settings_at_tab = &OpenSettingsTab;
    h.create_recording_window = &qzwindowrecording::Create;
    h.set_recording_state = &qzwindowrecording::SetStateOf;
    h.has_loaded_recording = &qzwindowrecording::HasRecording;
    GetMenuBarHooks().load_recording = &qzwindowrecording::ShowLoadDialog;
}
} // namespace qzsimgui
