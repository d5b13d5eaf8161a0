/*
 * Checks the slider in float and in double: first the static functions that map values to bar
 * pixels and back, then whole sliders driven by pointer, keys and their editor. The value lives in
 * a hidden editor; setting it moves the knob, and moving the knob or pressing the bar writes a
 * value back and sends event 36. Many expected numbers rest on a bar 200 pixels wide inside its
 * padding, so that over 0 to 100 one pixel is worth 0.5. Screen positions hold only after a
 * layout, which the fixtures run and some tests repeat.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguivalue.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using slider = qzguislider<float>;
constexpr int kLinear = 0;
constexpr int kLog = slider::kLogarithmic;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

// The arguments are the value or pixel, minimum, maximum, bar width and scale mode. With 200
// pixels for 100 units, 25.3 lies at 50.6 and rounds to 51, and pixel 101 gives back 101 / 200 *
// 100 = 50.5. Pixels outside the bar are held to its ends.
TEST(qzguislider, LinearScaleMapsValuesToPixelsAndBack)
{
    EXPECT_EQ(slider::MapToPosition(25.0f, 0.0f, 100.0f, 200, kLinear), 50);
    EXPECT_EQ(slider::MapToPosition(0.0f, 0.0f, 100.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(100.0f, 0.0f, 100.0f, 200, kLinear), 200);
    EXPECT_EQ(slider::MapToPosition(25.3f, 0.0f, 100.0f, 200, kLinear), 51); // rounded to the nearest pixel
    EXPECT_FLOAT_EQ(slider::MapToValue(101, 0.0f, 100.0f, 200, kLinear), 50.5f);
    EXPECT_FLOAT_EQ(slider::MapToValue(-30, 0.0f, 100.0f, 200, kLinear), 0.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(230, 0.0f, 100.0f, 200, kLinear), 100.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(50, -1.0f, 1.0f, 200, kLinear), -0.5f);
}

// Equal distances on the bar stand for equal ratios, so the middle pixel gives the geometric mean:
// sqrt(0.333 * 3) is about 0.9995, close to 1 but not equal to it. The marker tests further down
// have to allow for this small gap.
TEST(qzguislider, LogarithmicScaleSpreadsRatiosEvenly)
{
    const float low = 0.333f;
    const float high = 3.0f;
    const double fraction = (std::log(1.0) - std::log(double{low})) / (std::log(double{high}) - std::log(double{low}));
    EXPECT_EQ(slider::MapToPosition(1.0f, low, high, 200, kLog), static_cast<int>(200.0 * fraction + 0.5));
    EXPECT_NEAR(slider::MapToPosition(1.0f, low, high, 200, kLog), 100, 1);
    EXPECT_EQ(slider::MapToPosition(low, low, high, 200, kLog), 0);
    EXPECT_EQ(slider::MapToPosition(high, low, high, 200, kLog), 200);
    EXPECT_NEAR(slider::MapToValue(100, low, high, 200, kLog), std::sqrt(low * high), 1e-5);
    EXPECT_NEAR(slider::MapToValue(0, low, high, 200, kLog), low, 1e-6);
    EXPECT_NEAR(slider::MapToValue(200, low, high, 200, kLog), high, 1e-5);
}

// MapToPosition must give a pixel from 0 to the bar's width for each of these inputs. Converting a
// NaN, an infinity or a number beyond the int range to int is undefined in C++, so such values
// have to be caught before the conversion and not after it.
TEST(qzguislider, BadRangesAndValuesKeepTheKnobOnTheBar)
{
    struct bad_case
    {
        float value, minimum, maximum;
        int width, mode;
    };

    // Each would put a non-finite or far-off number into the integer conversion.
    const bad_case cases[] = {
        {5.0f, 5.0f, 5.0f, 200, kLinear}, // empty range: 0 / 0
        {6.0f, 5.0f, 5.0f, 200, kLinear}, // empty range: x / 0
        {kNaN, 0.0f, 1.0f, 200, kLinear},     {kInf, 0.0f, 1.0f, 200, kLinear},
        {-kInf, 0.0f, 1.0f, 200, kLinear},    {1.0f, kNaN, 1.0f, 200, kLinear},
        {1.0f, 0.0f, 2.0f, 200, kLog}, // a limit at 0 has no logarithm
        {1.0f, -1.0f, 2.0f, 200, kLog},       {-1.0f, -3.0f, -1.0f, 200, kLog},
        {0.0f, 0.5f, 2.0f, 200, kLog}, // a value that is not positive lies infinitely far left
        {-4.0f, 0.5f, 2.0f, 200, kLog},       {kNaN, 0.5f, 2.0f, 200, kLog},
        {3e38f, -3e38f, 3e38f, 200, kLinear}, // the difference overflows
        {50.0f, 0.0f, 100.0f, 0, kLinear},    // no bar
        {50.0f, 0.0f, 100.0f, -5, kLinear},
    };
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum << " mode " << c.mode);
        const int position = slider::MapToPosition(c.value, c.minimum, c.maximum, c.width, c.mode);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, c.width < 0 ? 0 : c.width);
    }
    EXPECT_EQ(slider::MapToPosition(5.0f, 5.0f, 5.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(0.0f, 0.5f, 2.0f, 200, kLog), 0);
    // Values far outside the limits stay on the bar.
    EXPECT_EQ(slider::MapToPosition(1e30f, 0.0f, 1.0f, 200, kLinear), 200);
    EXPECT_EQ(slider::MapToPosition(-1e30f, 0.0f, 1.0f, 200, kLinear), 0);
    EXPECT_EQ(slider::MapToPosition(1e30f, 0.5f, 2.0f, 200, kLog), 200);
    // The widest bar: its width as a float rounds up past the largest int, which the end must not reach.
    constexpr int kWidest = std::numeric_limits<int>::max();
    // 2147483647 has no exact float and rounds to 2147483648, one past the largest int, so the end
    // pixel cannot come from a float product converted back.
    EXPECT_EQ(slider::MapToPosition(1.0f, 0.0f, 1.0f, kWidest, kLinear), kWidest);
    EXPECT_EQ(slider::MapToPosition(3.0f, 0.5f, 3.0f, kWidest, kLog), kWidest);
}

// The minimum is the answer wherever a pixel has no usable value: on a bar of width 0 or less,
// over an empty range, and over a range whose difference overflows.
TEST(qzguislider, PositionsOnBadBarsOrRangesGiveTheMinimum)
{
    EXPECT_FLOAT_EQ(slider::MapToValue(0, 2.0f, 9.0f, 0, kLinear), 2.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(5, 2.0f, 9.0f, -3, kLog), 2.0f);
    EXPECT_FLOAT_EQ(slider::MapToValue(120, 0.0f, -3.0f, 200, kLog), 0.0f);
    // A logarithmic minimum at or below 0 maps from the smallest positive float: the values stay positive and finite.
    for (float minimum : {0.0f, -2.0f})
    {
        const float value = slider::MapToValue(120, minimum, 3.0f, 200, kLog);
        EXPECT_GT(value, 0.0f) << minimum;
        EXPECT_LT(value, 3.0f) << minimum;
        EXPECT_GT(slider::MapToValue(0, minimum, 3.0f, 200, kLog), 0.0f) << minimum;
        // Pixel 0 gives the tiny start of the scale, so a reader of the slider gets a number just
        // above 0 and not the 0 or -2 passed as the minimum.
        EXPECT_LT(slider::MapToValue(0, minimum, 3.0f, 200, kLog), 1e-37f) << minimum;
        EXPECT_NEAR(slider::MapToValue(200, minimum, 3.0f, 200, kLog), 3.0f, 1e-4f) << minimum;
    }
    EXPECT_FLOAT_EQ(slider::MapToValue(120, 5.0f, 5.0f, 200, kLinear), 5.0f);
    // The difference of the limits is 6e38, above the float limit of about 3.4e38, so it becomes
    // infinite and the minimum results.
    EXPECT_FLOAT_EQ(slider::MapToValue(120, -3e38f, 3e38f, 200, kLinear), -3e38f);
}

namespace
{
// A shown slider of the root at (100, 100) whose bar is 200 pixels wide inside, over the given limits.
class qzguislider_gui : public ::testing::Test
{
protected:
    // Builds a slider, puts it on the root and lays it out, so that its screen positions can be
    // used at once. The change counter is attached last, after range and layout, and a further
    // call replaces it with one for the newer slider.
    slider* Make(int mode, float minimum, float maximum, int barWidth = 200)
    {
        auto* s = new slider(mode);
        s->GetValueEditor()->SetRange(minimum, maximum, 0.0f, 0.0f);
        const qzguimargin& padding = s->GetSlideBar()->GetPadding();
        // The natural size includes the bar's padding, which is added here to leave barWidth
        // pixels for the knob to travel.
        s->SetBarNaturalSize(barWidth + padding.left + padding.right, 20);
        s->GetButton()->SetSize(10, 20);
        s->GetButton()->SetHitMode(2); // no looks in the tests to hit
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(s, 0, {});
        s->SetClipRect(root.GetClipRect());
        s->Open();
        s->SetPosition(100, 100);
        // Each pass lays out the root first, then renews what the slider takes from it, the clip
        // rectangle and the absolute position, before the slider lays out its own children.
        for (int pass = 0; pass < 2; ++pass)
        {
            root.Relayout();
            s->SetClipRect(root.GetClipRect());
            s->InvalidatePosition();
            s->Relayout();
        }
        changes = qzgui_CountEvent(s, 36);
        return s;
    }

    // Screen x of a bar pixel.
    static int ScreenX(const slider* s, int pixels)
    {
        // Bar pixel 0 sits just inside the left padding. The argument may be negative or beyond
        // the width, which the tests use to press beside the bar.
        return s->GetSlideBar()->GetAbsoluteRect().x + s->GetSlideBar()->GetPadding().left + pixels;
    }

    static int ScreenY(const slider* s) { return qztest_gui::CentreY(*s->GetSlideBar()); }

    qztest_gui gui;
    std::shared_ptr<int> changes;
};
} // namespace

TEST_F(qzguislider_gui, ConstructionHidesTheEditorAndLaysOutBarAndTexts)
{
    slider* s = Make(kLinear, 0.0f, 100.0f);
    EXPECT_EQ(s->GetTypeName(), "qzguislider");
    EXPECT_EQ(s->GetScaleMode(), kLinear);
    EXPECT_EQ(s->GetFocusMode(), 0);
    EXPECT_EQ(s->GetClipMode(), 2);
    EXPECT_EQ(s->GetHitMode(), 2);
    EXPECT_EQ(s->GetPadding(), qzguimargin(6));
    EXPECT_EQ(s->GetSizing(0), 4);
    EXPECT_EQ(s->GetSizing(1), 4);

    // The editor keeps the model only: a child object of the slider, in none of its layout lists.
    qzguivalue<float>* editor = s->GetValueEditor();
    EXPECT_EQ(editor->GetParent(), s);
    // IndexOf gives the list's count when nothing is found, so this says that the editor is not
    // among these children.
    EXPECT_EQ(s->GetAllChildren().IndexOf(editor), s->GetAllChildren().count);
    EXPECT_FALSE(editor->IsShown());
    EXPECT_EQ(editor->GetFocusMode(), 1);
    EXPECT_EQ(editor->GetDragMode(), 2);
    EXPECT_EQ(editor->GetHitMode(), 2);
    EXPECT_EQ(editor->GetPointerShape(), 5);
    EXPECT_TRUE(editor->IsEditable());

    EXPECT_EQ(s->GetSlideBar()->GetParent(), s);
    EXPECT_EQ(s->GetSlideBar()->GetPlacementCode(), 7);
    EXPECT_EQ(s->GetSlideBar()->GetHitMode(), 2);
    EXPECT_EQ(s->BarWidth(), 200);
    EXPECT_EQ(s->GetButton()->GetParent(), s->GetSlideBar());
    EXPECT_EQ(s->GetButton()->GetPlacementCode(), 4);
    EXPECT_EQ(s->GetButton()->GetWeight(), 0);
    EXPECT_EQ(s->GetButton()->GetFocusMode(), 1);
    EXPECT_EQ(s->GetButton()->GetDragMode(), 4);
    EXPECT_EQ(s->GetMarker(), nullptr);

    EXPECT_EQ(s->GetTextFrame()->GetPlacementCode(), 6);
    EXPECT_FALSE(s->GetTextFrame()->IsShown());
    EXPECT_EQ(s->GetMarkerText()->GetPlacementCode(), 4);
    EXPECT_EQ(s->GetLowText()->GetPlacementCode(), 8);
    EXPECT_EQ(s->GetHighText()->GetPlacementCode(), 9);
    EXPECT_EQ(s->GetMiddleText()->GetPlacementCode(), 1);

    // The bar follows the slider in the horizontal sizing alone: the slider ends with 1 and 2, the
    // bar with 1 and 0.
    s->SetSizing(1, 2);
    EXPECT_EQ(s->GetSizing(0), 1);
    EXPECT_EQ(s->GetSizing(1), 2);
    EXPECT_EQ(s->GetSlideBar()->GetSizing(0), 1);
    EXPECT_EQ(s->GetSlideBar()->GetSizing(1), 0);
}

// Follows one press from the bar to the knob. The press at pixel 101 sets 50.5, and the knob at
// once becomes the pressed, dragged and focused item, so 20 more pixels of movement add 10 and
// give 60.5 without a second press.
TEST_F(qzguislider_gui, LinearValuesPlaceTheKnobAndPressesPickValues)
{
    slider* s = Make(kLinear, 0.0f, 100.0f);
    s->GetValueEditor()->SetValue(25.0f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 50);
    EXPECT_EQ(s->ValueToPosition(25.0f), 50);
    EXPECT_GE(*changes, 1);

    // A press at pixel 101 picks 50.5 and hands the press to the knob, which the pointer then drags.
    *changes = 0;
    qztest_gui::Move(ScreenX(s, 101), ScreenY(s));
    qzgui_MouseInput(kGuiMouseLeftDown, ScreenX(s, 101), ScreenY(s), 0, 0);
    EXPECT_FLOAT_EQ(s->GetValueEditor()->GetValue(), 50.5f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 101);
    EXPECT_EQ(qzgui_Pressed, s->GetButton());
    EXPECT_EQ(qzgui_Dragged, s->GetButton());
    EXPECT_EQ(qzgui_Focus, s->GetButton());
    EXPECT_GE(*changes, 1);
    *changes = 0;
    qztest_gui::Move(ScreenX(s, 121), ScreenY(s));
    EXPECT_FLOAT_EQ(s->GetValueEditor()->GetValue(), 60.5f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 121);
    EXPECT_GE(*changes, 1);
    qzgui_MouseInput(kGuiMouseLeftUp, ScreenX(s, 121), ScreenY(s), 0, 0);
    EXPECT_EQ(qzgui_Dragged, nullptr);

    // Beyond the bar's ends, on the slider's padding: the limits.
    const std::pair<int, float> presses[] = {{-4, 0.0f}, {203, 100.0f}};
    // -4 and 203 lie outside the 200 pixels but still on the slider's padding of 6, so the slider
    // gets the press and the mapping holds it to a limit.
    for (const auto& [pixels, value] : presses)
    {
        SCOPED_TRACE(pixels);
        qztest_gui::Move(ScreenX(s, pixels), ScreenY(s));
        qzgui_MouseInput(kGuiMouseLeftDown, ScreenX(s, pixels), ScreenY(s), 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, ScreenX(s, pixels), ScreenY(s), 0, 0);
        EXPECT_EQ(s->GetValueEditor()->GetValue(), value);
    }
}

// Covers both directions at 0.5 a pixel. Setting 75 puts the knob at 150, and setting 400 is held
// to 100 and pixel 200; in return, dragging the knob from 40 by -20 writes 10 into the editor.
TEST_F(qzguislider_gui, ModelChangesMoveTheKnobAndKnobMovesChangeTheModel)
{
    slider* s = Make(kLinear, 0.0f, 100.0f);
    s->GetValueEditor()->SetValue(75.0f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 150);
    s->GetValueEditor()->SetValue(400.0f); // clamped, and the knob with it
    EXPECT_EQ(s->GetButton()->GetPosition(), 200);

    *changes = 0;
    s->GetButton()->SetPosition(40);
    s->GetButton()->OnDragBegin(0, 0);
    s->GetButton()->OnDragMove(-20, 0);
    EXPECT_FLOAT_EQ(s->GetValueEditor()->GetValue(), 10.0f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 20);
    EXPECT_GE(*changes, 1);

    // A key step moves the knob 5 pixels: 2.5 on this bar.
    *changes = 0;
    EXPECT_EQ(s->GetButton()->OnKeyDown(259, 0, 0), 1);
    EXPECT_FLOAT_EQ(s->GetValueEditor()->GetValue(), 12.5f);
    EXPECT_GE(*changes, 1);

    // The pointer drags the knob itself 30 pixels on: 15 more on this bar.
    *changes = 0;
    // Renews the knob's place on screen, because Drag grabs the knob where it lies and the knob
    // has moved since the last layout.
    s->Relayout();
    qztest_gui::Drag(*s->GetButton(), 30, 0);
    EXPECT_FLOAT_EQ(s->GetValueEditor()->GetValue(), 27.5f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 55);
    EXPECT_GE(*changes, 1);

    // Dragged past the end, the knob comes back to the end.
    s->GetButton()->OnDragBegin(0, 0);
    s->GetButton()->OnDragMove(500, 0);
    EXPECT_EQ(s->GetValueEditor()->GetValue(), 100.0f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 200);
}

// SetMarker reads the number from the text, sets it for a moment to learn its pixel and then
// restores the old value, so 2.0 must survive the call. After that, a position fewer than 4 pixels
// from the marker's pixel 100 is replaced by 100.
TEST_F(qzguislider_gui, LogarithmicScaleWithAMarkerTheKnobSnapsTo)
{
    slider* s = Make(kLog, 0.333f, 3.0f);
    s->GetValueEditor()->SetValue(1.0f);
    const double expected = 200.0 * (std::log(1.0) - std::log(0.333)) / (std::log(3.0) - std::log(0.333));
    EXPECT_NEAR(s->GetButton()->GetPosition(), expected, 1.0);
    EXPECT_EQ(s->GetButton()->GetPosition(), 100);

    s->GetValueEditor()->SetValue(2.0f);
    s->SetMarker(qzstring("1"));
    EXPECT_EQ(s->GetValueEditor()->GetValue(), 2.0f); // set back after finding the marker's pixel
    EXPECT_TRUE(s->GetValueEditor()->HasMarker());
    EXPECT_EQ(s->GetValueEditor()->GetMarker(), 1.0f);
    const int marker = s->GetMarkerPosition();
    EXPECT_EQ(marker, 100);
    ASSERT_NE(s->GetMarker(), nullptr);
    EXPECT_EQ(s->GetMarker()->GetParent(), s->GetSlideBar());
    EXPECT_EQ(s->GetMarker()->GetDragMode(), 0);
    EXPECT_EQ(s->GetMarker()->GetFocusMode(), 0);
    EXPECT_EQ(s->GetMarker()->GetSkinElement(), 1);
    EXPECT_EQ(s->GetMarker()->GetPosition(), marker);
    EXPECT_EQ(s->GetMarkerText()->GetText(), qzstring("1"));
    EXPECT_TRUE(s->GetTextFrame()->IsShown());
    EXPECT_EQ(s->GetPadding(), qzguimargin(0, 0, 14, 0));

    // Closer than 4 pixels snaps onto the marker's pixel (and its value); 4 away it does not.
    s->PositionToValue(marker);
    // Read back from the pixel and not taken to be 1.0: pixel 100 maps to about 0.9995, and that
    // is the value each snap must give.
    const float atMarker = s->GetValueEditor()->GetValue();
    EXPECT_NEAR(atMarker, 1.0f, 0.01f);
    for (int offset : {-3, -1, 2, 3})
    {
        s->PositionToValue(marker + offset);
        EXPECT_EQ(s->GetValueEditor()->GetValue(), atMarker) << offset;
        EXPECT_EQ(s->GetButton()->GetPosition(), marker) << offset;
    }
    for (int offset : {-4, 4})
    {
        s->PositionToValue(marker + offset);
        EXPECT_NE(s->GetValueEditor()->GetValue(), atMarker) << offset;
        EXPECT_EQ(s->GetButton()->GetPosition(), marker + offset) << offset;
    }

    // A second marker call keeps the one marker.
    qzguisliderbuttonx* first = s->GetMarker();
    s->SetMarker(qzstring());
    EXPECT_EQ(s->GetMarker(), first);
}

TEST_F(qzguislider_gui, EndTextsPadTheSliderByHalfTheWiderText)
{
    slider* s = Make(kLinear, 0.0f, 100.0f);
    // Every font gets the same 128 glyphs, so the text widths do not hang on which font a text
    // uses.
    for (qzrenderer_font* font : qzgui_Fonts)
    {
        font->glyph_list.Clear();
        for (uint32_t code = 0; code < 128; ++code)
        {
            qzxfont_glyph glyph;
            glyph.code = code;
            glyph.width = code >= 32 ? 10 : 0;
            font->glyph_list.PushBack(glyph);
        }
    }
    s->GetMiddleText()->SetText(qzstring("mid"));
    s->SetTexts(qzstring("Soft"), qzstring("Aggressive"));
    EXPECT_EQ(s->GetLowText()->GetText(), qzstring("Soft"));
    EXPECT_EQ(s->GetHighText()->GetText(), qzstring("Aggressive"));
    EXPECT_EQ(s->GetMiddleText()->GetText().GetLength(), 0u);
    EXPECT_TRUE(s->GetTextFrame()->IsShown());
    const int half = std::max(s->GetLowText()->GetWidth(), s->GetHighText()->GetWidth()) / 2;
    EXPECT_EQ(s->GetPadding(), qzguimargin(half, half, 14, 0));
}

TEST_F(qzguislider_gui, NarrowBarsAndBadRangesKeepTheMinimumAndTheKnobAtTheStart)
{
    slider* s = Make(kLinear, 2.0f, 9.0f, 0);
    EXPECT_EQ(s->BarWidth(), 0);
    for (int pixels : {-5, 0, 1, 50})
    {
        // Set anew each round, since the round before left 2 and the check would then pass without
        // any work.
        s->GetValueEditor()->SetValue(5.0f);
        s->PositionToValue(pixels);
        EXPECT_EQ(s->GetValueEditor()->GetValue(), 2.0f) << pixels;
        EXPECT_EQ(s->GetButton()->GetPosition(), 0);
    }

    // A logarithmic slider from 0: its scale starts at the smallest positive float, so the knob and the values
    // stay on the bar and finite.
    slider* log = Make(kLog, 0.0f, 3.0f);
    log->GetValueEditor()->SetValue(1.5f);
    // On a scale that starts at the smallest positive float, 1.5 lies close to the right end,
    // while pixel 120 still stands for a value many powers of ten below 1.
    EXPECT_GT(log->GetButton()->GetPosition(), 100);
    EXPECT_LE(log->GetButton()->GetPosition(), 200);
    log->PositionToValue(120);
    EXPECT_GT(log->GetValueEditor()->GetValue(), 0.0f);
    EXPECT_LT(log->GetValueEditor()->GetValue(), 1.5f);
    log->GetValueEditor()->SetValue(0.0f);
    EXPECT_EQ(log->GetButton()->GetPosition(), 0);

    slider* empty = Make(kLinear, 4.0f, 4.0f);
    empty->PositionToValue(120);
    EXPECT_EQ(empty->GetValueEditor()->GetValue(), 4.0f);
    EXPECT_EQ(empty->GetButton()->GetPosition(), 0);
    // Ordered comparisons with NaN are false, so holding a value between two limits does not catch
    // it by itself; the knob must still get a pixel.
    empty->GetValueEditor()->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(empty->GetButton()->GetPosition(), 0);
}

// Over 0 to 10 on 200 pixels, the value 5 lies at 100 and the marker 1 at 20; on 400 pixels they
// belong at 200 and 40. The values stay and the pixels are worked out again.
TEST_F(qzguislider_gui, ResizingPutsKnobAndMarkerBackOnTheirValues)
{
    slider* s = Make(kLinear, 0.0f, 10.0f);
    s->SetMarker(qzstring("1"));
    s->GetValueEditor()->SetValue(5.0f);
    EXPECT_EQ(s->GetButton()->GetPosition(), 100);
    EXPECT_EQ(s->GetMarkerPosition(), 20);

    // A bar twice as wide: the knob and the marker move with the next resize of the slider.
    const qzguimargin& padding = s->GetSlideBar()->GetPadding();
    s->SetBarNaturalSize(400 + padding.left + padding.right, 20);
    ASSERT_EQ(s->BarWidth(), 400);
    // The size passed is the present one: the call itself makes the slider place knob and marker
    // again, after BarWidth has already taken the new width.
    s->SetSize(s->GetWidth(), s->GetHeight());
    EXPECT_EQ(s->GetButton()->GetPosition(), 200);
    EXPECT_EQ(s->GetMarkerPosition(), 40);
    EXPECT_EQ(s->GetMarker()->GetPosition(), 40);
    EXPECT_EQ(s->GetSlideBar()->GetNaturalWidth(), 400 + padding.left + padding.right);
}

namespace
{
using slider64 = qzguislider<double>;

// The float64 slider on the root at (100, 100), its bar 200 pixels wide inside, as the settings window builds it.
class qzguislider_float64 : public ::testing::Test
{
protected:
    // Unlike the float fixture, this passes the range through the slider, together with the number
    // of decimals for the editor's text. No change counter is attached, so a test that needs one
    // makes its own.
    slider64* Make(int mode, double minimum, double maximum, int decimals = 2)
    {
        auto* s = new slider64(mode);
        s->SetRange(minimum, maximum, 0, 0, decimals);
        const qzguimargin& padding = s->GetSlideBar()->GetPadding();
        s->SetBarNaturalSize(200 + padding.left + padding.right, 20);
        s->GetButton()->SetSize(10, 20);
        s->GetButton()->SetHitMode(2);
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(s, 0, {});
        s->Open();
        s->SetPosition(100, 100);
        Layout(s);
        return s;
    }

    static void Layout(slider64* s)
    {
        qzguiframe& root = qztest_gui::Root();
        for (int pass = 0; pass < 2; ++pass)
        {
            root.Relayout();
            s->SetClipRect(root.GetClipRect());
            s->InvalidatePosition();
            s->Relayout();
        }
    }

    static int ScreenX(const slider64* s, int pixels)
    {
        return s->GetSlideBar()->GetAbsoluteRect().x + s->GetSlideBar()->GetPadding().left + pixels;
    }

    static int ScreenY(const slider64* s) { return qztest_gui::CentreY(*s->GetSlideBar()); }

    qztest_gui gui;
};
} // namespace

// The bar has no pixel for exactly 1: 200 * ln(1 / 0.33) / ln(3 / 0.33) is about 100.46, which
// rounds to 100, and pixel 100 maps back to sqrt(0.33 * 3), about 0.995. With one decimal the
// editor shows that as 1.
TEST_F(qzguislider_float64, LogarithmicDragEndingNearTheMarkerLandsOnIt)
{
    slider64* s = Make(kLog, 0.33, 3.0, 1);
    s->SetMarker(1.0, qzstring("1:1"));
    Layout(s);
    const int marker = s->GetMarkerPosition();
    EXPECT_EQ(marker, slider64::MapToPosition(1.0, 0.33, 3.0, 200, kLog));
    EXPECT_EQ(s->GetValueEditor()->GetMarker(), 1.0);
    EXPECT_EQ(s->GetMarkerText()->GetText(), qzstring("1:1"));
    const double atMarker = slider64::MapToValue(marker, 0.33, 3.0, 200, kLog);
    EXPECT_NEAR(atMarker, 1.0, 0.02); // the bar's nearest value to 1

    for (int end : {-3, 3})
    {
        SCOPED_TRACE(end);
        s->PositionToValue(marker - 20);
        // The knob has just jumped, so its screen place must be renewed before the drag takes hold
        // of it.
        Layout(s);
        qztest_gui::Drag(*s->GetButton(), 20 + end, 0);
        EXPECT_EQ(s->GetButton()->GetPosition(), marker);
        EXPECT_EQ(s->GetValueEditor()->GetValue(), atMarker);
        EXPECT_EQ(s->GetValueEditor()->GetText(), qzstring("1"));
    }
    s->PositionToValue(marker - 20);
    Layout(s);
    // From 20 pixels left of the marker, 24 pixels end 4 past it, the nearest whole distance that
    // no longer snaps.
    qztest_gui::Drag(*s->GetButton(), 24, 0);
    EXPECT_EQ(s->GetButton()->GetPosition(), marker + 4);
}

TEST_F(qzguislider_float64, APressJumpsToThePointAndTheKnobFollowsTheDrag)
{
    slider64* s = Make(kLinear, 0, 100);
    auto changes = qzgui_CountEvent(s, 36);
    qztest_gui::Move(ScreenX(s, 101), ScreenY(s));
    qzgui_MouseInput(kGuiMouseLeftDown, ScreenX(s, 101), ScreenY(s), 0, 0);
    EXPECT_DOUBLE_EQ(s->GetValueEditor()->GetValue(), 50.5);
    EXPECT_EQ(s->GetButton()->GetPosition(), 101);
    EXPECT_EQ(qzgui_Dragged, s->GetButton());
    EXPECT_GE(*changes, 1);
    qztest_gui::Move(ScreenX(s, 161), ScreenY(s));
    EXPECT_DOUBLE_EQ(s->GetValueEditor()->GetValue(), 80.5);
    EXPECT_EQ(s->GetButton()->GetPosition(), 161);
    qzgui_MouseInput(kGuiMouseLeftUp, ScreenX(s, 161), ScreenY(s), 0, 0);

    // A stepping slider keeps its value when pressed beside the knob.
    slider64* stepping = Make(slider64::kStepping, 0, 100);
    // Make puts each slider at (100, 100), where the first one still lies, so this one is moved
    // down to get its own presses.
    stepping->SetPosition(100, 300);
    Layout(stepping);
    stepping->SetValue(25);
    qztest_gui::Move(ScreenX(stepping, 150), ScreenY(stepping));
    qzgui_MouseInput(kGuiMouseLeftDown, ScreenX(stepping, 150), ScreenY(stepping), 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, ScreenX(stepping, 150), ScreenY(stepping), 0, 0);
    // On the linear scale a press at pixel 150 would pick 75; here the value stays 25 and the knob
    // stays at pixel 50.
    EXPECT_EQ(stepping->GetValueEditor()->GetValue(), 25.0);
    EXPECT_EQ(stepping->GetButton()->GetPosition(), 50);
}

namespace
{
// Every printable character 10 pixels wide in every GUI font.
void TenPixelGlyphs()
{
    for (qzrenderer_font* font : qzgui_Fonts)
    {
        font->glyph_list.Clear();
        for (uint32_t code = 0; code < 128; ++code)
        {
            qzxfont_glyph glyph;
            glyph.code = code;
            glyph.width = code >= 32 ? 10 : 0;
            font->glyph_list.PushBack(glyph);
        }
    }
}

// Compares the horizontal extents alone, and touching edges do not count: 0 to 10 and 10 to 20 do
// not overlap.
bool Overlap(const qzguiarea& a, const qzguiarea& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width;
}
} // namespace

TEST_F(qzguislider_float64, SetTextsPadsByHalfTheWiderEndText)
{
    slider64* s = Make(kLinear, 0, 1);
    TenPixelGlyphs();
    s->SetTexts(qzstring("Off"), qzstring("Max"), qzstring("half"));
    EXPECT_EQ(s->GetMiddleText()->GetText(), qzstring("half"));
    EXPECT_TRUE(s->GetTextFrame()->IsShown());
    const int half = std::max(s->GetLowText()->GetWidth(), s->GetHighText()->GetWidth()) / 2;
    EXPECT_GT(half, 0);
    EXPECT_EQ(s->GetPadding(), qzguimargin(half, half, 14, 0));
    s->SetTexts(qzstring("slow"), qzstring("much faster"));
    EXPECT_EQ(s->GetPadding().left, s->GetHighText()->GetWidth() / 2);
}

// A middle text wider than the bar leaves between the end texts grows the bar, now and when the bar's size is set
// again: the three texts never lie over each other.
TEST_F(qzguislider_float64, AMiddleTextTooWideForTheBarWidensIt)
{
    slider64* s = Make(kLinear, 0, 1);
    TenPixelGlyphs();
    s->SetBarNaturalSize(100, s->GetSlideBar()->GetNaturalHeight());
    s->SetTexts(qzstring("Night"), qzstring("Night"), qzstring("Morning    Noon    Afternoon"));
    // Asks for 100 again once the texts are in, to show that the width they need wins over a
    // smaller requested one here too.
    s->SetBarNaturalSize(100, s->GetSlideBar()->GetNaturalHeight());
    Layout(s);
    const qzguiarea low = s->GetLowText()->GetAbsoluteRect();
    const qzguiarea middle = s->GetMiddleText()->GetAbsoluteRect();
    const qzguiarea high = s->GetHighText()->GetAbsoluteRect();
    EXPECT_EQ(middle.width, 280);
    EXPECT_FALSE(Overlap(low, middle)) << low.x << "+" << low.width << " " << middle.x;
    EXPECT_FALSE(Overlap(middle, high)) << middle.x << "+" << middle.width << " " << high.x;
    // 280 is 28 characters of 10 pixels, 8 is the gap on each side, and 50 is the two inner halves
    // of the end texts, as "Night" is 50 wide: 346 in all.
    EXPECT_GE(s->GetSlideBar()->GetNaturalWidth(), 280 + 2 * 8 + 50);
}

// A limit of 0 or -1 has no logarithm, so the scale starts at a tiny positive double. Pixel 0 then
// gives a value below 1e-300 that is still above 0, while the text shows 0 because two decimals
// cannot hold it.
TEST_F(qzguislider_float64, LogarithmicFromZeroOrBelowStaysFinite)
{
    for (double minimum : {0.0, -1.0})
    {
        SCOPED_TRACE(minimum);
        slider64* s = Make(kLog, minimum, 3.0);
        s->SetValue(1.0);
        EXPECT_GT(s->GetButton()->GetPosition(), 150);
        EXPECT_LE(s->GetButton()->GetPosition(), 200);
        s->PositionToValue(100);
        EXPECT_TRUE(std::isfinite(s->GetValueEditor()->GetValue()));
        EXPECT_GT(s->GetValueEditor()->GetValue(), 0.0);
        s->PositionToValue(0);
        EXPECT_GT(s->GetValueEditor()->GetValue(), 0.0);
        EXPECT_LT(s->GetValueEditor()->GetValue(), 1e-300);
        EXPECT_EQ(s->GetValueEditor()->GetText(), qzstring("0"));
        delete s;
    }
}
