/*
 * Drives a modal message box on the test root and checks its layout, its OK and Return handling,
 * and its text setter. The tests get a laid-out box from ShowBox, then read its parts through
 * getters or press its OK button. Closing is observed through event 46: WatchOK binds a callback
 * that notes whether the box was still shown when the event came. The box survives being closed,
 * so one box can be opened and answered twice.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"

#include <vector>

namespace
{
class qzguimessagebox_widget : public qzgui_testwidgets
{
protected:
    // The box shown on the root, its skins sized as the render pass does.
    qzguimessagebox* ShowBox(const char* title, const char* message)
    {
        auto* box = Show(new qzguimessagebox(Text(title), Text(message)), 200, 200);
        qztest_gui::Root().Update();
        return box;
    }

    // What an owner bound to the box's 46 saw: whether the box was still shown, once per call.
    static std::vector<bool>* WatchOK(qzguimessagebox* box)
    {
        // On the heap because the callback keeps using it after this function returns; the calling
        // test deletes it.
        auto* seen = new std::vector<bool>;
        auto* binding = new qzguiaction(46, nullptr, 0, nullptr);
        // IsShown is read inside the callback, so the vector records the order of raising 46 and
        // closing, not just the end state.
        binding->SetCallbackC([box, seen](qzguiaction*, void*) { seen->push_back(box->IsShown()); });
        box->AddAction(binding);
        return seen;
    }
};

// Both text lines of the box must look alike, so they go through the same checks: opaque black,
// size 14 font, the same alignment and sizing.
void ExpectLabel(const qzguitext* label)
{
    EXPECT_EQ(label->GetFontIndex(), qzguitext::FontForSize(14));
    EXPECT_EQ(label->GetAlignment(), 0);
    EXPECT_EQ(label->GetLayoutMode(), 2);
    EXPECT_EQ(label->GetSizing(0), 1);
    EXPECT_EQ(label->GetSizing(1), 4);
    EXPECT_FLOAT_EQ(label->GetColour().x, 0.0f);
    EXPECT_FLOAT_EQ(label->GetColour().y, 0.0f);
    EXPECT_FLOAT_EQ(label->GetColour().z, 0.0f);
    EXPECT_FLOAT_EQ(label->GetColour().w, 1.0f);
}
} // namespace

TEST_F(qzguimessagebox_widget, ShowsTitleMessageAnEmptySecondLineAndOK)
{
    qzguimessagebox* box = ShowBox("Replay", "The file could not be read.");
    EXPECT_EQ(box->GetTypeName(), "qzguimessagebox");
    EXPECT_EQ(box->GetTitleItem()->GetText(), Text("Replay"));
    EXPECT_EQ(box->GetMessageText()->GetText(), Text("The file could not be read."));
    EXPECT_EQ(box->GetSecondText()->GetText().GetLength(), 0u);
    ExpectLabel(box->GetMessageText());
    ExpectLabel(box->GetSecondText());
    EXPECT_TRUE(box->IsModal());
    EXPECT_EQ(box->GetNaturalWidth(), 360);
    EXPECT_EQ(box->GetNaturalHeight(), 200);
    EXPECT_EQ(box->GetSizing(0), 0);
    EXPECT_EQ(box->GetSizing(1), 4);
    EXPECT_EQ(box->GetWidth(), 360);

    // Top to bottom: the message, the second line close under it, the OK row along the bottom.
    const qzguiframe* content = box->GetContentFrame();
    EXPECT_EQ(box->GetOKFrame()->GetParent(), content);
    EXPECT_EQ(box->GetOKFrame()->GetPlacementCode(), 6);
    EXPECT_EQ(box->GetMessageText()->GetPlacementCode(), 12);
    EXPECT_EQ(box->GetMessageText()->GetLayoutMargin(), qzguimargin(8));
    EXPECT_EQ(box->GetSecondText()->GetLayoutMargin(), qzguimargin(8, 8, -8, 8));
    const qzguiarea& message = box->GetMessageText()->GetAbsoluteRect();
    const qzguiarea& second = box->GetSecondText()->GetAbsoluteRect();
    // With y growing upwards, the left side is the second line's top edge and message.y is the
    // message's bottom edge. The 8 below the message and the -8 above the second line add up to 0,
    // so the edges meet.
    EXPECT_EQ(second.y + second.height, message.y); // the margins below and above cancel
    EXPECT_GT(message.y, box->GetOKFrame()->GetAbsoluteRect().y);
    EXPECT_EQ(box->GetOKFrame()->GetOKButton()->GetLabel()->GetText(), Text("OK"));
}

TEST_F(qzguimessagebox_widget, OKRaises46WhileStillOpenThenCloses)
{
    qzguimessagebox* box = ShowBox("Replay", "Done.");
    ASSERT_TRUE(box->IsShown());
    EXPECT_EQ(qzgui_ModalWindows[0], box);
    std::vector<bool>* seen = WatchOK(box);
    qztest_gui::Click(*box->GetOKFrame()->GetOKButton());
    // One element means 46 came once; true means the box had not closed yet when it came.
    EXPECT_EQ(*seen, std::vector<bool>{true});
    EXPECT_FALSE(box->IsShown());
    EXPECT_TRUE(qzgui_ModalWindows.IsEmpty());

    // Made once and kept: opened again, Return presses OK the same way.
    box->Open();
    ASSERT_TRUE(box->IsShown());
    // The result 1 says the key was used. The earlier binding is still attached, so this press
    // adds a second true to the same vector.
    EXPECT_EQ(box->OnKeyDown(269, 0, 0), 1);
    EXPECT_EQ(*seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(box->IsShown());
    // Freed only after the last event 46, since the binding still holds this pointer.
    delete seen;
}

TEST_F(qzguimessagebox_widget, SetTextChangesTheMessageNeverTheTitle)
{
    qzguimessagebox* box = ShowBox("Replay", "First.");
    box->SetText(Text("Second."));
    EXPECT_EQ(box->GetMessageText()->GetText(), Text("Second."));
    EXPECT_EQ(box->GetTitleItem()->GetText(), Text("Replay"));
    EXPECT_EQ(box->GetSecondText()->GetText().GetLength(), 0u);
}
