#pragma once
#include "gui/base/qzguiframe.h"

#include <cstdint>

class qzguiselectablegroup;

// One selectable entry of a list, pull-down, menu, tool bar or tree, holding any items (texts, icons) and taking
// the pointer as a whole. Its look is its selection: skin variant 0 selected, 1 not. Event 50 selects it through its
// group (with the Shift and Ctrl of the last pointer input), 51 unselects it. Entry mode 0: a left or right press
// selects; 1: the same, the hovered entry shows selected and selecting never takes the keyboard focus; 2: hovering
// selects and leaving unselects (pull-down entries). Owned by its frame; the group is not owned. Render thread only.
class qzguiselectorframe : public qzguiframe
{
public:
    explicit qzguiselectorframe(int entryMode);
    ~qzguiselectorframe() override;

    std::string_view GetTypeName() const override { return "qzguiselectorframe"; }

    const qzguiskin& GetSkin() const override;

    // The selector frame's looks come from selection, so hovering never changes its state.
    void OnPointerOver() override {}

    void OnPointerEnter() override;
    void OnPointerLeave() override;
    void OnPointerMoved() override;
    void OnDragEnter() override;
    void OnDragLeave() override;
    void OnSelected() override;
    void OnUnselected() override;
    void SetFocus() override;
    void OnFocusLost() override;
    // A pending request scrolls the entry into view whether or not the focus mark is shown: stepping through a
    // list must keep the selected entry visible.
    void UpdateScrollIntoView() override;
    int OnKeyDown(int key, int modifiers, int character) override;

    // Stores the flag and shows variant 0 when set, 1 when cleared; whether the variant is now 1.
    virtual bool SetSelected(bool selected);

    bool IsSelected() const { return m_Selected != 0; }

    qzguiselectablegroup* GetGroup() const { return m_Group; }

    // Owners that fill a group set it through qzguiselectablegroup::AddMember.
    void SetGroup(qzguiselectablegroup* group) { m_Group = group; }

    int32_t GetEntryMode() const { return m_EntryMode; }

    bool AcceptsDrops() const { return m_AcceptsDrops != 0; }

    void SetAcceptsDrops(bool accepts) { m_AcceptsDrops = accepts ? 1 : 0; }

private:
    // Letters step to the next member whose text begins with the letter; whether one took the selection.
    bool SelectByInitial(int letter);

    qzguiselectablegroup* m_Group = nullptr; // not owned; none when the frame stands alone
    int32_t m_Selected = 0;
    int32_t m_AcceptsDrops = 0;
    int32_t m_EntryMode = 0;
};
