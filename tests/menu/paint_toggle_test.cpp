/*
 * Checks how a paint_toggle turns taps, axis movement and drags into a value from 0 to 1, what
 * on/off result it hands to its setter, and where it draws its knob and labels. togglesetup holds
 * the setting and makes a toggle whose getter and setter work on it, ToggleTap builds the pointer
 * for a tap, and the tests compare m_Value with the recorded setter calls. The drawing test reads
 * the emitted vertices back and picks them out by colour.
 */
#include "core/strings/qzstring.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/paint_toggle.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace
{
using paint_toggle_Draw = paint_drawfixture;

// A toggle at x 0.4, 0.2 wide, whose setter records what it is told.
struct togglesetup
{
    explicit togglesetup(bool start)
        : setting(start)
    {
    }

    // Both lambdas capture this, so the setup must outlive the toggle and must not move. The tests
    // declare the setup first, which destroys it last.
    paint_toggle Make()
    {
        return paint_toggle(
            0.4f, 0.2f, 0.05f, qzstring("Off"), qzstring("On"), [this] { return setting; },
            [this](bool on)
            {
                setting = on;
                // Repeated values are recorded too, so a test can tell one call from two even
                // where the setting stays the same.
                set.push_back(on);
            });
    }

    bool setting = false;
    std::vector<bool> set;
};

// A tap at local x on a toggle whose corner is at (0.4, 0): the router's origin is that corner.
bool ToggleTap(paint_toggle& toggle, float localX)
{
    paint_pointer pointer;
    pointer.origin_x = 0.4f;
    pointer.x = 0.4f + localX;
    pointer.y = 0.02f;
    return toggle.Raise(paint_event::Tap, &pointer);
}
} // namespace

TEST(paint_toggle, TapSetsTheValueFromWhereItLands)
{
    struct tap_case
    {
        bool start;
        float local_x;
        float value;
        bool set;
    };

    // The value is local_x over the width 0.2, held at 1: 0.05 gives 0.25 and sets off, while 0.3
    // would give 1.5 and ends at 1.
    const tap_case cases[] = {
        {false, 0.2f / 3, 1.0f / 3, false}, // the left third switches off, also when it was off
        {true, 0.05f, 0.25f, false},        {false, 0.15f, 0.75f, true},
        {false, 0.2f, 1.0f, true},          {true, 0.3f, 1.0f, true}, // a margin's reach beyond the edge
    };
    for (const tap_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.local_x);
        togglesetup setup(c.start);
        paint_toggle toggle = setup.Make();
        EXPECT_EQ(toggle.m_Value, c.start ? 1.0f : 0.0f);
        EXPECT_TRUE(ToggleTap(toggle, c.local_x));
        EXPECT_NEAR(toggle.m_Value, c.value, 1e-6f);
        // Exactly one call per tap, even when the setting already had that value. The assert also
        // guards the subscript below.
        ASSERT_EQ(setup.set.size(), 1u);
        EXPECT_EQ(setup.set[0], c.set);
    }
}

TEST(paint_toggle, AxisSwitchesOnlyBeyondAHalf)
{
    struct axis_case
    {
        bool start;
        double axis;
        std::optional<bool> set;
    };

    // Exactly 0.5 or -0.5 is not enough: the setter stays silent and the value keeps its start.
    const axis_case cases[] = {{false, 1.0, true},         {false, 0.51, true}, {false, 0.5, std::nullopt},
                               {true, -0.5, std::nullopt}, {true, -0.6, false}, {true, -1.0, false}};
    for (const axis_case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        togglesetup setup(c.start);
        paint_toggle toggle = setup.Make();
        const double factor = 0.0;
        toggle.Raise(paint_event::AxisX, &c.axis, &factor);
        if (c.set)
        {
            ASSERT_EQ(setup.set.size(), 1u);
            EXPECT_EQ(setup.set[0], *c.set);
            EXPECT_EQ(toggle.m_Value, *c.set ? 1.0f : 0.0f);
        }
        else
        {
            EXPECT_TRUE(setup.set.empty());
            EXPECT_EQ(toggle.m_Value, c.start ? 1.0f : 0.0f);
        }
    }
}

TEST(paint_toggle, DragSlidesTheValueByItsWidth)
{
    togglesetup setup(false);
    paint_toggle toggle = setup.Make();
    paint_pointer pointer;
    EXPECT_TRUE(toggle.Raise(paint_event::DragStart, &pointer));
    // The value moves by dx over the width: 0.14 / 0.2 = 0.7. The second move adds the same dx
    // again, and 1.4 is held at 1.
    pointer.dx = 0.14f;
    EXPECT_TRUE(toggle.Raise(paint_event::DragMove, &pointer));
    EXPECT_NEAR(toggle.m_Value, 0.7f, 1e-6f);
    EXPECT_TRUE(toggle.Raise(paint_event::DragMove, &pointer));
    EXPECT_EQ(toggle.m_Value, 1.0f);
    // Two entries for three events: each move calls the setter and DragStart does not.
    EXPECT_EQ(setup.set, std::vector<bool>({true, true}));
}

TEST(paint_toggle, EmptyGetterIsOffAndEmptySetterIsSkipped)
{
    paint_toggle toggle(0.4f, 0.2f, 0.05f, qzstring("Off"), qzstring("On"), paint_toggle::Getter(),
                        paint_toggle::Setter());
    EXPECT_EQ(toggle.m_Value, 0.0f);
    // The tap is still handled and still moves the value, 0.18 / 0.2 = 0.9, with no setter to
    // tell.
    EXPECT_TRUE(ToggleTap(toggle, 0.18f));
    EXPECT_NEAR(toggle.m_Value, 0.9f, 1e-6f);
}

TEST_F(paint_toggle_Draw, KnobCoversTheHalfThatHolds)
{
    for (const float tap : {0.2f / 3, 0.15f})
    {
        SCOPED_TRACE(tap);
        // Starting switched on means the first tap has to bring the knob over to the left half.
        togglesetup setup(true);
        paint_toggle toggle = setup.Make();
        ToggleTap(toggle, tap);
        toggle.Draw(*painter, true);
        const std::vector<qzpaint_vertex> vertices = Take();
        const std::array<float, 4> knob = paint_Bounds(paint_OfColor(vertices, {255, 255, 255, 153}));
        const float p = Pixel();
        // The knob is inset by 0.001 within its half of the toggle, and its fringe reaches one
        // pixel further out on either side.
        EXPECT_NEAR(knob[0], (toggle.m_Value < 0.5f ? 0.4f : 0.5f) + 0.001f - p, 1e-6f);
        EXPECT_NEAR(knob[2] - knob[0], 0.1f - 0.002f + 2 * p, 1e-6f);
        // "Off" and "On" centred on the quarters.
        const std::vector<qzpaint_vertex> texts = paint_OfColor(vertices, {255, 255, 255, 255});
        // Four vertices per letter, "Off" first: 12 vertices for its three letters, then 8 for
        // "On".
        ASSERT_EQ(texts.size(), 5u * 4);
        const std::array<float, 4> off = paint_Bounds(std::vector<qzpaint_vertex>(texts.begin(), texts.begin() + 12));
        const std::array<float, 4> on = paint_Bounds(std::vector<qzpaint_vertex>(texts.begin() + 12, texts.end()));
        EXPECT_NEAR((off[0] + off[2]) / 2, 0.45f, 1e-6f);
        EXPECT_NEAR((on[0] + on[2]) / 2, 0.55f, 1e-6f);
    }
}
