#include "sim/gui/qzsimgui.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    [[maybe_unused]] hooks& h = GetHooks();
}
} // namespace qzsimgui
