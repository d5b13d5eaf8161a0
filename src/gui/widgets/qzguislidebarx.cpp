/*
 * Supplies the horizontal track's skin, which the slider applies after construction.
 */
#include "gui/widgets/qzguislidebarx.h"

#include "gui/base/qzguiskin.h"

const qzguiskin& qzguislidebarx::GetSkin() const
{
    return qzguiskin_SlideBarX();
}
