/*
 * Tests an item that pairs an icon with a caption, set below the icon in mode 4 and beside it in
 * mode 0. The frame is what the pointer hits; it passes its clicks on to the icon and its state on
 * to both icon and caption. The icon is a test item that lists the events it receives, and the
 * tests count those to see what was passed on. Without an icon, the caption is the frame's one
 * child and there is no click binding.
 */
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiiconframe.h"

#include <algorithm>

namespace
{
using qzguiiconframe_widget = qzgui_testwidgets;

// A 32 × 32 icon that keeps its events.
qztest_guiitem* MakeIcon()
{
    auto* icon = new qztest_guiitem;
    icon->SetNaturalSize(32, 32);
    return icon;
}
} // namespace

TEST_F(qzguiiconframe_widget, ModeFourStacksTheCaptionUnderTheIconOthersSetItBeside)
{
    qztest_guiitem* aboveIcon = MakeIcon();
    auto* above = Show(new qzguiiconframe(aboveIcon, Text("Wind"), 4), 100, 100);
    qzguitext* aboveCaption = above->GetCaption();
    EXPECT_EQ(aboveIcon->GetPlacementCode(), 7);
    EXPECT_EQ(aboveIcon->GetLayoutMargin(), (qzguimargin{20, 20, 8, 0}));
    EXPECT_EQ(aboveCaption->GetPlacementCode(), 6);
    EXPECT_EQ(aboveCaption->GetLayoutMargin(), (qzguimargin{8, 8, 8, 8}));
    EXPECT_EQ(aboveCaption->GetLayoutMode(), 2);
    EXPECT_EQ(aboveCaption->GetAlignment(), 2);
    EXPECT_GE(aboveCaption->GetAbsoluteRect().y + aboveCaption->GetHeight(), 0);
    // With y growing upward, the caption's upper edge must lie at or below the icon's lower edge.
    EXPECT_LE(aboveCaption->GetAbsoluteRect().y + aboveCaption->GetHeight(), aboveIcon->GetAbsoluteRect().y);

    qztest_guiitem* besideIcon = MakeIcon();
    auto* beside = Show(new qzguiiconframe(besideIcon, Text("Wind"), 0), 100, 400);
    qzguitext* besideCaption = beside->GetCaption();
    EXPECT_EQ(besideIcon->GetPlacementCode(), 4);
    EXPECT_EQ(besideIcon->GetLayoutMargin(), (qzguimargin{2, 2, 0, 0}));
    EXPECT_EQ(besideCaption->GetPlacementCode(), 4);
    EXPECT_EQ(besideCaption->GetLayoutMargin(), (qzguimargin{4, 2, 0, 0}));
    // The icon's right margin of 2 and the caption's left margin of 4 add up, so the caption
    // starts 6 pixels after the icon.
    EXPECT_EQ(besideCaption->GetAbsoluteRect().x, besideIcon->GetAbsoluteRect().x + besideIcon->GetWidth() + 2 + 4);
    // These properties hold for both arrangements; the mode affects placement, not how the frame
    // reacts.
    for (qzguiiconframe* frame : {above, beside})
    {
        EXPECT_EQ(frame->GetHitMode(), 4);
        EXPECT_EQ(frame->GetFocusMode(), 0);
        EXPECT_EQ(frame->GetSizing(0), 4);
        EXPECT_EQ(frame->FindTextItem(), frame->GetCaption());
    }
}

TEST_F(qzguiiconframe_widget, PassesItsClicksToTheIconAndItsStateToIconAndCaption)
{
    qztest_guiitem* icon = MakeIcon();
    auto* frame = Show(new qzguiiconframe(icon, Text("Wind"), 4));
    // Anywhere on the frame, the caption included, is the frame.
    qztest_gui::Click(*frame->GetCaption());
    // Event 5 is the click. The pointer was on the caption, so the icon can have it only from the
    // frame, and it must come once, not twice.
    EXPECT_EQ(std::count(icon->events.begin(), icon->events.end(), 5), 1);
    // After the click the pointer still rests on the frame, and its over state has reached both
    // parts.
    EXPECT_EQ(icon->GetState(), qzguiitem::kOver);
    EXPECT_EQ(frame->GetCaption()->GetState(), qzguiitem::kOver);
    // Moves the pointer off the frame; the normal state must spread to icon and caption just as
    // the over state did.
    qztest_gui::Move(0, 0);
    EXPECT_EQ(frame->GetState(), qzguiitem::kNormal);
    EXPECT_EQ(icon->GetState(), qzguiitem::kNormal);
    EXPECT_EQ(frame->GetCaption()->GetState(), qzguiitem::kNormal);
    frame->SetState(9); // out of the table
    // The unknown number must not reach the icon, which keeps the state it had.
    EXPECT_EQ(icon->GetState(), qzguiitem::kNormal);

    // The frame's text is the caption's text, so setting it on the frame changes what the caption
    // shows.
    frame->SetText(Text("Thermals"));
    EXPECT_EQ(frame->GetText(), Text("Thermals"));
    EXPECT_EQ(frame->GetCaption()->GetText(), Text("Thermals"));
}

TEST_F(qzguiiconframe_widget, ADisabledIconFrameStaysDisabled)
{
    qztest_guiitem* icon = MakeIcon();
    auto* frame = Show(new qzguiiconframe(icon, Text("Wind"), 0));
    frame->Disable();
    // Cleared after Disable, so that the count at the end covers just what the state change and
    // the click below send.
    icon->events.clear();
    // Neither a state set from code nor a click with the pointer may bring a disabled frame back.
    frame->SetState(qzguiitem::kOver);
    qztest_gui::Click(*frame);
    EXPECT_EQ(frame->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(icon->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(frame->GetCaption()->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(std::count(icon->events.begin(), icon->events.end(), 5), 0);
}

TEST_F(qzguiiconframe_widget, WithoutAnIconTheCaptionStandsAloneAndNoClickGoesOn)
{
    auto* frame = Show(new qzguiiconframe(nullptr, Text("Wind"), 4));
    EXPECT_EQ(frame->GetIcon(), nullptr);
    EXPECT_EQ(frame->GetAllChildren().count, 1u);
    // With no icon to pass a click to, no binding is made, so the click below has to go by without
    // effect.
    EXPECT_EQ(frame->GetBindings().count, 0u);
    qztest_gui::Click(*frame);
    EXPECT_GE(frame->GetWidth(), 0);
    EXPECT_GE(frame->GetHeight(), 0);

    // The smallest case: no icon and an empty caption. Margins around nothing must not turn a size
    // negative.
    auto* empty = Show(new qzguiiconframe(nullptr, qzstring(), 0), 400, 400);
    EXPECT_GE(empty->GetWidth(), 0);
    EXPECT_GE(empty->GetHeight(), 0);
    EXPECT_GE(empty->GetCaption()->GetWidth(), 0);
}
