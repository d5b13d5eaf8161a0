#include "sim/qzsim_programinputhost.h"

#include "core/qzsystimer.h"
#include "core/qzvector4d.h"
#include "gui/qzgui_root.h"
#include "gui/qzgui_state.h"
#include "gui/qzguiitem.h"
#include "sim/gui/qzsimview.h"

double qzsim_programinputhost::GetClock() const
{
    return qzsystimer::GetTime();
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
    const float rgba[4] = {float(colour.x), float(colour.y), float(colour.z), float(colour.w)};
    qzsimview::ShowConsoleMessage(text, rgba, seconds, slot);
}
