/*
 * Turns a drag into a position for the bar to clamp: the margin at the start plus the whole
 * movement since, not the last increment.
 */
#include "gui/widgets/qzguiscrollsliderx.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiscrollbaraxis.h"

qzguiscrollsliderx::qzguiscrollsliderx(qzguiscrollbaraxis* bar)
    : m_Bar(bar)
{
}

void qzguiscrollsliderx::OnDragBegin(int /*x*/, int /*y*/)
{
    m_DragStart = GetLayoutMargin().left;
}

void qzguiscrollsliderx::OnDragMove(int dx, int /*dy*/)
{
    m_Bar->SetSliderPosition(m_DragStart + dx);
}

const qzguiskin& qzguiscrollsliderx::GetSkin() const
{
    return qzguiskin_ScrollSliderX();
}
