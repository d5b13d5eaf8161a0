/*
 * Joins an icon and a caption in one frame and passes text, state and clicks on to them. The
 * constructor fixes the arrangement; the caption is always made, while the icon may be null and is
 * checked before it is used.
 */
#include "gui/widgets/qzguiiconframe.h"

#include "gui/base/qzguitext.h"

qzguiiconframe::qzguiiconframe(qzguiitem* icon, const qzstring& caption, int layoutMode)
{
    SetFocusMode(0);
    m_Caption = new qzguitext(caption, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_LayoutMode = layoutMode;
    m_Icon = icon;
    if (m_Icon != nullptr)
    {
        qzguiobject_Connect(this, 5, m_Icon, 5);
        InvalidateLayout();
    }
    SetPointerShape(0);
    SetHitMode(4);
    SetSizing(4, 4);
    if (m_LayoutMode == 4)
    {
        if (m_Icon != nullptr)
        {
            AddChild(m_Icon, 7, {20, 20, 8, 0}, 1);
        }
        AddChild(m_Caption, 6, {8, 8, 8, 8}, 1);
        // This is the text's own layout mode, where 2 wraps words, and not m_LayoutMode. Side by
        // side, the caption keeps the text's default mode.
        m_Caption->SetLayoutMode(2);
        m_Caption->SetSizing(1, 4);
        m_Caption->SetAlignment(2);
        m_Caption->InvalidateLayout();
        return;
    }
    if (m_Icon != nullptr)
    {
        AddChild(m_Icon, 4, {2, 2, 0, 0}, 1);
    }
    AddChild(m_Caption, 4, {4, 2, 0, 0}, 1);
}

const qzstring& qzguiiconframe::GetText() const
{
    return m_Caption->GetText();
}

void qzguiiconframe::SetText(const qzstring& text)
{
    m_Caption->SetText(text);
}

void qzguiiconframe::SetState(int state)
{
    qzguiframe::SetState(state);
    if (m_Icon != nullptr)
    {
        m_Icon->SetState(state);
    }
    m_Caption->SetState(state);
}

qzguiitem* qzguiiconframe::FindTextItem()
{
    return m_Caption;
}
