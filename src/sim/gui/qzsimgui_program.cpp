#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowgeneralsettings.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    [[maybe_unused]] hooks& h = GetHooks();
    h.create_general_settings_window = &qzwindowgeneralsettings_Create;
}
} // namespace qzsimgui
