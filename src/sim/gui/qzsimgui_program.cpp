#include "sim/gui/qzguiviewwindow_modelview.h"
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
    qzsimview::InstallProgramHooks();
    qzsimview::SetFactory(qzsimview::kModelView, &qzguiviewwindow_modelview::Create);
    // Before the root goes: the binoculars give back their framebuffer and shader program.
    h.release_player_views = [](int32_t slot)
    {
        if (auto* binoculars =
                dynamic_cast<qzguiviewwindow_modelview*>(qzsimview::GetWindow(slot, qzsimview::kModelView)))
        {
            binoculars->ReleaseResources();
        }
    };
}
} // namespace qzsimgui
