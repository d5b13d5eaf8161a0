/*
 * Drives radio buttons inside a group through events, clicks and keys. A request for focus goes to
 * the selected button, a press keeps it on the pressed one, and arrows move selection and focus
 * together. The results of the key handlers are checked along with the state: 2 where a key moved
 * the focus, 1 where it began a press, 0 where nobody used it.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qzguiradiobutton_gui = qzgui_testradio;
} // namespace

TEST_F(qzguiradiobutton_gui, IsACheckBoxWithoutLabelTheRadioSkinAndItsOwnFocus)
{
    MakeGroup(2, 1);
    qzguiradiobutton* button = Button(1);
    EXPECT_EQ(button->GetTypeName(), "qzguiradiobutton");
    EXPECT_EQ(&button->GetSkin(), &qzguiskin_RadioButton());
    EXPECT_NE(button->GetBlockStructure(), nullptr);
    EXPECT_EQ(button->GetLabel(), nullptr);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(button->GetSizing(0), 0);
    EXPECT_EQ(button->GetSizing(1), 0);
    EXPECT_EQ(button->GetFocusMode(), 1);
    EXPECT_EQ(button->GetAlphaThreshold(), qzguiskin_RadioButton().hit_threshold);
    EXPECT_EQ(button->GetWidth(), 16);
    // Checking shows the checked look and raises 36 on the button, as on a check box.
    auto changed = qzgui_CountEvent(button, 36);
    button->SendEvent(38, nullptr);
    EXPECT_EQ(button->GetSkinElement(), 1);
    EXPECT_EQ(*changed, 1);
}

TEST_F(qzguiradiobutton_gui, HandsTheFocusToTheSelectedButtonUnlessThePointerPressesIt)
{
    MakeGroup(3, 0);
    // Mode 0 starts with button 0 selected, so the focus asked for by button 2 lands on button 0.
    Button(2)->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, Button(0));

    // A press focuses the pressed button: the click that follows selects it.
    qztest_gui::Click(*Button(2));
    EXPECT_EQ(qzgui_Focus, Button(2));
    EXPECT_EQ(group->GetSelectedIndex(), 2);

    Button(1)->Close();
    // The focus is parked on the root first, so that an ignored request can be told from one that
    // was passed on to button 0.
    qzgui_Focus = qzgui_Root;
    Button(1)->SendEvent(57, nullptr); // hidden: ignored
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
}

TEST_F(qzguiradiobutton_gui, WithoutSelectionEveryButtonTakesTheFocusItself)
{
    MakeGroup(3, 2);
    Button(1)->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, Button(1));
}

TEST_F(qzguiradiobutton_gui, ArrowsStepTheGroupAndSpacePresses)
{
    struct Case
    {
        int key;
        int from;
        int expected;
    };

    // Keys 257 and 259 step forward and 256 and 258 back, and both directions wrap in a group of
    // four: 257 from 3 gives 0, and 256 from 0 gives 3.
    const Case cases[] = {{257, 3, 0}, {259, 1, 2}, {256, 0, 3}, {258, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        MakeGroup(4, 0);
        group->SetSelection(c.from);
        Button(c.from)->SendEvent(57, nullptr);
        EXPECT_EQ(Button(c.from)->OnKeyDown(c.key, 0, 0), 2);
        EXPECT_EQ(group->GetSelectedIndex(), c.expected);
        EXPECT_EQ(qzgui_Focus, Button(c.expected));
        qztest_gui::Root().RemoveChild(window);
        delete window;
    }

    MakeGroup(2, 0);
    EXPECT_EQ(Button(1)->OnKeyDown(303, 0, 0), 1);
    // Pressing the key only holds the button down. The selection changes on release, so a test
    // that skips OnKeyUp would still see index 0.
    EXPECT_EQ(qzgui_Pressed, Button(1));
    Button(1)->OnKeyUp(303, 0, 0); // the release clicks it
    EXPECT_EQ(group->GetSelectedIndex(), 1);
}

TEST_F(qzguiradiobutton_gui, KeysWithModifiersAndOtherKeysGoToTheParent)
{
    MakeGroup(3, 0, true);
    Button(0)->SendEvent(57, nullptr);
    // Up to the root, which uses none of them.
    EXPECT_EQ(Button(0)->OnKeyDown(257, 0x200, 0), 0);
    EXPECT_EQ(group->GetSelectedIndex(), 0);
    EXPECT_EQ(qzgui_Focus, Button(0));
    EXPECT_EQ(Button(0)->OnKeyDown(303, 0x400, 0), 0);
    EXPECT_EQ(qzgui_Pressed, nullptr);
    EXPECT_EQ(Button(0)->OnKeyDown('X', 0, 0), 0);
    EXPECT_EQ(*changes, 0);
}

TEST_F(qzguiradiobutton_gui, TabLeavesTheGroupAfterItsLastButtonAndBackTabBeforeItsFirst)
{
    MakeGroup(3, 0, true);
    Button(0)->SendEvent(57, nullptr);
    // Buttons 1 and 2 are skipped although they follow in the window: Tab treats the group as one
    // stop.
    EXPECT_EQ(Button(0)->OnKeyDown(263, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, after);

    group->SetSelection(2);
    Button(2)->SendEvent(57, nullptr);
    EXPECT_EQ(Button(2)->OnKeyDown(270, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, before);
}

TEST_F(qzguiradiobutton_gui, TabInAWindowOfTheGroupAloneKeepsTheFocusAndIsNotUsed)
{
    MakeGroup(3, 0);
    Button(0)->SendEvent(57, nullptr);
    // With nothing outside the group to go to, the handler must answer 0 rather than claim a key
    // that moved nothing.
    EXPECT_EQ(Button(0)->OnKeyDown(263, 0, 0), 0);
    EXPECT_EQ(qzgui_Focus, Button(0));
}
