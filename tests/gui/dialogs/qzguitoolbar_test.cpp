/*
 * Checks that a toolbar wraps each added item in a selector frame and lines the frames up,
 * downward when vertical and rightward otherwise, and that a frame is selected only between its
 * enter and leave events. The positions are compared after explicit layout passes, because adding
 * an item does not give final rectangles.
 */
#include "gui/dialogs/qzguitoolbar.h"
#include "gui/qzgui_testselect.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Holds the test GUI as a member, so it exists before a test body asks for the root.
class qzguitoolbar_gui : public ::testing::Test
{
protected:
    qztest_gui gui;
};
} // namespace

TEST_F(qzguitoolbar_gui, AddItemStacksFromTheTopWhenVerticalAndFromTheLeftOtherwise)
{
    for (bool vertical : {true, false})
    {
        SCOPED_TRACE(vertical);
        auto* bar = new qzguitoolbar(vertical);
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(bar, 0, {});
        bar->Open();
        bar->SetPosition(100, 100);
        std::vector<qzguiitem*> items;
        std::vector<qzguiselectorframe*> frames;
        for (int i = 0; i < 3; ++i)
        {
            qzguiitem* item = qzgui_TestBox(30, 20);
            qzguiselectorframe* frame = bar->AddItem(item, 1, qzguimargin(2));
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(bar->GetLastEntry(), frame);
            EXPECT_EQ(frame->GetParent(), bar);
            EXPECT_EQ(frame->GetEntryMode(), 1);
            EXPECT_EQ(frame->GetGroup(), nullptr);
            EXPECT_EQ(frame->GetPlacementCode(), vertical ? 7 : 4);
            EXPECT_EQ(item->GetParent(), frame);
            EXPECT_EQ(item->GetPlacementCode(), 1);
            // The margin passed to AddItem is added to the item's own base margin and does not
            // replace it.
            EXPECT_EQ(item->GetLayoutMargin(), item->GetBaseMargin() + qzguimargin(2));
            items.push_back(item);
            frames.push_back(frame);
        }
        for (int pass = 0; pass < 2; ++pass)
        {
            // The root goes first; the bar's position is then invalidated so that its own layout
            // works it out again.
            root.Relayout();
            bar->InvalidatePosition();
            bar->Relayout();
        }
        for (int i = 1; i < 3; ++i)
        {
            const qzguiarea& before = frames[static_cast<std::size_t>(i - 1)]->GetAbsoluteRect();
            const qzguiarea& now = frames[static_cast<std::size_t>(i)]->GetAbsoluteRect();
            if (vertical)
            {
                EXPECT_EQ(now.x, before.x);
                // The y axis points up, so "below" means that the top edge, y + height, is at or
                // under the previous frame's y.
                EXPECT_LE(now.y + now.height, before.y) << "each item below the one before";
            }
            else
            {
                EXPECT_EQ(now.y, before.y);
                EXPECT_GE(now.x, before.x + before.width) << "each item right of the one before";
            }
        }
    }
}

TEST_F(qzguitoolbar_gui, AnItemShowsSelectedUnderThePointerOnly)
{
    auto* bar = new qzguitoolbar(false);
    qztest_gui::Root().AddFreeChild(bar, 0, {});
    qzguiselectorframe* frame = bar->AddItem(qzgui_TestBox(30, 20), 1, {});
    // Event 17 selects the frame and 18 clears it again, with no click involved.
    frame->SendEvent(17, nullptr);
    EXPECT_TRUE(frame->IsSelected());
    frame->SendEvent(18, nullptr);
    EXPECT_FALSE(frame->IsSelected());
}
