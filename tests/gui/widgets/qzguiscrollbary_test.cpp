#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguiscrollbary.h"
#include "gui/widgets/qzguiscrollbutton.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The vertical bar's and slider's looks in a small opaque atlas, wide unlike the buttons' fixed 19 pixels: bar
// 23 × 40, slider 15 × 30.
struct BarLooksY
{
    BarLooksY()
        : atlas(64, 64,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{90, 90, 90, 255};
                })
    {
        loaded =
            atlas.Load({atlas.Row("scrollbary", 0, 0, 0, 0, 23, 40), atlas.Row("scrollslidery", 0, 0, 24, 0, 15, 30)});
    }

    qzgui_testatlas atlas;
    bool loaded = false;
};

// A frame of the root at (0, 0), 100 wide, with a vertical bar and content of the given height.
struct ScrolledY
{
    ScrolledY(int height, int contentHeight)
    {
        frame = new qzguiframe;
        qztest_gui::Root().AddFreeChild(frame, 0, {});
        frame->SetParent(&qztest_gui::Root());
        frame->SetSizing(2, 2);
        frame->SetSize(100, height);
        frame->EnableScrollBarY();
        content = new qzguiitem;
        content->SetNaturalSize(20, contentHeight);
        frame->AddChild(content, 14, {}, 1);
        frame->Open();
        Relayout();
        frame->SetClipRect(qztest_gui::Root().GetClipRect());
        bar = static_cast<qzguiscrollbary*>(frame->GetScrollBar(1));
    }

    static void Relayout() { qztest_gui::Root().Relayout(); }

    int Offset() const { return frame->GetScrollExtent().top; }

    int Remaining() const { return frame->GetScrollExtent().bottom; }

    int SliderY() const { return bar->GetSlider()->GetLayoutMargin().top; }

    qzguiframe* frame;
    qzguiitem* content;
    qzguiscrollbary* bar;
};

} // namespace

TEST(qzguiscrollbary, BuildsUpAndDownButtonsAroundAnItemSlider)
{
    qztest_gui gui;
    ScrolledY s(200, 500);
    EXPECT_EQ(s.bar->GetTypeName(), "qzguiscrollbary");
    EXPECT_EQ(s.frame->FindScrollBarY(), s.bar);
    EXPECT_EQ(s.bar->GetPlacementCode(), 23);
    EXPECT_EQ(s.bar->GetSlider()->GetTypeName(), "qzguiscrollslidery");
    EXPECT_EQ(s.bar->GetBackButton()->GetPlacementCode(), 7);
    EXPECT_EQ(s.bar->GetForwardButton()->GetPlacementCode(), 6);
    // y grows upwards: the up button sits above the down button, the slider just below the up button.
    const qzguiarea& back = s.bar->GetBackButton()->GetAbsoluteRect();
    const qzguiarea& slider = s.bar->GetSlider()->GetAbsoluteRect();
    EXPECT_GT(back.y, s.bar->GetForwardButton()->GetAbsoluteRect().y);
    EXPECT_EQ(slider.y + slider.height, back.y);
    // The bar takes its width from the right side of the owner.
    EXPECT_EQ(s.frame->GetContentRect().width, 100 - 19); // no atlas: as wide as the 19-pixel arrow buttons
    EXPECT_EQ(s.frame->GetContentRect().height, 200);
}

TEST(qzguiscrollbary, TheSkinsSetTheWidthsAndThePaddingLowersThePartsAPixel)
{
    qztest_gui gui;
    const BarLooksY looks;
    ASSERT_TRUE(looks.loaded);
    ScrolledY s(200, 500); // view 200, range 300
    ASSERT_TRUE(s.bar->IsInUse());
    qzguiitem* slider = s.bar->GetSlider();
    EXPECT_EQ(&s.bar->GetSkin(), &qzguiskin_ScrollBarY());
    EXPECT_EQ(&slider->GetSkin(), &qzguiskin_ScrollSliderY());
    EXPECT_EQ(&s.bar->GetBackButton()->GetSkin(), &qzguiskin_ScrollButton());

    // As wide as its look, taken from the right of the owner; the buttons keep their fixed height.
    EXPECT_EQ(s.bar->GetWidth(), 23);
    EXPECT_EQ(s.frame->GetContentRect().width, 100 - 23);
    EXPECT_EQ(s.bar->GetBackButton()->GetHeight(), 19);
    EXPECT_EQ(s.bar->GetForwardButton()->GetHeight(), 19);
    EXPECT_EQ(slider->GetWidth(), 15);
    EXPECT_EQ(slider->GetHeight(), 200 * (200 - 2 * 19) / 500);
    EXPECT_EQ(s.bar->GetHitMode(), 0);
    EXPECT_EQ(slider->GetHitMode(), 0);
    EXPECT_EQ(s.bar->GetAlphaThreshold(), 150);
    EXPECT_EQ(slider->GetAlphaThreshold(), 150);
    EXPECT_EQ(slider->GetPointerShape(), 7);

    // Padding 1 at the top and -1 at the bottom: the buttons sit one pixel lower than the bar's ends.
    EXPECT_EQ(s.bar->GetPadding(), qzguimargin(0, 0, 1, -1));
    const qzguiarea& bar = s.bar->GetAbsoluteRect();
    const qzguiarea& up = s.bar->GetBackButton()->GetAbsoluteRect();
    const qzguiarea& down = s.bar->GetForwardButton()->GetAbsoluteRect();
    EXPECT_EQ(up.y + up.height, bar.y + bar.height - 1);
    EXPECT_EQ(down.y, bar.y - 1);

    const ScrolledY tiny(200, 100000);
    EXPECT_EQ(tiny.bar->GetSlider()->GetHeight(), 15);
}

TEST(qzguiscrollbary, EventsStepAndPageAndThePeriodicOneChangesNothing)
{
    qztest_gui gui;
    ScrolledY s(200, 500); // view 200, range 300

    struct Step
    {
        int event;
        int offset;
    };

    const Step steps[] = {{41, 12}, {41, 24}, {40, 12}, {37, 12}, {45, 212}, {45, 300}, {44, 100}, {44, 0}, {40, 0}};
    for (const Step& step : steps)
    {
        s.bar->SendEvent(step.event, nullptr);
        EXPECT_EQ(s.Offset(), step.offset) << step.event;
        EXPECT_EQ(s.Remaining(), 300 - step.offset) << step.event;
    }
}

TEST(qzguiscrollbary, ATrackPressPagesTowardsThePressedSide)
{
    qztest_gui gui;
    ScrolledY s(200, 500);
    const int x = 92;
    auto press = [&](int y)
    {
        qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        gui.Advance(1.0);
        s.Relayout();
    };
    auto slider = [&] { return s.bar->GetSlider()->GetAbsoluteRect(); };
    press(slider().y - 1); // below the slider: down a page
    EXPECT_EQ(s.Offset(), 200);
    press(slider().y - 1);
    EXPECT_EQ(s.Offset(), 300);
    press(slider().y + slider().height + 1); // above it: up a page
    EXPECT_EQ(s.Offset(), 100);
    press(slider().y + 2); // on the slider
    EXPECT_EQ(s.Offset(), 100);
    press(190); // the up button steps
    EXPECT_EQ(s.Offset(), 88);
    press(slider().y + slider().height + 1);
    EXPECT_EQ(s.Offset(), 0);
}

TEST(qzguiscrollbary, DraggingTheSliderUpMovesTheContentTowardsItsStart)
{
    qztest_gui gui;
    ScrolledY s(200, 500);
    s.bar->SetScroll(300);
    s.Relayout();
    const int contentTop = s.content->GetAbsoluteRect().y + s.content->GetAbsoluteRect().height;
    qzguiitem* slider = s.bar->GetSlider();
    const int y = qztest_gui::CentreY(*slider);
    qzgui_MouseInput(kGuiMouseMove, 92, y, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, 92, y, 0, 0);
    qzgui_MouseInput(kGuiMouseMove, 92, y + 40, 0, 0); // up by 40
    const int free = s.bar->FreeTrackLength();
    EXPECT_EQ(s.SliderY(), free - 40);
    EXPECT_EQ(s.Offset(), (free - 40) * 300 / free);
    s.Relayout();
    EXPECT_LT(s.content->GetAbsoluteRect().y + s.content->GetAbsoluteRect().height, contentTop);
    qzgui_MouseInput(kGuiMouseMove, 92, y + 1000, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, 92, y + 1000, 0, 0);
    EXPECT_EQ(s.Offset(), 0);
    EXPECT_EQ(s.SliderY(), 0);
}

TEST(qzguiscrollbary, NoRangeOrNoRoomHidesOrHoldsStill)
{
    qztest_gui gui;
    ScrolledY fits(200, 200);
    EXPECT_FALSE(fits.bar->IsInUse());
    EXPECT_EQ(fits.frame->GetContentRect().width, 100);
    fits.bar->SetScroll(50);
    EXPECT_EQ(fits.Offset(), 0);

    ScrolledY tiny(20, 500); // shorter than its two buttons
    EXPECT_TRUE(tiny.bar->IsInUse());
    EXPECT_EQ(tiny.bar->FreeTrackLength(), 0);
    EXPECT_GE(tiny.bar->GetSlider()->GetHeight(), 0);
    tiny.bar->SetSliderPosition(10);
    EXPECT_EQ(tiny.Offset(), 0);
    tiny.bar->SendEvent(45, nullptr);
    EXPECT_EQ(tiny.Offset(), 20);
}
