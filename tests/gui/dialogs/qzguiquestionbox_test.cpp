/*
 * Checks a modal question box that answers with event 66 for Yes and 67 for No. The box adds
 * itself to the root when constructed and stays hidden until opened; OpenBox then lays it out so
 * that its buttons can be clicked. Watch binds callbacks that append to the fixture's answers, and
 * the tests compare that list to see which event came, how often, and whether the box had already
 * closed.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiquestionbox.h"
#include "gui/dialogs/qzguiyesnoframe.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"

#include <vector>

namespace
{
// What an owner saw: the event, and whether the box was still shown.
struct answer
{
    // The event number is stored because callbacks for both answers write to one list.
    int event;
    bool shown;

    // Lets whole vectors of answers be compared with EXPECT_EQ.
    friend bool operator==(const answer&, const answer&) = default;
};

class qzguiquestionbox_widget : public qzgui_testwidgets
{
protected:
    // The box, made on the root as owners make it, then opened, its skins sized as the render pass does.
    static qzguiquestionbox* OpenBox()
    {
        // The constructor makes the box a child of the root, so no AddChild call follows.
        auto* box = new qzguiquestionbox(Text("Quit"), Text("Leave the flight?"));
        box->SetClipRect(qztest_gui::Root().GetClipRect());
        box->Open();
        Relayout(box);
        qztest_gui::Root().Update();
        return box;
    }

    void Watch(qzguiquestionbox* box, int event)
    {
        auto* binding = new qzguiaction(event, nullptr, 0, nullptr);
        // Captures the fixture to reach answers, and reads IsShown at the moment of the event.
        binding->SetCallbackC([this, box, event](qzguiaction*, void*) { answers.push_back({event, box->IsShown()}); });
        box->AddAction(binding);
    }

    std::vector<answer> answers;
};
} // namespace

TEST_F(qzguiquestionbox_widget, JoinsTheRootHiddenAndCentred)
{
    auto* box = new qzguiquestionbox(Text("Quit"), Text("Leave the flight?"));
    EXPECT_EQ(box->GetParent(), &qztest_gui::Root());
    EXPECT_EQ(box->GetPlacementCode(), 1);
    EXPECT_FALSE(box->IsShown());
    EXPECT_TRUE(box->IsModal());
    EXPECT_EQ(box->GetTitleItem()->GetText(), Text("Quit"));
    EXPECT_EQ(box->GetQuestionText()->GetText(), Text("Leave the flight?"));
    EXPECT_EQ(box->GetQuestionText()->GetLayoutMode(), 2);
    EXPECT_EQ(box->GetQuestionText()->GetLayoutMargin(), qzguimargin(8));
    EXPECT_EQ(box->GetYesNoFrame()->GetParent(), box->GetContentFrame());
    EXPECT_EQ(box->GetYesNoFrame()->GetPlacementCode(), 6);
    EXPECT_EQ(box->GetNaturalWidth(), 280);
    EXPECT_EQ(box->GetNaturalHeight(), 200);
    EXPECT_EQ(box->GetSizing(0), 3);
    EXPECT_EQ(box->GetSizing(1), 4);
    EXPECT_EQ(box->GetContentFrame()->GetSizing(1), 4);

    box->SetText(Text("Really?"));
    EXPECT_EQ(box->GetQuestionText()->GetText(), Text("Really?"));
    EXPECT_EQ(box->GetTitleItem()->GetText(), Text("Quit"));
}

TEST_F(qzguiquestionbox_widget, YesClosesTheBoxBeforeTheOwnerHearsOf66)
{
    qzguiquestionbox* box = OpenBox();
    ASSERT_TRUE(box->IsShown());
    Watch(box, 66);
    Watch(box, 67);
    qztest_gui::Click(*box->GetYesNoFrame()->GetYesButton());
    // Both events are watched, so the single record also proves that Yes does not raise 67. The
    // false says the box was closed before the callback ran, so an owner may not rely on it being
    // shown.
    EXPECT_EQ(answers, (std::vector<answer>{{66, false}}));
    EXPECT_TRUE(qzgui_ModalWindows.IsEmpty());
}

TEST_F(qzguiquestionbox_widget, NoRaisesOnly67)
{
    qzguiquestionbox* box = OpenBox();
    Watch(box, 66);
    qztest_gui::Click(*box->GetYesNoFrame()->GetNoButton());
    EXPECT_TRUE(answers.empty()); // bound to Yes only: learns nothing
    EXPECT_FALSE(box->IsShown());

    // The same box is opened again with its binding to 66 still attached, so only 67 needs
    // watching now.
    box->Open();
    Watch(box, 67);
    EXPECT_EQ(box->OnKeyDown(269, 0, 0), 1); // Return: Yes is the default
    // The list was empty up to here, so its one record comes from Return.
    EXPECT_EQ(answers, (std::vector<answer>{{66, false}}));
}
