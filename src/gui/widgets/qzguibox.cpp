/*
 * Applies the box skin during construction, through its own GetSkin.
 */
#include "gui/widgets/qzguibox.h"

#include "gui/base/qzguiskin.h"

qzguibox::qzguibox()
{
    ApplySkin();
}

const qzguiskin& qzguibox::GetSkin() const
{
    return qzguiskin_Box();
}
