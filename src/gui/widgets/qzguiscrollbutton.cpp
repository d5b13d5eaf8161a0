/*
 * Supplies the skin that gives scroll buttons their fixed size.
 */
#include "gui/widgets/qzguiscrollbutton.h"

#include "gui/base/qzguiskin.h"

const qzguiskin& qzguiscrollbutton::GetSkin() const
{
    return qzguiskin_ScrollButton();
}
