#include "gui/widgets/qzguiscrollslidery.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiscrollbaraxis.h"

qzguiscrollslidery::qzguiscrollslidery(qzguiscrollbaraxis* bar)
    : m_Bar(bar)
{
}

void qzguiscrollslidery::OnDragBegin(int /*x*/, int /*y*/)
{
    m_DragStart = GetLayoutMargin().top;
}

void qzguiscrollslidery::OnDragMove(int /*dx*/, int dy)
{
    // y grows upwards: dragging up moves the slider towards the top of the track.
    m_Bar->SetSliderPosition(m_DragStart - dy);
}

const qzguiskin& qzguiscrollslidery::GetSkin() const
{
    return qzguiskin_ScrollSliderY();
}
