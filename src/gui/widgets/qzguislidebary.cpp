/*
 * Supplies the skin that makes a slide bar vertical.
 */
#include "gui/widgets/qzguislidebary.h"

#include "gui/base/qzguiskin.h"

const qzguiskin& qzguislidebary::GetSkin() const
{
    return qzguiskin_SlideBarY();
}
