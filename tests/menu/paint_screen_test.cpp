/*
 * Feeds pointer, wheel and key input to a screen and compares the events its controls journal.
 * screenfixture joins a screen with one journal; a test adds controls, installs their answers,
 * sends input with rising times and takes the journal. The answers steer the course of events: a
 * refused DragStart goes on to the control behind, while an accepted one makes its control the
 * receiver of the rest of the drag. The capture lists of the tree show who holds a press, drag or
 * pair between calls.
 */
#include "core/strings/qzstring.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_journal.h"
#include "menu/paint_label.h"
#include "menu/paint_screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
constexpr float kScreenTapSize = 0.02f; // the pointer size: taps stay within it, drags start beyond 0.01

// A screen of height H without a painter, and the journal its controls write into.
struct screenfixture
{
    // At height 1 the viewport's y equals the menu's y, so most tests can use one set of
    // coordinates for both.
    explicit screenfixture(float height = 1.0f)
        : screen(height, nullptr)
    {
    }

    paint_journalcontrol* Add(const char* name, float x, float y, float width, float height,
                              paint_node* parent = nullptr)
    {
        // The order of the calls matters: of two overlapping controls, the one added later is
        // asked first.
        auto* control = new paint_journalcontrol(journal, name, x, y, width, height);
        screen.GetTree().Append(control, parent);
        return control;
    }

    void Press(double time, int32_t pointer, float x, float y)
    {
        screen.OnPointerPress(time, pointer, 0, x, y, kScreenTapSize);
    }

    void Move(double time, int32_t pointer, float x, float y, float dx, float dy)
    {
        screen.OnPointerMove(time, pointer, 0, x, y, dx, dy, kScreenTapSize);
    }

    void Release(double time, int32_t pointer, float x, float y)
    {
        screen.OnPointerRelease(time, pointer, 0, x, y, 0.0f, 0.0f, kScreenTapSize);
    }

    // Moving out empties the vector but leaves the object in place, so the controls' references
    // stay valid and the next Take returns just the lines written since.
    paint_journal Take() { return std::move(journal); }

    // Declared before the screen and therefore destroyed after it, so the vector outlives the tree
    // whose controls refer to it.
    paint_journal journal;
    paint_screen screen;
};
} // namespace

TEST(paint_screen, PressOnALabelOverAButtonIsTheLabelsYetTheTapReachesTheButton)
{
    screenfixture f;
    paint_journalcontrol* button = f.Add("button", 0.1f, 0.1f, 0.3f, 0.1f);
    button->Answer(paint_event::Press, true);
    button->Answer(paint_event::Release, true);
    button->Answer(paint_event::Tap, true);
    auto* label = new paint_label(0.12f, qzstring("OK"));
    label->SetPosition(0.15f, 0.12f);
    f.screen.GetTree().Append(label);

    // The point lies in the label's default box of 0.01 by 0.01, from (0.15, 0.12) to (0.16,
    // 0.13), and also on the button behind it.
    f.Press(1.0, 0, 0.155f, 0.125f);
    ASSERT_EQ(f.screen.GetTree().GetPressCaptures().GetCount(), 1u);
    EXPECT_EQ(f.screen.GetTree().GetPressCaptures()[0].control, label);
    f.Release(1.1, 0, 0.155f, 0.125f);
    // The button would answer Press and Release as well, so their absence shows that the label
    // kept both.
    EXPECT_EQ(f.Take(), paint_journal{"button Tap"});
    EXPECT_EQ(f.screen.GetTree().GetPressCaptures().GetCount(), 0u);
}

TEST(paint_screen, ReleaseRaisesReleasedPairEndDoubleTapTapDragEndInThatOrder)
{
    screenfixture f;
    paint_journalcontrol* pad = f.Add("pad", 0.0f, 0.0f, 0.8f, 0.8f);
    pad->AnswerAll(true);
    // Refused events are journalled as well, so these answers let the later expectations list the
    // full order of a release.
    pad->Answer(paint_event::DoubleTap, false);
    pad->Answer(paint_event::Tap, false);
    pad->Answer(paint_event::Move, false);

    // A first tap, which the next release completes to a double tap.
    f.Press(0.0, 1, 0.5f, 0.5f);
    // Pointer 1 taps at (0.5, 0.5); its next press, at 0.15 s, comes down on the same spot.
    f.Release(0.05, 1, 0.5f, 0.5f);
    EXPECT_EQ(f.Take(), (paint_journal{"pad Press", "pad Release", "pad Tap"}));

    f.Press(0.1, 0, 0.2f, 0.2f);
    f.Press(0.15, 1, 0.5f, 0.5f); // both on the pad: it takes the pair
    EXPECT_EQ(f.Take(), (paint_journal{"pad Press", "pad Press", "pad PairStart"}));
    // Further than the drag distance, within the pointer size: a drag that is still a tap.
    f.Move(0.2, 1, 0.515f, 0.5f, 0.015f, 0.0f);
    EXPECT_EQ(f.Take(), (paint_journal{"pad Move", "pad PairMove", "pad DragStart"}));
    // One release closes everything pointer 1 had open: the press, the pair with pointer 0, the
    // tap and the drag.
    f.Release(0.25, 1, 0.515f, 0.5f);
    EXPECT_EQ(f.Take(), (paint_journal{"pad Release", "pad PairEnd", "pad DoubleTap", "pad Tap", "pad DragEnd"}));
}

TEST(paint_screen, DragGoesToTheControlWhoseDragStartTakesItAndOnlyToIt)
{
    screenfixture f;
    paint_journalcontrol* back = f.Add("back", 0.0f, 0.0f, 0.8f, 0.8f);
    paint_journalcontrol* front = f.Add("front", 0.1f, 0.1f, 0.2f, 0.2f);
    // Press, Move and Release get no journalling handler here, so the journal holds drag lines
    // alone.
    for (paint_event event : {paint_event::DragStart, paint_event::DragMove, paint_event::DragEnd})
    {
        back->Answer(event, true);
        front->Answer(event, false);
    }
    f.Press(0.0, 0, 0.2f, 0.2f);
    // The point is on both controls, so front is asked first and refuses. The move that starts the
    // drag brings no DragMove; that begins with the next move.
    f.Move(0.1, 0, 0.25f, 0.2f, 0.05f, 0.0f);
    f.Move(0.2, 0, 0.3f, 0.2f, 0.05f, 0.0f);
    f.Release(0.3, 0, 0.3f, 0.2f);
    EXPECT_EQ(f.Take(), (paint_journal{"front DragStart", "back DragStart", "back DragMove", "back DragEnd"}));
    EXPECT_EQ(f.screen.GetTree().GetDragCaptures().GetCount(), 0u);
    // Reading seen with [] would create a default record for an event that did not come; the
    // journal comparison above has already shown that DragMove did.
    EXPECT_FLOAT_EQ(back->seen[paint_event::DragMove].dx, 0.05f);
    EXPECT_EQ(back->seen[paint_event::DragMove].origin_x, 0.0f); // a capture's records come as the tracker has them
}

TEST(paint_screen, PairTakenByAControlMovesAsAPairNeverAsDrags)
{
    for (const bool taken : {true, false})
    {
        SCOPED_TRACE(taken);
        screenfixture f;
        paint_journalcontrol* map = f.Add("map", 0.0f, 0.0f, 0.5f, 0.5f);
        paint_journalcontrol* slider = f.Add("slider", 0.6f, 0.0f, 0.3f, 0.1f);
        map->AnswerAll(true);
        // Replaces the answer AnswerAll gave, so the two rounds differ just in whether the map
        // takes the pair.
        map->Answer(paint_event::PairStart, taken);
        slider->Answer(paint_event::DragStart, true);
        slider->Answer(paint_event::DragMove, true);
        f.Press(0.0, 0, 0.1f, 0.1f);
        f.Press(0.0, 1, 0.3f, 0.3f);
        f.Press(0.0, 2, 0.7f, 0.05f); // a third finger outside: its pairs with the two are nobody's
        // Drops the lines of the presses, so the counts below cover the moves and the release.
        f.Take();
        for (int step = 1; step <= 3; ++step)
        {
            // Pointer 1 goes to 0.35, 0.40 and 0.45, where it is later released. Pointer 2 goes
            // from 0.7 to 0.76 and stays on the slider.
            f.Move(0.1 * step, 1, 0.3f + 0.05f * float(step), 0.3f, 0.05f, 0.0f);
            f.Move(0.1 * step, 2, 0.7f + 0.02f * float(step), 0.05f, 0.02f, 0.0f);
        }
        f.Release(0.5, 1, 0.45f, 0.3f);
        const paint_journal seen = f.Take();
        const auto count = [&](const std::string& line) { return std::count(seen.begin(), seen.end(), line); };
        // A taken pair gets a PairMove for each of pointer 1's three moves; the moves of pointer 2
        // add none.
        EXPECT_EQ(count("map PairMove"), taken ? 3 : 0);
        EXPECT_EQ(count("map PairEnd"), taken ? 1 : 0);
        EXPECT_EQ(count("map DragStart"), 1);
        // Without the pair, the first of three moves starts the drag and the other two are
        // DragMove. With it, the map still hears DragStart and accepts it, but no DragMove
        // follows.
        EXPECT_EQ(count("map DragMove"), taken ? 0 : 2);
        EXPECT_EQ(count("slider DragStart"), 1);
        EXPECT_EQ(count("slider DragMove"), 2);
        // Releasing one finger ends the pair although pointer 0 is still down.
        EXPECT_EQ(f.screen.GetTree().GetPairCaptures().GetCount(), 0u);
        if (taken)
        {
            // The pair's record carries the pad's corner and both pointers as the tracker has them.
            EXPECT_FLOAT_EQ(map->pair.first.x, 0.1f);
            EXPECT_FLOAT_EQ(map->pair.second.x, 0.45f);
        }
    }
}

TEST(paint_screen, CapturedChildOfAClippingGroupHearsNoMoveOutsideTheGroup)
{
    screenfixture f;
    paint_journalcontrol* group = f.Add("group", 0.1f, 0.1f, 0.2f, 0.2f);
    group->m_ClipChildren = 1;
    group->m_Xc = 0.01f;
    // The child is larger than its group: it spans 0.11 to 0.61 in x, while the group ends at 0.3.
    // The move to 0.4 is therefore on the child but clipped away.
    paint_journalcontrol* child = f.Add("child", 0.0f, 0.0f, 0.5f, 0.5f, f.screen.GetTree().FindNode(group));
    child->Answer(paint_event::Press, true);
    child->Answer(paint_event::Move, true);
    f.Press(0.0, 0, 0.15f, 0.15f);
    f.Move(0.1, 0, 0.4f, 0.15f, 0.25f, 0.0f); // on the child, outside the group
    f.Move(0.2, 0, 0.2f, 0.15f, -0.2f, 0.0f);
    EXPECT_EQ(f.Take(), (paint_journal{"child Press", "child Move"}));
    // The child's origin is the group's 0.1 plus its m_Xc of 0.01 plus the child's own 0.
    EXPECT_FLOAT_EQ(child->pointer.origin_x, 0.11f);
    EXPECT_FLOAT_EQ(child->pointer.origin_y, 0.1f);
    ASSERT_EQ(f.screen.GetTree().GetPressCaptures().GetCount(), 1u); // still held
}

TEST(paint_screen, PointerAndWheelYAreScaledByTheScreenHeight)
{
    // Viewport y is multiplied by 0.5 on its way to the controls, while their own positions are
    // already in menu units.
    screenfixture f(0.5f);
    paint_journalcontrol* control = f.Add("control", 0.2f, 0.2f, 0.1f, 0.1f);
    control->Answer(paint_event::Press, true);
    control->Answer(paint_event::Move, true);
    control->Answer(paint_event::Scroll, true);
    EXPECT_FLOAT_EQ(f.screen.GetScreenHeight(), 0.5f);
    // (0.25, 0.5) of the viewport is (0.25, 0.25) in menu units.
    f.Press(0.0, 0, 0.25f, 0.5f);
    f.Move(0.1, 0, 0.25f, 0.52f, 0.0f, 0.02f);
    f.screen.OnWheel(0.2, 0.25f, 0.5f, 0.003);
    EXPECT_EQ(f.Take(), (paint_journal{"control Press", "control Move", "control Scroll"}));
    EXPECT_FLOAT_EQ(control->seen[paint_event::Press].y, 0.25f);
    // 0.52 × 0.5 is 0.26, and the step 0.02 × 0.5 is 0.01. The origin, 0.2, is the control's own
    // position and is not scaled.
    EXPECT_FLOAT_EQ(control->seen[paint_event::Move].y, 0.26f);
    EXPECT_FLOAT_EQ(control->seen[paint_event::Move].dy, 0.01f);
    EXPECT_FLOAT_EQ(control->seen[paint_event::Move].origin_y, 0.2f);
    const paint_pointer& wheel = control->seen[paint_event::Scroll];
    EXPECT_FLOAT_EQ(wheel.y, 0.25f);
    // The wheel's amount arrives unscaled and in both dx and dy; just the position is converted.
    EXPECT_FLOAT_EQ(wheel.dx, 0.003f);
    EXPECT_FLOAT_EQ(wheel.dy, 0.003f);
    // Elsewhere the wheel reaches nobody.
    f.screen.OnWheel(0.3, 0.25f, 0.9f, 0.003);
    // 0.9 × 0.5 is 0.45, above the control's top edge at 0.3, so nobody gets the wheel even though
    // pointer 0 is still down on the control.
    EXPECT_TRUE(f.Take().empty());
}

TEST(paint_screen, PointersOutsideZeroToSevenAndNotANumberRaiseNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    screenfixture f;
    // The control fills the screen and accepts the pointer gestures, so an event let through by
    // mistake would find a taker and leave a line.
    paint_journalcontrol* control = f.Add("control", 0.0f, 0.0f, 1.0f, 1.0f);
    control->AnswerAll(true);
    for (const int32_t pointer : {8, 9, -1, 1000})
    {
        SCOPED_TRACE(pointer);
        f.Press(0.0, pointer, 0.5f, 0.5f);
        f.Move(0.1, pointer, 0.6f, 0.5f, 0.1f, 0.0f);
        f.Release(0.2, pointer, 0.6f, 0.5f);
    }
    f.Press(1.0, 0, nan, 0.5f);
    f.Move(1.1, 0, nan, nan, nan, 0.0f);
    f.Release(1.2, 0, nan, nan);
    f.screen.OnWheel(1.3, nan, nan, 1.0);
    // A release of a pointer never pressed.
    f.Release(2.0, 3, 0.5f, 0.5f);
    // Parts of names are searched, so "Move" also rules out PairMove and DragMove. Release and tap
    // lines are not excluded.
    for (const paint_journal::value_type& line : f.Take())
    {
        EXPECT_EQ(line.find("Press"), std::string::npos) << line;
        EXPECT_EQ(line.find("Move"), std::string::npos) << line;
        EXPECT_EQ(line.find("Drag"), std::string::npos) << line;
        EXPECT_EQ(line.find("Scroll"), std::string::npos) << line;
    }
    EXPECT_EQ(f.screen.GetTree().GetPressCaptures().GetCount(), 0u);
}

TEST(paint_screen, ReturnActivatesAndKeysReachTheFocus)
{
    screenfixture f;
    paint_journalcontrol* field = f.Add("field", 0.0f, 0.0f, 0.5f, 0.5f);
    field->Answer(paint_event::FocusChanged, true);
    field->Answer(paint_event::Activate, false);
    field->Answer(paint_event::Key, false);
    f.Press(0.0, 0, 0.1f, 0.1f);
    // The press and release give the field the focus, which the key calls below depend on.
    f.Release(0.1, 0, 0.1f, 0.1f);
    ASSERT_EQ(f.screen.GetTree().GetFocus(), field);
    // Removes the line of the focus change, leaving the journal to the two calls that follow.
    f.Take();
    f.screen.OnEnter();
    f.screen.OnKeyPress(0.2, 65, 97, 0, 1, 0);
    // The second and third arguments of OnKeyPress arrive as the two values of the Key event.
    EXPECT_EQ(f.Take(), (paint_journal{"field Activate", "field Key 65 97"}));
}
