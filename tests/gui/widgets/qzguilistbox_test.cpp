/*
 * Checks a read-only box whose arrow button and hidden pull-down let the user choose one of
 * several entries. The entries belong to a selection group of the pull-down's list; a selection
 * there becomes the choice, and the box shows that entry's text. The tests press and release at
 * the centre of a widget, send keys to OnKeyDown or raise events directly, then compare the
 * choice, the text and whether the pull-down is shown. Event 36 reports a change, 56 clears the
 * selection and 58 stands for the loss of the focus.
 */
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testlistbox.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
class qzguilistbox_gui : public qzgui_testlistbox
{
protected:
    // Opens the pull-down as a press on the box does.
    static void Open(qzguilistbox& box)
    {
        // A release over the box leaves the pull-down open, whereas the release after a press on
        // an entry closes it.
        Press(qztest_gui::CentreX(box), qztest_gui::CentreY(box));
        Release(qztest_gui::CentreX(box), qztest_gui::CentreY(box));
    }
};

// An array compares all four components in one expectation, and a failure prints them together.
std::array<float, 4> ListBoxRgba(const qzvector4f& colour)
{
    return {colour.x, colour.y, colour.z, colour.w};
}

} // namespace

TEST_F(qzguilistbox_gui, IsAReadOnlyBoxWithADownArrowButtonAndAHiddenPullDown)
{
    qzguilistbox box;
    EXPECT_EQ(box.GetTypeName(), "qzguilistbox");
    EXPECT_EQ(&box.GetSkin(), &qzguiskin_EditBox());
    const qzguitext& text = *box.GetTextItem();
    EXPECT_FALSE(text.IsEditable());
    EXPECT_EQ(text.GetLayoutMode(), 0);
    EXPECT_EQ(text.GetLineLimit(), 1000);
    EXPECT_EQ(text.GetMaxLength(), 1000000000);
    EXPECT_EQ(text.GetHitMode(), 1);
    EXPECT_EQ(box.GetFocusMode(), 1);
    EXPECT_EQ(box.GetPointerShape(), 0);
    EXPECT_EQ(box.GetHitMode(), 3);
    EXPECT_EQ(box.GetSizing(0), 0);
    EXPECT_EQ(box.GetSizing(1), 4);

    const qzguibox& button = *box.GetArrowButton();
    EXPECT_EQ(button.GetParent(), &box);
    EXPECT_EQ(button.GetNaturalWidth(), 20);
    EXPECT_EQ(button.GetNaturalHeight(), 20);
    EXPECT_EQ(button.GetSizing(0), 5);
    EXPECT_EQ(button.GetSizing(1), 1);
    EXPECT_EQ(button.GetHitMode(), 3);
    EXPECT_EQ(button.GetClipMode(), 1);
    EXPECT_EQ(button.GetPlacementCode(), 5);
    EXPECT_EQ(box.GetLayoutChildren()[0], &button); // in front
    EXPECT_EQ(box.GetNestedFrame(), nullptr);
    EXPECT_EQ(box.GetArrow()->GetParent(), &button);
    EXPECT_EQ(box.GetArrow()->GetDirection(), 3);
    EXPECT_EQ(box.GetArrow()->GetSkinElement(), 3);
    EXPECT_EQ(box.GetArrow()->GetPlacementCode(), 2);

    const qzguilistboxpulldown& pullDown = *box.GetPullDown();
    EXPECT_EQ(pullDown.GetParent(), &box);
    EXPECT_EQ(pullDown.GetOwner(), &box);
    EXPECT_EQ(pullDown.GetPlacementCode(), 27);
    EXPECT_TRUE(pullDown.IsPopup());
    EXPECT_FALSE(pullDown.IsShown());
    // The pull-down exists from the start as a child of the box, but it enters qzgui_Popups when
    // it is shown and leaves it when it closes.
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguilistbox_gui, APressOpensThePullDownAndChoosingAnEntryTakesItsText)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo", "Charlie"});
    // Recording starts before the pull-down opens, so the single event expected further down also
    // shows that opening raises no change.
    const auto changes = qzgui_RecordEvent(box, 36);
    Open(*box);
    ASSERT_TRUE(box->GetPullDown()->IsShown());
    EXPECT_EQ(qzgui_Popups.IndexOf(box->GetPullDown()), 0u);

    const qzguiselectorframe& bravo = *Entry(*box, 1);
    // Entries do not take the focus. That matters because a box that loses it closes its
    // pull-down, and here the pull-down has to stay open between press and release.
    EXPECT_EQ(bravo.GetFocusMode(), 0);
    Press(qztest_gui::CentreX(bravo), qztest_gui::CentreY(bravo));
    // The press chose; the pull-down stays open until the release.
    EXPECT_EQ(Choice(*box), 1);
    EXPECT_EQ(Ascii(box->GetText()), "Bravo");
    ASSERT_EQ(changes->size(), 1u);
    // The parameter names the source of the change: the pull-down for a choice, the text item for
    // a change raised by the text.
    EXPECT_EQ(changes->front(), box->GetPullDown());
    EXPECT_TRUE(box->GetPullDown()->IsShown());
    Release(qztest_gui::CentreX(bravo), qztest_gui::CentreY(bravo));
    EXPECT_FALSE(box->GetPullDown()->IsShown());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
    EXPECT_EQ(Ascii(box->GetText()), "Bravo");
}

TEST_F(qzguilistbox_gui, AChangeRaisedByTheTextReachesTheBindingsWithoutChangingTheChoice)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo"});
    box->GetList()->GetGroup()->Select(Entry(*box, 1));
    ASSERT_EQ(Ascii(box->GetText()), "Bravo");
    const auto changes = qzgui_RecordEvent(box, 36);
    // Raised on the text, the event climbs to the box and reaches its binding with the text still
    // as the parameter. The box must not treat it as a choice, so entry 1 and its text stay.
    box->GetTextItem()->SendEvent(36, box->GetTextItem());
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ(changes->front(), box->GetTextItem());
    EXPECT_EQ(Choice(*box), 1);
    EXPECT_EQ(Ascii(box->GetText()), "Bravo");
}

TEST_F(qzguilistbox_gui, UpAndDownStepTheChoiceWithoutWrapping)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo", "Charlie"});
    box->GetList()->GetGroup()->Select(Entry(*box, 0));
    // Starting from entry 0 of three, the third Down finds no further entry: the choice stays at
    // 2, and the key still answers 1. The ups below mirror this at entry 0.
    const std::pair<int, std::string> downs[] = {{1, "Bravo"}, {2, "Charlie"}, {2, "Charlie"}};
    for (const auto& [choice, text] : downs)
    {
        EXPECT_EQ(box->OnKeyDown(kKeyDown, 0, 0), 1);
        EXPECT_EQ(Choice(*box), choice);
        EXPECT_EQ(Ascii(box->GetText()), text);
    }
    EXPECT_EQ(qzgui_Focus, box); // Down gives the box the keyboard focus
    const std::pair<int, std::string> ups[] = {{1, "Bravo"}, {0, "Alpha"}, {0, "Alpha"}};
    for (const auto& [choice, text] : ups)
    {
        EXPECT_EQ(box->OnKeyDown(kKeyUp, 0, 0), 1);
        EXPECT_EQ(Choice(*box), choice);
        EXPECT_EQ(Ascii(box->GetText()), text);
    }
    // With a modifier the arrows are not the list box's.
    box->OnKeyDown(kKeyDown, 0x200, 0);
    EXPECT_EQ(Choice(*box), 0);
}

TEST_F(qzguilistbox_gui, EscapeReturnAndSpaceCloseAShownPullDownAndAnswerOneOnlyThen)
{
    for (int key : {kKeyEscape, kKeyReturn, kKeySpace})
    {
        SCOPED_TRACE(key);
        qzguilistbox* box = ListBox({"Alpha", "Bravo"});
        Open(*box);
        ASSERT_TRUE(box->GetPullDown()->IsShown());
        // While the pull-down is shown, the three keys act alike; they differ once it is hidden,
        // which the branch below covers.
        EXPECT_EQ(box->OnKeyDown(key, 0, 0), 1);
        EXPECT_FALSE(box->GetPullDown()->IsShown());
        if (key != kKeySpace)
        {
            // Hidden, the key is the frame's; nothing here takes it.
            EXPECT_EQ(box->OnKeyDown(key, 0, 0), 0);
            EXPECT_FALSE(box->GetPullDown()->IsShown());
        }
        else
        {
            // Hidden, Space presses the box as the frame's keys do, which opens the pull-down.
            EXPECT_EQ(box->OnKeyDown(key, 0, 0), 1);
            EXPECT_TRUE(box->GetPullDown()->IsShown());
            // Space has just opened the pull-down again, so it is closed before the box goes.
            box->GetPullDown()->Close();
        }
        // The box leaves the root before it is deleted, so the next turn's box is the one that
        // presses reach.
        qztest_gui::Root().RemoveChild(box);
        delete box;
    }
}

TEST_F(qzguilistbox_gui, LosingTheFocusOrAPressElsewhereClosesThePullDown)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo"});
    Open(*box);
    ASSERT_TRUE(box->GetPullDown()->IsShown());
    // Sent directly, the event closes the pull-down without any other widget having to take the
    // focus.
    box->SendEvent(58, nullptr);
    EXPECT_FALSE(box->GetPullDown()->IsShown());

    Open(*box);
    ASSERT_TRUE(box->GetPullDown()->IsShown());
    // This point lies outside both the box and the pull-down. The press closes the pull-down
    // without choosing, so the choice is still -1.
    Press(1000, 900);
    EXPECT_FALSE(box->GetPullDown()->IsShown());
    EXPECT_EQ(Choice(*box), -1);
}

TEST_F(qzguilistbox_gui, WithoutEntriesKeysDoNothingAndThePullDownOpensEmpty)
{
    // An emptied list must behave like one that was never filled. The emptied box has entry 1
    // chosen before Clear, so the -1 expected later shows that Clear drops the choice as well.
    for (bool cleared : {false, true})
    {
        SCOPED_TRACE(cleared ? "emptied" : "never filled");
        qzguilistbox* box = ListBox(cleared ? std::vector<std::string>{"Alpha", "Bravo"} : std::vector<std::string>{});
        if (cleared)
        {
            box->GetList()->GetGroup()->Select(Entry(*box, 1));
            box->GetList()->Clear();
        }
        // The counter is attached after the filling, selecting and clearing, so changes raised by
        // those do not count.
        const auto changes = qzgui_CountEvent(box, 36);
        // Space is left out because it opens a hidden pull-down, which would break the check that
        // the keys leave it closed.
        for (int key : {kKeyUp, kKeyDown, kKeyReturn})
        {
            box->OnKeyDown(key, 0, 0);
        }
        EXPECT_EQ(*changes, 0);
        EXPECT_EQ(Choice(*box), -1);
        EXPECT_FALSE(box->GetPullDown()->IsShown());
        Open(*box);
        EXPECT_TRUE(box->GetPullDown()->IsShown());
        EXPECT_TRUE(box->GetList()->GetGroup()->GetMembers().IsEmpty());
        box->GetPullDown()->Close();
        qztest_gui::Root().RemoveChild(box);
        delete box;
    }
}

TEST_F(qzguilistbox_gui, ClearSelectionGoesToTheListsGroup)
{
    qzguilistbox* box = ListBox({"Alpha", "Bravo"});
    box->GetList()->GetGroup()->Select(Entry(*box, 0));
    // The event goes to the box, yet it is the group's selection that ends up empty, and the
    // choice follows it to -1.
    box->SendEvent(56, nullptr);
    EXPECT_EQ(Choice(*box), -1);
    EXPECT_TRUE(box->GetList()->GetGroup()->GetSelection().IsEmpty());
}

TEST_F(qzguilistbox_gui, TheAlternateStyleIsSeeThroughWithWhiteText)
{
    qzguilistbox* box = ListBox({"Alpha"});
    box->ApplyAlternateStyle();
    // The box turns into black at an opacity of 0.3, while the text stays fully opaque white so
    // that it can be read on top.
    EXPECT_EQ(ListBoxRgba(box->GetColour()), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.3f}));
    EXPECT_EQ(ListBoxRgba(box->GetTextItem()->GetColour()), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(box->GetTextItem()->GetStyle(), 4);
    EXPECT_FLOAT_EQ(box->GetPullDown()->GetOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(box->GetArrowButton()->GetOpacity(), 0.5f);
    // A frame hands the style on to the widgets inside it.
    auto* frame = new qzguiframe;
    auto* inner = new qzguilistbox;
    frame->AddChild(inner, 12, {}, 1);
    frame->ApplyAlternateStyle();
    EXPECT_EQ(inner->GetTextItem()->GetStyle(), 4);
    delete frame;
}
