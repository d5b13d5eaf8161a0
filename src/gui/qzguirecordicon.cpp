/*
 * Applies the record icon's skin during construction, through its own GetSkin.
 */
#include "gui/qzguirecordicon.h"

#include "gui/qzguiskin.h"

qzguirecordicon::qzguirecordicon()
{
    ApplySkin();
}

const qzguiskin& qzguirecordicon::GetSkin() const
{
    return qzguiskin_RecordIcon();
}
