#include "sim/gui/qzguiviewwindow_modelfunctions.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimview.h"
#include "sim/gui/qzwindowrecording.h"

namespace qzsimgui
{
// Each window of the program installs its own member here, one line a hook.
void InstallProgramHooks()
{
    hooks& h = GetHooks();
    h.create_menu_bar = &CreateMenuBarForGui;
    h.forget_menu_slots = &ClearMenuBarSlots;
    h.create_recording_window = &qzwindowrecording::Create;
    h.set_recording_state = &qzwindowrecording::SetStateOf;
    h.has_loaded_recording = &qzwindowrecording::HasRecording;
    GetMenuBarHooks().load_recording = &qzwindowrecording::ShowLoadDialog;
    qzsimview::InstallProgramHooks();
    qzguiviewwindow_modelfunctions::Install();
    qzguiviewwindow_transmitter::Install();
}
} // namespace qzsimgui
