/*
 * Supplies the record icon's skin and applies it on construction.
 */
#include "gui/widgets/qzguirecordicon.h"

#include "gui/base/qzguiskin.h"

qzguirecordicon::qzguirecordicon()
{
    ApplySkin();
}

const qzguiskin& qzguirecordicon::GetSkin() const
{
    return qzguiskin_RecordIcon();
}
