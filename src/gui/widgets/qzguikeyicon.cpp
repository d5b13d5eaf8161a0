/*
 * Puts one initially empty text item into a skinned frame; GetKeyText lets other code set the
 * shown name.
 */
#include "gui/widgets/qzguikeyicon.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"

qzguikeyicon::qzguikeyicon()
    : m_Text(new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0))
{
    AddChild(m_Text, 12, qzguimargin(), 1);
    ApplySkin();
    SetSizing(0, 0);
    SetClipMode(2);
}

const qzguiskin& qzguikeyicon::GetSkin() const
{
    return qzguiskin_KeyIcon();
}
