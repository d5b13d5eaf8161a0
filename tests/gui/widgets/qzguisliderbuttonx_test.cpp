/*
 * Checks the two slider buttons through one fixture that puts both in the same frame. A position
 * is the centre of the button along its axis, stored only as a layout margin, so the tests set a
 * position and read back either the margin or the position. Keys and drags go through the same
 * position and raise event 36, which the tests count or record. Counters are attached after the
 * starting position is set, so they hold just the changes under test.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguisliderbuttony.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A horizontal and a vertical button of 20 × 30 pixels in a shown frame of the root.
class qzguisliderbuttonx_gui : public ::testing::Test
{
protected:
    qzguisliderbuttonx_gui()
    {
        frame = new qzguiframe;
        qztest_gui::Root().AddFreeChild(frame, 0, {});
        frame->SetSize(400, 400);
        frame->Open();
        x = new qzguisliderbuttonx;
        y = new qzguisliderbuttony;
        for (qzguiitem* button : {static_cast<qzguiitem*>(x), static_cast<qzguiitem*>(y)})
        {
            button->SetFocusMode(1);
            button->SetDragMode(4);
            button->SetSize(20, 30);
            button->SetHitMode(2); // the test atlas has no knob looks to hit
            frame->AddChild(button, 4, {}, 0);
        }
    }

    // Being a member, it is constructed before the constructor body runs, which already calls
    // qztest_gui::Root().
    qztest_gui gui;
    qzguiframe* frame = nullptr;
    qzguisliderbuttonx* x = nullptr;
    qzguisliderbuttony* y = nullptr;
};

using qzguisliderbuttony_gui = qzguisliderbuttonx_gui;
} // namespace

TEST_F(qzguisliderbuttonx_gui, PositionIsTheCentreAlongTheAxis)
{
    EXPECT_EQ(x->GetTypeName(), "qzguisliderbuttonx");
    EXPECT_EQ(&x->GetSkin(), &qzguiskin_SliderButtonX());

    struct position_case
    {
        // The margin is the position less half the width in whole pixels: width 21 gives 100 - 10
        // = 90, and width 1 gives 7 - 0 = 7. Reading adds the same half back, so odd widths lose
        // nothing.
        int width, position, margin;
    };

    const position_case cases[] = {{20, 100, 90}, {21, 100, 90}, {20, 0, -10}, {1, 7, 7}};
    for (const position_case& c : cases)
    {
        SCOPED_TRACE(c.width * 1000 + c.position);
        x->SetSize(c.width, 30);
        x->SetPosition(c.position);
        EXPECT_EQ(x->GetLayoutMargin().left, c.margin);
        EXPECT_EQ(x->GetPosition(), c.position);
    }
    // The parent is laid out again to put the button there.
    EXPECT_EQ(frame->GetSizeCount(0), 1);
}

TEST_F(qzguisliderbuttonx_gui, ArrowKeysStepFivePixelsAndRaiseOneChangeEach)
{
    x->SetPosition(100);
    x->SendEvent(57, nullptr);
    ASSERT_EQ(qzgui_Focus, x);
    auto seen = qzgui_RecordEvent(x, 36);
    EXPECT_EQ(qzgui_Focus->OnKeyDown(259, 0, 0), 1); // Right
    EXPECT_EQ(x->GetPosition(), 105);
    EXPECT_EQ(x->GetLayoutMargin().left, 95);
    ASSERT_EQ(seen->size(), 1u);
    // The cast to qzguiobject* comes before void*, because a base pointer may differ in address
    // from the derived one.
    EXPECT_EQ((*seen)[0], static_cast<void*>(static_cast<qzguiobject*>(x)));

    // Each step starts where the last one ended: 105 + 5 = 110, then 105, then 100. With the first
    // key that makes four changes.
    const std::pair<int, int> keys[] = {{256, 110}, {257, 105}, {258, 100}};
    for (const auto& [key, position] : keys)
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(x->OnKeyDown(key, 0, 0), 1);
        EXPECT_EQ(x->GetPosition(), position);
    }
    EXPECT_EQ(seen->size(), 4u);
}

TEST_F(qzguisliderbuttonx_gui, SpacePressesAndOtherKeysOrModifiersGoToTheParent)
{
    x->SetPosition(50);
    auto changes = qzgui_CountEvent(x, 36);
    auto presses = qzgui_CountEvent(x, 3);
    EXPECT_EQ(x->OnKeyDown(303, 0, 0), 1);
    EXPECT_EQ(*presses, 1);
    EXPECT_EQ(qzgui_Pressed, x);
    // The key press leaves the button in this global, so it is cleared before the next keys are
    // sent.
    qzgui_Pressed = nullptr;
    // With Shift the arrow is not the button's; the plain frame has no other focusable sibling to go to.
    EXPECT_EQ(x->OnKeyDown(259, 0x200, 0), 0);
    EXPECT_EQ(x->OnKeyDown('A', 0, 0), 0);
    EXPECT_EQ(x->GetPosition(), 50);
    EXPECT_EQ(*changes, 0);
}

TEST_F(qzguisliderbuttonx_gui, DragMovesByTheHorizontalDistanceFromTheDragStart)
{
    x->SetPosition(100);
    frame->Relayout();
    auto changes = qzgui_CountEvent(x, 36);
    // Both moves count from the 100 held here: 100 + 30 = 130, then 100 - 120 = -20. The vertical
    // 70 is ignored.
    x->OnDragBegin(0, 0);
    x->OnDragMove(30, 70);
    EXPECT_EQ(x->GetPosition(), 130);
    x->OnDragMove(-120, 0); // measured from the start, not from the last move
    EXPECT_EQ(x->GetPosition(), -20);
    EXPECT_EQ(*changes, 2);
}

TEST_F(qzguisliderbuttonx_gui, PointerDragOfTheButtonMovesItAndRaisesChanges)
{
    x->SetPosition(100);
    frame->SetPosition(100, 100);
    for (int pass = 0; pass < 2; ++pass)
    {
        qztest_gui::Root().Relayout();
        frame->SetClipRect(qztest_gui::Root().GetClipRect());
        frame->Relayout();
    }
    auto changes = qzgui_CountEvent(x, 36);
    const int before = x->GetAbsoluteRect().x;
    qztest_gui::Drag(*x, 25, 0);
    EXPECT_EQ(x->GetPosition(), 125);
    // Only a lower bound, as one drag may arrive as several moves.
    EXPECT_GE(*changes, 1);
    // The new position reaches the absolute rectangle only through a layout.
    frame->Relayout();
    EXPECT_EQ(x->GetAbsoluteRect().x, before + 25);
}

TEST_F(qzguisliderbuttony_gui, VerticalButtonCountsFromTheBottomAndGrowsUpwards)
{
    EXPECT_EQ(y->GetTypeName(), "qzguisliderbuttony");
    EXPECT_EQ(&y->GetSkin(), &qzguiskin_SliderButtonY());
    y->SetPosition(100);
    // Half the height of 30 comes off the bottom margin: 100 - 15 = 85.
    EXPECT_EQ(y->GetLayoutMargin().bottom, 85);
    EXPECT_EQ(y->GetLayoutMargin().left, 0);
    EXPECT_EQ(y->GetPosition(), 100);

    auto changes = qzgui_CountEvent(y, 36);
    y->OnDragBegin(0, 0);
    y->OnDragMove(40, 12); // the horizontal distance does not count; up is positive
    EXPECT_EQ(y->GetPosition(), 112);
    EXPECT_EQ(y->OnKeyDown(256, 0, 0), 1); // Up
    EXPECT_EQ(y->GetPosition(), 117);
    EXPECT_EQ(y->OnKeyDown(258, 0, 0), 1); // Left
    EXPECT_EQ(y->GetPosition(), 112);
    EXPECT_EQ(*changes, 3);
}
