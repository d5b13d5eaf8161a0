/*
 * Turns clicks into changes of the checked flag in two steps: a click only sends a select or
 * deselect event, and the handlers for those store the flag and announce a real change with 36.
 * The label is made when there is first a text for it, and its mouse events are passed on as the
 * box's own.
 */
#include "gui/widgets/qzguicheckbox.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"

namespace
{
// The label's events that the box takes as its own: highlight, click, press, release, enter, leave and hovers.
constexpr int kLabelEvents[] = {16, 5, 3, 4, 17, 18, 30, 31};
} // namespace

qzguicheckbox::qzguicheckbox(const qzstring& text)
{
    ApplySkin();
    SetFocusMode(1);
    SetSizing(0, 0);
    SetHitMode(0);
    if (!text.IsEmpty())
    {
        CreateLabel(text);
    }
}

void qzguicheckbox::CreateLabel(const qzstring& text)
{
    m_Label = new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_Label->SetHitMode(2);
    AddChild(m_Label, m_LabelPlacement, {6, 6, 0, 0}, 1);
    for (int event : kLabelEvents)
    {
        qzguiobject_Connect(m_Label, event, this, event);
    }
}

void qzguicheckbox::OnClick()
{
    if (GetState() == kDisabled)
    {
        return;
    }
    // Asks for the opposite state: a checked box sends 39, an unchecked one 38. The flag itself is
    // not touched here.
    SendEvent(IsChecked() ? 39 : 38, nullptr);
}

void qzguicheckbox::OnCheck()
{
    if (StoreChecked(true))
    {
        // The box is the parameter here, while SetChecked sends null, so a listener can tell the
        // two paths apart.
        SendEvent(36, this);
    }
}

void qzguicheckbox::OnUncheck()
{
    if (StoreChecked(false))
    {
        SendEvent(36, this);
    }
}

void qzguicheckbox::SetChecked(bool checked)
{
    if (StoreChecked(checked))
    {
        SendEvent(36, nullptr);
    }
}

bool qzguicheckbox::StoreChecked(bool checked)
{
    // Read before the store, so that setting the same state twice returns false and raises no
    // second 36.
    const uint8_t before = m_Checked;
    m_Checked = checked ? 1 : 0;
    SetSkinElement(m_Checked);
    return m_Checked != before;
}

void qzguicheckbox::SetText(const qzstring& text)
{
    // An existing label is kept even for an empty text; it is only emptied.
    if (m_Label != nullptr)
    {
        m_Label->SetText(text);
    }
    else if (!text.IsEmpty())
    {
        CreateLabel(text);
    }
}

void qzguicheckbox::DrawFocus()
{
    if (m_Label != nullptr)
    {
        m_Label->DrawFocus();
        return;
    }
    qzguiframe::DrawFocus();
}

const qzguiskin& qzguicheckbox::GetSkin() const
{
    return qzguiskin_CheckBox();
}
