#include "sim/gui/qzsceneryloaderwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimview.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    hooks& h = GetHooks();
    h.create_menu_bar = &CreateMenuBarForGui;
    h.forget_menu_slots = &ClearMenuBarSlots;
    h.create_scenery_window = qzsceneryloader_CreateWindow;
    h.create_scenery_folder_window = qzsceneryloader_CreateFolderWindow;
    GetMenuBarHooks().open_scenery_picker = &qzsceneryloader_OpenWithScenery;
    qzsimview::InstallProgramHooks();
}
} // namespace qzsimgui
