/*
 * Builds the bar by wrapping items in selector frames, which are appended in the direction fixed
 * at construction.
 */
#include "gui/dialogs/qzguitoolbar.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiselectorframe.h"

qzguitoolbar::qzguitoolbar(bool vertical)
    : m_Vertical(vertical ? 1 : 0)
{
    ApplySkin();
}

const qzguiskin& qzguitoolbar::GetSkin() const
{
    return qzguiskin_ToolBar();
}

qzguiselectorframe* qzguitoolbar::AddItem(qzguiitem* item, int placement, const qzguimargin& margin)
{
    auto* frame = new qzguiselectorframe(1);
    // A null item still yields an empty frame, which is appended and becomes the last entry.
    if (item != nullptr)
    {
        frame->AddChild(item, placement, margin, 1);
    }
    InsertLayoutChild(frame, m_Vertical != 0 ? 7 : 4, {}, 1);
    m_LastEntry = frame;
    return frame;
}
