/*
 * A frame that takes its look from the skin qzguiskin_UpFrame returns.
 */
#include "gui/widgets/qzguiupframe.h"

#include "gui/base/qzguiskin.h"

qzguiupframe::qzguiupframe()
{
    ApplySkin();
}

const qzguiskin& qzguiupframe::GetSkin() const
{
    return qzguiskin_UpFrame();
}
