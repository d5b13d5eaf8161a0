/*
 * Covers a numeric box with an up and a down button that change its editor. A press steps once,
 * holding repeats the step, dragging moves the value by steps per pixel, and the arrow keys step
 * as well. Press and Release act at an item's centre, so that a button can be held between them. A
 * drag is read from the global qzgui_DragOffsetY, so tests that set it by hand put it back to 0
 * afterwards.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"
#include "gui/widgets/qzguivalueupdownbox.h"

namespace
{
using qzguivalueupdownbox_widget = qzgui_testwidgets;

constexpr int kUpKey = 256;
constexpr int kDownKey = 257;

void Press(const qzguiitem& item)
{
    // The pointer is moved there first, so that the button is under it when the press arrives.
    // Nothing releases it here: the press lasts until Release.
    qztest_gui::Move(qztest_gui::CentreX(item), qztest_gui::CentreY(item));
    qzgui_MouseInput(kGuiMouseLeftDown, qztest_gui::CentreX(item), qztest_gui::CentreY(item), 0, 0);
}

void Release(const qzguiitem& item)
{
    qzgui_MouseInput(kGuiMouseLeftUp, qztest_gui::CentreX(item), qztest_gui::CentreY(item), 0, 0);
}
} // namespace

TEST_F(qzguivalueupdownbox_widget, StacksAnUpAndADownButtonWithHalfSizeArrows)
{
    auto* box = Show(new qzguivalueupdownbox<int32_t>);
    EXPECT_EQ(box->GetTypeName(), "qzguivalueupdownbox");
    EXPECT_EQ(&box->GetSkin(), &qzguiskin_WhiteBox());
    qzguiframe* column = box->GetButtonColumn();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetParentItem(), box);
    EXPECT_EQ(column->GetPlacementCode(), 5);
    EXPECT_EQ(column->GetSizing(0), 5);
    EXPECT_EQ(column->GetSizing(1), 1);
    EXPECT_EQ(column->GetClipMode(), 1);
    EXPECT_EQ(column->GetHitMode(), 2);
    EXPECT_EQ(column->GetLayoutMargin(), (qzguimargin{-1, -3, -2, -2}));
    EXPECT_EQ(column->GetPadding(), qzguimargin(2));
    EXPECT_EQ(box->GetLayoutChildren()[0], column); // in front

    struct Case
    {
        qzguibox* button;
        qzguiarrow* arrow;
        int code;
        int direction;
    };

    for (const Case& c :
         {Case{box->GetUpButton(), box->GetUpArrow(), 7, 2}, Case{box->GetDownButton(), box->GetDownArrow(), 6, 3}})
    {
        SCOPED_TRACE(c.direction);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->GetParentItem(), column);
        EXPECT_EQ(c.button->GetPlacementCode(), c.code);
        EXPECT_EQ(c.button->GetHitMode(), 3);
        EXPECT_EQ(c.button->GetPointerShape(), 7);
        EXPECT_EQ(c.button->GetDragMode(), 3);
        EXPECT_EQ(c.arrow->GetParentItem(), c.button);
        EXPECT_EQ(c.arrow->GetDirection(), c.direction);
        EXPECT_EQ(c.arrow->GetPlacementCode(), 2);
        EXPECT_EQ(c.arrow->GetWidth(), 4); // half the 8 × 8 arrow of the test atlas
        EXPECT_EQ(c.arrow->GetHeight(), 4);
    }

    // With true the buttons get drag mode 0 instead of 3.
    auto* still = Show(new qzguivalueupdownbox<int32_t>(true));
    EXPECT_EQ(still->GetUpButton()->GetDragMode(), 0);
    EXPECT_EQ(still->GetDownButton()->GetDragMode(), 0);
}

TEST_F(qzguivalueupdownbox_widget, ButtonsStepTheEditorAndAHeldPressRepeats)
{
    auto* box = Show(new qzguivalueupdownbox<int32_t>);
    qzguivalue<int32_t>* editor = box->GetEditor();
    editor->SetValue(50);
    // The editor's default step is 1: 50 to 51, then twice down to 49.
    qztest_gui::Click(*box->GetUpButton());
    EXPECT_EQ(editor->GetValue(), 51);
    qztest_gui::Click(*box->GetDownButton());
    qztest_gui::Click(*box->GetDownButton());
    EXPECT_EQ(editor->GetValue(), 49);
    EXPECT_EQ(editor->GetText(), Text("49"));

    // Held: after the 0.4 s delay, one step every 0.05 s.
    Press(*box->GetUpButton());
    // The press itself steps at once, 49 to 50; 0.3 s later the delay of 0.4 s has not yet passed.
    EXPECT_EQ(editor->GetValue(), 50);
    gui.Advance(0.3);
    EXPECT_EQ(editor->GetValue(), 50);
    // Another 0.44 s brings the hold to 0.74 s, well past the delay. Only a rise is checked, not
    // the exact number of repeats.
    for (int i = 0; i < 4; ++i)
    {
        gui.Advance(0.11);
    }
    EXPECT_GT(editor->GetValue(), 50);
    Release(*box->GetUpButton());
    const int32_t held = editor->GetValue();
    // A full second would bring many repeats if the release had not stopped them.
    gui.Advance(1.0);
    EXPECT_EQ(editor->GetValue(), held);
}

TEST_F(qzguivalueupdownbox_widget, DraggingMovesTheValueOneStepAPixel)
{
    auto* box = Show(new qzguivalueupdownbox<int32_t>);
    qzguivalue<int32_t>* editor = box->GetEditor();
    editor->SetSteps(2, 20);
    editor->SetValue(4);
    // The drag events as the buttons pass them on: begin at 4, then 10 pixels upwards.
    box->GetUpButton()->SendEvent(22, nullptr);
    qzgui_DragOffsetY = 10;
    // Event 22 keeps 4 as the start and event 23 adds the offset times the step: 4 + 10 * 2 = 24.
    box->GetUpButton()->SendEvent(23, nullptr);
    EXPECT_EQ(editor->GetValue(), 24);
    // Still counted from the start value 4, though the event now comes from the other button: 4 -
    // 3 * 2 = -2. From the current 24 it would be 18.
    qzgui_DragOffsetY = -3;
    box->GetDownButton()->SendEvent(23, nullptr);
    EXPECT_EQ(editor->GetValue(), -2 < 0 ? 0 : -2); // clamped at the minimum 0
    qzgui_DragOffsetY = 0;

    // With the pointer: the press steps once (4 to 6), then the drag counts from there.
    editor->SetValue(4);
    qztest_gui::Drag(*box->GetUpButton(), 0, 10);
    // 6 from the press, then 10 * 2 more.
    EXPECT_EQ(editor->GetValue(), 26);
    qztest_gui::Drag(*box->GetDownButton(), 0, -7);
    EXPECT_EQ(editor->GetValue(), 10); // 26 - 2 on the press, then 7 pixels down

    // Without dragging the buttons only step.
    auto* still = Show(new qzguivalueupdownbox<int32_t>(true), 300, 300);
    still->GetEditor()->SetSteps(2, 20);
    still->GetEditor()->SetValue(4);
    qztest_gui::Drag(*still->GetUpButton(), 0, 10);
    // The press steps 4 to 6; the 10 pixels add nothing.
    EXPECT_EQ(still->GetEditor()->GetValue(), 6);
}

TEST_F(qzguivalueupdownbox_widget, UpAndDownKeysStepTheEditor)
{
    auto* box = Show(new qzguivalueupdownbox<int32_t>);
    qzguivalue<int32_t>* editor = box->GetEditor();
    editor->SetValue(10);
    // A result of 2 means that the key was used for a step. Two steps up and one down take 10 to
    // 11.
    EXPECT_EQ(box->OnKeyDown(kUpKey, 0, 0), 2);
    EXPECT_EQ(box->OnKeyDown(kUpKey, 0, 0), 2);
    EXPECT_EQ(box->OnKeyDown(kDownKey, 0, 0), 2);
    EXPECT_EQ(editor->GetValue(), 11);
    // From the focused editor the keys reach the box through the text's own handling.
    EXPECT_EQ(editor->OnKeyDown(kUpKey, 0, 0), 2);
    EXPECT_EQ(editor->GetValue(), 12);
    box->OnKeyDown(kUpKey, 0x200, 0); // with Shift: the frame's, no step
    EXPECT_EQ(editor->GetValue(), 12);
}

TEST_F(qzguivalueupdownbox_widget, Float64ButtonsStepAndDraggingCountsStepsAPixel)
{
    auto* box = Show(new qzguivalueupdownbox<double>);
    qzguivalue<double>* editor = box->GetEditor();
    editor->SetSteps(0.5, 5);
    editor->SetValue(4);
    // Halves are exact in a double, so plain equality works: 4, 4.5, 4, 3.5.
    qztest_gui::Click(*box->GetUpButton());
    EXPECT_EQ(editor->GetValue(), 4.5);
    qztest_gui::Click(*box->GetDownButton());
    qztest_gui::Click(*box->GetDownButton());
    EXPECT_EQ(editor->GetValue(), 3.5);
    EXPECT_EQ(editor->GetText(), Text("3.5"));

    editor->SetSteps(2, 20);
    editor->SetValue(4);
    box->GetUpButton()->SendEvent(22, nullptr);
    qzgui_DragOffsetY = 10;
    box->GetUpButton()->SendEvent(23, nullptr);
    qzgui_DragOffsetY = 0;
    EXPECT_EQ(editor->GetValue(), 24.0);
}
