/*
 * Checks how selector entries answer the pointer, the keyboard and events sent straight to them,
 * and what their group then holds. Many tests build a list with qzgui_TestList, act on an entry
 * and compare the entry's look, its selected flag and the group's selection and anchor, which can
 * differ from one another. Input travels through an entry's bindings to event 50 (select) or 51
 * (unselect), and these change the entry's group if it has one. The held modifier keys, the focus
 * and the pressed item are globals, so tests set or clear them around their steps.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int kShift = 0x200;
constexpr int kCtrl = 0x400;

class qzguiselectorframe_gui : public ::testing::Test
{
protected:
    qzguiselectorframe_gui()
    {
        // Clicks with kShift or kCtrl can leave these globals set, and a later test that clicks
        // plainly would then get a range or a toggle.
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    ~qzguiselectorframe_gui() override
    {
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    // A shown list on the root whose entries hold these texts; "-" makes an entry without a text item.
    static qzguiselectorlist* TextList(const std::vector<std::string>& names)
    {
        auto* list = new qzguiselectorlist(0, 1, 0);
        for (const std::string& name : names)
        {
            // An empty string still makes a text item, only one without an initial, so "" and "-"
            // are two separate cases for the letter search.
            list->AddChild(name == "-" ? qzgui_TestBox(80, 20) : qzgui_TestText(name), 12, {}, 1);
        }
        qztest_gui::Root().AddFreeChild(list, 0, {});
        list->Open();
        return list;
    }

    qztest_gui gui;
};

// Turns bindings into (source event, target, target event) tuples in the order GetBindings yields
// them, so one comparison checks count, order and targets.
std::vector<std::tuple<int, qzguiobject*, int>> Bindings(const qzguiobject& object)
{
    std::vector<std::tuple<int, qzguiobject*, int>> bindings;
    for (const qzguiaction* binding : object.GetBindings())
    {
        bindings.emplace_back(binding->GetSourceEvent(), binding->GetTarget(), binding->GetTargetEvent());
    }
    return bindings;
}

// Counts the calls of the scrolling step itself.
class scroll_counting_frame : public qzguiselectorframe
{
public:
    scroll_counting_frame()
        : qzguiselectorframe(0)
    {
    }

    // Replaces the inherited step, so the count grows by one for each request served and nothing
    // is scrolled.
    void ScrollIntoView() override { ++scrolls; }

    int scrolls = 0;
};
} // namespace

// Compares the whole binding list for each entry mode, order included. In all three modes events
// 27 and 28 lead to 25, which ends a drag highlight. Mode 2 then selects on 17 and 19 and
// unselects on 18, while modes 0 and 1 select on 3 and 10.
TEST_F(qzguiselectorframe_gui, ConstructionSetsLooksLayoutFocusAndTheBindingsOfTheEntryMode)
{
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        qzguiselectorframe frame(mode);
        EXPECT_EQ(frame.GetTypeName(), "qzguiselectorframe");
        EXPECT_EQ(&frame.GetSkin(), &qzguiskin_SelectorFrame());
        EXPECT_EQ(frame.GetSizing(0), 4);
        EXPECT_EQ(frame.GetSizing(1), 4);
        EXPECT_EQ(frame.GetHitMode(), 4);
        EXPECT_EQ(frame.GetFocusMode(), 1);
        EXPECT_EQ(frame.GetSkinElement(), 1);
        EXPECT_FALSE(frame.IsSelected());
        EXPECT_FALSE(frame.AcceptsDrops());
        EXPECT_EQ(frame.GetGroup(), nullptr);
        EXPECT_EQ(frame.GetEntryMode(), mode);
        qzguiobject* self = &frame;
        std::vector<std::tuple<int, qzguiobject*, int>> expected = {{27, self, 25}, {28, self, 25}};
        if (mode == 2)
        {
            expected.insert(expected.end(), {{17, self, 50}, {19, self, 50}, {18, self, 51}});
        }
        else
        {
            expected.insert(expected.end(), {{3, self, 50}, {10, self, 50}});
        }
        EXPECT_EQ(Bindings(frame), expected);
    }
}

// The return value follows the look after the call and not the flag: SetSelected(true) shows
// element 0 and returns false, SetSelected(false) shows element 1 and returns true. Reading it as
// a success mark gets it backwards.
TEST_F(qzguiselectorframe_gui, SetSelectedShowsVariant0WhenSetAndAnswersWhetherTheVariantIs1)
{
    qzguiselectorframe frame(0);
    EXPECT_FALSE(frame.SetSelected(true));
    EXPECT_EQ(frame.GetSkinElement(), 0);
    EXPECT_TRUE(frame.IsSelected());
    EXPECT_TRUE(frame.SetSelected(false));
    EXPECT_EQ(frame.GetSkinElement(), 1);
    EXPECT_FALSE(frame.IsSelected());
}

TEST_F(qzguiselectorframe_gui, LeftOrRightPressSelectsAndTakesTheFocus)
{
    qzguiselectorlist* list = qzgui_TestList(1, 0, 3);
    qzguiselectablegroup* group = list->GetGroup();
    qzgui_ClickWith(*qzgui_Entry(*list, 1), 0);
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 1));
    EXPECT_EQ(qzgui_Focus, qzgui_Entry(*list, 1));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, true, false}));

    const qzguiselectorframe& third = *qzgui_Entry(*list, 2);
    qzgui_MouseInput(kGuiMouseMove, qztest_gui::CentreX(third), qztest_gui::CentreY(third), 0, 0);
    qzgui_MouseInput(kGuiMouseRightDown, qztest_gui::CentreX(third), qztest_gui::CentreY(third), 0, 0);
    EXPECT_EQ(group->GetAnchor(), &third);
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, true}));
}

TEST_F(qzguiselectorframe_gui, HoveringLeavesTheStateAloneInEveryEntryMode)
{
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        qzguiselectorlist* list = qzgui_TestList(1, mode, 2);
        const qzguiselectorframe& entry = *qzgui_Entry(*list, 0);
        qztest_gui::Move(qztest_gui::CentreX(entry), qztest_gui::CentreY(entry));
        qztest_gui::Move(qztest_gui::CentreX(entry) + 1, qztest_gui::CentreY(entry));
        EXPECT_EQ(entry.GetState(), qzguiitem::kNormal);
        // Takes the pointer off the entry before the list is removed and deleted, so the next
        // round starts with nothing hovered.
        qztest_gui::Move(1000, 1000);
        qztest_gui::Root().RemoveChild(list);
        delete list;
    }
}

// Here the selection itself follows the pointer. Entering an entry selects it and makes it the
// anchor, going on to another replaces it, and leaving the entries empties both. A move within the
// entry sends no event 36, so the count stays at 1.
TEST_F(qzguiselectorframe_gui, EntryMode2SelectsUnderThePointerAndUnselectsWhenItLeaves)
{
    qzguiselectorlist* list = qzgui_TestList(1, 2, 3);
    qzguiselectablegroup* group = list->GetGroup();
    auto changes = qzgui_CountEvent(group, 36);
    const qzguiselectorframe& first = *qzgui_Entry(*list, 0);
    const qzguiselectorframe& second = *qzgui_Entry(*list, 1);

    qztest_gui::Move(qztest_gui::CentreX(first), qztest_gui::CentreY(first));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(group->GetAnchor(), &first);
    qztest_gui::Move(qztest_gui::CentreX(first) + 3, qztest_gui::CentreY(first)); // moving on it: no change
    EXPECT_EQ(*changes, 1);

    qztest_gui::Move(qztest_gui::CentreX(second), qztest_gui::CentreY(second));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(group->GetAnchor(), &second);

    qztest_gui::Move(1000, 1000);
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_TRUE(group->GetSelection().IsEmpty());
}

// Hovering in mode 1 moves the looks alone: with entry 0 selected, pointing at entry 2 gives the
// flags false, false, true while the anchor stays on entry 0. In this mode a set flag is no proof
// that the entry is in the group's selection.
TEST_F(qzguiselectorframe_gui, EntryMode1HighlightsTheHoveredEntryAndSelectsWithoutTakingTheFocus)
{
    qzguiselectorlist* list = qzgui_TestList(1, 1, 3);
    qzguiselectablegroup* group = list->GetGroup();
    group->Select(qzgui_Entry(*list, 0));
    const qzguiselectorframe& third = *qzgui_Entry(*list, 2);

    qztest_gui::Move(qztest_gui::CentreX(third), qztest_gui::CentreY(third));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 0)); // only the looks moved
    qztest_gui::Move(1000, 1000);
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, false}));
    // Leaving clears the hover look without restoring the selected one; UpdateLooks sets the flags
    // from the selection again.
    group->UpdateLooks();
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, false, false}));

    // Parks the focus on the root, so that an entry taking it on event 50 would show.
    qzgui_Focus = qzgui_Root;
    qzgui_Entry(*list, 1)->SendEvent(50, nullptr);
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 1));
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    qzgui_Entry(*list, 1)->SendEvent(51, nullptr);
    EXPECT_EQ(group->GetAnchor(), nullptr);
}

// Traces how anchor and selection part. A plain click on 1 and a Ctrl click on 3 select both; a
// second Ctrl click on 3 leaves 1, yet the anchor still points at entry 3 with index -1. The Shift
// click on 0 then selects 0 to 3, so the range is found from the anchor entry and not from its
// stored index.
TEST_F(qzguiselectorframe_gui, CtrlClickTwiceUnselectsKeepsTheAnchorAndAShiftClickStillRangesFromIt)
{
    qzguiselectorlist* list = qzgui_TestList(2, 0, 5);
    qzguiselectablegroup* group = list->GetGroup();
    auto changes = qzgui_CountEvent(group, 36);

    qzgui_ClickWith(*qzgui_Entry(*list, 1), 0);
    qzgui_ClickWith(*qzgui_Entry(*list, 3), kCtrl);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1, 3}));
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 3));
    EXPECT_EQ(group->GetAnchorIndex(), 3);

    qzgui_ClickWith(*qzgui_Entry(*list, 3), kCtrl);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1}));
    EXPECT_FALSE(qzgui_Entry(*list, 3)->IsSelected());
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 3));
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_EQ(*changes, 3);

    qzgui_ClickWith(*qzgui_Entry(*list, 0), kShift);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(group->GetAnchor(), qzgui_Entry(*list, 3));
}

TEST_F(qzguiselectorframe_gui, ShiftSelectsExactlyTheRangeAndWithCtrlAppendsIt)
{
    struct Case
    {
        const char* what;
        int selectionMode;
        std::vector<std::pair<int, int>> clicks; // entry, flags
        // Indexes in selection order, duplicates included: appending the range 2 to 4 to the
        // selection 1, 4 gives 1, 4, 2, 3, 4.
        std::vector<int> selection;
        int changesOfLastClick;
    };

    const Case cases[] = {
        {"shift: the range alone", 2, {{1, 0}, {3, kShift}}, {1, 2, 3}, 2},
        {"shift backwards", 2, {{3, 0}, {0, kShift}}, {0, 1, 2, 3}, 2},
        {"shift with ctrl appends", 2, {{1, 0}, {4, kCtrl}, {2, kShift | kCtrl}}, {1, 4, 2, 3, 4}, 2},
        {"shift without anchor empties", 2, {{2, kShift}}, {}, 1},
        {"single selection: shift selects the entry", 1, {{1, 0}, {3, kShift}}, {3}, 1},
        {"single selection: ctrl selects the entry", 1, {{1, 0}, {3, kCtrl}}, {3}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzguiselectorlist* list = qzgui_TestList(c.selectionMode, 0, 5);
        qzguiselectablegroup* group = list->GetGroup();
        auto changes = qzgui_CountEvent(group, 36);
        int before = 0;
        for (const auto& [entry, flags] : c.clicks)
        {
            // Overwritten before each click, so after the loop it holds the count from just before
            // the last one.
            before = *changes;
            qzgui_ClickWith(*qzgui_Entry(*list, entry), flags);
        }
        EXPECT_EQ(qzgui_SelectionIndexes(*group), c.selection);
        EXPECT_EQ(*changes - before, c.changesOfLastClick);
        qztest_gui::Root().RemoveChild(list);
        delete list;
    }
}

// SelectRange appends the range with the anchor included, so selecting 1 and ranging to 2 gives 1,
// 1, 2. Event 51 on entry 1 removes one occurrence and leaves 1, 2: the entry is still in the
// selection while the anchor is gone. A Ctrl click that unselects keeps the anchor entry instead.
TEST_F(qzguiselectorframe_gui, UnselectingRemovesTheFirstOccurrenceAndDropsTheAnchor)
{
    qzguiselectorlist* list = qzgui_TestList(2, 0, 3);
    qzguiselectablegroup* group = list->GetGroup();
    group->Select(qzgui_Entry(*list, 1));
    group->SelectRange(qzgui_Entry(*list, 2)); // 1 now stands twice
    auto changes = qzgui_CountEvent(group, 36);

    qzgui_Entry(*list, 1)->SendEvent(51, nullptr);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1, 2}));
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_EQ(*changes, 1);
    EXPECT_NE(qzgui_Focus, qzgui_Entry(*list, 1));

    qzgui_Entry(*list, 0)->SendEvent(51, nullptr); // not selected: no change
    EXPECT_EQ(*changes, 1);
}

// An entry deleted before its group leaves it: the members, the selection and the anchor no longer name it, the
// anchor's index follows the members that moved up, and the group goes on selecting among the rest.
TEST_F(qzguiselectorframe_gui, DeletingAnEntryTakesItOutOfItsGroup)
{
    // From the selection 1, 1, 2, 3, deleting member 1 removes both of its occurrences and the
    // others move up, giving 1, 2. Deleting member 0 removes none, and each index falls by one to
    // 0, 0, 1, 2.
    struct deletion_case
    {
        int deleted;
        int anchorIndex;            // after the deletion; -1 none
        std::vector<int> selection; // member positions after the deletion
    };

    // Before each deletion: anchor 1, selection 1, 1, 2, 3 (a range appended with Ctrl).
    for (const deletion_case& c : {deletion_case{1, -1, {1, 2}}, deletion_case{0, 0, {0, 0, 1, 2}},
                                   deletion_case{3, 1, {1, 1, 2}}, deletion_case{2, 1, {1, 1, 2}}})
    {
        SCOPED_TRACE(c.deleted);
        qzguiselectorlist* list = qzgui_TestList(2, 0, 4);
        qzguiselectablegroup* group = list->GetGroup();
        group->Select(qzgui_Entry(*list, 1));
        group->SelectRange(qzgui_Entry(*list, 3));
        // Taken before the deletion, as positions shift afterwards. In the case that deletes
        // member 1 this pointer dangles, and the check then expects null instead of using it.
        qzguiselectorframe* anchor = qzgui_Entry(*list, 1);

        delete qzgui_Entry(*list, c.deleted);
        ASSERT_EQ(group->GetMembers().count, 3u);
        EXPECT_EQ(group->GetAnchor(), c.anchorIndex < 0 ? nullptr : anchor);
        EXPECT_EQ(group->GetAnchorIndex(), c.anchorIndex);
        EXPECT_EQ(qzgui_SelectionIndexes(*group), c.selection);

        group->Select(qzgui_Entry(*list, 2));
        EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{2}));
        EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, true}));
        EXPECT_EQ(group->GetAnchorIndex(), 2);
        group->SelectAll();
        EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{0, 1, 2}));
        qztest_gui::Root().RemoveChild(list);
        delete list;
    }
}

// With no group to hold a selection, the frame answers 50 and 51 on itself: it sets its own flag
// and look and takes the focus. Losing the focus is what unselects it.
TEST_F(qzguiselectorframe_gui, AFrameWithoutGroupSelectsItselfAndUnselectsOnFocusLoss)
{
    auto* frame = new qzguiselectorframe(0);
    auto* other = new qzguiselectorframe(0);
    qztest_gui::Root().AddChild(frame, 12, {}, 1);
    qztest_gui::Root().AddChild(other, 12, {}, 1);
    frame->SendEvent(50, nullptr);
    EXPECT_TRUE(frame->IsSelected());
    EXPECT_EQ(frame->GetSkinElement(), 0);
    EXPECT_EQ(qzgui_Focus, frame);

    other->SendEvent(57, nullptr); // the focus moves on: the first frame loses its selection
    EXPECT_FALSE(frame->IsSelected());
    other->SendEvent(50, nullptr);
    other->SendEvent(51, nullptr);
    EXPECT_FALSE(other->IsSelected());
}

// A closed frame ignores event 57, so the focus stays on the root. Code that opens a frame and
// focuses it has to do so in that order.
TEST_F(qzguiselectorframe_gui, TakesTheFocusOnlyWhileShown)
{
    auto* frame = new qzguiselectorframe(0);
    qztest_gui::Root().AddChild(frame, 12, {}, 1);
    frame->Close();
    qzgui_Focus = qzgui_Root;
    frame->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    frame->Open();
    frame->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, frame);
}

// Event 57 raises a request that is served before SendEvent returns: one scroll, and the count is
// back at 0. This hangs on the focus event and not on the focus mark, which is switched off here.
TEST_F(qzguiselectorframe_gui, ScrollsIntoViewOnEveryPendingRequestEvenWithoutTheFocusMark)
{
    qzgui_ShowFocus = 0;
    auto* entry = new scroll_counting_frame;
    qztest_gui::Root().AddChild(entry, 12, {}, 1);
    entry->SendEvent(57, nullptr);
    EXPECT_EQ(entry->scrolls, 1);
    EXPECT_EQ(entry->GetScrollIntoViewCount(), 0);
    entry->UpdateScrollIntoView(); // nothing pending
    EXPECT_EQ(entry->scrolls, 1);
}

// Event 24 reports a drag over the frame. A frame that accepts drops takes the selected look and
// the anchor gives it up, while both selected flags stay as they were; a refusing frame changes
// nothing. Event 28 reaches 25 through the frame's own binding and swaps the looks back.
TEST_F(qzguiselectorframe_gui, DragOverAFrameThatAcceptsDropsSwapsTheLooksWithTheAnchorUntilTheDrop)
{
    qzguiselectorlist* list = qzgui_TestList(1, 0, 3);
    qzguiselectablegroup* group = list->GetGroup();
    qzguiselectorframe* anchor = qzgui_Entry(*list, 0);
    qzguiselectorframe* target = qzgui_Entry(*list, 2);
    qzguiselectorframe* refusing = qzgui_Entry(*list, 1);
    target->SetAcceptsDrops(true);
    group->Select(anchor);

    refusing->SendEvent(24, nullptr);
    EXPECT_EQ(refusing->GetSkinElement(), 1);
    EXPECT_EQ(anchor->GetSkinElement(), 0);

    target->SendEvent(24, nullptr);
    EXPECT_EQ(target->GetSkinElement(), 0);
    EXPECT_EQ(anchor->GetSkinElement(), 1);
    EXPECT_TRUE(anchor->IsSelected()); // only the looks
    EXPECT_FALSE(target->IsSelected());

    target->SendEvent(28, refusing); // a drop with Ctrl ends the highlight through 25
    EXPECT_EQ(target->GetSkinElement(), 1);
    EXPECT_EQ(anchor->GetSkinElement(), 0);
}

// Places a list between two boxes that can take the focus. Arrow keys step the anchor inside the
// list, through 1, 2, 2, 1, 0 in this run, while Tab and back-tab jump over the remaining entries
// to the boxes.
TEST_F(qzguiselectorframe_gui, ArrowsStepTheGroupAndTabLeavesItForTheNeighbours)
{
    auto* window = new qzguiframe;
    window->SetFocusMode(4);
    qztest_gui::Root().AddFreeChild(window, 0, {});
    window->Open();
    auto* before = qzgui_TestBox(10, 10);
    auto* after = qzgui_TestBox(10, 10);
    before->SetFocusMode(1);
    after->SetFocusMode(1);
    auto* list = new qzguiselectorlist(0, 1, 0);
    for (int i = 0; i < 3; ++i)
    {
        list->AddChild(qzgui_TestBox(80, 20), 12, {}, 1);
    }
    window->InsertLayoutChild(before, 12, {}, 1);
    window->InsertLayoutChild(list, 12, {}, 1);
    window->InsertLayoutChild(after, 12, {}, 1);
    qzguiselectablegroup* group = list->GetGroup();

    group->Select(qzgui_Entry(*list, 1));
    // 257 and 259 step forward, 258 and 256 back. The result 2 says the key was used, even when
    // the anchor is at the last entry and cannot move.
    EXPECT_EQ(qzgui_Entry(*list, 1)->OnKeyDown(257, 0, 0), 2);
    EXPECT_EQ(group->GetAnchorIndex(), 2);
    EXPECT_EQ(qzgui_Focus, qzgui_Entry(*list, 2));
    EXPECT_EQ(qzgui_Entry(*list, 2)->OnKeyDown(259, 0, 0), 2); // at the end: stays
    EXPECT_EQ(group->GetAnchorIndex(), 2);
    EXPECT_EQ(qzgui_Entry(*list, 2)->OnKeyDown(258, 0, 0), 2);
    EXPECT_EQ(qzgui_Entry(*list, 1)->OnKeyDown(256, 0, 0), 2);
    EXPECT_EQ(group->GetAnchorIndex(), 0);

    // Tab from the first entry goes past the last one, back-tab from the last before the first.
    EXPECT_EQ(qzgui_Entry(*list, 0)->OnKeyDown(263, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, after);
    qzgui_Entry(*list, 2)->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Entry(*list, 2)->OnKeyDown(270, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, before);
}

// Builds a group by hand, with selection mode 1 and navigation style 2, over entries in a plain
// frame. Arrows, Tab and letters leave its anchor alone and send no event 50 or 36; space is
// taken, and it puts the entry into the pressed state.
TEST_F(qzguiselectorframe_gui, NavigationStyle2TakesOnlySpace)
{
    // A local that belongs to no list; it is destroyed at the end of the body, while its entries
    // are still on the root.
    qzguiselectablegroup group(1, 2);
    auto* keeper = new qzguiframe;
    qztest_gui::Root().AddFreeChild(keeper, 0, {});
    keeper->Open();
    for (const char* name : {"Alpha", "Beta", "Gamma"})
    {
        auto* entry = new qzguiselectorframe(0);
        // The texts matter: 'B' would find Beta if this style searched by letter.
        entry->InsertLayoutChild(qzgui_TestText(name), 12, {}, 1);
        keeper->AddChild(entry, 12, {}, 1);
        group.AddMember(entry);
    }
    qzguiselectorframe* first = group.GetMembers()[0];
    group.Select(first);
    auto chosen = qzgui_CountEvent(&group, 50);
    auto changes = qzgui_CountEvent(&group, 36);
    // The keys go to the parent frame, whose arrows may move the focus but never the selection.
    for (int key : {256, 257, 258, 259, 263, 270, int{'A'}, int{'B'}})
    {
        SCOPED_TRACE(key);
        // Brings the focus back each round, since an arrow key of the round before may have moved
        // it.
        first->SendEvent(57, nullptr);
        first->OnKeyDown(key, 0, 0);
        EXPECT_EQ(group.GetAnchor(), first);
        EXPECT_EQ(*chosen, 0);
        EXPECT_EQ(*changes, 0);
    }
    first->SendEvent(57, nullptr);
    EXPECT_EQ(first->OnKeyDown(303, 0, 0), 1);
    EXPECT_EQ(qzgui_Pressed, first);
    EXPECT_EQ(first->GetState(), qzguiitem::kDown);
    // No key release follows, so the global would still name this entry after the test.
    qzgui_Pressed = nullptr;
}

// The search starts after the focused entry, wraps at the end and ignores case; entries that are
// hidden or have an empty or missing text are passed over. From 4 with 'B' it passes 5 (apple), 6
// (hidden) and 0 (Alpha) and lands on 1 (bravo).
TEST_F(qzguiselectorframe_gui, LettersSelectTheNextEntryWithThatInitialWrappingInEitherCase)
{
    struct Case
    {
        int from;
        int key;
        int modifiers;
        int result;
        int anchor; // afterwards; −1 unchanged from the focused entry
    };

    // 0 Alpha, 1 bravo, 2 (empty text), 3 (no text), 4 Beta, 5 apple, 6 Bob (hidden)
    const Case cases[] = {
        {0, 'B', 0, 2, 1},      // lower-case initial
        {1, 'B', 0, 2, 4},      // the next one after the focused entry
        {4, 'B', 0, 2, 1},      // wrapping, passing the hidden one
        {1, 'A', 0, 2, 5},      // passing the entries without text
        {5, 'A', 0, 2, 0},      // wrapping to the first
        {0, 'A', kShift, 2, 5}, // with a modifier as well
        {0, 'Z', 0, 0, 0},      // no match: the base handling, which the root does not use
        {1, 'C', kCtrl, 0, 1},  // the same with a modifier
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + static_cast<char>(c.key));
        qzguiselectorlist* list = TextList({"Alpha", "bravo", "", "-", "Beta", "apple", "Bob"});
        // Hidden but still a member, so it keeps index 6 and has to be skipped for not being
        // shown.
        qzgui_Entry(*list, 6)->Close();
        qzguiselectablegroup* group = list->GetGroup();
        group->Select(qzgui_Entry(*list, c.from));
        EXPECT_EQ(qzgui_Entry(*list, c.from)->OnKeyDown(c.key, c.modifiers, 0), c.result);
        EXPECT_EQ(group->GetAnchorIndex(), c.anchor);
        EXPECT_EQ(qzgui_Focus, qzgui_Entry(*list, c.anchor));
        qztest_gui::Root().RemoveChild(list);
        delete list;
    }
}

// The entry the search started from does not count as a hit, so 'A' on Alpha with only Beta beside
// it is left unused: result 0 and no event 50.
TEST_F(qzguiselectorframe_gui, ALetterMatchingOnlyTheFocusedEntryLeavesTheSelection)
{
    qzguiselectorlist* list = TextList({"Alpha", "Beta"});
    qzguiselectablegroup* group = list->GetGroup();
    group->Select(qzgui_Entry(*list, 0));
    auto chosen = qzgui_CountEvent(group, 50);
    EXPECT_EQ(qzgui_Entry(*list, 0)->OnKeyDown('A', 0, 0), 0);
    EXPECT_EQ(*chosen, 0);
    EXPECT_EQ(group->GetAnchorIndex(), 0);
}
