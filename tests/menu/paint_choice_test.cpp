/*
 * Drives a choice, a row of equal segments with one option each, by taps and by the horizontal
 * axis, and checks which index it keeps and which it passes to its setter. The helper choicesetup
 * builds the choice and records the setter's calls in order, so a test sees repeated calls as well
 * as changes. Axis steps depend on a repeat timer that runs down through Update, so the order of
 * axis and Update calls matters. The drawing tests then look for the option texts and for the fill
 * of the selected segment.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/paint_choice.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
using paint_choice_Draw = paint_drawfixture;

// Options "0", "1", ... of one unit each.
qzlist<qzstring> ChoiceOptions(int count)
{
    // Each option's text is its own index, so a test can tell from the text which options were
    // kept.
    qzlist<qzstring> options;
    for (int i = 0; i < count; ++i)
    {
        options.PushBack(qzstring::ConstructFromChars(4, std::to_string(i).c_str()));
    }
    return options;
}

// A choice at (0.25, 0.1), 0.5 wide, whose setter records the indices it is told.
struct choicesetup
{
    // The getter holds start by value, but the setter holds this setup's address, so the setup
    // must outlive the choice and stay where it is.
    paint_choice Make(int count, int32_t start = 0)
    {
        return paint_choice(
            0.25f, 0.1f, 0.5f, 0.05f, ChoiceOptions(count), [start] { return start; },
            [this](int32_t index) { set.push_back(index); });
    }

    std::vector<int32_t> set;
};

// The x given is a screen position, since the origin is set to the choice's corner. The fixed y of
// 0.12 lies within its height, 0.1 to 0.15.
bool ChoiceTap(paint_choice& choice, float x)
{
    paint_pointer pointer;
    pointer.origin_x = 0.25f;
    pointer.origin_y = 0.1f;
    pointer.x = x;
    pointer.y = 0.12f;
    return choice.Raise(paint_event::Tap, &pointer);
}

void ChoiceAxis(paint_choice& choice, double value)
{
    const double factor = 0.0;
    choice.Raise(paint_event::AxisX, &value, &factor);
}
} // namespace

TEST(paint_choice, TapSelectsTheSegmentUnderIt)
{
    struct tap_case
    {
        int count;
        float x; // the choice spans 0.25 to 0.75
        int32_t index;
    };

    // Three options at 0.42 give (0.42 - 0.25) / 0.5 × 3 = 1.02, so index 1. The right edge gives
    // 3, which is held to the last index, 2. Ten options are cut to eight, so there the edge gives
    // 7.
    const tap_case cases[] = {
        {3, 0.25f, 0}, {3, 0.42f, 1},  {3, 0.75f, 2}, // the right edge is the last option's
        {4, 0.5f, 2},  {10, 0.75f, 7},                // more than eight: only the first eight
    };
    for (const tap_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.x);
        choicesetup setup;
        paint_choice choice = setup.Make(c.count);
        EXPECT_TRUE(ChoiceTap(choice, c.x));
        EXPECT_EQ(choice.m_Index, c.index);
        EXPECT_EQ(setup.set, std::vector<int32_t>({c.index}));
    }
}

TEST(paint_choice, KeepsTheFirstEightOptions)
{
    choicesetup setup;
    paint_choice choice = setup.Make(10, 9);
    EXPECT_EQ(choice.m_OptionCount, 8u);
    EXPECT_EQ(choice.m_Options[7], qzstring("7"));
    EXPECT_EQ(choice.m_Index, 9); // as the getter returned it, until the first change
    // The step starts from 9, beyond the kept options, and its result is brought back to the last
    // one, 7.
    ChoiceAxis(choice, 1.0);
    EXPECT_EQ(choice.m_Index, 7);
    EXPECT_EQ(choice.m_Focusable, 1);
}

TEST(paint_choice, AxisStepsAtMostOncePerRepeatDelay)
{
    choicesetup setup;
    paint_choice choice = setup.Make(4, 1);
    ChoiceAxis(choice, 0.5); // not beyond a half: nothing, and no delay
    EXPECT_EQ(choice.m_RepeatTimer, 0.0);
    ChoiceAxis(choice, 1.0);
    // The step just before started the delay, so this one is dropped and the setter isn't told.
    ChoiceAxis(choice, 1.0);
    EXPECT_EQ(setup.set, std::vector<int32_t>({2}));
    choice.Update(1.0, 0.1);
    ChoiceAxis(choice, 1.0);
    EXPECT_EQ(setup.set.size(), 1u);
    // The delay outlasts the first 0.1 and has ended after 0.25 in total; the timer stops at zero
    // rather than going below it.
    choice.Update(1.1, 0.15);
    EXPECT_EQ(choice.m_RepeatTimer, 0.0);
    ChoiceAxis(choice, 1.0);
    choice.Update(1.2, 0.25);
    ChoiceAxis(choice, 1.0); // at the end: stays, and still tells the setter
    choice.Update(1.3, 0.25);
    // A negative value beyond a half steps back, from 3 to 2.
    ChoiceAxis(choice, -0.7);
    EXPECT_EQ(setup.set, std::vector<int32_t>({2, 3, 3, 2}));
}

TEST(paint_choice, EmptyGetterStartsAtZeroAndEmptySetterIsSkipped)
{
    paint_choice choice(0.25f, 0.1f, 0.5f, 0.05f, ChoiceOptions(3), paint_choice::Getter(), paint_choice::Setter());
    EXPECT_EQ(choice.m_Index, 0);
    // (0.7 - 0.25) / 0.5 × 3 = 2.7, so the last option is taken even though there is no setter to
    // tell.
    EXPECT_TRUE(ChoiceTap(choice, 0.7f));
    EXPECT_EQ(choice.m_Index, 2);
}

TEST_F(paint_choice_Draw, SegmentsHoldTheirOptionsAndTheSelectionIsFilled)
{
    choicesetup setup;
    paint_choice choice = setup.Make(4, 2);
    choice.Draw(*painter, true);
    const std::vector<qzpaint_vertex> vertices = Take();
    const std::vector<qzpaint_vertex> texts = paint_OfColor(vertices, {255, 255, 255, 255});
    ASSERT_EQ(texts.size(), 4u * 4);
    for (int i = 0; i < 4; ++i)
    {
        const std::array<float, 4> box =
            paint_Bounds(std::vector<qzpaint_vertex>(texts.begin() + 4 * i, texts.begin() + 4 * i + 4));
        // Four options share a width of 0.5, so segments are 0.125 wide and the first text is
        // centred on 0.3125.
        EXPECT_NEAR((box[0] + box[2]) / 2, 0.25f + (float(i) + 0.5f) * 0.125f, 1e-6f) << i;
    }
    const std::array<float, 4> selected = paint_Bounds(paint_OfColor(vertices, {255, 255, 255, 153}));
    // Segment 2 runs from 0.5 to 0.625. Its fill is inset by 0.001 on either side, and the soft
    // edge then reaches a pixel outwards.
    EXPECT_NEAR(selected[0], 0.25f + 2 * 0.125f + 0.001f - Pixel(), 1e-6f);
    EXPECT_NEAR(selected[2], 0.25f + 3 * 0.125f - 0.001f + Pixel(), 1e-6f);
}

TEST_F(paint_choice_Draw, WithoutOptionsShowsItsOutlineAndIgnoresInput)
{
    choicesetup setup;
    paint_choice choice = setup.Make(0, 3);
    EXPECT_EQ(choice.m_OptionCount, 0u);
    // The tap is still taken as handled, but no index is set and the getter's 3 stays.
    EXPECT_TRUE(ChoiceTap(choice, 0.5f));
    ChoiceAxis(choice, 1.0);
    EXPECT_TRUE(setup.set.empty());
    EXPECT_EQ(choice.m_Index, 3);
    choice.Draw(*painter, true);
    const std::vector<qzpaint_vertex> drawn = Take();
    // Strokes the same rectangle directly for comparison: equal vertex counts mean the empty
    // choice drew its outline and nothing else. Take must have fetched the choice's vertices
    // before this.
    painter->StrokeRect(0.25f, 0.1f, 0.5f, 0.05f, 0.001f);
    const std::vector<qzpaint_vertex> outline = Take();
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(drawn.size(), outline.size());
}

TEST_F(paint_choice_Draw, IndexNamingNoOptionFillsNothing)
{
    choicesetup setup;
    // One below the range, the first past its end and one far past it.
    for (const int32_t index : {-1, 4, 400})
    {
        paint_choice choice = setup.Make(4, index);
        choice.Draw(*painter, true);
        EXPECT_TRUE(paint_OfColor(Take(), {255, 255, 255, 153}).empty()) << index;
    }
}
