/*
 * Applies the up frame's skin during construction, through its own GetSkin.
 */
#include "gui/qzguiupframe.h"

#include "gui/qzguiskin.h"

qzguiupframe::qzguiupframe()
{
    ApplySkin();
}

const qzguiskin& qzguiupframe::GetSkin() const
{
    return qzguiskin_UpFrame();
}
