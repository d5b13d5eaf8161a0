/*
 * Forwards the panel's skin query to qzguiskin_MainFrame and returns its reference.
 */
#include "gui/base/qzguimainframe.h"

#include "gui/base/qzguiskin.h"

const qzguiskin& qzguimainframe::GetSkin() const
{
    return qzguiskin_MainFrame();
}
