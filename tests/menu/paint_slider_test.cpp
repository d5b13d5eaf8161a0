/*
 * Checks how drags, axis input and taps move a slider's value, and where its knob and texts are
 * drawn. slidersetup holds the setting behind the getter and setter and records each value set.
 * The tests share one rule: the knob is as wide as the slider is high, so its travel is width
 * minus height, and a distance becomes a value by dividing by that travel. Events are sent
 * straight to Raise, with just the fields a test needs filled in.
 */
#include "core/strings/qzstring.h"
#include "menu/paint_pointer.h"
#include "menu/paint_slider.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
using paint_slider_Draw = paint_drawfixture;

// A slider 0.5 wide and 0.05 high (a knob travel of 0.45) whose getter reads and whose setter records `setting`.
struct slidersetup
{
    explicit slidersetup(double start)
        : setting(start)
    {
    }

    // Both callbacks refer to this setup, so it must outlive the slider and stay in place. What
    // the setter stores is what the getter returns next.
    paint_slider Make(const char* c = "")
    {
        return paint_slider(
            0.5f, 0.05f, qzstring("A"), qzstring("B"), qzstring::ConstructFromChars(8, c), qzstring("D"),
            [this] { return setting; },
            [this](double value)
            {
                setting = value;
                set.push_back(value);
            });
    }

    double setting = 0.0;
    std::vector<double> set;
};

bool SliderDrag(paint_slider& slider, float dx)
{
    paint_pointer pointer;
    // A drag is relative: the slider needs just the step since the last event, not the pointer's
    // position.
    pointer.dx = dx;
    return slider.Raise(paint_event::DragMove, &pointer);
}
} // namespace

TEST(paint_slider, DragAcrossTheTravelMovesTheValueByOne)
{
    slidersetup setup(0.0);
    paint_slider slider = setup.Make();
    EXPECT_EQ(slider.m_X0, 0.24f);
    EXPECT_EQ(slider.m_Y0, 0.0f);
    EXPECT_EQ(slider.m_Focusable, 1);
    paint_pointer press;
    EXPECT_TRUE(slider.Raise(paint_event::DragStart, &press));
    // 0.45 over a travel of 0.5 - 0.05 is a full 1. The way back, -0.225, takes off 0.5.
    EXPECT_TRUE(SliderDrag(slider, 0.45f));
    EXPECT_FLOAT_EQ(slider.m_Value, 1.0f);
    EXPECT_TRUE(SliderDrag(slider, -0.225f));
    EXPECT_FLOAT_EQ(slider.m_Value, 0.5f);
    // Two calls for two moves: DragStart by itself sets nothing.
    ASSERT_EQ(setup.set.size(), 2u);
    EXPECT_FLOAT_EQ(float(setup.set[1]), 0.5f);
}

TEST(paint_slider, ValueStaysInItsRangeAndTheSetterGetsTheLimit)
{
    struct move_case
    {
        double start;
        float dx;       // a drag, unless the axis value is set
        double axis[2]; // value, factor
        float value;
    };

    const move_case cases[] = {
        {0.8, 0.45f, {}, 1.0f},          {0.2, -0.45f, {}, 0.0f},
        {0.5, 0.0f, {1.0, 0.25}, 0.75f}, {0.5, 0.0f, {-1.0, 0.0}, 0.5f}, // Left and Right come with the factor 0
        {0.9, 0.0f, {1.0, 0.5}, 1.0f},   {-3.0, 0.09f, {}, 0.2f},        // the getter's value was limited at the start
    };
    // An axis event adds value × factor, so 0.5 + 1 × 0.25 gives 0.75. The start of -3 is first
    // limited to 0, and the drag then adds 0.09 / 0.45, which is 0.2.
    for (const move_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.dx << " " << c.axis[0]);
        slidersetup setup(c.start);
        paint_slider slider = setup.Make();
        if (c.axis[0] != 0.0)
        {
            slider.Raise(paint_event::AxisX, &c.axis[0], &c.axis[1]);
        }
        else
        {
            SliderDrag(slider, c.dx);
        }
        EXPECT_NEAR(slider.m_Value, c.value, 1e-6f);
        // The setter is called once even when the value does not change, as with the factor 0.
        ASSERT_EQ(setup.set.size(), 1u);
        // Exact equality holds because the setter gets the stored float, already limited, widened
        // to double.
        EXPECT_EQ(setup.set[0], double(slider.m_Value));
    }
}

TEST(paint_slider, AClickOnTheRowBringsTheKnobsMiddleUnderThePointer)
{
    struct tap_case
    {
        float width;
        float at;    // from the left edge
        float value; // after the tap
        size_t sets;
    };

    // 0.05 high: the knob's middle spans 0.025 to width - 0.025.
    const tap_case cases[] = {
        {0.5f, 0.025f, 0.0f, 1}, {0.5f, 0.25f, 0.5f, 1}, {0.5f, 0.3625f, 0.75f, 1},
        {0.5f, 0.5f, 1.0f, 1},   {0.5f, 0.01f, 0.0f, 1}, // short of the knob's reach: the end
        {0.05f, 0.04f, 0.3f, 0},                         // no travel: the knob stays
    };
    // The value is (at - 0.025) / (width - 0.05), limited to 0 and 1: 0.3625 gives 0.3375 / 0.45,
    // or 0.75, and 0.5 gives more than 1 and ends at 1. The start of 0.3 differs from the results
    // of all rows that have travel, so a tap without effect would show.
    for (const tap_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.at);
        slidersetup setup(0.3);
        paint_slider slider = setup.Make();
        // Changed after construction, so the travel has to come from the width at the time of the
        // tap.
        slider.m_Width = c.width;
        slider.SetPosition(0.2f, 0.1f);
        paint_pointer tap;
        tap.origin_x = 0.2f;
        tap.origin_y = 0.1f;
        tap.x = tap.press_x = 0.2f + c.at;
        tap.y = tap.press_y = 0.125f;
        EXPECT_TRUE(slider.Raise(paint_event::Tap, &tap));
        EXPECT_NEAR(slider.m_Value, c.value, 1e-6f);
        // Without travel the value stays and the setter is not called, yet the tap still counts as
        // handled.
        ASSERT_EQ(setup.set.size(), c.sets);
        if (c.sets > 0)
        {
            EXPECT_EQ(setup.set[0], double(slider.m_Value));
        }
    }
}

TEST(paint_slider, EmptyGetterGivesZeroAndEmptySetterIsSkipped)
{
    paint_slider slider(0.5f, 0.05f, qzstring("A"), qzstring("B"), qzstring(), qzstring(), paint_slider::Getter(),
                        paint_slider::Setter());
    EXPECT_EQ(slider.m_Value, 0.0f);
    // 0.09 / 0.45 is 0.2; the value moves even though there is no setter to tell.
    EXPECT_TRUE(SliderDrag(slider, 0.09f));
    EXPECT_FLOAT_EQ(slider.m_Value, 0.2f);
    // A drag on a slider no wider than its knob has no travel to move over.
    slider.m_Width = 0.05f;
    // Width and height are equal, so the travel is 0. The drag is still accepted, but the value
    // must stay finite and unchanged.
    EXPECT_TRUE(SliderDrag(slider, 0.09f));
    EXPECT_FLOAT_EQ(slider.m_Value, 0.2f);
}

TEST_F(paint_slider_Draw, KnobFollowsTheGetterNotTheStoredValue)
{
    slidersetup setup(0.25);
    paint_slider slider = setup.Make();
    slider.SetPosition(0.2f, 0.1f);
    // Set apart from the getter's 0.25 on purpose: a knob drawn from this value would stand far to
    // the right.
    slider.m_Value = 0.9f;
    // Halving the third channel gives the knob a colour of its own, 127 in that byte, by which its
    // vertices are picked out.
    slider.m_Tint[2] = 0.5f;
    slider.Draw(*painter, true);
    // The knob is the last fill, in the tint at alpha 0.6: 0.6 of 255 is 153.
    const std::vector<qzpaint_vertex> knob = paint_OfColor(Take(), {255, 255, 127, 153});
    ASSERT_EQ(knob.size(), 20u);
    const std::array<float, 4> box = paint_Bounds(knob);
    const float p = Pixel();
    // The knob starts at 0.45 × 0.25 + 0.2, inset by 0.001, and its outer vertices reach one pixel
    // further: 0.3135 - 0.00125 is 0.31225.
    EXPECT_NEAR(box[0], 0.45f * 0.25f + 0.2f + 0.001f - p, 1e-6f);
    // The inset and the extra pixel apply on both sides: 0.048 + 0.0025 is 0.0505.
    EXPECT_NEAR(box[2] - box[0], 0.05f - 0.002f + 2 * p, 1e-6f);
    EXPECT_NEAR(box[1], 0.1f + 0.001f - p, 1e-6f);
}

TEST_F(paint_slider_Draw, TextsStandAtTheEndsOrAtQuarters)
{
    const float x = 0.2f;
    const float w = 0.5f;
    const float h = 0.05f;
    const float size = 0.02f; // the small text size

    struct text_case
    {
        const char* c;
        std::vector<std::array<float, 2>> spans; // left and right of each text, in drawing order
    };

    const text_case cases[] = {
        {"", {{x + h / 4, x + h / 4 + size}, {x + w - h / 4 - size, x + w - h / 4}}},
        {"C",
         {{x + h / 4, x + h / 4 + size},
          {x + (w + h) / 4, x + (w + h) / 4 + size},
          {x + h / 4 + w / 2, x + h / 4 + w / 2 + size},
          {x + h / 4 + 3 * w / 4, x + h / 4 + 3 * w / 4 + size}}},
    };
    // With h / 4 = 0.0125, two texts cover 0.2125 to 0.2325 and 0.6675 to 0.6875. Four texts start
    // at 0.2125, 0.3375, 0.4625 and 0.5875, a quarter of the width apart.
    for (const text_case& c : cases)
    {
        SCOPED_TRACE(c.c);
        slidersetup setup(0.0);
        paint_slider slider = setup.Make(c.c);
        slider.SetPosition(x, 0.1f);
        slider.Draw(*painter, true);
        const std::vector<qzpaint_vertex> glyphs = paint_OfColor(Take(), {255, 255, 255, 255});
        // Each text is one letter of four vertices. An empty third text leaves two in all, so the
        // fourth, "D", is not drawn either.
        ASSERT_EQ(glyphs.size(), 4 * c.spans.size());
        for (size_t i = 0; i < c.spans.size(); ++i)
        {
            // Relies on the texts being drawn in the order of the spans, four vertices at a time.
            const std::array<float, 4> box =
                paint_Bounds(std::vector<qzpaint_vertex>(glyphs.begin() + 4 * i, glyphs.begin() + 4 * i + 4));
            EXPECT_NEAR(box[0], c.spans[i][0], 1e-6f) << i;
            EXPECT_NEAR(box[2], c.spans[i][1], 1e-6f) << i;
            EXPECT_NEAR((box[1] + box[3]) / 2, 0.1f + h / 2, 1e-6f) << i;
        }
    }
}
