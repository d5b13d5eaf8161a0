/*
 * Gives the frame the down-frame skin and applies it at construction.
 */
#include "gui/qzguidownframe.h"

#include "gui/qzguiskin.h"

qzguidownframe::qzguidownframe()
{
    ApplySkin();
}

const qzguiskin& qzguidownframe::GetSkin() const
{
    return qzguiskin_DownFrame();
}
