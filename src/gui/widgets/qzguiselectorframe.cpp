/*
 * Turns pointer, keyboard and drag events on one entry into selection changes. The constructor
 * wires presses or hovering to events 50 and 51, which arrive at OnSelected and OnUnselected;
 * these change the selection held by the shared group, and the group then refreshes its members'
 * looks. An entry without a group keeps only its own flag. Hover and drop highlights change flags
 * or looks and leave the group's selection alone.
 */
#include "gui/widgets/qzguiselectorframe.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiselectablegroup.h"

namespace
{
constexpr int kEntryKeyUp = 256;
constexpr int kEntryKeyDown = 257;
constexpr int kEntryKeyLeft = 258;
constexpr int kEntryKeyRight = 259;
constexpr int kEntryKeyTab = 263;
constexpr int kEntryKeyBackTab = 270; // Shift with Tab
constexpr int kEntryKeySpace = 303;
} // namespace

qzguiselectorframe::qzguiselectorframe(int entryMode)
    : m_EntryMode(entryMode)
{
    SetSizing(4, 4);
    SetHitMode(4);
    SetFocusMode(1);
    SetSkinElement(1);
    ApplySkin();
    // A drop ends the drop highlight.
    qzguiobject_Connect(this, 27, this, 25);
    qzguiobject_Connect(this, 28, this, 25);
    // Mode 2 follows the pointer: 17 and 19 select and 18 unselects. The other modes wire nothing
    // to 51 here, so the pointer leaving does not take the entry out of the group's selection.
    if (entryMode == 2)
    {
        qzguiobject_Connect(this, 17, this, 50);
        qzguiobject_Connect(this, 19, this, 50);
        qzguiobject_Connect(this, 18, this, 51);
    }
    else
    {
        qzguiobject_Connect(this, 3, this, 50);
        qzguiobject_Connect(this, 10, this, 50);
    }
}

qzguiselectorframe::~qzguiselectorframe()
{
    // Entries may go before their group (a row removed, a list emptied by hand): none must stay listed in it.
    if (m_Group != nullptr)
    {
        m_Group->RemoveMember(this);
    }
}

const qzguiskin& qzguiselectorframe::GetSkin() const
{
    return qzguiskin_SelectorFrame();
}

// Changes this entry's flag and look only. The group's selection list is not told, so a lasting
// selection has to go through event 50 instead.
bool qzguiselectorframe::SetSelected(bool selected)
{
    m_Selected = selected ? 1 : 0;
    SetSkinElement(selected ? 0 : 1);
    return GetSkinElement() == 1;
}

void qzguiselectorframe::OnPointerEnter()
{
    if (m_EntryMode != 1)
    {
        return;
    }
    if (m_Group != nullptr)
    {
        // Clearing the whole group first leaves one highlighted entry, even if another was still
        // lit. Only flags and looks change, so the group's selection list can differ from what is
        // shown while hovering.
        for (qzguiselectorframe* member : m_Group->GetMembers())
        {
            member->SetSelected(false);
        }
    }
    SetSelected(true);
}

void qzguiselectorframe::OnPointerLeave()
{
    if (m_EntryMode == 1)
    {
        SetSelected(false);
    }
}

void qzguiselectorframe::OnPointerMoved()
{
    // Repeated on each move, so that in mode 1 the highlight returns if something cleared it while
    // the pointer stayed inside.
    OnPointerEnter();
    if (qzguiobject* parent = GetParent(); parent != nullptr && !IsModal())
    {
        // A parent that is itself a mode 2 entry has its 19 wired to 50, so moving over a nested
        // entry selects the parent too.
        parent->SendEvent(19, nullptr);
    }
}

void qzguiselectorframe::OnDragEnter()
{
    if (m_AcceptsDrops == 0)
    {
        return;
    }
    // Only the looks move: the drop target shows selected while the selection itself stays.
    if (m_Group != nullptr && m_Group->GetAnchor() != nullptr)
    {
        // The anchor is dimmed before this entry is lit: when both are the same frame, the later
        // call wins and it shows selected.
        m_Group->GetAnchor()->SetSkinElement(1);
    }
    SetSkinElement(0);
}

void qzguiselectorframe::OnDragLeave()
{
    if (m_AcceptsDrops == 0)
    {
        return;
    }
    // The reverse order of OnDragEnter, for the same reason: if this entry is the anchor, it must
    // end on variant 0.
    SetSkinElement(1);
    if (m_Group != nullptr && m_Group->GetAnchor() != nullptr)
    {
        m_Group->GetAnchor()->SetSkinElement(0);
    }
}

// Picks the selection rule from the held keys. Shift selects a range, added to the old selection
// only if Ctrl is held too; Ctrl alone toggles this entry; no key replaces the selection. A
// single-selection group ignores both keys and takes this entry alone.
void qzguiselectorframe::OnSelected()
{
    if (m_EntryMode != 1)
    {
        SendEvent(57, nullptr);
    }
    qzguiselectablegroup* group = m_Group;
    if (group == nullptr)
    {
        SetSelected(true);
        return;
    }
    const bool shift = qzgui_ShiftHeld != 0;
    const bool ctrl = qzgui_ControlHeld != 0;
    if (shift)
    {
        if (group->IsSingleSelection())
        {
            group->Select(this);
            return;
        }
        if (!ctrl)
        {
            group->m_Selection.Clear();
        }
        // SelectRange raises its own change; this one reports the emptied or appended whole.
        group->SelectRange(this);
        group->RaiseChange();
        group->UpdateLooks();
        return;
    }
    if (!ctrl || group->IsSingleSelection())
    {
        group->Select(this);
        return;
    }
    const std::uint64_t at = group->m_Selection.IndexOf(this);
    // An index below the count means the entry is already selected, so Ctrl takes it out;
    // otherwise it joins and becomes the anchor for a later Shift.
    if (at < group->m_Selection.count)
    {
        // The anchor stays on the entry, so a following Shift still ranges from it.
        group->m_Selection.RemoveAt(at);
        group->m_AnchorIndex = -1;
    }
    else
    {
        group->SetAnchor(this);
        group->m_Selection.PushBack(this);
    }
    group->RaiseChange();
    group->UpdateLooks();
}

void qzguiselectorframe::OnUnselected()
{
    if (m_Group != nullptr)
    {
        qzguiselectablegroup* group = m_Group;
        const std::uint64_t at = group->m_Selection.IndexOf(this);
        // An entry that is not in the selection leaves the group untouched and raises no change.
        if (at < group->m_Selection.count)
        {
            group->m_Selection.RemoveAt(at);
            // The anchor is dropped only when it is this entry; another entry's anchor must
            // survive for later range selection.
            if (group->m_Anchor == this)
            {
                group->m_Anchor = nullptr;
                group->m_AnchorIndex = -1;
            }
            group->RaiseChange();
            SendEvent(58, nullptr);
            group->UpdateLooks();
        }
    }
    else
    {
        SetSelected(false);
    }
    if (m_EntryMode != 1)
    {
        SendEvent(58, nullptr);
    }
}

void qzguiselectorframe::SetFocus()
{
    if (IsShown())
    {
        qzguiitem::SetFocus();
    }
}

void qzguiselectorframe::OnFocusLost()
{
    qzguiframe::OnFocusLost();
    // A grouped entry stays selected without the focus, since the group decides; a lone one has
    // nothing else to clear it.
    if (m_Group == nullptr)
    {
        SetSelected(false);
    }
}

void qzguiselectorframe::UpdateScrollIntoView()
{
    const int32_t pending = GetScrollIntoViewCount();
    if (pending <= 0)
    {
        return;
    }
    // The request is a countdown: each call uses up one and scrolls once, until none is left. It
    // is lowered before scrolling, so a request made during the scroll is not overwritten.
    SetScrollIntoViewCount(pending - 1);
    ScrollIntoView();
}

// Returns nonzero when the key was used. Without a group the base frame handles everything;
// navigation style 2 keeps only a plain Space and passes the rest to the parent item.
int qzguiselectorframe::OnKeyDown(int key, int modifiers, int character)
{
    if (m_Group == nullptr)
    {
        return qzguiframe::OnKeyDown(key, modifiers, character);
    }
    if (m_Group->GetNavigationStyle() == 2)
    {
        if (key == kEntryKeySpace && modifiers == 0)
        {
            // Space acts as a left press: it sends 3, which modes 0 and 1 wire to selection, then
            // records this entry as the pressed object.
            SendEvent(3, nullptr);
            qzgui_Pressed = this;
            return 1;
        }
        qzguiitem* parent = GetParentItem();
        return parent != nullptr ? parent->OnKeyDown(key, modifiers, character) : 0;
    }
    if (modifiers == 0)
    {
        switch (key)
        {
        case kEntryKeyUp:
        case kEntryKeyLeft:
            m_Group->SelectPrevious();
            return 2;
        case kEntryKeyDown:
        case kEntryKeyRight:
            m_Group->SelectNext();
            return 2;
        case kEntryKeyTab:
        case kEntryKeyBackTab:
        {
            const auto& members = m_Group->GetMembers();
            qzguiitem* edge = nullptr;
            if (!members.IsEmpty())
            {
                // Tab leaves from the last member and Shift with Tab from the first, so the focus
                // steps out of the whole group rather than to the next entry. An empty group
                // passes a null edge.
                edge = key == kEntryKeyTab ? members.Back() : members[0];
            }
            if (qzguiselectablegroup_FocusPast(this, edge, key == kEntryKeyTab ? 1 : -1))
            {
                return 2;
            }
            return qzguiframe::OnKeyDown(key, modifiers, character);
        }
        default:
            break;
        }
    }
    if (key >= 'A' && key <= 'Z' && SelectByInitial(key))
    {
        return 2;
    }
    return qzguiframe::OnKeyDown(key, modifiers, character);
}

bool qzguiselectorframe::SelectByInitial(int letter)
{
    const auto& members = m_Group->GetMembers();
    const std::uint64_t n = members.count;
    const std::uint64_t self = members.IndexOf(this);
    // After this frame, wrapping; a frame that is no member starts at the first. One visit a member at most.
    for (std::uint64_t k = 1; k <= n; ++k)
    {
        // With 5 members and this one at 3, the visits run 4, 0, 1, 2 and then 3, which is this
        // entry and ends the search.
        const std::uint64_t position = (self + k) % n;
        qzguiselectorframe* member = members[position];
        if (member == this)
        {
            break;
        }
        if (!member->IsShown())
        {
            continue;
        }
        qzguiitem* text = member->FindTextItem();
        if (text == nullptr)
        {
            continue;
        }
        const qzstring& label = text->GetText();
        if (label.GetLength() == 0)
        {
            continue;
        }
        const char16_t first = label.GetData()[0];
        // The key arrives as a capital, so adding 32 gives the small letter: key 77 matches both M
        // and m. Only the first character counts.
        if (first == letter || first == letter + ('a' - 'A'))
        {
            // Sent as event 50 rather than called directly, so the entry goes through the same
            // group rules as a press.
            member->SendEvent(50, nullptr);
            return true;
        }
    }
    return false;
}
