/*
 * Routes a radio button's clicks, focus and keys to its group, which alone decides what is
 * checked. Arrow keys become the group's events 48 and 49, Tab looks for a focus target beyond the
 * group, and keys not used here climb to the parent item. A button without a group ignores clicks
 * and passes every key on.
 */
#include "gui/widgets/qzguiradiobutton.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"

namespace
{
constexpr int kRadioKeyUp = 256;
constexpr int kRadioKeyDown = 257;
constexpr int kRadioKeyLeft = 258;
constexpr int kRadioKeyRight = 259;
constexpr int kRadioKeyTab = 263;
constexpr int kRadioKeyBackTab = 270; // Shift with Tab
constexpr int kRadioKeySpace = 303;
} // namespace

qzguiradiobutton::qzguiradiobutton(qzguiradiogroup* group)
    : qzguicheckbox(qzstring())
    , m_Group(group)
{
    SetSizing(0, 0);
    ApplySkin();
    SetFocusMode(1);
}

const qzguiskin& qzguiradiobutton::GetSkin() const
{
    return qzguiskin_RadioButton();
}

void qzguiradiobutton::OnClick()
{
    // As for check boxes, a disabled button stays as it is.
    if (m_Group == nullptr || GetState() == kDisabled)
    {
        return;
    }
    m_Group->OnButtonClick(this);
}

void qzguiradiobutton::SetFocus()
{
    if (!IsShown())
    {
        return;
    }
    qzguiradiobutton* selected = m_Group != nullptr ? m_Group->GetSelectedButton() : nullptr;
    // The test against this ends the hand-over at the selected button, which takes the focus
    // itself through the base class. During a press the focus stays with the pressed button.
    if (selected != nullptr && selected != this && qzgui_Pressed == nullptr)
    {
        selected->SendEvent(57, nullptr);
        return;
    }
    qzguiitem::SetFocus();
}

int qzguiradiobutton::PassKeyOn(int key, int modifiers, int character)
{
    qzguiitem* parent = GetParentItem();
    return parent != nullptr ? parent->OnKeyDown(key, modifiers, character) : 0;
}

int qzguiradiobutton::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers != 0 || m_Group == nullptr)
    {
        return PassKeyOn(key, modifiers, character);
    }
    switch (key)
    {
    case kRadioKeyUp:
    case kRadioKeyLeft:
        m_Group->SendEvent(48, nullptr);
        return 2;
    case kRadioKeyDown:
    case kRadioKeyRight:
        m_Group->SendEvent(49, nullptr);
        return 2;
    case kRadioKeyTab:
    case kRadioKeyBackTab:
    {
        const bool forward = key == kRadioKeyTab;
        // Starting from the group's last button for Tab, or its first for back-tab, skips the
        // remaining buttons, so the group is a single stop.
        qzguiitem* edge = m_Group->GetButton(forward ? m_Group->GetButtonCount() - 1 : 0);
        if (qzguiselectablegroup_FocusPast(this, edge, forward ? 1 : -1))
        {
            return 2;
        }
        return PassKeyOn(key, modifiers, character);
    }
    case kRadioKeySpace:
        SendEvent(3, nullptr);
        // While this is the pressed item, SetFocus does not hand the focus to the selected button.
        qzgui_Pressed = this;
        return 1;
    default:
        return PassKeyOn(key, modifiers, character);
    }
}
