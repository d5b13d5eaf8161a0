/*
 * Checks how a menu bar, its titles, its pull-down menus and a sub-menu act together under the
 * pointer and the keyboard. The base fixture supplies a bar with the menus file and edit, and
 * recent, a sub-menu on the third entry of file. The tests send events or keys to one of these
 * parts and then compare the records that must agree: the bar's open menu, the current title, the
 * focus and the global popup list. Menus are built through static calls that work on a current bar
 * and its last menu, so the order of those calls decides where a line ends up.
 */
#include "gui/base/qzguiscreen.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenuselector.h"
#include "gui/qzgui_testmenu.h"

#include <gtest/gtest.h>

namespace
{
// Adds nothing to its base and just gives these tests a suite name of their own.
class qzguimenubar_gui : public qzgui_testmenu
{
};

std::string MenuTextAscii(const qzstring& text)
{
    // Turns each character into a char, which is exact for the ASCII titles compared here but not
    // for wider characters.
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}
} // namespace

TEST_F(qzguimenubar_gui, BuildingWithoutAMenuAddsNothing)
{
    auto* empty = new qzguimenubar;
    qztest_gui::Root().AddFreeChild(empty, 0, {});
    // Taken before the calls, because a new bar may already have children of its own; the calls
    // must leave this number unchanged.
    const std::uint64_t children = empty->GetChildren().count;
    EXPECT_EQ(qzguimenubar::AddMenuEntry(empty, qzstring("Orphan"), nullptr, qzstring()), nullptr);
    EXPECT_EQ(qzguimenubar::AddMenuEntry(nullptr, qzstring("Orphan"), nullptr, qzstring()), nullptr);
    // AddMenuItem names no bar and works on the current one, so the empty bar has to be current
    // for the caption to find no menu there.
    qzguimenubar::SetCurrent(empty);
    qzguimenubar::AddMenuItem(qzstring("Caption"));
    EXPECT_EQ(empty->GetChildren().count, children);
    EXPECT_TRUE(empty->GetMenus().IsEmpty());
    EXPECT_TRUE(empty->GetTitleGroup()->GetMembers().IsEmpty());

    // Without a current bar there is nothing to add a menu to.
    qzguimenubar::SetCurrent(nullptr);
    EXPECT_EQ(qzguimenubar::AddMenu(qzstring("Lost"), 0), nullptr);
    // There is no result to compare: the call has only to return when no bar is current.
    qzguimenubar::AddMenuItem(qzstring("Lost"));
}

TEST_F(qzguimenubar_gui, AddMenuHangsAClosedPullDownBelowATitleOfTheBarsGroup)
{
    // The title margins checked below follow from this size in whole numbers: 14 / 2 + 2 = 9
    // across, and 14 / 4 + 2 = 5 up and down, as 14 / 4 is cut to 3.
    EXPECT_EQ(bar->GetFontSize(), 14);
    EXPECT_EQ(bar->GetSizing(0), 1);
    EXPECT_EQ(bar->GetSizing(1), 4);
    EXPECT_EQ(bar->GetFocusMode(), 1);
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_EQ(bar->GetTitleGroup()->GetParent(), bar);
    // Edit was added last, so lines added from now on go into it.
    EXPECT_EQ(bar->GetLastMenu(), edit);
    ASSERT_EQ(bar->GetMenus().count, 2u);
    EXPECT_EQ(bar->GetMenus()[0], file);
    EXPECT_EQ(bar->GetMenus()[1], edit);
    EXPECT_EQ(file->GetKind(), 1);
    EXPECT_EQ(edit->GetKind(), 0);

    const qzguipulldown* menus[] = {file, edit};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        qzguiselectorframe* title = Title(i);
        EXPECT_EQ(title->GetTypeName(), "qzguimenuselector");
        // The title is a child of the bar and at the same time a member of its title group; the
        // two ties are separate.
        EXPECT_EQ(title->GetParent(), bar);
        EXPECT_EQ(title->GetGroup(), bar->GetTitleGroup());
        EXPECT_EQ(title->GetEntryMode(), 0);
        EXPECT_EQ(title->GetPlacementCode(), 4);
        EXPECT_EQ(title->GetClipMode(), 1);
        EXPECT_EQ(title->GetFocusMode(), 0);
        qzguiitem* text = title->FindTextItem();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(MenuTextAscii(text->GetText()), i == 0 ? "File" : "Edit");
        // Margins f / 2 + 2 across and f / 4 + 2 up and down for the bar's font size 14.
        EXPECT_EQ(text->GetLayoutMargin(), text->GetBaseMargin() + qzguimargin(9, 9, 5, 5));
        EXPECT_EQ(text->GetSizing(0), 0);
        EXPECT_EQ(text->GetSizing(1), 0);

        const qzguipulldown* menu = menus[i];
        // The title is the parent of its menu in the item tree. The parent pull-down is a
        // different link and stays null for a menu that hangs from the bar.
        EXPECT_EQ(menu->GetParent(), title);
        EXPECT_EQ(menu->GetPlacementCode(), 27);
        EXPECT_EQ(menu->GetMenuBar(), bar);
        EXPECT_EQ(menu->GetParentPullDown(), nullptr);
        // Being shown and being in the popup list are two records of one state, so a closed menu
        // must be absent from both.
        EXPECT_FALSE(menu->IsShown());
        EXPECT_FALSE(menu->IsInPopupList());
    }
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    EXPECT_TRUE(bar->GetTitleGroup()->GetSelection().IsEmpty());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguimenubar_gui, ACaptionLineIsDisabledAndSteppingNeverReachesIt)
{
    // Relies on the fixture's bar being the current one; the line goes into edit, its last menu.
    qzguimenubar::AddMenuItem(qzstring("History"));
    qzguimenubar::AddMenuEntry(bar, qzstring("Paste"), nullptr, qzstring());
    qzguiselectorframe* caption = nullptr;
    for (qzguiitem* child : edit->GetAllChildren())
    {
        auto* entry = dynamic_cast<qzguiselectorframe*>(child);
        // The caption belongs to no group, which tells it from the real entries of the menu.
        if (entry != nullptr && entry->GetGroup() == nullptr)
        {
            caption = entry;
        }
    }
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetTypeName(), "qzguipulldownselector");
    EXPECT_EQ(caption->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(caption->GetEntryMode(), 0);
    ASSERT_NE(caption->FindTextItem(), nullptr);
    EXPECT_EQ(MenuTextAscii(caption->FindTextItem()->GetText()), "History");
    EXPECT_EQ(caption->FindTextItem()->GetPlacementCode(), 1);
    // Two entries from the fixture and Paste make three; the caption is not counted, so it has no
    // index to step to.
    EXPECT_EQ(edit->GetGroup()->GetMembers().count, 3u);

    edit->Open();
    std::vector<int> visited;
    for (int step = 0; step < 6; ++step)
    {
        // Three times DOWN visits 1, 2 and 0 and three times UP then visits 2, 1 and 0, so the
        // wrap is met in both directions.
        Key(edit, step < 3 ? kTestKeyDown : kTestKeyUp);
        visited.push_back(Current(edit));
        EXPECT_FALSE(caption->IsSelected());
        EXPECT_EQ(caption->GetState(), qzguiitem::kDisabled);
    }
    // From no current entry, DOWN starts after the first; UP wraps back through the last.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 2, 1, 0}));
    // The pointer on the caption selects nothing: the disabled line hears no pointer events.
    caption->SendEvent(17, nullptr);
    caption->SendEvent(3, nullptr);
    caption->SendEvent(5, nullptr);
    EXPECT_TRUE(IsOpen(edit));
    // Entry 0 is where the last UP ended, so the events on the caption have neither moved the
    // current entry nor closed the menu.
    EXPECT_EQ(Current(edit), 0);
}

TEST_F(qzguimenubar_gui, HoveringTitlesMovesAnOpenMenuAndOnlyHighlightsOtherwise)
{
    // No menu open: hovering highlights the title and opens nothing.
    Title(1)->SendEvent(17, nullptr);
    EXPECT_EQ(CurrentTitle(bar), 1);
    EXPECT_TRUE(Title(1)->IsSelected());
    EXPECT_FALSE(edit->IsShown());
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    Title(1)->SendEvent(18, nullptr);
    // An index of -1 means that no title is current.
    EXPECT_EQ(CurrentTitle(bar), -1);

    // Pressing File opens it; hovering Edit then opens Edit and hides File.
    Title(0)->SendEvent(3, nullptr);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_EQ(bar->GetOpenPullDown(), file);
    Title(0)->SendEvent(18, nullptr);
    EXPECT_TRUE(IsOpen(file)) << "leaving a title while its menu is open keeps the menu";
    Title(1)->SendEvent(17, nullptr);
    EXPECT_TRUE(IsOpen(edit));
    EXPECT_FALSE(file->IsShown());
    // Hiding the menu is not enough: it must leave the popup list as well.
    EXPECT_FALSE(file->IsInPopupList());
    EXPECT_EQ(bar->GetOpenPullDown(), edit);
    EXPECT_EQ(CurrentTitle(bar), 1);
    // One popup and not two, because edit has taken the place of file.
    EXPECT_EQ(qzgui_Popups.count, 1u);

    // Moving over the same title again changes nothing.
    Title(1)->SendEvent(19, nullptr);
    EXPECT_TRUE(IsOpen(edit));
    EXPECT_EQ(qzgui_Popups.count, 1u);

    // Closed, leaving the bar removes the highlight and deactivates the bar.
    bar->SendEvent(59, nullptr);
    // The event goes to the menu and not to the bar, yet the bar must forget its open menu and
    // drop the highlight.
    edit->SendEvent(33, nullptr);
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    EXPECT_EQ(CurrentTitle(bar), -1) << "closing the menu leaves no title highlighted";
    Title(1)->SendEvent(17, nullptr);
    EXPECT_EQ(CurrentTitle(bar), 1);
    bar->SendEvent(18, nullptr);
    EXPECT_EQ(CurrentTitle(bar), -1);
    EXPECT_FALSE(bar->IsActive());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguimenubar_gui, OpeningAMenuThatIsOpenChangesNothing)
{
    Title(0)->SendEvent(3, nullptr);
    // Gives the menu a current entry first, since a second opening that started over would move or
    // lose it.
    Key(file, kTestKeyDown);
    const int current = Current(file);
    ASSERT_GE(current, 0);
    const std::uint64_t popups = qzgui_Popups.count;
    file->SendEvent(32, nullptr);
    // A second press on the title must not work as a toggle that closes the menu.
    Title(0)->SendEvent(3, nullptr);
    EXPECT_EQ(Current(file), current);
    EXPECT_EQ(qzgui_Popups.count, popups);
    EXPECT_EQ(bar->GetOpenPullDown(), file);
}

TEST_F(qzguimenubar_gui, UpAndDownOnAHighlightedTitleOpenItsMenuAtTheLastOrFirstEntry)
{
    struct Case
    {
        int key;
        int entry;
    };

    // DOWN and RETURN start at entry 0, while UP starts at 2, the last of the three entries of
    // file.
    const Case cases[] = {{kTestKeyDown, 0}, {kTestKeyReturn, 0}, {kTestKeyUp, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The keys below need a highlighted title, and Alt highlights the first one.
        EXPECT_EQ(Key(bar, kTestKeyAlt), 1);
        EXPECT_EQ(CurrentTitle(bar), 0);
        EXPECT_EQ(Key(bar, c.key), 1);
        EXPECT_TRUE(IsOpen(file));
        EXPECT_EQ(Current(file), c.entry);
        EXPECT_TRUE(Entry(file, c.entry)->IsSelected());
        EXPECT_EQ(qzgui_Focus, file) << "the menu takes the keys";
        // With the menu open the bar leaves these keys alone.
        EXPECT_EQ(Key(bar, c.key), 0);
        // Escape goes to the menu, which has the focus. It closes the menu and takes the highlight
        // away, so the next case starts from the same state.
        EXPECT_EQ(Key(file, kTestKeyEscape), 1);
        EXPECT_FALSE(file->IsShown());
        EXPECT_EQ(CurrentTitle(bar), -1);
    }
    // Without a highlighted title DOWN does nothing.
    EXPECT_EQ(Key(bar, kTestKeyDown), 0);
    EXPECT_FALSE(file->IsShown());
}

TEST_F(qzguimenubar_gui, RightOpensASubMenuAtItsFirstEntryAndLeftClosesIt)
{
    Key(bar, kTestKeyAlt);
    Key(bar, kTestKeyDown);
    // The DOWN on the bar has opened file at entry 0, so two more steps reach entry 2, the owner
    // of the sub-menu.
    Key(file, kTestKeyDown);
    Key(file, kTestKeyDown);
    ASSERT_EQ(Current(file), 2);
    EXPECT_EQ(Key(file, kTestKeyRight), 1);
    EXPECT_TRUE(IsOpen(recent));
    // Both menus are open now: file stays up and remembers which sub-menu hangs from it.
    EXPECT_EQ(file->GetOpenSubmenu(), recent);
    EXPECT_EQ(Current(recent), 0);
    EXPECT_EQ(qzgui_Focus, recent);
    EXPECT_EQ(Key(recent, kTestKeyDown), 1);
    EXPECT_EQ(Current(recent), 1);

    // Closes this one level. The focus has to return to file, still at entry 2, or the next keys
    // would go to a hidden menu.
    EXPECT_EQ(Key(recent, kTestKeyLeft), 1);
    EXPECT_FALSE(recent->IsShown());
    EXPECT_EQ(file->GetOpenSubmenu(), nullptr);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_EQ(Current(file), 2);
    EXPECT_EQ(qzgui_Focus, file);

    // RIGHT on an entry without a sub-menu reaches the bar, which moves to the next title and its menu.
    Key(file, kTestKeyUp);
    ASSERT_EQ(Current(file), 1);
    EXPECT_EQ(Key(file, kTestKeyRight), 1);
    EXPECT_TRUE(IsOpen(edit));
    EXPECT_FALSE(file->IsShown());
    EXPECT_EQ(CurrentTitle(bar), 1);
    // A menu reached by moving along the bar starts at its first entry, as one opened with DOWN
    // does.
    EXPECT_EQ(Current(edit), 0);
    // LEFT in a top menu goes back the same way; the titles wrap.
    EXPECT_EQ(Key(edit, kTestKeyLeft), 1);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_FALSE(edit->IsShown());
    // With two titles, going back from File at 0 wraps to Edit at 1, and going on from Edit wraps
    // to File.
    EXPECT_EQ(Key(bar, kTestKeyBackTab), 1);
    EXPECT_TRUE(IsOpen(edit));
    EXPECT_EQ(Key(bar, kTestKeyTab), 1);
    EXPECT_TRUE(IsOpen(file));
    // After all these moves file alone is listed, so no closed menu was left behind.
    EXPECT_EQ(qzgui_Popups.count, 1u);
}

TEST_F(qzguimenubar_gui, ReturnRunsTheEntryAndClosesTheMenuOrOpensItsSubMenu)
{
    auto clicks = qzgui_CountEvent(Entry(file, 1), 5);
    Key(bar, kTestKeyAlt);
    Key(bar, kTestKeyDown);
    // The menu opened at entry 0, so one step reaches entry 1, whose clicks are counted.
    Key(file, kTestKeyDown);
    EXPECT_EQ(Key(file, kTestKeyReturn), 1);
    EXPECT_EQ(*clicks, 1);
    EXPECT_FALSE(file->IsShown());
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);

    auto subClicks = qzgui_CountEvent(Entry(recent, 0), 5);
    // Running the entry has closed everything, so the way in starts at the bar again.
    Key(bar, kTestKeyAlt);
    Key(bar, kTestKeyDown);
    // UP from entry 0 wraps straight to entry 2, which has the sub-menu.
    Key(file, kTestKeyUp);
    ASSERT_EQ(Current(file), 2);
    EXPECT_EQ(Key(file, kTestKeyReturn), 1);
    // On an entry with a sub-menu RETURN goes one level deeper and keeps the menu above it open.
    EXPECT_TRUE(IsOpen(file));
    EXPECT_TRUE(IsOpen(recent));
    EXPECT_EQ(Current(recent), 0);
    EXPECT_EQ(Key(recent, kTestKeyReturn), 1);
    EXPECT_EQ(*subClicks, 1);
    // Running an entry of the sub-menu closes both levels and not just its own.
    EXPECT_FALSE(file->IsShown());
    EXPECT_FALSE(recent->IsShown());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguimenubar_gui, AltTwiceHighlightsAndFocusesThenLetsGo)
{
    bar->SendEvent(60, nullptr);
    EXPECT_EQ(Key(bar, kTestKeyAlt), 1);
    EXPECT_EQ(CurrentTitle(bar), 0);
    EXPECT_TRUE(Title(0)->IsSelected());
    EXPECT_TRUE(bar->IsActive());
    // The bar itself takes the focus here, as no menu is open yet that could have it.
    EXPECT_EQ(qzgui_Focus, bar);
    EXPECT_FALSE(file->IsShown());

    EXPECT_EQ(Key(bar, kTestKeyAlt), 1);
    EXPECT_EQ(CurrentTitle(bar), -1);
    EXPECT_FALSE(Title(0)->IsSelected());
    EXPECT_FALSE(bar->IsActive());

    // Through the root screen, which holds the bar.
    ASSERT_EQ(qztest_gui::Root().GetMenuBar(), bar);
    EXPECT_EQ(Key(&qztest_gui::Root(), kTestKeyAlt), 1);
    EXPECT_EQ(CurrentTitle(bar), 0);
    EXPECT_TRUE(bar->IsActive());
    // Any result other than 0 will do here, unlike the exact 1 asked for above.
    EXPECT_NE(Key(&qztest_gui::Root(), kTestKeyAlt), 0);
    EXPECT_EQ(CurrentTitle(bar), -1);

    // With a menu open Alt closes it.
    Title(1)->SendEvent(3, nullptr);
    ASSERT_TRUE(IsOpen(edit));
    // A single Alt is enough: it closes the menu and removes the highlight in one go.
    EXPECT_EQ(Key(bar, kTestKeyAlt), 1);
    EXPECT_FALSE(edit->IsShown());
    EXPECT_EQ(CurrentTitle(bar), -1);
}

TEST_F(qzguimenubar_gui, EscapeClosesTheOpenMenuElseLetsTheBarGo)
{
    Title(0)->SendEvent(3, nullptr);
    // Sent to the bar and not to the open menu, and it must still close that menu.
    EXPECT_EQ(Key(bar, kTestKeyEscape), 1);
    EXPECT_FALSE(file->IsShown());
    // With the menu closed, Alt makes the bar active without opening one, which is the state for
    // the second use of Escape.
    Key(bar, kTestKeyAlt);
    ASSERT_EQ(qzgui_Focus, bar);
    EXPECT_EQ(Key(bar, kTestKeyEscape), 1);
    EXPECT_EQ(CurrentTitle(bar), -1);
    EXPECT_FALSE(bar->IsActive());
    // Any other key is not the bar's.
    EXPECT_EQ(Key(bar, 'A'), 0);
}

TEST_F(qzguimenubar_gui, KeysWithModifiersPassOnToNothing)
{
    Key(bar, kTestKeyAlt);
    for (int key : {kTestKeyDown, kTestKeyRight, kTestKeyEscape, kTestKeyAlt})
    {
        SCOPED_TRACE(key);
        // Without the third argument DOWN would open file, and Escape or Alt would let the bar go.
        // With it the bar must refuse the key and keep title 0, so the next key meets the same
        // state.
        EXPECT_EQ(Key(bar, key, 0x400), 0);
        EXPECT_EQ(CurrentTitle(bar), 0);
        EXPECT_FALSE(file->IsShown());
    }
    // The plain key still works after the refused ones and opens the menu for the second half.
    Key(bar, kTestKeyDown);
    ASSERT_EQ(Current(file), 0);
    // A menu passes a key with modifiers on to the bar, which does not use it.
    EXPECT_EQ(Key(file, kTestKeyDown, 0x200), 0);
    EXPECT_EQ(Key(file, kTestKeyEscape, 0x400), 0);
    // DOWN has not moved the entry, and Escape has not closed the menu.
    EXPECT_EQ(Current(file), 0);
    EXPECT_TRUE(IsOpen(file));
}

TEST_F(qzguimenubar_gui, ShowBringsTheBarToTheFront)
{
    qzguiitem* other = qztest_gui::AddItem(0, 0, 50, 50);
    // Gives the root another child beside the bar, so that finding the bar at index 0 tells
    // something about its order.
    qztest_gui::Root().AddChild(new qzguiframe, 7, {}, 1);
    bar->Hide();
    // Left partly transparent while hidden, so that Show has to bring the opacity back to 1.
    bar->SetAlpha(0.25f);
    bar->Show();
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetOpacity(), 1.0f);
    EXPECT_EQ(qztest_gui::Root().GetAllChildren()[0], bar);
    EXPECT_NE(other, nullptr);
}

TEST_F(qzguimenubar_gui, ThePointerOpensMenusAndSubMenusAndMovesAlongTheTitles)
{
    // Needed after a menu opens and before its rectangles are read or clicked, or the test would
    // work with old positions.
    const auto layout = [&]
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            qztest_gui::Root().InvalidateLayout();
            qztest_gui::Root().Relayout();
        }
    };
    // In these rectangles y grows upwards: the top edge of an item is y plus height. So the bar's
    // top edge equals the root's height, and a menu lies below its title when its top edge is at
    // or under the title's y.
    layout();
    ASSERT_GT(Title(0)->GetAbsoluteRect().width, 0);
    // The added 1 lets the edges touch: with whole numbers, a File that ends at 40 allows Edit to
    // start at 40 but not at 39.
    ASSERT_LT(Title(0)->GetAbsoluteRect().x + Title(0)->GetAbsoluteRect().width, Title(1)->GetAbsoluteRect().x + 1);
    // The bar hangs along the top of the screen.
    EXPECT_EQ(bar->GetAbsoluteRect().y + bar->GetAbsoluteRect().height, qztest_gui::Root().GetAbsoluteRect().height);

    qztest_gui::Move(qztest_gui::CentreX(*Title(0)), qztest_gui::CentreY(*Title(0)));
    EXPECT_EQ(CurrentTitle(bar), 0) << "hovering highlights";
    EXPECT_FALSE(file->IsShown());
    qztest_gui::Click(*Title(0));
    ASSERT_TRUE(IsOpen(file));
    layout();
    // Below its title.
    EXPECT_LE(file->GetAbsoluteRect().y + file->GetAbsoluteRect().height, Title(0)->GetAbsoluteRect().y);

    // No click this time: with a menu already open, moving onto another title is enough to switch.
    qztest_gui::Move(qztest_gui::CentreX(*Title(1)), qztest_gui::CentreY(*Title(1)));
    EXPECT_TRUE(IsOpen(edit));
    EXPECT_FALSE(file->IsShown());
    qztest_gui::Move(qztest_gui::CentreX(*Title(0)), qztest_gui::CentreY(*Title(0)));
    ASSERT_TRUE(IsOpen(file));
    layout();

    // Resting on the Recent entry opens its sub-menu; the pointer on an entry lights it.
    qzguiselectorframe* owner = Entry(file, 2);
    qztest_gui::Move(qztest_gui::CentreX(*owner), qztest_gui::CentreY(*owner));
    EXPECT_EQ(Current(file), 2);
    // The sub-menu opens only after the pointer has rested, so the test moves the clock on by 0.5
    // instead of waiting.
    gui.Advance(0.5);
    ASSERT_TRUE(IsOpen(recent));
    layout();
    // The sub-menu begins at or beyond the right edge of its owner, so it does not cover the entry
    // under the pointer.
    EXPECT_GE(recent->GetAbsoluteRect().x, owner->GetAbsoluteRect().x + owner->GetAbsoluteRect().width);

    auto clicks = qzgui_CountEvent(Entry(recent, 1), 5);
    qztest_gui::Click(*Entry(recent, 1));
    EXPECT_EQ(*clicks, 1);
    // The click was in recent, yet file has to close with it and leave the popup list empty.
    EXPECT_FALSE(file->IsShown());
    EXPECT_FALSE(recent->IsShown());
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}
