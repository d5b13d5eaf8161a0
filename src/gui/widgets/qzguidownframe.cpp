/*
 * Applies a skin at construction and names it through GetSkin.
 */
#include "gui/widgets/qzguidownframe.h"

#include "gui/base/qzguiskin.h"

qzguidownframe::qzguidownframe()
{
    ApplySkin();
}

const qzguiskin& qzguidownframe::GetSkin() const
{
    return qzguiskin_DownFrame();
}
