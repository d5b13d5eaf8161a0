/*
 * Returns the shared SlideBarY skin as the look of this bar.
 */
#include "gui/qzguislidebary.h"

#include "gui/qzguiskin.h"

const qzguiskin& qzguislidebary::GetSkin() const
{
    return qzguiskin_SlideBarY();
}
