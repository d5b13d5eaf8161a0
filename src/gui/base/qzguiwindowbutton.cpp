/*
 * Binds each title-bar button to the window-button skin, its kind choosing the element.
 */
#include "gui/base/qzguiwindowbutton.h"

#include "gui/base/qzguiskin.h"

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
