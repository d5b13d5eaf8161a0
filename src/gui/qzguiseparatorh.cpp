/*
 * Applies the horizontal separator's skin during construction, through its own GetSkin.
 */
#include "gui/qzguiseparatorh.h"

#include "gui/qzguiskin.h"

qzguiseparatorh::qzguiseparatorh()
{
    ApplySkin();
}

const qzguiskin& qzguiseparatorh::GetSkin() const
{
    return qzguiskin_SeparatorH();
}
