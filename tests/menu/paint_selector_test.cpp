/*
 * Checks how a selector steps through its options by arrow taps and axis input, and how it draws
 * itself. selectorsetup supplies a getter with a fixed index and a setter that appends to a list,
 * so a repeated index shows up as a call of its own. Events go straight to Raise without a screen,
 * and the tests therefore fill in the pointer records, including the selector's origin,
 * themselves.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/paint_pointer.h"
#include "menu/paint_selector.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace
{
using paint_selector_Draw = paint_drawfixture;

qzlist<qzstring> SelectorOptions(int count)
{
    qzlist<qzstring> options;
    for (int i = 0; i < count; ++i)
    {
        // Options are named by their index, so for counts up to ten each is a single glyph; the
        // vertex count in the drawing test relies on this.
        options.PushBack(qzstring::ConstructFromChars(4, std::to_string(i).c_str()));
    }
    return options;
}

// A selector at x 0.3, 0.4 wide and 0.05 high, whose setter records the indices it is told.
struct selectorsetup
{
    // The getter holds a copy of start and keeps returning it whatever the setter is told. The
    // setter refers to this setup, which must outlive the selector and stay where it is.
    paint_selector Make(int count, int32_t start)
    {
        return paint_selector(
            0.3f, 0.4f, 0.05f, SelectorOptions(count), [start] { return start; },
            [this](int32_t index) { set.push_back(index); });
    }

    std::vector<int32_t> set;
};

void SelectorAxis(paint_selector& selector, double value)
{
    // A step does not need a factor: the selector moves by whole options even with 0.
    const double factor = 0.0;
    selector.Raise(paint_event::AxisX, &value, &factor);
}
} // namespace

TEST(paint_selector, GetterIndexIsLimitedToTheOptions)
{
    // Three options allow the indices 0 to 2, so 7 becomes 2 and -3 becomes 0.
    const std::array<int32_t, 2> cases[] = {{1, 1}, {7, 2}, {-3, 0}};
    for (const auto& [returned, index] : cases)
    {
        selectorsetup setup;
        EXPECT_EQ(setup.Make(3, returned).m_Index, index) << returned;
    }
    paint_selector empty(0.3f, 0.4f, 0.05f, SelectorOptions(3), paint_selector::Getter(), paint_selector::Setter());
    EXPECT_EQ(empty.m_Index, 0);
    EXPECT_EQ(empty.m_Focusable, 1);
}

TEST(paint_selector, TapOnAnArrowStepsByWhereItWasPressed)
{
    struct tap_case
    {
        int32_t start;
        float press_x; // local to the selector, 0.4 wide with arrows 0.05 wide
        float x;
        std::vector<int32_t> set;
    };

    const tap_case cases[] = {
        {1, 0.02f, 0.02f, {0}}, {1, 0.38f, 0.38f, {2}}, {1, 0.2f, 0.2f, {}}, // the middle does nothing
        {1, 0.2f, 0.02f, {}},                                                // slid onto an arrow after the press
        {1, 0.02f, 0.2f, {0}},                                               // slid off the arrow it was pressed on
        {0, 0.02f, 0.02f, {0}}, // beyond the first: stays, and tells the setter
        {2, 0.38f, 0.38f, {2}}, // beyond the last
        {1, 0.05f, 0.05f, {}},  // on the arrow's inner edge
    };
    for (const tap_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.press_x << " " << c.x);
        selectorsetup setup;
        paint_selector selector = setup.Make(3, c.start);
        paint_pointer pointer;
        // The arrows cover the local ranges 0 to 0.05 and 0.35 to 0.4, measured from this origin.
        // A press at local 0.38 is on the right one and steps from 1 to 2; where the pointer is
        // released plays no part.
        pointer.origin_x = 0.3f;
        pointer.press_x = 0.3f + c.press_x;
        pointer.x = 0.3f + c.x;
        // The tap counts as handled even when it steps nowhere.
        EXPECT_TRUE(selector.Raise(paint_event::Tap, &pointer));
        EXPECT_EQ(setup.set, c.set);
        EXPECT_EQ(selector.m_Index, c.set.empty() ? c.start : c.set[0]);
    }
}

TEST(paint_selector, AxisStepsAtMostOncePerRepeatDelay)
{
    selectorsetup setup;
    paint_selector selector = setup.Make(3, 1);
    // The first call steps from 1 to 0 and starts the wait; the second falls into it and is
    // dropped without telling the setter.
    SelectorAxis(selector, -1.0);
    SelectorAxis(selector, -1.0);
    EXPECT_EQ(setup.set, std::vector<int32_t>({0}));
    selector.Update(0.5, 0.25);
    SelectorAxis(selector, -1.0); // at the first: stays, and still tells the setter
    selector.Update(1.0, 0.5);
    // Half a second is more than the delay, and the timer stops at exactly 0 instead of going
    // below it.
    EXPECT_EQ(selector.m_RepeatTimer, 0.0);
    // 0.3 is too weak to step and does not start the wait, so the 0.6 that follows can step at
    // once from 0 to 1.
    SelectorAxis(selector, 0.3);
    EXPECT_EQ(selector.m_RepeatTimer, 0.0);
    SelectorAxis(selector, 0.6);
    EXPECT_EQ(setup.set, std::vector<int32_t>({0, 0, 1}));
    // A damaged frame time ends the wait instead of leaving the timer NaN.
    selector.Update(1.1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(selector.m_RepeatTimer, 0.0);
}

TEST_F(paint_selector_Draw, ArrowsAreCellsZeroOneAndOneOne)
{
    selectorsetup setup;
    paint_selector selector = setup.Make(3, 1);
    selector.SetPosition(0.3f, 0.2f);
    selector.Draw(*painter, true);
    // The outline, both arrows in the arrow style (white), then the option's text.
    const std::vector<qzpaint_vertex> white = paint_OfColor(Take(), {255, 255, 255, 255});
    // Each arrow has 20 vertices and the one-digit option text 4. The outline has another colour,
    // or the count would be higher.
    ASSERT_EQ(white.size(), 2u * 20 + 4);
    const float cells[2][2] = {{0.0f, 0.25f}, {0.25f, 0.5f}};
    for (int arrow = 0; arrow < 2; ++arrow)
    {
        SCOPED_TRACE(arrow);
        // The right arrow starts at 0.3 + 0.4 - 0.05.
        const float left = arrow == 0 ? 0.3f : 0.65f;
        for (int i = 0; i < 20; ++i)
        {
            const qzpaint_vertex& v = white[size_t(20 * arrow + i)];
            // The texture runs linearly over the arrow: at x 0.325, halfway across the left one, u
            // is 0.125, and at the middle of the right one 0.375.
            EXPECT_NEAR(v.texture_u, cells[arrow][0] + (v.x - left) / 0.05f * 0.25f, 1e-5f);
            EXPECT_NEAR(v.texture_v, 0.25f + (v.y - 0.2f) / 0.05f * 0.25f, 1e-5f);
        }
    }
    // paint_OfColor keeps the drawing order, so the text, drawn last, is the final four vertices.
    const std::array<float, 4> text = paint_Bounds(std::vector<qzpaint_vertex>(white.end() - 4, white.end()));
    EXPECT_NEAR((text[0] + text[2]) / 2, 0.5f, 1e-6f);
    EXPECT_NEAR((text[1] + text[3]) / 2, 0.225f, 1e-6f);
    EXPECT_EQ(selector.m_ArrowStyle.texture, painter->GetDefaultTexture());
}

TEST_F(paint_selector_Draw, WithoutOptionsShowsItsOutlineAndIgnoresInput)
{
    selectorsetup setup;
    paint_selector selector = setup.Make(0, 2);
    EXPECT_EQ(selector.m_Index, 0);
    paint_pointer pointer;
    pointer.origin_x = 0.3f;
    // 0.01 into the left arrow, a press that would step if there were options.
    pointer.press_x = 0.31f;
    EXPECT_TRUE(selector.Raise(paint_event::Tap, &pointer));
    SelectorAxis(selector, 1.0);
    EXPECT_TRUE(setup.set.empty());
    EXPECT_EQ(selector.m_RepeatTimer, 0.0);
    selector.Draw(*painter, true);
    const std::vector<qzpaint_vertex> drawn = Take();
    // Take has closed the selector's batch, so this outline stands alone in the next one. Equal
    // counts mean that the selector drew neither arrows nor text.
    painter->StrokeRect(0.3f, 0.0f, 0.4f, 0.05f, 0.001f);
    EXPECT_EQ(drawn.size(), Take().size());
}
