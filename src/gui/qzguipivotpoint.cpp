/*
 * Keeps the selected flag and the skin element in step: 1 while selected, 0 otherwise.
 */
#include "gui/qzguipivotpoint.h"

void qzguipivotpoint::OnSelected()
{
    m_Selected = true;
    SetSkinElement(1);
}

void qzguipivotpoint::OnUnselected()
{
    m_Selected = false;
    SetSkinElement(0);
}
