#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiobject.h"

#include <cstdint>

class qzguiradiobutton;

// A set of radio buttons that keeps at most one checked (click modes 0 and 1) or only reports their changes (mode 2).
// Not drawn. It makes its buttons but does not own them: the owner places each one in a frame, which deletes it, and
// deletes the group itself. Raises change 36 on itself, with itself as parameter, when the selection changed; 48 and
// 49 step the selection, 56 clears it. Render thread only.
class qzguiradiogroup : public qzguiobject
{
public:
    // Click mode 0: a click selects the clicked button, a click on the selected one does nothing; 1: a click on the
    // selected one deselects it; 2: every button toggles by itself. In mode 0 the first button starts selected.
    qzguiradiogroup(int buttonCount, int clickMode);
    ~qzguiradiogroup() override;

    std::string_view GetTypeName() const override { return "qzguiradiogroup"; }

    // None for an index out of range.
    qzguiradiobutton* GetButton(int index) const;
    // −1 when none is selected.
    int GetSelectedIndex() const;
    // Deselects the selected button and selects the one at the index; an index out of range or already selected is
    // ignored.
    void SetSelection(int index);
    // Every button deselected; 36 only when one had been selected.
    void ClearSelection();
    // Selects the next (previous) shown, enabled button with wrap-around, then focuses the selected button.
    void SelectNext();
    void SelectPrevious();
    // A click on one of the group's buttons, by the click mode.
    void OnButtonClick(qzguiradiobutton* button);

    void Enable() override;
    void Disable() override;

    void OnPrevious() override { SelectPrevious(); }

    void OnNext() override { SelectNext(); }

    void OnSelectNone() override { ClearSelection(); }

    int GetButtonCount() const { return static_cast<int>(m_Buttons.count); }

    int32_t GetClickMode() const { return m_ClickMode; }

    qzguiradiobutton* GetSelectedButton() const { return m_Selected; }

private:
    void Step(int direction);
    void SelectButton(qzguiradiobutton* button);

    int32_t m_ClickMode = 0;
    qzlist<qzguiradiobutton*, 8> m_Buttons; // made here, owned by the frames they are placed in
    qzguiradiobutton* m_Selected = nullptr; // one of m_Buttons, or none
};
