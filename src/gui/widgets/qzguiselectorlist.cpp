/*
 * Builds a list whose entries share one selection group. Items passed to AddChild are wrapped in a
 * selector frame and go on to AddEntry, which joins the frame to the group and lays it out.
 * Select-all and select-none requests are handed to the group, whose change event comes back out
 * through the list.
 */
#include "gui/widgets/qzguiselectorlist.h"

#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

qzguiselectorlist::qzguiselectorlist(int listMode, int selectionMode, int entryMode)
    : qzguilist(listMode)
    , m_SelectionMode(selectionMode)
    , m_EntryMode(entryMode)
    , m_Group(new qzguiselectablegroup(selectionMode, 0))
{
    AttachChild(m_Group);
    qzguiobject_ConnectWith(m_Group, 36, this, 36, m_Group);
}

qzguiselectorlist::~qzguiselectorlist() = default;

void qzguiselectorlist::OnSelectAll()
{
    m_Group->SendEvent(55, nullptr);
}

void qzguiselectorlist::OnSelectNone()
{
    m_Group->SendEvent(56, nullptr);
}

void qzguiselectorlist::AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    auto* entry = new qzguiselectorframe(m_EntryMode);
    entry->SetSizing(4, 4);
    if (item != nullptr)
    {
        // Code, margin and weight place the item inside its entry, not the entry in the list. A
        // null item still yields an empty entry.
        entry->InsertLayoutChild(item, code, margin, weight);
    }
    AddEntry(entry, 12, {});
}

void qzguiselectorlist::AddEntry(qzguiselectorframe* frame, int code, const qzguimargin& margin)
{
    if (frame == nullptr)
    {
        return;
    }
    m_Group->AddMember(frame);
    InsertLayoutChild(frame, code, margin, 1);
    // Read when the entry is added, so a later SetEntryDragMode affects only entries added after
    // it.
    frame->SetDragMode(m_EntryDragMode);
    if (GetMode() == 0)
    {
        frame->SetSizing(2, 4);
    }
}

void qzguiselectorlist::Clear()
{
    // The group's pointers go first, so that no pointer to a deleted entry is ever left in it.
    m_Group->ClearMembers();
    DeleteAllChildren();
}
