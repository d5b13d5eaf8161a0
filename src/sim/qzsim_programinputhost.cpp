/*
 * Answers the flight module's input questions by asking a live global at the moment of each call:
 * the system timer, the current main object, the settings, the debug drawing's switch, or the
 * GUI's root and focus pointers. Nothing is cached in the object, so two calls in a row may give
 * different answers.
 */
#include "sim/qzsim_programinputhost.h"

#include "core/numerics/qzvector4d.h"
#include "core/threads/qzsystimer.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiitem.h"
#include "physics/visual/qzdebugdraw.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_prepare.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

double qzsim_programinputhost::GetClock() const
{
    return qzsystimer::GetTime();
}

bool qzsim_programinputhost::IsVrRunning() const
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    return main != nullptr && main->vr != nullptr;
}

int32_t qzsim_programinputhost::GetSplitScreenMode() const
{
    return qzsim::GetSettings().splitscreen;
}

bool qzsim_programinputhost::IsViewControlInverted() const
{
    bool inverted = false;
    // Without a configuration object the false above stands. The lambda copies the single flag
    // out, so nothing refers to the settings once Read has returned.
    if (module_config* config = qzsim::GetConfig())
    {
        config->Read([&inverted](const qzsettings_sim& settings) { inverted = settings.invert_view_controls; });
    }
    return inverted;
}

bool qzsim_programinputhost::ShowsPhysicsInfo() const
{
    return qzdebugdraw::Get().IsOn();
}

int32_t qzsim_programinputhost::OfferGuiMouse(int32_t kind, int32_t x, int32_t y, int32_t wheel, int32_t flags)
{
    return qzgui_MouseInput(kind, x, y, wheel, flags);
}

void qzsim_programinputhost::FocusGuiRoot()
{
    if (qzgui_Root != nullptr)
    {
        qzgui_Root->SendEvent(57, nullptr);
    }
}

int32_t qzsim_programinputhost::OfferFocusKey(int32_t key, int32_t flags, int32_t character)
{
    // The test is on the focus item, not the root: -1 also comes back when a GUI exists but no
    // item holds the focus.
    if (qzgui_Focus == nullptr)
    {
        return -1;
    }
    return qzgui_Focus->OnKeyDown(key, flags, character);
}

void qzsim_programinputhost::ShowFocusFrame()
{
    qzgui_ShowFocus = 1;
}

void qzsim_programinputhost::ShowConsoleMessage(int32_t slot, const qzstring& text, const qzvector4d& colour,
                                                double seconds)
{
    // The console takes its colour as four floats, so the doubles are narrowed here.
    const float rgba[4] = {float(colour.x), float(colour.y), float(colour.z), float(colour.w)};
    qzsimview::ShowConsoleMessage(text, rgba, seconds, slot);
}
