/*
 * Gives the main frame its look by returning the shared main-frame skin.
 */
#include "gui/qzguimainframe.h"

#include "gui/qzguiskin.h"

const qzguiskin& qzguimainframe::GetSkin() const
{
    return qzguiskin_MainFrame();
}
