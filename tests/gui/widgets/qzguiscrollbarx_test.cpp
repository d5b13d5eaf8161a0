#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguiscrollbarx.h"
#include "gui/widgets/qzguiscrollbary.h"
#include "gui/widgets/qzguiscrollbutton.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// The bars' and sliders' looks in a small opaque atlas, thick unlike the buttons' fixed 19 pixels so that every
// size tells where it came from: horizontal bar 40 × 21, its slider 30 × 17.
struct BarLooksX
{
    BarLooksX()
        : atlas(64, 64,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{90, 90, 90, 255};
                })
    {
        loaded =
            atlas.Load({atlas.Row("scrollbarx", 0, 0, 0, 0, 40, 21), atlas.Row("scrollsliderx", 0, 0, 0, 24, 30, 17)});
    }

    qzgui_testatlas atlas;
    bool loaded = false;
};

// A frame of the root at (0, 0) with a horizontal bar and content of the given width.
struct ScrolledX
{
    ScrolledX(int width, int contentWidth, bool vertical = false)
    {
        frame = new qzguiframe;
        qztest_gui::Root().AddFreeChild(frame, 0, {});
        frame->SetParent(&qztest_gui::Root());
        frame->SetSizing(2, 2);
        frame->SetSize(width, 100);
        frame->EnableScrollBarX();
        if (vertical)
        {
            frame->EnableScrollBarY();
        }
        content = new qzguiitem;
        content->SetNaturalSize(contentWidth, vertical ? 300 : 20);
        frame->AddChild(content, 14, {}, 1);
        frame->Open();
        qztest_gui::Root().Relayout();
        frame->SetClipRect(qztest_gui::Root().GetClipRect());
        bar = static_cast<qzguiscrollbarx*>(frame->GetScrollBar(0));
    }

    int Offset() const { return frame->GetScrollExtent().left; }

    int Remaining() const { return frame->GetScrollExtent().right; }

    int SliderX() const { return bar->GetSlider()->GetLayoutMargin().left; }

    qzguiframe* frame;
    qzguiitem* content;
    qzguiscrollbarx* bar;
};
} // namespace

TEST(qzguiscrollbarx, FramesMakeTheRealBarAsItsOwnBuilds)
{
    qztest_gui gui;
    qztest_logcapture log;
    ScrolledX s(200, 500);
    ASSERT_NE(s.bar, nullptr);
    EXPECT_EQ(s.bar->GetTypeName(), "qzguiscrollbarx");
    EXPECT_EQ(s.frame->FindScrollBarX(), s.bar);
    EXPECT_EQ(s.bar->GetPlacementCode(), 26);
    EXPECT_EQ(s.bar->GetStepSize(), 12);
    EXPECT_EQ(s.bar->GetBackButton()->GetHitMode(), 4);
    EXPECT_EQ(s.bar->GetBackButton()->GetPointerShape(), 7);
    EXPECT_EQ(s.bar->GetSlider()->GetDragMode(), 4);
    EXPECT_EQ(s.bar->GetSlider()->GetTypeName(), "qzguiscrollsliderx");
    EXPECT_EQ(log.GetText().find("not built yet"), std::string::npos);
    // No atlas: the buttons keep their skin's fixed size, the looks-less slider takes the mouse as a whole.
    for (const qzguiscrollbutton* button : {s.bar->GetBackButton(), s.bar->GetForwardButton()})
    {
        EXPECT_EQ(&button->GetSkin(), &qzguiskin_ScrollButton());
        EXPECT_EQ(button->GetWidth(), 19);
        EXPECT_EQ(button->GetHeight(), 19);
    }
    EXPECT_EQ(s.bar->GetHeight(), 19);
    EXPECT_EQ(s.bar->GetSlider()->GetHeight(), 19);
    EXPECT_EQ(s.bar->GetSlider()->GetHitMode(), 2);
}

TEST(qzguiscrollbarx, TheSkinsSetTheThicknessesAndHitsGoThroughTheLooks)
{
    qztest_gui gui;
    const BarLooksX looks;
    ASSERT_TRUE(looks.loaded);
    ScrolledX s(200, 500); // view 200, range 300
    ASSERT_TRUE(s.bar->IsInUse());
    qzguiitem* slider = s.bar->GetSlider();
    EXPECT_EQ(&s.bar->GetSkin(), &qzguiskin_ScrollBarX());
    EXPECT_EQ(&slider->GetSkin(), &qzguiskin_ScrollSliderX());
    ASSERT_NE(s.bar->GetBlockStructure(), nullptr);
    ASSERT_NE(slider->GetBlockStructure(), nullptr);

    // The bar is as thick as its look and takes that much from the bottom of its owner.
    EXPECT_EQ(s.bar->GetHeight(), 21);
    EXPECT_EQ(s.frame->GetContentRect().height, 100 - 21);
    EXPECT_EQ(s.bar->GetBackButton()->GetWidth(), 19);
    EXPECT_EQ(s.bar->GetForwardButton()->GetWidth(), 19);
    // The slider is as thick as its look, and never shorter than that.
    EXPECT_EQ(slider->GetHeight(), 17);
    EXPECT_EQ(slider->GetWidth(), 200 * (200 - 2 * 19) / 500);

    // Hit by the looks' alpha, under the finger pointer.
    EXPECT_EQ(s.bar->GetHitMode(), 0);
    EXPECT_EQ(slider->GetHitMode(), 0);
    EXPECT_EQ(s.bar->GetAlphaThreshold(), 100);
    EXPECT_EQ(slider->GetAlphaThreshold(), 100);
    EXPECT_EQ(s.bar->GetPointerShape(), 7);
    EXPECT_EQ(slider->GetPointerShape(), 7);
    qztest_gui::Root().Update(); // as each drawn frame does: fits the looks to the laid-out sizes
    const int right = slider->GetAbsoluteRect().x + slider->GetWidth();
    EXPECT_EQ(qztest_gui::Root().HitTest(right + 10, 5), s.bar);
    qzgui_MouseInput(kGuiMouseMove, right + 10, 5, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, right + 10, 5, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, right + 10, 5, 0, 0);
    EXPECT_EQ(s.Offset(), 200);

    const ScrolledX tiny(200, 100000);
    EXPECT_EQ(tiny.bar->GetSlider()->GetWidth(), 17);
}

TEST(qzguiscrollbarx, RangeZeroHidesAndGivesThePaddingBackRangeOneShows)
{
    struct Case
    {
        int content;
        bool shown;
        int bottomPadding;
    };

    // No atlas here: the bar is as thick as its 19-pixel arrow buttons.
    const Case cases[] = {{200, false, 0}, {201, true, 19}, {120, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        qztest_gui gui;
        ScrolledX s(200, c.content);
        EXPECT_EQ(s.bar->IsInUse(), c.shown);
        EXPECT_EQ(s.bar->GetHitMode(), c.shown ? 2 : 1); // 2: the default skin has no picture to hit
        EXPECT_EQ(s.frame->GetHeight() - s.frame->GetContentRect().height, c.bottomPadding);
    }
    // Shown, then the content shrinks to fit: hidden again and the padding returned.
    qztest_gui gui;
    ScrolledX s(200, 201);
    ASSERT_TRUE(s.bar->IsInUse());
    s.frame->SetSize(201, 100);
    s.frame->Relayout();
    EXPECT_EQ(s.frame->GetScrollRange(0), 0);
    EXPECT_FALSE(s.bar->IsInUse());
    EXPECT_EQ(s.frame->GetContentRect().height, 100);
}

TEST(qzguiscrollbarx, SetScrollClampsAndRemainingIsRangeLessOffset)
{
    qztest_gui gui;
    ScrolledX s(200, 500);
    ASSERT_EQ(s.frame->GetScrollRange(0), 300);
    const int asked[][2] = {{-5, 0}, {0, 0}, {120, 120}, {300, 300}, {301, 300}, {100000, 300}};
    for (const auto& a : asked)
    {
        s.bar->SetScroll(a[0]);
        EXPECT_EQ(s.Offset(), a[1]) << a[0];
        EXPECT_EQ(s.Remaining(), 300 - a[1]) << a[0];
    }
}

TEST(qzguiscrollbarx, SliderLengthIsTheViewShareOfTheTrackAtLeastItsThickness)
{
    struct Case
    {
        int width;
        int content;
        int length;
    };

    // Track is the width less two 19-pixel buttons.
    const Case cases[] = {
        {238, 476, 100}, // 238 × 200 / 476
        {100, 300, 20},  // 100 × 62 / 300
        {100, 400, 15},  // 100 × 62 / 400, below the thickness
        {100, 10000, 0}, // a tiny share stays as long as the slider is thick
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        qztest_gui gui;
        ScrolledX s(c.width, c.content);
        EXPECT_EQ(s.bar->GetSlider()->GetWidth(), std::max(c.length, 19));
        EXPECT_GE(s.bar->FreeTrackLength(), 0);
    }
}

TEST(qzguiscrollbarx, SliderPositionAndScrollFollowEachOtherInProportion)
{
    qztest_gui gui;
    ScrolledX s(300, 600); // range 300, track 262
    ASSERT_EQ(s.frame->GetScrollRange(0), 300);
    s.bar->GetSlider()->SetSize(112, 19); // free track 150
    ASSERT_EQ(s.bar->FreeTrackLength(), 150);
    s.bar->SetScroll(150);
    EXPECT_EQ(s.SliderX(), 75); // (150 × 150 + 150) / 300
    s.bar->SetScroll(0);
    EXPECT_EQ(s.SliderX(), 0);
    s.bar->SetSliderPosition(75);
    EXPECT_EQ(s.Offset(), 150);
    s.bar->SetSliderPosition(1000); // clamped to the free track
    EXPECT_EQ(s.SliderX(), 150);
    EXPECT_EQ(s.Offset(), 300);
    s.bar->SetSliderPosition(-3);
    EXPECT_EQ(s.SliderX(), 0);
    EXPECT_EQ(s.Offset(), 0);

    // No free track: the slider cannot move and nothing scrolls.
    s.bar->GetSlider()->SetSize(262, 19);
    ASSERT_EQ(s.bar->FreeTrackLength(), 0);
    s.bar->SetSliderPosition(75);
    EXPECT_EQ(s.Offset(), 0);
}

TEST(qzguiscrollbarx, ATrackPressPagesByTheViewAndButtonsStep)
{
    qztest_gui gui;
    ScrolledX s(100, 400); // view 100, range 300, slider 19 wide: its thickness
    const int y = 8;
    auto press = [&](int x)
    {
        qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        gui.Advance(1.0); // no double click
    };
    auto sliderLeft = [&]
    {
        qztest_gui::Root().Relayout();
        return s.bar->GetSlider()->GetAbsoluteRect().x;
    };
    auto sliderRight = [&] { return sliderLeft() + s.bar->GetSlider()->GetWidth(); };

    press(78); // right of the slider, left of the forward button at 81
    EXPECT_EQ(s.Offset(), 100);
    press(78);
    press(78);
    EXPECT_EQ(s.Offset(), 300); // clamped at the end
    press(sliderLeft() - 1);
    EXPECT_EQ(s.Offset(), 200);
    press(sliderLeft() + 2); // on the slider: no paging
    EXPECT_EQ(s.Offset(), 200);
    press(sliderRight() + 1);
    EXPECT_EQ(s.Offset(), 300);
    press(8); // the back button steps
    EXPECT_EQ(s.Offset(), 300 - 12);
    press(92); // the forward button steps
    EXPECT_EQ(s.Offset(), 300);
    s.bar->SetScroll(50);
    press(sliderLeft() - 1);
    EXPECT_EQ(s.Offset(), 0); // clamped at the start
}

TEST(qzguiscrollbarx, AHeldArrowKeepsSteppingThroughThePressRepeat)
{
    qztest_gui gui;
    ScrolledX s(100, 400);
    qzgui_MouseInput(kGuiMouseMove, 92, 8, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, 92, 8, 0, 0);
    EXPECT_EQ(s.Offset(), 12);
    for (int frame = 0; frame < 60; ++frame)
    {
        gui.Advance(0.01);
    }
    const int held = s.Offset();
    EXPECT_GT(held, 12);
    EXPECT_EQ(held % 12, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, 92, 8, 0, 0);
    gui.Advance(1.0);
    EXPECT_EQ(s.Offset(), held);
}

TEST(qzguiscrollbarx, DraggingTheSliderRightScrollsRight)
{
    qztest_gui gui;
    ScrolledX s(300, 600);
    ASSERT_TRUE(s.bar->IsInUse());
    const int free = s.bar->FreeTrackLength();
    qzguiitem* slider = s.bar->GetSlider();
    qzgui_MouseInput(kGuiMouseMove, qztest_gui::CentreX(*slider), 8, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, qztest_gui::CentreX(*slider), 8, 0, 0);
    qzgui_MouseInput(kGuiMouseMove, qztest_gui::CentreX(*slider) + 40, 8, 0, 0);
    EXPECT_EQ(s.SliderX(), 40);
    EXPECT_EQ(s.Offset(), 40 * 300 / free);
    qzgui_MouseInput(kGuiMouseMove, qztest_gui::CentreX(*slider) + 1000, 8, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, qztest_gui::CentreX(*slider) + 1000, 8, 0, 0);
    EXPECT_EQ(s.Offset(), 300);
}

TEST(qzguiscrollbarx, HidingOneOfTwoShownBarsResetsAllThePadding)
{
    qztest_gui gui;
    ScrolledX s(200, 500, true);
    auto* y = static_cast<qzguiscrollbary*>(s.frame->GetScrollBar(1));
    ASSERT_TRUE(s.bar->IsInUse());
    ASSERT_TRUE(y->IsInUse());
    s.bar->Release();
    EXPECT_FALSE(s.bar->IsInUse());
    EXPECT_EQ(s.frame->GetContentRect().width, 200);
    EXPECT_EQ(s.frame->GetContentRect().height, 100);
}

TEST(qzguiscrollbarx, BadSizesNeverDivideByZeroOrGoNegative)
{
    qztest_gui gui;
    ScrolledX s(10, 500); // bar narrower than its two buttons
    EXPECT_EQ(s.bar->FreeTrackLength(), 0);
    EXPECT_GE(s.bar->GetSlider()->GetWidth(), 0);
    s.bar->SetSliderPosition(5);
    s.bar->UpdateSlider();
    EXPECT_EQ(s.SliderX(), 0);
    s.bar->SetSize(0, 0);
    s.bar->SetSliderPosition(5);
    s.bar->SetScroll(-100);
    EXPECT_EQ(s.Offset(), 0);
    EXPECT_EQ(s.bar->FreeTrackLength(), 0);
}
