/*
 * Hands entryMode to the selector frame base and replaces its look with the pull-down selector
 * skin.
 */
#include "gui/qzguipulldownselector.h"

#include "gui/qzguiskin.h"

qzguipulldownselector::qzguipulldownselector(int entryMode)
    : qzguiselectorframe(entryMode)
{
    ApplySkin();
}

const qzguiskin& qzguipulldownselector::GetSkin() const
{
    return qzguiskin_PullDownSelector();
}
