/*
 * Checks how a radio group keeps its buttons' checked state, its selected index, the focus and the
 * change event 36 in step. The click mode decides what a click does: 0 holds exactly one
 * selection, 1 lets it be undone, and 2 toggles buttons independently without a selected index.
 * Selection is also changed by index, by stepping and by clearing. The loops build a new group for
 * each case and delete its window at the end, so that no state carries over.
 */
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qzguiradiogroup_gui = qzgui_testradio;
} // namespace

TEST_F(qzguiradiogroup_gui, Mode0StartsWithTheFirstButtonCheckedAndSelectedOtherModesWithNone)
{
    struct Case
    {
        int mode;
        std::vector<bool> checked;
        int selected;
    };

    // Only mode 0 begins with a selection. Elsewhere the index is -1, which means none.
    const Case cases[] = {{0, {true, false, false}, 0}, {1, {false, false, false}, -1}, {2, {false, false, false}, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        MakeGroup(3, c.mode);
        EXPECT_EQ(group->GetTypeName(), "qzguiradiogroup");
        EXPECT_EQ(group->GetClickMode(), c.mode);
        EXPECT_EQ(group->GetButtonCount(), 3);
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(group->GetSelectedIndex(), c.selected);
        EXPECT_EQ(Button(0)->GetSkinElement(), c.selected == 0 ? 1 : 0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Button(i)->GetGroup(), group.get());
            EXPECT_EQ(Button(i)->GetParent(), window);
        }
        EXPECT_TRUE(group->GetChildren().IsEmpty()); // the buttons are not its children
        qztest_gui::Root().RemoveChild(window);
        delete window;
    }
}

TEST_F(qzguiradiogroup_gui, IndexesOutOfRangeAnswerNoneAndAnEmptyGroupHasNoSelection)
{
    MakeGroup(2, 0);
    EXPECT_EQ(group->GetButton(-1), nullptr);
    EXPECT_EQ(group->GetButton(2), nullptr);
    EXPECT_NE(group->GetButton(1), nullptr);

    qzguiradiogroup empty(0, 0);
    EXPECT_EQ(empty.GetSelectedIndex(), -1);
    EXPECT_EQ(empty.GetButton(0), nullptr);
    // With no buttons, index 0 is already out of range and stepping has nothing to wrap over. Each
    // call must leave the index at -1.
    empty.SetSelection(0);
    empty.SendEvent(49, nullptr);
    empty.SendEvent(48, nullptr);
    empty.ClearSelection();
    EXPECT_EQ(empty.GetSelectedIndex(), -1);
}

TEST_F(qzguiradiogroup_gui, ClicksFollowTheClickMode)
{
    struct Case
    {
        const char* what;
        int mode;
        std::vector<int> clicks;
        std::vector<bool> checked;
        int selected;
        std::vector<int> selectedAtChanges; // the selection each change reported
    };

    // In mode 1 the clicks {1, 1} report 1 and then -1, since the second one unchecks. In mode 2
    // each toggle is reported although the index stays -1, so listeners there have to read the
    // buttons. Clicking the selected button in mode 0 reports nothing.
    const Case cases[] = {
        {"mode 0: the selected button again", 0, {0}, {true, false, false}, 0, {}},
        {"mode 0: another button", 0, {2}, {false, false, true}, 2, {2}},
        {"mode 0: two in turn", 0, {1, 2, 2}, {false, false, true}, 2, {1, 2}},
        {"mode 1: the selected button unchecks", 1, {1, 1}, {false, false, false}, -1, {1, -1}},
        {"mode 1: another button", 1, {1, 2}, {false, false, true}, 2, {1, 2}},
        {"mode 2: two checked at once", 2, {0, 2}, {true, false, true}, -1, {-1, -1}},
        {"mode 2: toggles back", 2, {0, 2, 0}, {false, false, true}, -1, {-1, -1, -1}},
        {"another mode: nothing", 3, {1}, {false, false, false}, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeGroup(3, c.mode);
        std::vector<int> selectedAtChanges;
        auto* binding = new qzguiaction(36, nullptr, 0, nullptr);
        // The index is read inside the callback, which proves that the selection is already
        // updated when 36 is raised.
        binding->SetCallbackD([&](void*) { selectedAtChanges.push_back(group->GetSelectedIndex()); });
        group->AddAction(binding);
        for (int index : c.clicks)
        {
            qztest_gui::Click(*Button(index));
        }
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(group->GetSelectedIndex(), c.selected);
        EXPECT_EQ(selectedAtChanges, c.selectedAtChanges);
        qztest_gui::Move(1000, 1000);
        qztest_gui::Root().RemoveChild(window);
        delete window;
    }
}

TEST_F(qzguiradiogroup_gui, ADisabledButtonIgnoresClicks)
{
    MakeGroup(3, 0);
    Button(2)->Disable();
    Button(2)->SendEvent(5, nullptr);
    EXPECT_EQ(group->GetSelectedIndex(), 0);
    EXPECT_FALSE(Button(2)->IsChecked());
    EXPECT_EQ(*changes, 0);
}

TEST_F(qzguiradiogroup_gui, SetSelectionIgnoresTheSelectedIndexAndIndexesOutOfRange)
{
    MakeGroup(3, 0);
    // Index 0 is the current selection, and -1 and 3 lie just outside the valid 0 to 2. None of
    // them may raise a change.
    for (int index : {0, -1, 3})
    {
        SCOPED_TRACE(index);
        group->SetSelection(index);
        EXPECT_EQ(group->GetSelectedIndex(), 0);
        EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
        EXPECT_EQ(*changes, 0);
    }
    group->SetSelection(2);
    EXPECT_EQ(group->GetSelectedIndex(), 2);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(*changes, 1);
}

TEST_F(qzguiradiogroup_gui, ClearSelectionUnchecksEveryButtonAndReportsOnlyALostSelection)
{
    MakeGroup(3, 0);
    // Event 56 does the same as ClearSelection, and it can empty even a mode 0 group, which clicks
    // cannot.
    group->SendEvent(56, nullptr);
    EXPECT_EQ(group->GetSelectedIndex(), -1);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(*changes, 1);
    // Nothing is selected any more, so a second call stays silent and the count remains 1.
    group->ClearSelection();
    EXPECT_EQ(*changes, 1);

    // Mode 2 checks without selecting: clearing unchecks them and reports nothing.
    qztest_gui::Root().RemoveChild(window);
    delete window;
    MakeGroup(3, 2);
    Button(0)->SendEvent(5, nullptr);
    Button(1)->SendEvent(5, nullptr);
    // The count is taken after the two toggles because mode 2 reports those; only what the
    // clearing adds matters here.
    const int changesBefore = *changes;
    group->ClearSelection();
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(*changes, changesBefore);
}

TEST_F(qzguiradiogroup_gui, SteppingWrapsOverShownEnabledButtonsAndFocusesTheSelectedOne)
{
    struct Case
    {
        const char* what;
        int mode;
        int start; // −1 none
        int event; // 49 next, 48 previous
        std::vector<int> disabled;
        std::vector<int> hidden;
        int expected;
    };

    // Disabled and hidden buttons are passed over, also after wrapping: next from 3 reaches 0,
    // finds it disabled and takes 1, while previous from 0 reaches the hidden 3 and takes 2. If no
    // other button qualifies, the selection stays put.
    const Case cases[] = {
        {"next", 0, 1, 49, {}, {}, 2},
        {"previous", 0, 2, 48, {}, {}, 1},
        {"next from the last wraps", 0, 3, 49, {}, {}, 0},
        {"next from the last skips the disabled first", 0, 3, 49, {0}, {}, 1},
        {"previous from the first wraps past a hidden one", 0, 0, 48, {}, {3}, 2},
        {"none selected: next takes the first", 1, -1, 49, {}, {}, 0},
        {"none selected: previous takes the last", 1, -1, 48, {}, {}, 3},
        {"nothing else eligible", 0, 1, 49, {0, 2}, {3}, 1},
        {"nothing eligible and none selected", 1, -1, 49, {0, 1, 2, 3}, {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeGroup(4, c.mode);
        // A start of -1 is out of range and therefore ignored, which leaves the mode 1 group
        // without a selection as the case needs.
        group->SetSelection(c.start);
        for (int index : c.disabled)
        {
            Button(index)->Disable();
        }
        for (int index : c.hidden)
        {
            Button(index)->Close();
        }
        // Clearing the focus here means that whatever holds it afterwards got it from the step.
        qzgui_Focus = qzgui_Root;
        group->SendEvent(c.event, nullptr);
        EXPECT_EQ(group->GetSelectedIndex(), c.expected);
        if (c.expected >= 0)
        {
            EXPECT_TRUE(Button(c.expected)->IsChecked());
            // This holds for "nothing else eligible" too: the index stays 1, yet the selected
            // button still receives the focus.
            EXPECT_EQ(qzgui_Focus, Button(c.expected));
            EXPECT_TRUE(Button(c.expected)->IsActive());
        }
        else
        {
            // With no button to select, the step must not touch the focus either.
            EXPECT_EQ(qzgui_Focus, qzgui_Root);
        }
        qztest_gui::Root().RemoveChild(window);
        delete window;
    }
}

TEST_F(qzguiradiogroup_gui, EnableAndDisableReachEveryButton)
{
    MakeGroup(3, 0);
    // Events and methods are crossed, 35 undone by Enable and then Disable undone by 34, so each
    // pair must act on the same state.
    group->SendEvent(35, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Button(i)->GetState(), qzguiitem::kDisabled);
    }
    group->Enable();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Button(i)->GetState(), qzguiitem::kNormal);
    }
    group->Disable();
    group->SendEvent(34, nullptr);
    EXPECT_EQ(Button(1)->GetState(), qzguiitem::kNormal);
}
