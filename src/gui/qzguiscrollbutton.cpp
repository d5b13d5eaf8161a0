/*
 * Returns the shared scroll button skin as the look of this button.
 */
#include "gui/qzguiscrollbutton.h"

#include "gui/qzguiskin.h"

const qzguiskin& qzguiscrollbutton::GetSkin() const
{
    return qzguiskin_ScrollButton();
}
