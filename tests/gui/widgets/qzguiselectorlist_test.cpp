/*
 * Checks the list that wraps each added item in an entry frame and feeds those entries to a group
 * it owns. Adding runs from AddChild through a new entry into the group's members; a selection
 * change runs from an entry to the group and on to the list as event 36. Events 55 and 56 sent to
 * the list are passed to the group, and Clear drops the entries but keeps the group for the next
 * ones.
 */
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class qzguiselectorlist_gui : public ::testing::Test
{
protected:
    qzguiselectorlist_gui()
    {
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    qztest_gui gui;
};
} // namespace

// The group is a child object of the list, first in GetChildren, yet absent from GetAllChildren,
// so code that walks the latter does not meet it. The constructor takes list mode, selection mode
// and entry mode, in that order.
TEST_F(qzguiselectorlist_gui, OwnsAGroupOfItsSelectionModeAttachedButNotLaidOut)
{
    for (int selectionMode : {1, 2})
    {
        SCOPED_TRACE(selectionMode);
        qzguiselectorlist list(1, selectionMode, 2);
        EXPECT_EQ(list.GetTypeName(), "qzguiselectorlist");
        EXPECT_EQ(list.GetMode(), 1);
        EXPECT_EQ(list.GetEntryDragMode(), 0);
        qzguiselectablegroup* group = list.GetGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetSelectionMode(), selectionMode);
        EXPECT_EQ(group->GetNavigationStyle(), 0);
        EXPECT_EQ(group->GetParent(), &list);
        EXPECT_EQ(list.GetChildren().IndexOf(group), 0u);
        EXPECT_TRUE(list.GetAllChildren().IsEmpty());
    }
}

TEST_F(qzguiselectorlist_gui, AddChildWrapsTheItemInAnEntryOfTheListsEntryMode)
{
    struct Case
    {
        int listMode;
        int horizontalSizing;
    };

    // A column gives its entries their natural width; other lists leave them filling.
    const Case cases[] = {{0, 2}, {1, 4}, {4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.listMode);
        qzguiselectorlist list(c.listMode, 1, 2);
        // Set before the item is added, because the new entry is expected to carry the list's drag
        // mode from the start.
        list.SetEntryDragMode(3);
        qzguiitem* item = qzgui_TestBox(30, 10);
        // The placement 5, the margin and the weight 0 go to the item; the entry around it gets
        // placement 12 and weight 1 instead.
        list.AddChild(item, 5, qzguimargin(1, 2, 3, 4), 0);
        ASSERT_EQ(list.GetGroup()->GetMembers().count, 1u);
        qzguiselectorframe* entry = qzgui_Entry(list, 0);
        EXPECT_EQ(entry->GetParent(), &list);
        EXPECT_EQ(entry->GetGroup(), list.GetGroup());
        EXPECT_EQ(entry->GetEntryMode(), 2);
        EXPECT_EQ(entry->GetPlacementCode(), 12);
        EXPECT_EQ(entry->GetWeight(), 1);
        EXPECT_EQ(entry->GetLayoutMargin(), entry->GetBaseMargin());
        EXPECT_EQ(entry->GetDragMode(), 3);
        EXPECT_EQ(entry->GetSizing(0), c.horizontalSizing);
        EXPECT_EQ(entry->GetSizing(1), 4);
        EXPECT_TRUE(entry->IsShown());
        EXPECT_EQ(list.GetLayoutChildren().IndexOf(entry), 0u);
        // The item keeps what it was given, inside the entry.
        EXPECT_EQ(item->GetParent(), entry);
        EXPECT_EQ(item->GetPlacementCode(), 5);
        EXPECT_EQ(item->GetWeight(), 0);
        EXPECT_EQ(item->GetLayoutMargin(), item->GetBaseMargin() + qzguimargin(1, 2, 3, 4));
    }
}

// A handler on the list gets the group as the event's parameter and not the clicked entry. The
// single element also shows that one plain click sends one event.
TEST_F(qzguiselectorlist_gui, TheGroupsChangeReachesTheListWithTheGroupAsParameter)
{
    qzguiselectorlist* list = qzgui_TestList(1, 0, 3);
    auto seen = qzgui_RecordEvent(list, 36);
    qzgui_ClickWith(*qzgui_Entry(*list, 2), 0);
    EXPECT_EQ(*seen, (std::vector<void*>{list->GetGroup()}));
}

TEST_F(qzguiselectorlist_gui, SelectAllAndClearSelectionSentToTheListGoToTheGroup)
{
    qzguiselectorlist* list = qzgui_TestList(2, 0, 3);
    qzguiselectablegroup* group = list->GetGroup();
    list->SendEvent(55, nullptr);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 0));
    list->SendEvent(56, nullptr);
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, false}));
}

// Clear must leave the group attached and bound to the list but without members, selection or
// anchor. The second half refills the list and steps, ranges and selects again, where a stale
// member or index would show.
TEST_F(qzguiselectorlist_gui, ClearDeletesTheEntriesKeepsTheGroupEmptiedAndLaterEntriesWorkAsNew)
{
    qzguiselectorlist* list = qzgui_TestList(2, 0, 4);
    qzguiselectablegroup* group = list->GetGroup();
    auto changes = qzgui_CountEvent(group, 36);
    qzgui_ClickWith(*qzgui_Entry(*list, 1), 0);
    qzgui_ClickWith(*qzgui_Entry(*list, 3), 0x200);
    ASSERT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1, 2, 3}));

    list->Clear();
    EXPECT_EQ(list->GetGroup(), group);
    EXPECT_EQ(group->GetParent(), list);
    EXPECT_TRUE(group->GetMembers().IsEmpty());
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_TRUE(list->GetAllChildren().IsEmpty());
    EXPECT_TRUE(list->GetLayoutChildren().IsEmpty());

    // The group steps the new entries from scratch; a pointer to a deleted entry would trip the sanitizer here.
    for (int i = 0; i < 3; ++i)
    {
        list->AddChild(qzgui_TestBox(80, 20), 12, {}, 1);
    }
    // The new entries need their places before the click further down, which aims at an entry on
    // screen.
    qztest_gui::Root().Relayout();
    list->Relayout();
    qztest_gui::Move(1000, 1000); // lets go of Shift: stepping selects with the flags of the last pointer input
    // With no anchor, event 49 lands on entry 1 and not on 0, while event 48 further down stays at
    // -1.
    group->SendEvent(49, nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), 1);
    qzgui_ClickWith(*qzgui_Entry(*list, 2), 0x200);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1, 2}));
    list->SendEvent(56, nullptr);
    group->SendEvent(48, nullptr); // no anchor, stopping at the start
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_GT(*changes, 0); // the binding to the list survived the clearing
    const int before = *changes;
    group->SelectAll();
    EXPECT_EQ(*changes, before + 1);
}

TEST_F(qzguiselectorlist_gui, ClearingAnEmptyListAndAddingNoItemAreHarmless)
{
    qzguiselectorlist list(0, 1, 0);
    list.Clear();
    // The two calls treat null differently: AddEntry adds nothing, while AddChild still makes an
    // entry with no item in it, and the group gains a member.
    list.AddEntry(nullptr, 12, {});
    EXPECT_TRUE(list.GetGroup()->GetMembers().IsEmpty());
    list.AddChild(nullptr, 12, {}, 1); // an empty entry
    EXPECT_EQ(list.GetGroup()->GetMembers().count, 1u);
}
