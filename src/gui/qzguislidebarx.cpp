/*
 * Returns the shared SlideBarX skin as the look of this bar.
 */
#include "gui/qzguislidebarx.h"

#include "gui/qzguiskin.h"

const qzguiskin& qzguislidebarx::GetSkin() const
{
    return qzguiskin_SlideBarX();
}
