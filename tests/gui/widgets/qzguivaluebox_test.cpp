/*
 * Covers a box that puts a numeric editor and a caption together. The box either makes its own
 * editor or takes over one handed to its constructor, such as a slider's. The tests follow a
 * changed value out to a listener of the box, typed text into the value when the focus moves on, a
 * unit into the caption, and a taken-over editor through deletion. The last one checks how the box
 * widens for its range.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivaluebox.h"

#include <vector>

namespace
{
using qzguivaluebox_widget = qzgui_testwidgets;

// Keeps the objects that change events name.
class change_listener : public qzguiobject
{
public:
    void OnChildEvent(qzguiobject* sender) override { senders.push_back(sender); }

    std::vector<qzguiobject*> senders;
};
} // namespace

TEST_F(qzguivaluebox_widget, HoldsAnEditorShowingZeroBesideACaptionInAWhiteBox)
{
    auto* box = new qzguivaluebox<int32_t>;
    // 40 wide; at least as tall as the middle row of the "editbox" look (6 pixels in the test atlas), and as tall
    // as the text it holds.
    EXPECT_EQ(box->GetWidth(), 40);
    EXPECT_GE(box->GetHeight(), 6);
    Show(box);
    EXPECT_EQ(box->GetTypeName(), "qzguivaluebox");
    EXPECT_EQ(&box->GetSkin(), &qzguiskin_WhiteBox());
    EXPECT_EQ(box->GetFocusMode(), 2);
    EXPECT_EQ(box->GetHitMode(), 0);
    EXPECT_EQ(box->GetPointerShape(), 5);
    EXPECT_EQ(box->GetSizing(0), 0);
    EXPECT_EQ(box->GetSizing(1), 4);
    EXPECT_EQ(box->GetWidth(), 40);

    qzguivalue<int32_t>* editor = box->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParentItem(), box);
    EXPECT_EQ(editor->GetPlacementCode(), 5);
    EXPECT_TRUE(editor->IsEditable());
    EXPECT_EQ(editor->GetPointerShape(), 5);
    EXPECT_EQ(editor->GetDragMode(), 2);
    EXPECT_EQ(editor->GetHitMode(), 2);
    EXPECT_EQ(editor->GetFocusMode(), 1);
    EXPECT_EQ(editor->GetValue(), 0);
    EXPECT_EQ(editor->GetText(), Text("0"));

    qzguitext* caption = box->GetCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetParentItem(), box);
    EXPECT_EQ(caption->GetPlacementCode(), 5);
    EXPECT_EQ(caption->GetLayoutMargin(), (qzguimargin{2, 2, 1, 1}));
    EXPECT_EQ(caption->GetText(), Text(""));
    EXPECT_FALSE(caption->IsEditable());
}

TEST_F(qzguivaluebox_widget, RaisesChangeWithTheEditorWhenTheValueChanges)
{
    auto* box = Show(new qzguivaluebox<int32_t>);
    auto* listener = new change_listener;
    box->AttachChild(listener);
    // Connects event 36 of the box, not of its editor, to the listener; the sender that arrives is
    // still the editor.
    qzguiobject_Connect(box, 36, listener, 36);
    box->GetEditor()->SetValue(25);
    box->GetEditor()->SetValue(25);
    EXPECT_EQ(listener->senders, (std::vector<qzguiobject*>{box->GetEditor()}));
    EXPECT_EQ(box->GetEditor()->GetText(), Text("25"));
}

TEST_F(qzguivaluebox_widget, TextTypedIntoTheEditorBecomesTheValueWhenAnotherTakesTheFocus)
{
    // The boxes stand apart so that a click on one editor cannot land on the other.
    auto* first = Show(new qzguivaluebox<int32_t>, 100, 100);
    auto* second = Show(new qzguivaluebox<int32_t>, 100, 300);
    qzguivalue<int32_t>* editor = first->GetEditor();
    qztest_gui::Click(*editor);
    EXPECT_EQ(qzgui_Focus, editor);
    editor->OnKeyDown(264, 0, 8); // Backspace
    editor->OnKeyDown('7', 0, '7');
    editor->OnKeyDown('3', 0, '3');
    EXPECT_EQ(editor->GetValue(), 0);
    // The click moves the focus, and losing it makes the typed "73" the value.
    qztest_gui::Click(*second->GetEditor());
    EXPECT_EQ(qzgui_Focus, second->GetEditor());
    EXPECT_EQ(editor->GetValue(), 73);
    EXPECT_EQ(editor->GetText(), Text("73"));
}

TEST_F(qzguivaluebox_widget, Float64UnitCaptionStandsBesideTheNumber)
{
    auto* box = Show(new qzguivaluebox<double>);
    qzguivalue<double>* editor = box->GetEditor();
    editor->SetRange(0, 100, 0, 0);
    editor->SetUnitKind(13);
    editor->SetUnitSystem(0);
    editor->SetValue(30.48);
    EXPECT_EQ(editor->GetText(), Text("30.48 m"));
    // The number is now shown as 30.48 / 0.3048 = 100. The unit moves to the caption, and the
    // editor's own unit text is empty, so the unit is not shown twice.
    box->SetUnitCaption(Text("ft"), 0.3048);
    EXPECT_EQ(editor->GetText(), Text("100"));
    EXPECT_EQ(box->GetCaption()->GetText(), Text("ft"));
    EXPECT_EQ(editor->GetUnitText().GetLength(), 0u);
}

TEST_F(qzguivaluebox_widget, Float64BoxShowsASlidersValueAndDiesWithItsWindow)
{
    // Taken before any window is built, as a baseline; other models may already be registered.
    const uint64_t models = qzgui_GetUnitModelCount();
    // Runs with either child added to the window first, since the teardown must work in both
    // orders.
    for (bool boxFirst : {true, false})
    {
        SCOPED_TRACE(boxFirst);
        auto* window = Show(new qzguiframe);
        auto* slider = new qzguislider<double>(0);
        qzguivalue<double>* editor = slider->GetValueEditor();
        editor->SetUnitKind(13);
        // The box takes the slider's editor instead of making one: it becomes the holder, and the
        // slider no longer lists it as a child (IndexOf gives the count when nothing is found).
        // The slider still sets its value.
        auto* box = new qzguivaluebox<double>(editor);
        if (boxFirst)
        {
            window->AddChild(box, 5, {}, 1);
            window->AddChild(slider, 5, {}, 1);
        }
        else
        {
            window->AddChild(slider, 5, {}, 1);
            window->AddChild(box, 5, {}, 1);
        }
        EXPECT_EQ(box->GetEditor(), editor);
        EXPECT_EQ(editor->GetHolder(), box);
        EXPECT_EQ(slider->GetAllChildren().IndexOf(editor), slider->GetAllChildren().count);
        slider->SetRange(0, 10, 0, 0, 1);
        slider->SetValue(2.5);
        EXPECT_EQ(editor->GetText(), Text("2.5"));
        // One more than before: slider and box share a single model.
        EXPECT_EQ(qzgui_GetUnitModelCount(), models + 1);
        // The GUI teardown: the window deletes both; then a unit switch reaches no freed model.
        delete window;
        EXPECT_EQ(qzgui_GetUnitModelCount(), models);
        qzgui_ApplyUnitSystem(1);
        // Leaves unit system 0 in place for the next round.
        qzgui_ApplyUnitSystem(0);
    }
}

// The widest text a box must hold comes from its range, decimals and unit; the box widens to it and never narrows.
TEST_F(qzguivaluebox_widget, WidensToTheWidestValueItsEditorCanShow)
{
    // Each digit place is taken as an 8: 20.0 with one decimal gives "88.8", and -180 gives "-888"
    // with its sign. The limit with more integer digits decides how many there are.
    const struct
    {
        double minimum, maximum;
        int32_t decimals;
        const char* unit;
        const char* widest;
    } cases[] = {
        {0.0, 20.0, 1, " m/s", "88.8 m/s"},
        {-180.0, 180.0, 0, "\xB0", "-888\xB0"},
        {0.0, 9.0, 2, "", "8.88"},
        {0.0, 12000.0, 0, " m", "88888 m"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.widest);
        auto* box = Show(new qzguivaluebox<double>);
        qzguivalue<double>* editor = box->GetEditor();
        editor->SetRange(c.minimum, c.maximum, 0, 0, c.decimals, true);
        editor->SetUnitText(Text(c.unit), 1.0);
        EXPECT_EQ(box->WidestText(), Text(c.widest));
        // Made too narrow on purpose, so that fitting has to widen it.
        box->SetSize(10, box->GetHeight());
        box->FitWidestValue();
        const int32_t fitted = box->GetWidth();
        editor->SetValue(c.maximum);
        EXPECT_GE(fitted - box->GetPadding().left - box->GetPadding().right, editor->GetTextWidth());
        // Already wide enough: the extra 50 pixels stay.
        box->SetSize(fitted + 50, box->GetHeight());
        box->FitWidestValue();
        EXPECT_EQ(box->GetWidth(), fitted + 50);
    }
}
