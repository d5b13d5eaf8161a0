#include "gui/widgets/qzguieditbox.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiscrollbar.h"

#include <algorithm>

namespace
{
// Past any scroll range: the bar stops at the end, which shows the last line.
constexpr int kEditBoxScrollToEnd = 1000000;
} // namespace

qzguieditbox::qzguieditbox(int editMode, bool editable, int64_t lineLimit, int64_t characterLimit)
{
    ApplySkin();
    SetSizing(0, 4);
    m_Text = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_Text->SetLayoutMode(editMode);
    m_Text->SetMaxLength(characterLimit);
    m_Text->SetLineLimit(lineLimit);
    qzguiobject_ConnectWith(m_Text, 36, this, 36, m_Text);
    AddChild(m_Text, editMode == 2 ? 12 : 4, {3, 3, 1, 1}, 1);
    // The focus goes on to the text when it takes it, else stays with the box.
    SetFocusMode(2);
    if (editable)
    {
        // Click, press, double click and drag moves on the box's border edit the text as if they were on it.
        for (int event : {5, 3, 6, 23})
        {
            qzguiobject_Connect(this, event, m_Text, event);
        }
        m_Text->SetEditable(true);
        m_Text->SetPointerShape(5);
        m_Text->SetDragMode(2);
        m_Text->SetHitMode(2);
        m_Text->SetFocusMode(1);
        SetDragMode(2);
        SetHitMode(0);
        SetPointerShape(5);
    }
    else
    {
        m_Text->SetEditable(false);
        m_Text->SetPointerShape(0);
        m_Text->SetDragMode(0);
        m_Text->SetHitMode(1);
        m_Text->SetFocusMode(0);
        SetDragMode(0);
        SetHitMode(3);
        SetPointerShape(0);
    }
    qzguiobject_Connect(m_Text, 46, this, 46);
}

qzguieditbox::~qzguieditbox() = default;

const qzstring& qzguieditbox::GetText() const
{
    return m_Text->GetText();
}

const qzguiskin& qzguieditbox::GetSkin() const
{
    return qzguiskin_EditBox();
}

void qzguieditbox::SetText(const qzstring& text)
{
    m_Text->SetText(text);
    UpdateScroll();
}

void qzguieditbox::AppendText(const qzstring& text)
{
    // Only what fits is copied, so that a huge append to a short field costs no more than the field.
    const uint64_t length = m_Text->GetText().GetLength();
    const uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(m_Text->GetMaxLength(), 0));
    const uint64_t room = length < limit ? limit - length : 0;
    if (text.GetLength() <= room)
    {
        m_Text->AppendText(text);
    }
    else
    {
        qzstring part;
        part.AppendRaw(text.GetData(), room);
        m_Text->AppendText(part);
    }
    UpdateScroll();
}

void qzguieditbox::UpdateScroll()
{
    auto* bar = GetScrollBar(1);
    if (bar == nullptr)
    {
        return;
    }
    m_Text->LayoutLines();
    if (m_ScrollToEnd != 0)
    {
        Relayout();
        bar->SetScroll(kEditBoxScrollToEnd);
    }
    else
    {
        bar->SetScroll(0);
        InvalidateLayout();
    }
}
