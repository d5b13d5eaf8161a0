/*
 * Gives the separator its skin, applied once on construction.
 */
#include "gui/widgets/qzguiseparatorh.h"

#include "gui/base/qzguiskin.h"

qzguiseparatorh::qzguiseparatorh()
{
    ApplySkin();
}

const qzguiskin& qzguiseparatorh::GetSkin() const
{
    return qzguiskin_SeparatorH();
}
