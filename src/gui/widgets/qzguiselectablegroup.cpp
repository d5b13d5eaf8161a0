/*
 * Keeps the members, the selection and the anchor of a group of entries consistent. The selecting
 * methods first update anchor and selection, then raise 36, whose handler here may focus the
 * anchor, and last refresh the looks. Stepping does not select by itself: it sends event 50 to the
 * member it finds. Members are not owned, so one being deleted must leave through RemoveMember
 * before its pointer goes stale.
 */
#include "gui/widgets/qzguiselectablegroup.h"

#include "gui/base/qzgui_state.h"
#include "gui/widgets/qzguiselectorframe.h"

qzguiselectablegroup::qzguiselectablegroup(int selectionMode, int navigationStyle)
    : m_SelectionMode(selectionMode)
    , m_NavigationStyle(navigationStyle)
{
}

qzguiselectablegroup::~qzguiselectablegroup()
{
    for (qzguiselectorframe* member : m_Members)
    {
        member->SetGroup(nullptr);
    }
}

int32_t qzguiselectablegroup::PositionOf(const qzguiselectorframe* entry) const
{
    return static_cast<int32_t>(m_Members.IndexOf(const_cast<qzguiselectorframe*>(entry)));
}

bool qzguiselectablegroup::IsInSelection(const qzguiselectorframe* entry) const
{
    // IndexOf gives the count for an entry that is not found.
    return m_Selection.IndexOf(const_cast<qzguiselectorframe*>(entry)) < m_Selection.count;
}

void qzguiselectablegroup::SetAnchor(qzguiselectorframe* entry)
{
    m_Anchor = entry;
    m_AnchorIndex = entry != nullptr ? PositionOf(entry) : -1;
}

void qzguiselectablegroup::Select(qzguiselectorframe* entry)
{
    // Choosing the anchor again leaves a wider selection, such as a range, as it is. Null with an
    // anchor set empties the selection.
    if (entry != m_Anchor)
    {
        SetAnchor(entry);
        m_Selection.Clear();
        if (entry != nullptr)
        {
            m_Selection.PushBack(entry);
        }
        RaiseChange();
        UpdateLooks();
    }
    // Also for the anchor again: bindings on the group hear every choice, not only changes.
    SendEvent(50, nullptr);
}

void qzguiselectablegroup::SelectRange(qzguiselectorframe* entry)
{
    const std::uint64_t to = m_Members.IndexOf(entry);
    const std::uint64_t from = m_Members.IndexOf(m_Anchor);
    if (entry == nullptr || m_Anchor == nullptr || to >= m_Members.count || from >= m_Members.count)
    {
        return;
    }
    // The range runs upward whichever end the anchor is: anchor 5 and entry 2 append 2, 3, 4, 5.
    // An anchor already selected then stands in the selection twice.
    const std::uint64_t first = from < to ? from : to;
    const std::uint64_t last = from < to ? to : from;
    for (std::uint64_t i = first; i <= last; ++i)
    {
        m_Selection.PushBack(m_Members[i]);
    }
    RaiseChange();
    UpdateLooks();
}

void qzguiselectablegroup::AddToSelection(qzguiselectorframe* entry)
{
    if (entry == nullptr || m_Members.IndexOf(entry) >= m_Members.count || IsInSelection(entry))
    {
        return;
    }
    SetAnchor(entry);
    m_Selection.PushBack(entry);
    RaiseChange();
    UpdateLooks();
}

void qzguiselectablegroup::SelectAll()
{
    // With no members the anchor becomes none; 36 is raised even then, or when all were selected
    // already.
    SetAnchor(m_Members.IsEmpty() ? nullptr : m_Members[0]);
    m_Selection = m_Members;
    RaiseChange();
    UpdateLooks();
}

void qzguiselectablegroup::ClearSelection()
{
    if (m_Anchor != nullptr)
    {
        m_Anchor->SendEvent(58, nullptr);
    }
    // Cleared after event 58, which needs the pointer, and before 36, so that the change handler
    // finds no anchor to focus again.
    m_Anchor = nullptr;
    m_AnchorIndex = -1;
    const bool hadEntries = !m_Selection.IsEmpty();
    m_Selection.Clear();
    if (hadEntries)
    {
        RaiseChange();
    }
    UpdateLooks();
}

void qzguiselectablegroup::SelectNext()
{
    Step(1);
}

void qzguiselectablegroup::SelectPrevious()
{
    Step(-1);
}

void qzguiselectablegroup::Step(int direction)
{
    const int64_t n = static_cast<int64_t>(m_Members.count);
    if (n < 2)
    {
        return;
    }
    const bool wrap = m_NavigationStyle == 1;
    // Without an anchor stepping starts at the first member; an anchor that is no member stands past the last.
    const int64_t start = m_Anchor != nullptr ? PositionOf(m_Anchor) : 0;
    // With 4 members and wrapping, going forward from 3 tries 0, then 1 if 0 is hidden or
    // disabled. An anchor that is no member starts at 4: backward tries 3 first, forward wraps to
    // 0 or stops.
    int64_t position = start;
    // One visit a member at most, however the start lies.
    for (int64_t visits = 0; visits < n; ++visits)
    {
        if (direction > 0)
        {
            if (position >= n - 1)
            {
                if (!wrap)
                {
                    break;
                }
                position = 0;
            }
            else
            {
                ++position;
            }
        }
        else
        {
            if (position <= 0)
            {
                if (!wrap)
                {
                    break;
                }
                position = n - 1;
            }
            else
            {
                --position;
            }
        }
        // Back at the start after a full round: no other member can be chosen.
        if (position == start)
        {
            break;
        }
        qzguiselectorframe* member = m_Members[static_cast<std::uint64_t>(position)];
        if (member->IsShown() && member->GetState() != qzguiitem::kDisabled)
        {
            member->SendEvent(50, nullptr);
            break;
        }
    }
    // Read only now, so if event 50 moved the anchor, the new one gets the focus; if no step was
    // possible, the old one does.
    if (m_Anchor != nullptr)
    {
        m_Anchor->SendEvent(57, nullptr);
    }
}

void qzguiselectablegroup::UpdateLooks()
{
    // Two passes spare a search of the selection for each member, and a repeated entry is merely
    // set twice.
    for (qzguiselectorframe* member : m_Members)
    {
        member->SetSelected(false);
    }
    for (qzguiselectorframe* entry : m_Selection)
    {
        entry->SetSelected(true);
    }
}

void qzguiselectablegroup::AddMember(qzguiselectorframe* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    // Appending leaves the positions of earlier members, and so a member anchor's index,
    // unchanged.
    m_Members.PushBack(entry);
    entry->SetGroup(this);
}

void qzguiselectablegroup::RemoveMember(qzguiselectorframe* entry)
{
    const std::uint64_t position = m_Members.IndexOf(entry);
    if (position < m_Members.count)
    {
        m_Members.RemoveAt(position);
        // The members after it moved up one: the anchor's index follows (−1 stays −1).
        if (m_AnchorIndex > static_cast<int32_t>(position))
        {
            // With the anchor at 4, removing member 1 makes it 3. The anchor's own removal is
            // handled below.
            --m_AnchorIndex;
        }
    }
    // From the end, because removing shifts only entries already visited; every copy of a repeated
    // entry has to go.
    for (std::uint64_t i = m_Selection.count; i > 0; --i)
    {
        if (m_Selection[i - 1] == entry)
        {
            m_Selection.RemoveAt(i - 1);
        }
    }
    if (m_Anchor == entry)
    {
        m_Anchor = nullptr;
        m_AnchorIndex = -1;
    }
}

// Done quietly: neither 36 nor a refresh of the looks follows.
void qzguiselectablegroup::ClearMembers()
{
    for (qzguiselectorframe* member : m_Members)
    {
        member->SetGroup(nullptr);
    }
    m_Members.Clear();
    m_Selection.Clear();
    m_Anchor = nullptr;
    m_AnchorIndex = -1;
}

void qzguiselectablegroup::OnChildEvent(qzguiobject* /*sender*/)
{
    if (m_Anchor != nullptr && m_Anchor->GetEntryMode() != 1)
    {
        m_Anchor->SendEvent(57, nullptr);
    }
}

bool qzguiselectablegroup_FocusPast(const qzguiitem* self, qzguiitem* edge, int direction)
{
    // Stops at the first level where the focus leaves self. A null edge, or running out of
    // parents, gives false.
    for (qzguiitem* item = edge; item != nullptr; item = item->GetParentItem())
    {
        item->FocusNext(direction);
        if (qzgui_Focus != self)
        {
            return true;
        }
    }
    return false;
}
