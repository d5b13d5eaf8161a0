/*
 * Runs each kind of standard button row through one table of expected texts, events, margins and
 * defaults. RowCases builds that table with a factory and a button getter per row, and the first
 * two tests loop over it: each pass puts a fresh row into a shown window, binds recorders to the
 * row and then clicks its buttons or sends a key to the window. The last two tests build rows
 * without a window, to look at labels and at events sent straight to a button. The texts are
 * global entries shared by all rows, so the fixture resets them after each test.
 */
#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguicancelframe.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/dialogs/qzguiyesnoframe.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using RowEvents = std::vector<int>;

// The events a button row may raise, in the order a row records them.
constexpr int kRowEventIds[] = {46, 47, 48, 49, 66, 67};

// One button of a row as the user sees it, left to right.
struct row_button
{
    // Points to the text entry instead of holding a string, so the expected label is read at the
    // moment of the check.
    const qzlocalizedtext* text;
    int event;  // raised on the row by a click
    int margin; // left and right
    bool isDefault;
};

struct row_case
{
    const char* name;
    std::function<qzguiframe*()> make;
    // Must get a frame built by the make of the same case: it casts with static_cast, so nothing
    // would catch a frame of another type.
    std::function<std::vector<qzguibutton*>(qzguiframe*)> buttons; // the button fields, left to right
    // Same order as the getter above returns its buttons, because one index walks both.
    std::vector<row_button> expected;
};

std::vector<row_case> RowCases()
{
    // clang-format off
    return {
        {"qzguiokframe", [] { return new qzguiokframe; },
         [](qzguiframe* f) { return std::vector<qzguibutton*>{static_cast<qzguiokframe*>(f)->GetOKButton()}; },
         {{&qzgui_TextOK, 46, 6, true}}},
        {"qzguicancelframe", [] { return new qzguicancelframe; },
         [](qzguiframe* f) { return std::vector<qzguibutton*>{static_cast<qzguicancelframe*>(f)->GetCancelButton()}; },
         {{&qzgui_TextCancel, 47, 6, false}}},
        {"qzguiokcancelframe", [] { return new qzguiokcancelframe; },
         [](qzguiframe* f) { auto* r = static_cast<qzguiokcancelframe*>(f);
                             return std::vector<qzguibutton*>{r->GetOKButton(), r->GetCancelButton()}; },
         {{&qzgui_TextOK, 46, 6, true}, {&qzgui_TextCancel, 47, 6, false}}},
        {"qzguiyesnoframe", [] { return new qzguiyesnoframe; },
         [](qzguiframe* f) { auto* r = static_cast<qzguiyesnoframe*>(f);
                             return std::vector<qzguibutton*>{r->GetYesButton(), r->GetNoButton()}; },
         {{&qzgui_TextYes, 66, 6, true}, {&qzgui_TextNo, 67, 6, false}}},
        {"qzguiprevnextcancelframe", [] { return new qzguiprevnextcancelframe; },
         [](qzguiframe* f) { auto* r = static_cast<qzguiprevnextcancelframe*>(f);
                             return std::vector<qzguibutton*>{r->GetPreviousButton(), r->GetNextButton(), r->GetCancelButton()}; },
         {{&qzgui_TextPrevious, 48, 0, false}, {&qzgui_TextNext, 49, 6, true}, {&qzgui_TextCancel, 47, 6, false}}},
    };
    // clang-format on
}

// Keeps every row event the frame raises, in order.
void RecordRowEvents(qzguiframe* frame, RowEvents& events)
{
    // Binds all six ids, also those the row has no button for, so a click that raises a wrong or
    // an additional event of this set shows up in the vector.
    for (int id : kRowEventIds)
    {
        auto* binding = new qzguiaction(id, nullptr, 0, nullptr);
        // The vector is captured by reference and must outlive every event the frame may still
        // raise; id is copied because it changes with the loop.
        binding->SetCallbackC([&events, id](qzguiaction*, void*) { events.push_back(id); });
        frame->AddAction(binding);
    }
}

class qzgui_buttonframe : public qzgui_testwidgets
{
protected:
    // Also runs when a failed ASSERT ends a test early, which a reset at the end of the test body
    // would not.
    ~qzgui_buttonframe() override { qzlocalizedtext::ResetAllToDefault(); }

    // A shown window holding the row along its bottom edge, its skins sized as the render pass does.
    qzguiwindow* WindowWithRow(qzguiframe* row)
    {
        auto* window = new qzguiwindow;
        window->SetSize(600, 200);
        window->AddChild(row, 6, {}, 1);
        Show(window);
        qztest_gui::Root().Update();
        return window;
    }
};
} // namespace

TEST_F(qzgui_buttonframe, ButtonsStandLeftToRightRaiseTheirEventOnTheRowAndOneIsTheDefault)
{
    for (const row_case& c : RowCases())
    {
        SCOPED_TRACE(c.name);
        qzguiframe* row = c.make();
        qzguiwindow* window = WindowWithRow(row);
        const std::vector<qzguibutton*> buttons = c.buttons(row);
        // Ends the test on a mismatch, since the loops below use positions in buttons to index
        // expected.
        ASSERT_EQ(buttons.size(), c.expected.size());

        // The row adds 12 left and right and 8 on the other two sides to the skin's padding
        // instead of replacing it.
        EXPECT_EQ(row->GetPadding(), row->GetSkinPadding() + qzguimargin(12, 12, 8, 8));
        EXPECT_EQ(row->GetSizing(0), 2);
        EXPECT_EQ(row->GetSizing(1), 4);
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE(i);
            const row_button& want = c.expected[i];
            qzguibutton* button = buttons[i];
            EXPECT_EQ(button->GetParent(), row);
            EXPECT_EQ(button->GetLabel()->GetText(), want.text->GetText());
            EXPECT_EQ(button->GetPlacementCode(), 5);
            // The table holds what the row adds to the base margin, so Previous, with 0, must have
            // exactly its base margin.
            EXPECT_EQ(button->GetLayoutMargin(), button->GetBaseMargin() + qzguimargin(want.margin, want.margin, 0, 0));
            EXPECT_EQ(button->IsDefaultButton(0), want.isDefault ? 1 : 0);
            EXPECT_EQ(button->GetSkinElement(), want.isDefault ? 1 : 0);
            if (i > 0)
            {
                // A button starts where its left neighbour ends plus the two margins that meet
                // there. Base margins aside, that is 0 + 6 = 6 between Previous and Next and 6 + 6
                // = 12 between Next and Cancel.
                const qzguiarea& left = buttons[i - 1]->GetAbsoluteRect();
                EXPECT_EQ(button->GetAbsoluteRect().x, left.x + left.width + buttons[i - 1]->GetLayoutMargin().right +
                                                           button->GetLayoutMargin().left);
            }
        }
        // The rightmost button keeps the row's padding to the right edge.
        const qzguiarea& last = buttons.back()->GetAbsoluteRect();
        EXPECT_EQ(last.x + last.width + buttons.back()->GetLayoutMargin().right + row->GetPadding().right,
                  row->GetAbsoluteRect().x + row->GetWidth());

        RowEvents events;
        RecordRowEvents(row, events);
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE(i);
            // The whole vector is compared after each click, so earlier events have to go first; a
            // button that raised its event twice would fail too.
            events.clear();
            qztest_gui::Click(*buttons[i]);
            EXPECT_EQ(events, RowEvents{c.expected[i].event});
        }
        window->Close();
    }
}

TEST_F(qzgui_buttonframe, ReturnInTheWindowPressesTheDefaultButton)
{
    for (const row_case& c : RowCases())
    {
        SCOPED_TRACE(c.name);
        qzguiframe* row = c.make();
        qzguiwindow* window = WindowWithRow(row);
        RowEvents events;
        RecordRowEvents(row, events);
        const auto found =
            std::find_if(c.expected.begin(), c.expected.end(), [](const row_button& b) { return b.isDefault; });
        const bool hasDefault = found != c.expected.end();

        // The cancel row is the one case without a default, so there the key must come back unused
        // with nothing recorded. The others return 1 and record 46, 66 or 49.
        EXPECT_EQ(window->OnKeyDown(269, 0, 0), hasDefault ? 1 : 0); // Return
        EXPECT_EQ(events, hasDefault ? RowEvents{found->event} : RowEvents{});
        window->Close();
    }
}

TEST_F(qzgui_buttonframe, LabelsAreTheEntriesCurrentTexts)
{
    // Set before the rows are built, so the test covers what a new row picks up and not what
    // happens to rows that already exist.
    qzgui_TextOK.SetText(Text("Fine"));
    qzgui_TextPrevious.SetText(Text("Back"));
    qzgui_TextNo.SetText(Text("Nope"));
    qzguiokframe ok;
    qzguiprevnextcancelframe steps;
    qzguiyesnoframe question;
    EXPECT_EQ(ok.GetOKButton()->GetLabel()->GetText(), Text("Fine"));
    EXPECT_EQ(steps.GetPreviousButton()->GetLabel()->GetText(), Text("Back"));
    // This entry was not changed above and keeps its default text beside the changed Previous.
    EXPECT_EQ(steps.GetNextButton()->GetLabel()->GetText(), Text("Next >"));
    EXPECT_EQ(question.GetNoButton()->GetLabel()->GetText(), Text("Nope"));
}

TEST_F(qzgui_buttonframe, TheOKRowPassesItsButtonsOwnOKOn)
{
    qzguiokframe ok;
    qzguiokcancelframe okCancel;
    RowEvents okEvents, okCancelEvents;
    RecordRowEvents(&ok, okEvents);
    RecordRowEvents(&okCancel, okCancelEvents);
    // The event goes to the button itself without a click. The OK row hands it on as its own 46.
    ok.GetOKButton()->SendEvent(46, nullptr);
    okCancel.GetOKButton()->SendEvent(46, nullptr);
    EXPECT_EQ(okEvents, RowEvents{46});
    EXPECT_EQ(okCancelEvents, RowEvents{}); // only its clicks count
}
