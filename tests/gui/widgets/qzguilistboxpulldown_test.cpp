/*
 * Checks where a list box's pull-down opens and how it treats keys, presses and changes of the
 * choice. Opened builds a box with a given number of entries at a given spot and opens it with a
 * press; the count sets the height of the panel and the spot sets the room around it. Placement
 * code 27 is below the box, 30 above it and 20 to its left, tried in that order and kept inside a
 * screen of 1280 by 1024. As y grows upwards, below means a smaller y.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testlistbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class qzguilistboxpulldown_gui : public qzgui_testlistbox
{
protected:
    // A list box of count entries at (x, y), its pull-down opened by a press.
    static qzguilistbox* Opened(int count, int x, int y)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i)
        {
            entries.push_back("Entry " + std::to_string(i));
        }
        qzguilistbox* box = ListBox(entries, x, y);
        Press(qztest_gui::CentreX(*box), qztest_gui::CentreY(*box));
        Release(qztest_gui::CentreX(*box), qztest_gui::CentreY(*box));
        return box;
    }

    static bool OnScreen(const qzguiarea& r)
    {
        // Touching an edge still counts as on the screen: y 0 with a height of 1024 passes, one
        // pixel more fails.
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= 1280 && r.y + r.height <= 1024;
    }
};
} // namespace

TEST_F(qzguilistboxpulldown_gui, IsAPopupHoldingASingleSelectionPressList)
{
    // A pull-down can be built without a list box, which is enough to check its fixed set-up.
    qzguilistboxpulldown pullDown(nullptr);
    EXPECT_EQ(pullDown.GetTypeName(), "qzguilistboxpulldown");
    EXPECT_EQ(&pullDown.GetSkin(), &qzguiskin_ListBoxPullDown());
    EXPECT_TRUE(pullDown.IsPopup());
    EXPECT_EQ(pullDown.GetSizing(0), 2);
    EXPECT_EQ(pullDown.GetSizing(1), 4);
    const qzguiselectorlist& list = *pullDown.GetList();
    EXPECT_EQ(list.GetParent(), &pullDown);
    EXPECT_EQ(list.GetMode(), 0);
    EXPECT_EQ(list.GetSelectionMode(), 1);
    EXPECT_EQ(list.GetEntryMode(), 1);
    EXPECT_EQ(list.GetPlacementCode(), 12);
    EXPECT_EQ(list.GetSizing(0), 2);
    EXPECT_EQ(list.GetSizing(1), 4);
}

TEST_F(qzguilistboxpulldown_gui, OpensBelowItsBoxWhereThereIsRoom)
{
    qzguilistbox* box = Opened(3, 100, 500);
    const qzguilistboxpulldown& pullDown = *box->GetPullDown();
    ASSERT_TRUE(pullDown.IsShown());
    EXPECT_EQ(pullDown.GetPlacementCode(), 27);
    const qzguiarea& b = box->GetAbsoluteRect();
    const qzguiarea& p = pullDown.GetAbsoluteRect();
    // The panel's top edge is p.y + p.height. It may reach up to the box's inner bottom edge, so
    // the panel can overlap the padding but not the content.
    EXPECT_LE(p.y + p.height, b.y + box->GetPadding().bottom);
    EXPECT_EQ(p.x, b.x + box->GetPadding().left);
    EXPECT_GT(p.height, 3 * kFontHeight);
}

TEST_F(qzguilistboxpulldown_gui, NearTheBottomOpensAboveItsBox)
{
    // At 18 pixels an entry, ten entries need 180, far more than the 40 below the box, while there
    // is ample room above.
    qzguilistbox* box = Opened(10, 100, 40);
    const qzguilistboxpulldown& pullDown = *box->GetPullDown();
    ASSERT_TRUE(pullDown.IsShown());
    EXPECT_EQ(pullDown.GetPlacementCode(), 30);
    const qzguiarea& b = box->GetAbsoluteRect();
    const qzguiarea& p = pullDown.GetAbsoluteRect();
    EXPECT_GE(p.y, b.y + b.height - box->GetPadding().top);
    EXPECT_EQ(p.x, b.x + box->GetPadding().left);
    EXPECT_TRUE(OnScreen(p));
}

TEST_F(qzguilistboxpulldown_gui, WhereNeitherFitsOpensLeftOfItsBoxInsideTheScreen)
{
    // 30 entries of 18 pixels: more than the room below the box and more than the room above it.
    for (int x : {1100, 20})
    {
        SCOPED_TRACE(x);
        // Thirty entries need 540 pixels. Below the box there are 480, and above its lower edge
        // 1024 - 480 = 544, from which the box's own height still has to come off.
        qzguilistbox* box = Opened(30, x, 480);
        const qzguilistboxpulldown& pullDown = *box->GetPullDown();
        ASSERT_TRUE(pullDown.IsShown());
        EXPECT_EQ(pullDown.GetPlacementCode(), 20);
        const qzguiarea& b = box->GetAbsoluteRect();
        const qzguiarea& p = pullDown.GetAbsoluteRect();
        EXPECT_GT(p.height, 480);
        EXPECT_TRUE(OnScreen(p));
        if (x > 640)
        {
            // With the box at 1100 the panel fits on the left, so its right edge ends at the box's
            // inner left edge or before it.
            EXPECT_LE(p.x + p.width, b.x + box->GetPadding().left);
        }
        else
        {
            EXPECT_EQ(p.x, 0); // no room on the left: pushed back onto the screen
        }
        // The entries moved with it: the pointer finds them where they are drawn.
        const qzguiselectorframe& entry = *Entry(*box, 5);
        EXPECT_TRUE(OnScreen(entry.GetAbsoluteRect()));
        Press(qztest_gui::CentreX(entry), qztest_gui::CentreY(entry));
        EXPECT_EQ(Choice(*box), 5);
        // No release follows the press, so the pull-down is still open and is closed here before
        // the box is removed.
        box->GetPullDown()->Close();
        qztest_gui::Root().RemoveChild(box);
        delete box;
    }
}

TEST_F(qzguilistboxpulldown_gui, OpenShowsTheChoiceSelected)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo"});
    box->GetList()->GetGroup()->Select(Entry(*box, 1));
    // Looks gone stale while closed, as hovering leaves them.
    Entry(*box, 1)->SetSelected(false);
    Entry(*box, 0)->SetSelected(true);
    // On this event the pull-down sets the looks again from the group's selection, so the stale
    // pair swaps back.
    box->GetPullDown()->SendEvent(32, nullptr);
    EXPECT_FALSE(Entry(*box, 0)->IsSelected());
    EXPECT_TRUE(Entry(*box, 1)->IsSelected());
}

TEST_F(qzguilistboxpulldown_gui, EscapeAndReturnCloseItOtherKeysGoToTheListBox)
{
    for (int key : {kKeyEscape, kKeyReturn})
    {
        SCOPED_TRACE(key);
        qzguilistbox* box = Opened(3, 100, 500);
        qzguilistboxpulldown& pullDown = *box->GetPullDown();
        ASSERT_TRUE(pullDown.IsShown());
        // Down is passed on to the list box, which moves the choice. It starts from no choice here
        // and leaves entry 1 chosen, with the pull-down still open.
        EXPECT_EQ(pullDown.OnKeyDown(kKeyDown, 0, 0), 1);
        EXPECT_EQ(Choice(*box), 1);
        EXPECT_TRUE(pullDown.IsShown());
        EXPECT_EQ(pullDown.OnKeyDown(key, 0, 0), 1);
        EXPECT_FALSE(pullDown.IsShown());
        qztest_gui::Root().RemoveChild(box);
        delete box;
    }
    qzguilistboxpulldown alone(nullptr);
    // Without a list box there is nobody to pass the key to, so it answers 0.
    EXPECT_EQ(alone.OnKeyDown(kKeyDown, 0, 0), 0);
}

TEST_F(qzguilistboxpulldown_gui, APressOnThePanelItselfChangesNothing)
{
    qzguilistbox* box = Opened(2, 100, 500);
    qzguilistboxpulldown& pullDown = *box->GetPullDown();
    pullDown.SendEvent(3, nullptr);
    EXPECT_TRUE(pullDown.IsShown());
    EXPECT_EQ(Choice(*box), -1);
    // The panel must not go into a pressed state of its own, since a press on it has no meaning
    // apart from the entries.
    EXPECT_EQ(pullDown.GetState(), qzguiitem::kNormal);
}

TEST_F(qzguilistboxpulldown_gui, StaysOnTheScreenWhenTheChoiceChangesWhileOpen)
{
    // At x 20 the panel has no room on the left and had to be pushed back onto the screen, so a
    // new layout could undo that push.
    qzguilistbox* box = Opened(30, 20, 480);
    qzguilistboxpulldown& pullDown = *box->GetPullDown();
    ASSERT_EQ(pullDown.GetPlacementCode(), 20);
    EXPECT_EQ(pullDown.OnKeyDown(kKeyDown, 0, 0), 1);
    EXPECT_EQ(pullDown.OnKeyDown(kKeyDown, 0, 0), 1);
    // Places the widgets afresh after the two changes of choice; the time step then lets the gui
    // run on before the position is checked.
    Relayout(box);
    gui.Advance(0.1);
    EXPECT_TRUE(pullDown.IsShown());
    EXPECT_TRUE(OnScreen(pullDown.GetAbsoluteRect()));
}
