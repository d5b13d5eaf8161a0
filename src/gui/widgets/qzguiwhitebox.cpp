/*
 * Builds a plain panel whose skin is applied during construction.
 */
#include "gui/widgets/qzguiwhitebox.h"

#include "gui/base/qzguiskin.h"

qzguiwhitebox::qzguiwhitebox()
{
    ApplySkin();
    SetHitMode(0);
    SetSizing(2, 2);
}

const qzguiskin& qzguiwhitebox::GetSkin() const
{
    return qzguiskin_WhiteBox();
}
