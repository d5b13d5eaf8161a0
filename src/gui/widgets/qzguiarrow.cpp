/*
 * Draws an arrow whose direction doubles as its skin element, so a turn goes through SetDirection
 * to keep both equal.
 */
#include "gui/widgets/qzguiarrow.h"

#include "gui/base/qzguiskin.h"

qzguiarrow::qzguiarrow(int direction)
{
    ApplySkin();
    SetDirection(direction);
    SetSizing(0, 0);
}

void qzguiarrow::SetDirection(int direction)
{
    m_Direction = direction;
    SetSkinElement(direction);
}

const qzguiskin& qzguiarrow::GetSkin() const
{
    return qzguiskin_Arrow();
}
