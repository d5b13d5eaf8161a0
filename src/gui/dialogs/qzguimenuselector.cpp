/*
 * Gives a menu bar's title its own skin, applied when the title is constructed.
 */
#include "gui/dialogs/qzguimenuselector.h"

#include "gui/base/qzguiskin.h"

qzguimenuselector::qzguimenuselector(int entryMode)
    : qzguiselectorframe(entryMode)
{
    ApplySkin();
}

const qzguiskin& qzguimenuselector::GetSkin() const
{
    return qzguiskin_MenuSelector();
}
