#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    [[maybe_unused]] hooks& h = GetHooks();
    qzsimview::InstallProgramHooks();
}
} // namespace qzsimgui
