/*
 * Checks where a pop-up opens, how it registers while open, and what closes it. MakePopup hangs
 * pop-ups of a known height in a shared frame away from the screen corner, so that a mix-up of
 * local and screen coordinates would show. The tests then move the pointer, open the pop-up and
 * compare its rectangle and its entry in the global pop-up list. Further tests link pop-ups to a
 * menu bar or to a parent pop-up and check that closing keeps both sides of the link in step.
 */
#include "gui/dialogs/qzguipopup.h"
#include "gui/qzgui_testmenu.h"

#include <gtest/gtest.h>

namespace
{
class qzguipopup_gui : public qzgui_testmenu
{
protected:
    // A pop-up of 60 × height with two entries, hanging in a frame on the root whose corner is at (200, 300).
    qzguipopup* MakePopup(int height)
    {
        // The frame is made on the first call and reused, so several pop-ups of one test are
        // siblings in it.
        if (holder == nullptr)
        {
            holder = new qzguiframe;
            qztest_gui::Root().AddFreeChild(holder, 0, {});
            holder->Open();
            holder->SetPosition(200, 300);
            // Settles the frame's own position first, because the absolute positions of its
            // children depend on it.
            holder->UpdatePositionIfPending();
        }
        auto* popup = new qzguipopup(0);
        holder->AddFreeChild(popup, 0, {});
        popup->AddTextEntry(qzstring("Rename"));
        popup->AddTextEntry(qzstring("Delete"));
        // A fixed size: the test places pop-ups of a known height.
        popup->SetSizing(0, 0);
        popup->SetNaturalSize(60, height);
        return popup;
    }

    qzguiframe* holder = nullptr;
};
} // namespace

TEST_F(qzguipopup_gui, OpensBelowThePointerOrAboveItWhenTheScreenEndsBelow)
{
    struct Case
    {
        int mouseY;
        int bottom; // the pop-up's lower edge on the screen
    };

    // y grows upwards: below the pointer the top edge sits on it, above it the bottom edge does.
    const Case cases[] = {{500, 401}, {99, 0}, {50, 50}, {0, 0}};
    // A pop-up 100 high with its top row on the pointer has its lower edge at mouseY - 100 + 1.
    // For 500 that is 401, and for 99 it is 0, which just fits. For 50 it would be -49, so the
    // pop-up stands on the pointer instead, with its lower edge at 50.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mouseY);
        qzguipopup* popup = MakePopup(100);
        qztest_gui::Move(300, c.mouseY);
        popup->Open();
        EXPECT_TRUE(IsOpen(popup));
        EXPECT_TRUE(popup->IsPopup());
        EXPECT_EQ(popup->GetClipMode(), 4);
        EXPECT_EQ(popup->GetRect().x, 300);
        EXPECT_EQ(popup->GetRect().y, c.bottom);
        popup->UpdatePositionIfPending();
        // Screen coordinates, though it hangs in a frame away from the corner.
        EXPECT_EQ(popup->GetAbsoluteRect().x, 300);
        EXPECT_EQ(popup->GetAbsoluteRect().y, c.bottom);
        EXPECT_EQ(popup->GetHoverAtOpening(), qzgui_Hover);
        popup->Close();
        // The item under the pointer is remembered only while the pop-up is open; closing drops
        // the pointer to it.
        EXPECT_EQ(popup->GetHoverAtOpening(), nullptr);
    }
}

TEST_F(qzguipopup_gui, OpeningAnOpenPopUpOnlyMovesIt)
{
    qzguipopup* popup = MakePopup(100);
    qztest_gui::Move(300, 500);
    popup->Open();
    // Event 41 steps the highlight forward; with no current entry the first step lands on index 1.
    popup->SendEvent(41, nullptr);
    ASSERT_EQ(Current(popup), 1);
    qztest_gui::Move(400, 600);
    popup->Open();
    EXPECT_EQ(popup->GetRect().x, 400);
    EXPECT_EQ(popup->GetRect().y, 501);
    // Closing and opening would have reset the highlight to -1, so a 1 here shows that the pop-up
    // stayed open. The list count of 1 rules out a second registration.
    EXPECT_EQ(Current(popup), 1);
    EXPECT_EQ(qzgui_Popups.count, 1u);
}

TEST_F(qzguipopup_gui, ASecondPopUpOfTheBarClosesTheFirstAndClosingLeavesNoTitleLit)
{
    qzguipopup* first = MakePopup(40);
    qzguipopup* second = MakePopup(40);
    first->SetMenuBar(bar);
    second->SetMenuBar(bar);
    Key(bar, kTestKeyAlt);
    ASSERT_EQ(CurrentTitle(bar), 0);
    qztest_gui::Move(300, 500);
    first->Open();
    EXPECT_EQ(bar->GetOpenPullDown(), first);
    first->SendEvent(41, nullptr);
    second->Open();
    EXPECT_TRUE(IsOpen(second));
    // The two are siblings without a parent link; the bar they share, which tracks one open
    // pull-down, is what ties them together.
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(first->IsInPopupList());
    EXPECT_EQ(bar->GetOpenPullDown(), second);
    second->Close();
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    EXPECT_EQ(CurrentTitle(bar), -1);
    EXPECT_TRUE(bar->GetTitleGroup()->GetSelection().IsEmpty());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguipopup_gui, ClosingAPopUpClosesItsOpenSubPopUps)
{
    qzguipopup* top = MakePopup(40);
    qzguipopup* middle = MakePopup(40);
    qzguipopup* other = MakePopup(40);
    qzguipopup* bottom = MakePopup(40);
    // The tree is top with the children middle and other, and bottom under middle.
    middle->SetParentPullDown(top);
    other->SetParentPullDown(top);
    bottom->SetParentPullDown(middle);
    qztest_gui::Move(300, 500);
    top->Open();
    other->Open();
    EXPECT_EQ(top->GetOpenSubmenu(), other);
    middle->Open();
    EXPECT_EQ(top->GetOpenSubmenu(), middle);
    EXPECT_FALSE(other->IsShown()) << "a parent keeps one sub-pop-up open";
    bottom->Open();
    EXPECT_EQ(middle->GetOpenSubmenu(), bottom);
    // Gives top a current entry, so that the -1 at the end proves that closing cleared it.
    top->SendEvent(41, nullptr);
    top->Close();
    for (const qzguipopup* popup : {top, middle, other, bottom})
    {
        EXPECT_FALSE(popup->IsShown());
        EXPECT_EQ(popup->GetOpenSubmenu(), nullptr);
    }
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
    EXPECT_EQ(Current(top), -1) << "the highlight went with the pointer-left event";
}

TEST_F(qzguipopup_gui, APressOutsideClosesIt)
{
    qzguipopup* popup = MakePopup(40);
    qztest_gui::Move(300, 500);
    popup->Open();
    // The press below is tested against screen rectangles, so the pending position is applied
    // first. The pop-up then covers x 300 to 359 and y 461 to 500, well away from (900, 100).
    popup->UpdatePositionIfPending();
    qzgui_MouseInput(kGuiMouseLeftDown, 900, 100, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, 900, 100, 0, 0);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}
