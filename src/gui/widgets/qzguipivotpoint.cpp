/*
 * Keeps the selected flag and the skin element in step, so the point the plot's delete keys remove
 * is the highlighted one.
 */
#include "gui/widgets/qzguipivotpoint.h"

#include "gui/base/qzguiskin.h"

const qzguiskin& qzguipivotpoint::GetSkin() const
{
    return qzguiskin_PivotPoint();
}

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
