/*
 * Sets up the arrow, whose direction number doubles as its skin element.
 */
#include "gui/qzguiarrow.h"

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
