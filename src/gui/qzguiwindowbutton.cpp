/*
 * Lets kind choose the skin element, which is set before the window button skin is applied.
 */
#include "gui/qzguiwindowbutton.h"

#include "gui/qzguiskin.h"

qzguiwindowbutton::qzguiwindowbutton(int kind)
{
    SetSkinElement(kind);
    ApplySkin();
    SetSizing(0, 0);
}

const qzguiskin& qzguiwindowbutton::GetSkin() const
{
    return qzguiskin_WindowButton();
}
