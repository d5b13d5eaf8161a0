/*
 * Tests how a group keeps its selection, its anchor and the anchor's index in step when entries
 * are selected singly, as a range, all at once or by stepping events. The fixture builds the group
 * and a frame of entries, then counts event 36, which follows changes of the selection, and event
 * 50, which selecting one entry raises even without a change. Tests that loop over cases call
 * Discard after each one, so that the next MakeGroup starts from an empty fixture.
 */
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A group of shown entries in a frame on the test root; the frame owns the entries, the test the group.
class qzguiselectablegroup_gui : public ::testing::Test
{
protected:
    // The flags live outside the fixture, so values left by an earlier test would otherwise carry
    // over.
    qzguiselectablegroup_gui()
    {
        // Stepping selects through event 50, which reads the key flags of the last pointer input.
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    // Adds each entry both to the frame, which owns it, and to the group, which only refers to it.
    // The counters are attached last, so nothing raised while adding is counted. Call Discard
    // before calling this again: keeper is a raw pointer, and the old frame would stay under the
    // root.
    qzguiselectablegroup* MakeGroup(int selectionMode, int navigationStyle, int count)
    {
        group = std::make_unique<qzguiselectablegroup>(selectionMode, navigationStyle);
        keeper = new qzguiframe;
        qztest_gui::Root().AddFreeChild(keeper, 0, {});
        keeper->Open();
        for (int i = 0; i < count; ++i)
        {
            auto* entry = new qzguiselectorframe(0);
            keeper->AddChild(entry, 12, {}, 1);
            group->AddMember(entry);
        }
        changes = qzgui_CountEvent(group.get(), 36);
        chosen = qzgui_CountEvent(group.get(), 50);
        return group.get();
    }

    // Deletes the entries and the group before the next case.
    void Discard()
    {
        // The frame leaves the root before it is deleted, so that the root is not left with a
        // dangling child.
        qztest_gui::Root().RemoveChild(keeper);
        delete keeper;
        keeper = nullptr;
        // Does nothing if the test has already destroyed the group.
        group.reset();
    }

    // The index must lie in 0 to count - 1: the cast would turn -1 into a huge position.
    qzguiselectorframe* Member(int index) const { return group->GetMembers()[static_cast<std::uint64_t>(index)]; }

    // Declared first, so it is destroyed last: without a Discard, the group goes before the test
    // root does.
    qztest_gui gui;
    std::unique_ptr<qzguiselectablegroup> group;
    qzguiframe* keeper = nullptr; // the root's child
    std::shared_ptr<int> changes;
    std::shared_ptr<int> chosen;
};
} // namespace

TEST_F(qzguiselectablegroup_gui, StartsEmptyAndAddingMakesTheGroupTheEntrysGroup)
{
    MakeGroup(1, 0, 2);
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetMembers().count, 2u);
    EXPECT_EQ(Member(1)->GetGroup(), group.get());
    EXPECT_EQ(group->GetTypeName(), "qzguiselectablegroup");
}

// Three calls with one repeat give two changes but three of event 50.
TEST_F(qzguiselectablegroup_gui, SelectingTheAnchorAgainRaisesNoChangeButStillEvent50)
{
    MakeGroup(1, 0, 3);
    group->Select(Member(1));
    EXPECT_EQ(group->GetAnchor(), Member(1));
    EXPECT_EQ(group->GetAnchorIndex(), 1);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1}));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(*chosen, 1);
    EXPECT_EQ(qzgui_Focus, Member(1)); // the change hands the anchor the focus

    group->Select(Member(1));
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(*chosen, 2);

    group->Select(Member(2));
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{2}));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(*changes, 2);
    EXPECT_EQ(*chosen, 3);
}

// The index comes out as the member count, 3 here, which tells an anchor outside the group from no
// anchor at all, -1.
TEST_F(qzguiselectablegroup_gui, SelectingAnEntryThatIsNoMemberPutsTheAnchorIndexAtTheMemberCount)
{
    MakeGroup(2, 0, 3);
    // On the stack, so it dies before the fixture's group and must be deselected within the test.
    qzguiselectorframe stranger(0);
    group->Select(&stranger);
    EXPECT_EQ(group->GetAnchor(), &stranger);
    EXPECT_EQ(group->GetAnchorIndex(), 3);
    EXPECT_TRUE(stranger.IsSelected());
    // Ranges need both ends among the members.
    group->SelectRange(Member(0));
    EXPECT_EQ(group->GetSelection().count, 1u);
    EXPECT_EQ(*changes, 1);
    group->ClearSelection(); // leaves no pointer to the stranger behind
    EXPECT_EQ(group->GetAnchor(), nullptr);
}

// The range runs from the lower to the higher index whichever end is the anchor. With anchor 3 and
// entry 1, Select gives 3 and the range appends 1, 2, 3, so the anchor is listed twice.
TEST_F(qzguiselectablegroup_gui, SelectRangeAppendsTheMembersBetweenAnchorAndEntryInMemberOrder)
{
    struct Case
    {
        int anchor;
        int entry;
        std::vector<int> selection;
    };

    // The anchor's own selection stays in front: ranges append.
    const Case cases[] = {
        {1, 3, {1, 1, 2, 3}},
        {3, 1, {3, 1, 2, 3}},
        {2, 2, {2, 2}},
        {0, 4, {0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor * 10 + c.entry);
        MakeGroup(2, 0, 5);
        group->Select(Member(c.anchor));
        group->SelectRange(Member(c.entry));
        EXPECT_EQ(qzgui_SelectionIndexes(*group), c.selection);
        EXPECT_EQ(group->GetAnchor(), Member(c.anchor));
        // One change from Select and one from the range, even where the range holds only the
        // anchor.
        EXPECT_EQ(*changes, 2);
        Discard();
    }
}

TEST_F(qzguiselectablegroup_gui, RangesWithoutAnchorOrWithAStrangerDoNothing)
{
    MakeGroup(2, 0, 3);
    qzguiselectorframe stranger(0);
    group->SelectRange(Member(2)); // no anchor
    group->SelectRange(nullptr);
    group->Select(Member(0));
    group->SelectRange(&stranger);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{0}));
    // The one change is from Select; none of the three range calls raises another.
    EXPECT_EQ(*changes, 1);
}

TEST_F(qzguiselectablegroup_gui, SelectAllAndClearSelection)
{
    MakeGroup(2, 0, 3);
    // Watches member 0 because SelectAll makes the first member the anchor.
    auto lost = qzgui_CountEvent(Member(0), 58);
    group->SelectAll();
    EXPECT_EQ(group->GetAnchor(), Member(0));
    EXPECT_EQ(group->GetAnchorIndex(), 0);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(*changes, 1);

    group->ClearSelection();
    EXPECT_EQ(*lost, 1); // the anchor loses the focus
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(*changes, 2);

    // Nothing was selected: no change; the events do the same as the calls.
    group->SendEvent(56, nullptr);
    EXPECT_EQ(*changes, 2);
    group->SendEvent(55, nullptr);
    EXPECT_EQ(group->GetSelection().count, 3u);
    EXPECT_EQ(*changes, 3);
}

// With no first member to become the anchor, it stays null and the index stays -1.
TEST_F(qzguiselectablegroup_gui, SelectAllOnAnEmptyGroupLeavesNoAnchor)
{
    MakeGroup(2, 0, 0);
    group->SelectAll();
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_TRUE(group->GetSelection().IsEmpty());
}

TEST_F(qzguiselectablegroup_gui, SteppingFromTheAnchorStopsOrWrapsAndPassesOverHiddenAndDisabledMembers)
{
    struct Case
    {
        const char* what;
        // 0 stops at the ends, 1 wraps round.
        int style;
        int anchor; // −1 none
        int event;  // 49 next, 48 previous
        std::vector<int> hidden;
        std::vector<int> disabled;
        int expected; // anchor index afterwards, −1 none
    };

    // A missing anchor steps as if from index 0: next reaches 1, and previous either wraps to 3 or
    // selects nothing. In the case with none eligible, the search from 1 passes 2, 3 and 0 and
    // ends on 1 again.
    const Case cases[] = {
        {"no anchor, next: the second", 0, -1, 49, {}, {}, 1},
        {"no anchor, previous, stopping", 0, -1, 48, {}, {}, -1},
        {"no anchor, previous, wrapping: the last", 1, -1, 48, {}, {}, 3},
        {"next", 0, 1, 49, {}, {}, 2},
        {"previous", 0, 2, 48, {}, {}, 1},
        {"next at the end, stopping", 0, 3, 49, {}, {}, 3},
        {"next at the end, wrapping", 1, 3, 49, {}, {}, 0},
        {"previous at the start, wrapping", 1, 0, 48, {}, {}, 3},
        {"hidden and disabled passed over", 0, 0, 49, {1}, {2}, 3},
        {"backwards over both", 1, 3, 48, {2}, {1}, 0},
        {"none eligible, wrapping: back at the start", 1, 1, 49, {0, 2}, {3}, 1},
        {"style 2 steps like style 0", 2, 0, 49, {}, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeGroup(1, c.style, 4);
        // Member must not be called with -1, so these cases go on without a selection.
        if (c.anchor >= 0)
        {
            group->Select(Member(c.anchor));
        }
        for (int index : c.hidden)
        {
            Member(index)->Close();
        }
        for (int index : c.disabled)
        {
            Member(index)->Disable();
        }
        group->SendEvent(c.event, nullptr);
        EXPECT_EQ(group->GetAnchorIndex(), c.expected);
        if (c.expected >= 0)
        {
            // Stepping moves the focus and the single selection along with the anchor.
            EXPECT_EQ(qzgui_Focus, Member(c.expected));
            EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{c.expected}));
        }
        Discard();
    }
}

// With three members the stranger's index is 3. Previous therefore reaches 2, next wraps to 0 in
// style 1, and next in style 0 leaves the index at 3.
TEST_F(qzguiselectablegroup_gui, SteppingFromAnAnchorThatIsNoMember)
{
    struct Case
    {
        int style;
        int event;
        int expected;
    };

    // The stranger stands past the last member.
    const Case cases[] = {{0, 49, 3}, {1, 49, 0}, {0, 48, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style * 100 + c.event);
        MakeGroup(1, c.style, 3);
        auto* stranger = new qzguiselectorframe(0);
        // In the frame but not in the group, so Discard deletes it along with the members.
        keeper->AddChild(stranger, 12, {}, 1);
        group->Select(stranger);
        group->SendEvent(c.event, nullptr);
        EXPECT_EQ(group->GetAnchorIndex(), c.expected);
        Discard();
    }
}

// Uses the wrapping style, where a lone member might be reached from itself; still no anchor is
// set and event 50 is not raised.
TEST_F(qzguiselectablegroup_gui, GroupsOfNoneOrOneMemberDoNotStep)
{
    for (int count : {0, 1})
    {
        SCOPED_TRACE(count);
        MakeGroup(1, 1, count);
        group->SendEvent(49, nullptr);
        group->SendEvent(48, nullptr);
        EXPECT_EQ(group->GetAnchor(), nullptr);
        EXPECT_EQ(*chosen, 0);
        Discard();
    }
}

TEST_F(qzguiselectablegroup_gui, ClearingTheMembersEmptiesTheSelectionAndTheAnchor)
{
    MakeGroup(2, 0, 3);
    group->Select(Member(1));
    group->SelectRange(Member(2));
    // The selection holds 1, 1, 2 at this point and would otherwise name entries that are no
    // longer members.
    group->ClearMembers();
    EXPECT_TRUE(group->GetMembers().IsEmpty());
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
}

// Entries the group lets go of, or that outlive it, point at no group: deleting them later touches nothing.
TEST_F(qzguiselectablegroup_gui, MembersLeftByTheGroupOrOutlivingItHaveNoGroup)
{
    MakeGroup(2, 0, 2);
    // Both pointers are fetched first, as Member reads the list that ClearMembers empties.
    qzguiselectorframe* first = Member(0);
    qzguiselectorframe* second = Member(1);
    group->Select(first);
    group->ClearMembers();
    EXPECT_EQ(first->GetGroup(), nullptr);
    group->AddMember(first);
    group->AddMember(second);
    // The group dies before its entries here, the reverse of Discard's order, so it has to unset
    // their group itself.
    group.reset();
    EXPECT_EQ(first->GetGroup(), nullptr);
    EXPECT_EQ(second->GetGroup(), nullptr);
    Discard();
}

TEST_F(qzguiselectablegroup_gui, UpdateLooksFollowsTheSelectionOverTemporaryLooks)
{
    MakeGroup(2, 0, 3);
    group->Select(Member(0));
    // Changes the entry's own flag only; the group's selection still holds just member 0.
    Member(2)->SetSelected(true); // a hover highlight
    Member(0)->SetSkinElement(1); // a drop highlight elsewhere
    group->UpdateLooks();
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, false, false}));
    // Element 0 goes with a selected member and 1 with an unselected one, so both temporary looks
    // are undone.
    EXPECT_EQ(Member(0)->GetSkinElement(), 0);
    EXPECT_EQ(Member(2)->GetSkinElement(), 1);
}

// Built by hand because MakeGroup creates only mode 0 entries. The counters stay null here and
// must not be read.
TEST_F(qzguiselectablegroup_gui, AnchorOfEntryMode1DoesNotTakeTheFocusOnAChange)
{
    group = std::make_unique<qzguiselectablegroup>(1, 0);
    keeper = new qzguiframe;
    qztest_gui::Root().AddFreeChild(keeper, 0, {});
    keeper->Open();
    auto* hovering = new qzguiselectorframe(1);
    auto* pressing = new qzguiselectorframe(0);
    keeper->AddChild(hovering, 12, {}, 1);
    keeper->AddChild(pressing, 12, {}, 1);
    group->AddMember(hovering);
    group->AddMember(pressing);
    // A known starting focus, so that the check after the first Select can show it was left alone.
    qzgui_Focus = qzgui_Root;
    group->Select(hovering);
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    group->Select(pressing);
    EXPECT_EQ(qzgui_Focus, pressing);
}
