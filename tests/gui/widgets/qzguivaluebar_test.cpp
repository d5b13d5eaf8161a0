/*
 * Checks a bar that fills part of its length according to a value, by recording the draw calls
 * instead of looking at pixels. The fixture supplies an opaque atlas and fonts of fixed size; Show
 * places a bar at a known spot and Draw turns one drawing pass into a fill rectangle and counts.
 * With the default range of -1 to 1 and 200 pixels starting at 100, a value v lies at 100 + (v +
 * 1) * 100, which is the arithmetic behind the horizontal fill cases.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguivaluebar.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace
{
// The bar's looks in a small opaque atlas, so that its skin draws; the bars stand at (100, 100) on the root.
class qzguivaluebar_gui : public ::testing::Test
{
protected:
    qzguivaluebar_gui()
        : atlas(64, 64,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{200, 40, 40, 255};
                })
    {
        // Fonts that advance 10 pixels a character at a line height of 16, so that texts have a size.
        for (qzrenderer_font* font : qzgui_Fonts)
        {
            font->height = 16;
            font->glyph_list.Clear();
            // Codes are added in order from 0, so each entry sits at its own code. Control
            // characters below 32 get no width.
            for (uint32_t code = 0; code < 128; ++code)
            {
                qzxfont_glyph glyph;
                glyph.code = code;
                glyph.width = code >= 32 ? 10 : 0;
                font->glyph_list.PushBack(glyph);
            }
        }
        // EXPECT, not ASSERT: a fatal assertion returns from the function, which GoogleTest does
        // not allow in a constructor.
        EXPECT_TRUE(
            atlas.Load({atlas.Row("valuebar_red", 0, 0, 0, 0, 32, 16), atlas.Row("valuecolumn", 0, 0, 32, 0, 16, 32),
                        atlas.Row("sliderbuttonx_valuebar", 0, 0, 0, 40, 10, 20)}));
    }

    // A shown bar of the root, of width × height at (100, 100), clipped to its own rectangle.
    static qzguivaluebar* Show(qzguivaluebar* bar, int width, int height)
    {
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(bar, 0, {});
        bar->SetSizing(0, 0);
        bar->SetSize(width, height);
        bar->SetClipRect(root.GetClipRect());
        bar->Open();
        bar->SetPosition(100, 100);
        root.Relayout();
        bar->Relayout();
        // The absolute rectangle follows from the position and layout above, so the clip to the
        // bar itself comes last.
        bar->SetClipRect(bar->GetAbsoluteRect());
        return bar;
    }

    // Draws the bar: the fill rectangle (the first scissor) and how many skin draws there were.
    struct drawn
    {
        // Stays at its default when no scissor was set; an empty scissor list is the sign that the
        // bar drew nothing.
        qzrenderer_rect fill;
        int skins = 0;
        int lines = 0;
        std::vector<qzrenderer_rect> scissors;
    };

    static drawn Draw(qzguivaluebar* bar)
    {
        // The recorder has to exist before the bar draws, and as a local it starts empty on each
        // call.
        qzgui_testdraw draw;
        bar->Draw();
        drawn result;
        result.scissors = draw.renderer.scissors;
        if (!result.scissors.empty())
        {
            result.fill = result.scissors[0];
        }
        for (const auto& record : draw.Draws())
        {
            (record.call == "gl_DrawStreamedIndexedLayout3" ? result.skins : result.lines) += 1;
        }
        return result;
    }

    // Declared before the atlas, so it is constructed first and destroyed last.
    qztest_gui gui;
    qzgui_testatlas atlas;
};

using qzguivaluebar_draw = qzguivaluebar_gui;
} // namespace

TEST_F(qzguivaluebar_gui, NewBarShowsZeroOfMinusOneToOneAroundTheReference)
{
    auto* bar = new qzguivaluebar(0, 7, false);
    qztest_gui::Root().AddFreeChild(bar, 0, {});
    EXPECT_EQ(bar->GetTypeName(), "qzguivaluebar");
    EXPECT_EQ(&bar->GetSkin(), &qzguiskin_ValueBar());
    const qzguirange<float>& model = bar->GetModel();
    EXPECT_EQ(model.GetMinimum(), -1.0f);
    EXPECT_EQ(model.GetMaximum(), 1.0f);
    EXPECT_EQ(model.GetRange(), 2.0f);
    // The steps are a hundredth and a tenth of the range: 2 / 100 and 2 / 10.
    EXPECT_FLOAT_EQ(model.GetSmallStep(), 0.02f);
    EXPECT_FLOAT_EQ(model.GetBigStep(), 0.2f);
    EXPECT_EQ(model.GetDecimals(), 2);
    EXPECT_TRUE(model.GetTrim());
    EXPECT_EQ(model.GetValue(), 0.0f);
    EXPECT_EQ(model.GetReference(), 0.0f);
    EXPECT_EQ(bar->GetFillMode(), qzguivaluebar::kFromReference);
    EXPECT_EQ(bar->GetHitMode(), 3);
    EXPECT_EQ(bar->GetSkinElement(), 0);
    EXPECT_EQ(bar->GetBandThickness(), 28);
    EXPECT_EQ(bar->GetButton(), nullptr);
    EXPECT_EQ(bar->FindTextItem(), bar->GetValueText());
    // Limits at the two ends with 4 pixels either side, the value in the middle; all three centred texts.
    EXPECT_EQ(bar->GetMinimumText()->GetPlacementCode(), 4);
    EXPECT_EQ(bar->GetMaximumText()->GetPlacementCode(), 5);
    EXPECT_EQ(bar->GetMinimumText()->GetLayoutMargin(), qzguimargin(4, 4, 0, 0));
    EXPECT_EQ(bar->GetValueText()->GetPlacementCode(), 1);
    EXPECT_EQ(bar->GetValueText()->GetAlignment(), 2);

    bar->SetTexts(qzstring("Aileron"), qzstring("L"), qzstring("R"));
    EXPECT_EQ(bar->GetValueText()->GetText(), qzstring("Aileron"));
    EXPECT_EQ(bar->GetMinimumText()->GetText(), qzstring("L"));
    EXPECT_EQ(bar->GetMaximumText()->GetText(), qzstring("R"));
}

TEST_F(qzguivaluebar_gui, VerticalBarStacksItsTextsAndTurnsTheValueText)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(1, 0, false), 30, 200);
    EXPECT_EQ(bar->GetOrientation(), 1);
    EXPECT_EQ(bar->GetSkinElement(), 1);
    EXPECT_EQ(bar->GetMaximumText()->GetPlacementCode(), 7);
    EXPECT_EQ(bar->GetMinimumText()->GetPlacementCode(), 6);
    EXPECT_EQ(bar->GetValueText()->GetPlacementCode(), 6);
    // Turned by 90 degrees: ten characters, 100 × 16 when laid out, stand 16 wide and 100 tall.
    qzguitext* value = bar->GetValueText();
    value->SetText(qzstring("Throttle 1"));
    EXPECT_EQ(value->GetWidth(), 16);
    EXPECT_EQ(value->GetHeight(), 100);
    // The minimum text is not turned: the same ten characters stay 100 wide here.
    bar->GetMinimumText()->SetText(qzstring("Throttle 1"));
    EXPECT_EQ(bar->GetMinimumText()->GetWidth(), 100);
}

TEST_F(qzguivaluebar_gui, ButtonIsAFocusableDraggableKnobDrawnOverTheScreen)
{
    auto* bar = new qzguivaluebar(0, 0, true);
    qztest_gui::Root().AddFreeChild(bar, 0, {});
    qzguisliderbuttonx* button = bar->GetButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent(), bar);
    EXPECT_EQ(button->GetFocusMode(), 1);
    EXPECT_EQ(button->GetDragMode(), 4);
    EXPECT_EQ(button->GetClipMode(), 4);
    EXPECT_EQ(button->GetSkinElement(), 3);
    EXPECT_EQ(button->GetPlacementCode(), 0);
}

TEST_F(qzguivaluebar_gui, SetRangeSortsTheLimitsAndTakesStepsFromTheRange)
{
    auto* bar = new qzguivaluebar(0, 0, false);
    qztest_gui::Root().AddFreeChild(bar, 0, {});
    bar->GetModel().SetValue(0.5f);
    // Given high first, the limits are swapped to 0 and 10. The value 0.5 lies within and is kept.
    bar->SetRange(10.0f, 0.0f);
    const qzguirange<float>& model = bar->GetModel();
    EXPECT_EQ(model.GetMinimum(), 0.0f);
    EXPECT_EQ(model.GetMaximum(), 10.0f);
    EXPECT_EQ(model.GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(model.GetSmallStep(), 0.1f);
    EXPECT_FLOAT_EQ(model.GetBigStep(), 1.0f);
    EXPECT_EQ(model.GetValue(), 0.5f);

    // A range of 0 would give steps of 0, so both fall back to 1.
    bar->SetRange(5.0f, 5.0f);
    EXPECT_EQ(model.GetSmallStep(), 1.0f);
    EXPECT_EQ(model.GetBigStep(), 1.0f);
    EXPECT_EQ(model.GetValue(), 5.0f); // clamped into the new range

    // Unlike the value, the reference is not clamped: 0.25 stays although the range is 5 to 5.
    bar->SetReference(0.25f);
    EXPECT_EQ(model.GetReference(), 0.25f);
}

TEST_F(qzguivaluebar_draw, HorizontalFillFollowsTheModeInABandOfTwentyEightPixels)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(0, 0, false), 200, 40);
    ASSERT_EQ(bar->GetAbsoluteRect().x, 100);
    ASSERT_EQ(bar->GetAbsoluteRect().width, 200);

    // Mode 0 fills from the minimum to the value, mode 1 between reference and value in either
    // order, mode 2 from the minimum to the negated value. Mode 1 with -0.5 and reference 0 spans
    // 150 to 200; mode 2 with -0.5 reaches 0.5, which is 250, so 150 pixels from 100.
    struct fill_case
    {
        int mode;
        float value, reference;
        int x, width;
    };

    // clang-format off
    const fill_case cases[] = {
        {1, 0.0f, 0.0f, 200, 0},     // a new bar: nothing between the reference and the value
        {0, 0.0f, 0.0f, 100, 100},   // from the minimum: half
        {1, -0.5f, 0.0f, 150, 50},   // below the reference: from the value up to it
        {1, 0.5f, -1.0f, 100, 150},
        {2, -0.5f, 0.0f, 100, 150},  // the negated value
        {0, 1.0f, 0.0f, 100, 200},
        {0, -1.0f, 0.0f, 100, 0},
    };
    // clang-format on
    for (const fill_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value << " reference " << c.reference);
        bar->SetFillMode(c.mode);
        bar->GetModel().SetValue(c.value);
        bar->SetReference(c.reference);
        const drawn d = Draw(bar);
        ASSERT_FALSE(d.scissors.empty());
        EXPECT_EQ(d.fill.x, c.x);
        EXPECT_EQ(d.fill.width, c.width);
        // Taller than 28 pixels: only the lowest 28 fill.
        EXPECT_EQ(d.fill.y, 100);
        EXPECT_EQ(d.fill.height, 28);
        // An empty fill still sets its scissor but draws no skin.
        EXPECT_EQ(d.skins, c.width > 0 ? 1 : 0);
        EXPECT_EQ(d.lines, 0); // no reference line across a horizontal bar
    }

    // The band starts above the clip area's lower edge by its offset and is cut to the clip area.
    bar->SetFillMode(0);
    bar->GetModel().SetValue(1.0f);
    // The band would reach from 120 to 148, but the bar ends at 140, which leaves 20.
    bar->SetBandOffset(20);
    drawn d = Draw(bar);
    EXPECT_EQ(d.fill.y, 120);
    EXPECT_EQ(d.fill.height, 20);
    bar->SetBandOffset(0);
    // The full value would fill 200 pixels; the narrower clip leaves 60.
    bar->SetClipRect({100, 100, 60, 40});
    d = Draw(bar);
    EXPECT_EQ(d.fill.x, 100);
    EXPECT_EQ(d.fill.width, 60);
}

TEST_F(qzguivaluebar_draw, VerticalFillSpansTheClipWidthWithAReferenceLine)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(1, 0, false), 30, 200);
    // Upwards from 100, the reference 0 lies at 200 and 0.5 at 250, so the fill is 50 tall.
    bar->GetModel().SetValue(0.5f);
    const drawn d = Draw(bar);
    ASSERT_GE(d.scissors.size(), 2u); // then the texts' own
    EXPECT_EQ(d.fill.x, 100);
    EXPECT_EQ(d.fill.width, 30);
    EXPECT_EQ(d.fill.y, 200);
    EXPECT_EQ(d.fill.height, 50);
    // The bar's clip area again for the line at the reference.
    EXPECT_EQ(d.scissors[1].y, 100);
    EXPECT_EQ(d.scissors[1].height, 200);
    EXPECT_EQ(d.skins, 1);
    EXPECT_EQ(d.lines, 1);
}

TEST_F(qzguivaluebar_draw, ButtonStandsAtTheValueEndOfTheFill)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(0, 0, true), 200, 40);
    qzguisliderbuttonx* button = bar->GetButton();
    button->SetSize(10, 20);
    const std::pair<float, int> cases[] = {{0.5f, 150}, {-0.5f, 50}, {0.0f, 100}};
    for (const auto& [value, end] : cases)
    {
        SCOPED_TRACE(value);
        bar->GetModel().SetValue(value);
        Draw(bar);
        // In the bar's own coordinates: 0.5 ends at 150, which less half the knob's width of 10
        // and 2 more gives 143.
        EXPECT_EQ(button->GetRect().x, end - 5 - 2);
    }
}

TEST_F(qzguivaluebar_draw, EmptyRangesAndNonFiniteInputsFillNothing)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(0, 0, true), 200, 40);
    // Besides returning the width, every call checks that a skin is drawn exactly when the width
    // is above 0.
    const auto fillWidth = [&]
    {
        const drawn d = Draw(bar);
        EXPECT_FALSE(d.scissors.empty());
        EXPECT_EQ(d.skins, d.fill.width > 0 ? 1 : 0);
        return d.fill.width;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    bar->SetRange(5.0f, 5.0f);
    for (int mode : {0, 1, 2})
    {
        bar->SetFillMode(mode);
        EXPECT_EQ(fillWidth(), 0) << "mode " << mode;
    }
    EXPECT_EQ(bar->GetButton()->GetRect().x, -bar->GetButton()->GetWidth() / 2 - 2); // the knob at the start

    bar->SetFillMode(1);
    bar->SetRange(-1.0f, 1.0f);
    bar->GetModel().SetValue(0.5f);
    // The reference takes NaN and infinity unclamped, so the fill has no usable end and stays
    // empty.
    bar->SetReference(nan);
    EXPECT_EQ(fillWidth(), 0);
    bar->SetReference(-inf);
    EXPECT_EQ(fillWidth(), 0);
    // Back to a finite reference first; with -inf still set, the next fill would be 0 too. The
    // value inf becomes 1 and fills from 200 to 300.
    bar->SetReference(0.0f);
    bar->GetModel().SetValue(inf); // the model clamps it
    EXPECT_EQ(fillWidth(), 100);

    bar->SetFillMode(0);
    bar->SetRange(-inf, inf);
    EXPECT_EQ(fillWidth(), 0);
    // 3e38 fits a float, but the difference 6e38 is above its maximum of about 3.4e38.
    bar->SetRange(-3e38f, 3e38f); // the range overflows to infinity
    EXPECT_EQ(fillWidth(), 0);
}

TEST_F(qzguivaluebar_draw, NothingDrawsWhenHiddenTransparentOrClippedAway)
{
    qzguivaluebar* bar = Show(new qzguivaluebar(0, 0, false), 200, 40);
    // Mode 0 makes a new bar fill half its length. In the default mode value and reference are
    // both 0, so no skin would draw even when visible.
    bar->SetFillMode(0);
    EXPECT_EQ(Draw(bar).skins, 1);
    bar->SetAlpha(0.0005f);
    // No scissor at all, unlike an empty fill: the bar gives up before it starts drawing. Each
    // cause is undone before the next, so that one alone is tested.
    EXPECT_TRUE(Draw(bar).scissors.empty());
    bar->SetAlpha(1.0f);
    bar->SetClipRect({100, 100, 0, 40});
    EXPECT_TRUE(Draw(bar).scissors.empty());
    bar->SetClipRect(bar->GetAbsoluteRect());
    bar->Close();
    EXPECT_TRUE(Draw(bar).scissors.empty());
}
