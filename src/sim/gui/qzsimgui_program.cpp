#include "sim/gui/qzsceneryloaderwindow.h"
#include "sim/gui/qzsimgui.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    [[maybe_unused]] hooks& h = GetHooks();
    h.create_scenery_window = qzsceneryloader_CreateWindow;
    h.create_scenery_folder_window = qzsceneryloader_CreateFolderWindow;
}
} // namespace qzsimgui
