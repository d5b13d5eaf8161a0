/*
 * Creates the radio buttons and keeps their checked state in line with the click mode. Clicks
 * arrive through OnButtonClick and arrow steps through Step; both end in SelectButton when the
 * selection moves. In modes 0 and 1 m_Selected is the one checked button, while mode 2 toggles
 * buttons independently and leaves m_Selected alone. Event 36 reports a change after the state is
 * updated.
 */
#include "gui/widgets/qzguiradiogroup.h"

#include "gui/widgets/qzguiradiobutton.h"

qzguiradiogroup::qzguiradiogroup(int buttonCount, int clickMode)
    : m_ClickMode(clickMode)
{
    for (int i = 0; i < buttonCount; ++i)
    {
        m_Buttons.PushBack(new qzguiradiobutton(this));
    }
    if (!m_Buttons.IsEmpty() && clickMode == 0)
    {
        // The starting selection is no change: nobody has chosen anything yet.
        m_Buttons[0]->SendEvent(38, nullptr);
        m_Selected = m_Buttons[0];
    }
}

qzguiradiogroup::~qzguiradiogroup() = default;

qzguiradiobutton* qzguiradiogroup::GetButton(int index) const
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= m_Buttons.count)
    {
        return nullptr;
    }
    return m_Buttons[static_cast<std::uint64_t>(index)];
}

// -1 stands for no selection, which Step also uses as its starting place.
int qzguiradiogroup::GetSelectedIndex() const
{
    if (m_Selected == nullptr)
    {
        return -1;
    }
    const std::uint64_t index = m_Buttons.IndexOf(m_Selected);
    return index < m_Buttons.count ? static_cast<int>(index) : -1;
}

void qzguiradiogroup::SetSelection(int index)
{
    // An index out of range is ignored, so -1 does not clear the selection; ClearSelection does
    // that.
    if (index == GetSelectedIndex() || GetButton(index) == nullptr)
    {
        return;
    }
    SelectButton(GetButton(index));
}

// The button must not be null. Event 36 goes out last, so a receiver that asks for the selection
// gets the new one.
void qzguiradiogroup::SelectButton(qzguiradiobutton* button)
{
    if (m_Selected != nullptr)
    {
        m_Selected->SendEvent(39, nullptr);
    }
    button->SendEvent(38, nullptr);
    m_Selected = button;
    SendEvent(36, this);
}

void qzguiradiogroup::ClearSelection()
{
    // Goes through all buttons, not just m_Selected, because in mode 2 several can be checked
    // without being recorded there.
    for (qzguiradiobutton* button : m_Buttons)
    {
        button->SendEvent(39, nullptr);
    }
    const bool hadSelection = m_Selected != nullptr;
    m_Selected = nullptr;
    if (hadSelection)
    {
        SendEvent(36, this);
    }
}

void qzguiradiogroup::OnButtonClick(qzguiradiobutton* button)
{
    switch (m_ClickMode)
    {
    case 0:
    case 1:
        if (button != m_Selected)
        {
            SelectButton(button);
        }
        else if (m_ClickMode == 1)
        {
            button->SendEvent(39, nullptr);
            m_Selected = nullptr;
            SendEvent(36, this);
        }
        break;
    case 2:
        button->SendEvent(button->IsChecked() ? 39 : 38, nullptr);
        SendEvent(36, this);
        break;
    default:
        break;
    }
}

void qzguiradiogroup::SelectNext()
{
    Step(1);
}

void qzguiradiogroup::SelectPrevious()
{
    Step(-1);
}

// Walks round the group to the next shown and enabled button. With 3 buttons and index 2 selected,
// a step forward tries 0, then 1, and stops on returning to 2. Without a selection the walk starts
// from -1, so forward tries 0 first and backward tries n - 1.
void qzguiradiogroup::Step(int direction)
{
    const int n = GetButtonCount();
    const int selected = GetSelectedIndex();
    int position = selected;
    int found = -1;
    // One round at most: with nothing eligible the selection stays as it was.
    for (int visits = 0; visits < n; ++visits)
    {
        if (direction > 0)
        {
            position = position + 1 >= n ? 0 : position + 1;
        }
        else
        {
            position = position - 1 < 0 ? n - 1 : position - 1;
        }
        if (position == selected)
        {
            break;
        }
        const qzguiradiobutton* button = m_Buttons[static_cast<std::uint64_t>(position)];
        if (button->IsShown() && button->GetState() != qzguiitem::kDisabled)
        {
            found = position;
            break;
        }
    }
    if (found >= 0)
    {
        SetSelection(found);
    }
    // Runs even when no other button was eligible, so the current selection still gets event 57.
    if (m_Selected != nullptr)
    {
        m_Selected->SetActive(true);
        m_Selected->SendEvent(57, nullptr);
    }
}

void qzguiradiogroup::Enable()
{
    for (qzguiradiobutton* button : m_Buttons)
    {
        button->Enable();
    }
}

void qzguiradiogroup::Disable()
{
    for (qzguiradiobutton* button : m_Buttons)
    {
        button->Disable();
    }
}
