#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiobject.h"

#include <cstdint>

class qzguiitem;
class qzguiselectorframe;

// The selection over a set of selector frames (the entries of a list, a pull-down, a menu or a tree): the members
// in the order added, the selection (a member may stand in it twice after a range appended with Ctrl), and the
// anchor that single selection, stepping and ranges start from. Not drawn. Raises change 36 on itself, with itself
// as parameter, when the selection changed, and 50 after every Select. Owned by the widget that holds the entries
// (a selector list attaches it as a child object); render thread only.
class qzguiselectablegroup : public qzguiobject
{
public:
    // Selection mode 1 single, anything else multiple; navigation style 0 stepping stops at the ends, 1 wraps,
    // 2 the entries leave arrows, Tab and letters alone.
    qzguiselectablegroup(int selectionMode, int navigationStyle);
    // Members that outlive the group (its owner may delete it before them) are left without one.
    ~qzguiselectablegroup() override;

    std::string_view GetTypeName() const override { return "qzguiselectablegroup"; }

    // An entry that is not the anchor yet becomes the anchor and the whole selection, with 36; 50 in every case.
    void Select(qzguiselectorframe* entry);
    // Appends the members from the anchor to the entry, both included, in member order; the anchor stays.
    // Nothing unless both are members.
    void SelectRange(qzguiselectorframe* entry);
    void SelectAll();
    // Adds a member to the selection as Ctrl-click does (it becomes the anchor), with 36; nothing for an entry
    // already selected or not a member.
    void AddToSelection(qzguiselectorframe* entry);
    // The anchor loses the focus; anchor none, index −1, selection empty; 36 only when something was selected.
    void ClearSelection();
    // Event 50 to the next (previous) shown, enabled member after the anchor, then the focus to the anchor.
    void SelectNext();
    void SelectPrevious();
    // Every member unselected, then every entry of the selection selected.
    virtual void UpdateLooks();

    // What owners do to fill a group: appends the entry to the members and makes this its group.
    void AddMember(qzguiselectorframe* entry);
    // Empties the members and with them the selection: anchor none, index −1. The former members have no group.
    void ClearMembers();

    // The change handler (event 36, before the bindings): the anchor takes the focus unless its entry mode is 1.
    void OnChildEvent(qzguiobject* sender) override;

    void OnPrevious() override { SelectPrevious(); }

    void OnNext() override { SelectNext(); }

    void OnSelectAll() override { SelectAll(); }

    void OnSelectNone() override { ClearSelection(); }

    bool IsSingleSelection() const { return m_SelectionMode == 1; }

    int32_t GetSelectionMode() const { return m_SelectionMode; }

    int32_t GetNavigationStyle() const { return m_NavigationStyle; }

    const qzlist<qzguiselectorframe*, 8>& GetMembers() const { return m_Members; }

    const qzlist<qzguiselectorframe*, 8>& GetSelection() const { return m_Selection; }

    qzguiselectorframe* GetAnchor() const { return m_Anchor; }

    int32_t GetAnchorIndex() const { return m_AnchorIndex; }

    // Whether the entry stands in the selection at least once.
    bool IsInSelection(const qzguiselectorframe* entry) const;

private:
    friend class qzguiselectorframe;

    // The entry's position among the members; the member count when it is not one.
    int32_t PositionOf(const qzguiselectorframe* entry) const;
    void SetAnchor(qzguiselectorframe* entry);
    // A member being deleted: out of the members and the selection, the anchor if it was; quietly, without 36 or
    // looks, since the owner may be going as well.
    void RemoveMember(qzguiselectorframe* entry);

    void RaiseChange() { SendEvent(36, this); }

    void Step(int direction);

    int32_t m_SelectionMode = 1;
    int32_t m_NavigationStyle = 0;
    qzlist<qzguiselectorframe*, 8> m_Members;   // not owned; in the order added
    qzlist<qzguiselectorframe*, 8> m_Selection; // not owned; entries may repeat
    qzguiselectorframe* m_Anchor = nullptr;     // not owned; may be no member
    int32_t m_AnchorIndex = -1;                 // the anchor's member position, the member count if none, −1
};

// Tab and back-tab out of a group of entries or radio buttons: FocusNext in the direction from the group's edge
// item (its last for Tab, its first for back-tab), then from that item's parent and so on upward, until the focus
// has left self. Whether it did.
bool qzguiselectablegroup_FocusPast(const qzguiitem* self, qzguiitem* edge, int direction);
