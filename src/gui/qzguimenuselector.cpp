/*
 * Builds a selector frame that wears the menu selector skin; entryMode goes to the base unchanged.
 */
#include "gui/qzguimenuselector.h"

#include "gui/qzguiskin.h"

qzguimenuselector::qzguimenuselector(int entryMode)
    : qzguiselectorframe(entryMode)
{
    ApplySkin();
}

const qzguiskin& qzguimenuselector::GetSkin() const
{
    return qzguiskin_MenuSelector();
}
