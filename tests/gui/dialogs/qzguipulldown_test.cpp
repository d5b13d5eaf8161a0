/*
 * Checks pull-down menus: how entries and sub-menus are built, how events and keys move through
 * them, and how a chain of open menus closes. Some tests use a stand-alone menu on the root,
 * others the fixture's bar with its file menu and the recent sub-menu. Building calls made on a
 * menu go to its current pull-down, which AddSubmenu changes to the new sub-menu. Opening runs
 * from the owner entry down, while closing from a clicked entry starts at the top menu and takes
 * the sub-menus with it. Keys that a sub-menu does not use climb through its parents to the bar.
 */
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testmenu.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiseparatorh.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class qzguipulldown_gui : public qzgui_testmenu
{
};

// A stand-alone pull-down on the root, not of any bar.
qzguipulldown* LoosePullDown(int kind)
{
    auto* menu = new qzguipulldown(kind);
    qztest_gui::Root().AddFreeChild(menu, 0, {});
    return menu;
}

// Returns the first child that matches both the placement code and the type, or null when there is
// none. The code alone is not enough to pick the static type, so the cast is checked before it is
// made; callers assert on the result before using it.
template <class T> T* ChildOf(const qzguiframe* frame, int code)
{
    for (qzguiitem* child : frame->GetAllChildren())
    {
        if (child->GetPlacementCode() == code && dynamic_cast<T*>(child) != nullptr)
        {
            return static_cast<T*>(child);
        }
    }
    return nullptr;
}
} // namespace

TEST_F(qzguipulldown_gui, IsAPopupWithAWrappingGroupOfItsOwn)
{
    qzguipulldown* menu = LoosePullDown(0);
    EXPECT_TRUE(menu->IsPopup());
    EXPECT_EQ(menu->GetFocusMode(), 1);
    EXPECT_EQ(menu->GetSizing(0), 4);
    EXPECT_EQ(menu->GetSizing(1), 4);
    // Until a sub-menu is added, a menu is its own target for new entries.
    EXPECT_EQ(menu->GetCurrentPullDown(), menu);
    ASSERT_NE(menu->GetGroup(), nullptr);
    EXPECT_EQ(menu->GetGroup()->GetSelectionMode(), 1);
    EXPECT_EQ(menu->GetGroup()->GetNavigationStyle(), 1);
    // The group's changes reach the pull-down with the group as parameter.
    auto seen = qzgui_RecordEvent(menu, 36);
    // The recorder is attached before this entry is added and selected, so the single recorded
    // call also shows that adding an entry raises no event 36.
    menu->AddTextEntry(qzstring("One"));
    menu->GetGroup()->Select(Entry(menu, 0));
    EXPECT_EQ(*seen, (std::vector<void*>{menu->GetGroup()}));
}

TEST_F(qzguipulldown_gui, AddEntryBuildsTheColumnsAndTheBindings)
{
    // The two kinds differ here only in the left column; the other expectations hold for both.
    for (int kind : {0, 1})
    {
        SCOPED_TRACE(kind);
        qzguipulldown* menu = LoosePullDown(kind);
        auto* check = new qzguicheckbox(qzstring());
        qzguitext* text = qzgui_TestText("Smoke");
        qzguipulldownselector* entry = menu->AddEntry(text, check, qzstring("S"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(menu->GetLastEntry(), entry);
        EXPECT_EQ(entry->GetEntryMode(), 2);
        EXPECT_EQ(entry->GetFocusMode(), 0);
        EXPECT_EQ(entry->GetSizing(0), 2);
        EXPECT_EQ(entry->GetSizing(1), 4);
        EXPECT_EQ(entry->GetParent(), menu);
        EXPECT_EQ(entry->GetPlacementCode(), 7);
        EXPECT_EQ(entry->GetGroup(), menu->GetGroup());
        EXPECT_EQ(text->GetParent(), entry);
        EXPECT_EQ(text->GetLayoutMargin(), text->GetBaseMargin() + qzguimargin(0, 6, 3, 3));

        auto* left = ChildOf<qzguiframe>(entry, 4);
        ASSERT_NE(left, nullptr);
        // Kind 1 gives the left column a fixed size of 16 by 14, while kind 0 uses sizing 4, the
        // same mode as the column's height.
        EXPECT_EQ(left->GetSizing(0), kind == 1 ? 0 : 4);
        EXPECT_EQ(left->GetSizing(1), 4);
        if (kind == 1)
        {
            EXPECT_EQ(left->GetNaturalWidth(), 16);
            EXPECT_EQ(left->GetNaturalHeight(), 14);
        }
        EXPECT_EQ(check->GetParent(), left);
        EXPECT_EQ(check->GetPlacementCode(), 2);
        auto* right = ChildOf<qzguiframe>(entry, 5);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(right->GetLayoutMargin(), right->GetBaseMargin() + qzguimargin(6, 6, 3, 3));
        ASSERT_NE(right->FindTextItem(), nullptr);
        // The third argument of AddEntry, "S", ends up as the text in the right-hand column.
        EXPECT_EQ(right->FindTextItem()->GetText().GetLength(), 1);

        // A click on the entry toggles the check box in its column and closes the menu.
        menu->Open();
        ASSERT_TRUE(IsOpen(menu));
        EXPECT_FALSE(check->IsChecked());
        // Event 5 is a click, sent straight to the entry, so no pointer position or layout is
        // needed.
        entry->SendEvent(5, nullptr);
        EXPECT_TRUE(check->IsChecked());
        EXPECT_FALSE(menu->IsShown());
    }
}

TEST_F(qzguipulldown_gui, AddSubmenuWithoutAnEntryDoesNothing)
{
    qzguipulldown* menu = LoosePullDown(0);
    // Counted before the call, so that a stray child added by AddSubmenu would show up as a
    // difference.
    const std::uint64_t children = menu->GetChildren().count;
    menu->AddSubmenu();
    EXPECT_EQ(menu->GetCurrentPullDown(), menu);
    EXPECT_EQ(menu->GetChildren().count, children);
    EXPECT_EQ(menu->GetOpenSubmenu(), nullptr);
}

TEST_F(qzguipulldown_gui, AfterAddSubmenuEntriesFillTheSubMenuAndClickingOneClosesTheTop)
{
    // Entry 2 of the file menu is the one that AddSubmenu turned into the owner of recent; the
    // sub-menu hangs inside this entry, not beside it.
    qzguiselectorframe* owner = Entry(file, 2);
    EXPECT_EQ(recent->GetParent(), owner);
    EXPECT_EQ(recent->GetPlacementCode(), 24);
    EXPECT_EQ(recent->GetParentPullDown(), file);
    EXPECT_EQ(recent->GetKind(), 0);
    EXPECT_FALSE(recent->IsShown());
    auto* arrow = ChildOf<qzguiarrow>(static_cast<qzguiframe*>(owner), 5);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetDirection(), 1);
    EXPECT_EQ(file->GetGroup()->GetMembers().count, 3u) << "the sub-menu's entries are not the menu's";
    EXPECT_EQ(recent->GetGroup()->GetMembers().count, 2u);
    // Asked of file, yet the answer is an entry of recent, because building has moved on to the
    // sub-menu.
    EXPECT_EQ(file->GetLastEntry(), Entry(recent, 1));

    // More separators and entries still go to the sub-menu.
    file->AddSeparator();
    ASSERT_NE(file->GetLastSeparator(), nullptr);
    EXPECT_EQ(file->GetLastSeparator()->GetParent(), recent);
    EXPECT_EQ(file->GetLastSeparator()->GetPlacementCode(), 7);

    // Pressing the owner entry opens the sub-menu and keeps the menu open.
    Title(0)->SendEvent(3, nullptr);
    owner->SendEvent(3, nullptr);
    // A click on an ordinary entry closes the whole menu; on an owner entry it must leave both
    // levels open.
    owner->SendEvent(5, nullptr);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_TRUE(IsOpen(recent));
    EXPECT_EQ(file->GetOpenSubmenu(), recent);
    // The click lands one level down, but closing starts at the top menu, so the bar is released
    // as well.
    Entry(recent, 1)->SendEvent(5, nullptr);
    EXPECT_FALSE(file->IsShown());
    EXPECT_FALSE(recent->IsShown());
    EXPECT_EQ(file->GetOpenSubmenu(), nullptr);
    EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}

TEST_F(qzguipulldown_gui, HoveringTheOwnerEntryOpensTheSubMenuAndAnotherEntryClosesIt)
{
    Title(0)->SendEvent(3, nullptr);
    // Event 30 stands for the pointer arriving on an entry; no press is needed once the menu is
    // open.
    Entry(file, 2)->SendEvent(30, nullptr);
    EXPECT_TRUE(IsOpen(recent));
    // Only the sub-menu goes; the menu that holds the hovered entry stays open.
    Entry(file, 0)->SendEvent(30, nullptr);
    EXPECT_FALSE(recent->IsShown());
    EXPECT_EQ(file->GetOpenSubmenu(), nullptr);
    EXPECT_TRUE(IsOpen(file));
}

TEST_F(qzguipulldown_gui, StepsWrapAndLightTheCurrentEntry)
{
    qzguipulldown* menu = LoosePullDown(0);
    menu->SendEvent(41, nullptr);
    EXPECT_EQ(Current(menu), -1) << "no entries, nothing to step to";
    menu->AddTextEntry(qzstring("a"));
    menu->AddTextEntry(qzstring("b"));
    menu->AddTextEntry(qzstring("c"));
    menu->Open();
    std::vector<int> path;
    // Event 41 steps forward and 40 back through three entries. From no current entry the steps
    // give 1, 2, then wrap to 0; going back from 0 wraps to 2, then gives 1.
    for (int event : {41, 41, 41, 40, 40})
    {
        menu->SendEvent(event, nullptr);
        path.push_back(Current(menu));
        // A count of 1 after every step shows that the entry left behind is deselected when the
        // next one is lit.
        EXPECT_EQ(menu->GetGroup()->GetSelection().count, 1u);
        EXPECT_TRUE(Entry(menu, Current(menu))->IsSelected());
    }
    EXPECT_EQ(path, (std::vector<int>{1, 2, 0, 2, 1}));
    // Opening again starts without a current entry.
    menu->Close();
    menu->Open();
    EXPECT_EQ(Current(menu), -1);
    EXPECT_EQ(qzgui_SelectedFlags(*menu->GetGroup()), (std::vector<bool>{false, false, false}));
}

TEST_F(qzguipulldown_gui, DisableDisablesTheEntriesAndLaterEntriesStayEnabled)
{
    qzguipulldown* menu = LoosePullDown(0);
    menu->AddTextEntry(qzstring("old"));
    menu->AddSeparator();
    // Disable reaches the entries present at this moment and leaves the menu's own state alone, so
    // entries added later start out enabled.
    menu->Disable();
    EXPECT_NE(menu->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(Entry(menu, 0)->GetState(), qzguiitem::kDisabled);
    menu->AddTextEntry(qzstring("new one"));
    menu->AddTextEntry(qzstring("new two"));
    EXPECT_EQ(Entry(menu, 1)->GetState(), qzguiitem::kNormal);
    menu->Open();
    std::vector<int> path;
    for (int i = 0; i < 4; ++i)
    {
        Key(menu, kTestKeyDown);
        path.push_back(Current(menu));
    }
    // Entry 0 is disabled and is stepped over: 1, 2, then past 0 to 1 again, then 2.
    EXPECT_EQ(path, (std::vector<int>{1, 2, 1, 2}));
    // The disabled entry neither closes the menu nor selects on a click.
    Entry(menu, 0)->SendEvent(5, nullptr);
    EXPECT_TRUE(IsOpen(menu));
}

TEST_F(qzguipulldown_gui, KeysOfALoosePullDownWithoutAUseEndUnused)
{
    qzguipulldown* menu = LoosePullDown(0);
    menu->Open();
    // Key returns 1 when the key was used and 0 when it was not. With neither a bar nor a parent
    // menu above it, the loose menu has nowhere to pass these keys on to.
    EXPECT_EQ(Key(menu, kTestKeyReturn), 0) << "no current entry";
    EXPECT_EQ(Key(menu, kTestKeyEscape), 0);
    EXPECT_EQ(Key(menu, kTestKeyLeft), 0);
    EXPECT_EQ(Key(menu, kTestKeyRight), 0);
    EXPECT_EQ(Key(menu, 'A'), 0);
    EXPECT_EQ(Key(menu, kTestKeyDown, 0x400), 0);
    // Both tab keys count as used even though this menu has no entries to step through.
    EXPECT_EQ(Key(menu, kTestKeyTab), 1);
    EXPECT_EQ(Key(menu, kTestKeyBackTab), 1);
    EXPECT_TRUE(IsOpen(menu));
}

TEST_F(qzguipulldown_gui, ATwentyDeepChainClosesWholeFromTheTopAndPassesKeysToTheBar)
{
    // This menu comes after the fixture's titles on the bar, hence Title(2) below.
    qzguipulldown* menu = qzguimenubar::AddMenu(qzstring("Deep"), 0);
    std::vector<qzguipulldown*> chain{menu};
    std::vector<qzguiselectorframe*> owners;
    for (int level = 0; level < 20; ++level)
    {
        // menu stays the top menu throughout. Its calls are passed on to the deepest sub-menu so
        // far, so each pass adds one entry and one level there; 20 passes plus the top give 21
        // pull-downs.
        menu->AddTextEntry(qzstring("level"));
        owners.push_back(menu->GetLastEntry());
        menu->AddSubmenu();
        chain.push_back(menu->GetCurrentPullDown());
    }
    ASSERT_EQ(chain.size(), 21u);
    for (std::size_t i = 1; i < chain.size(); ++i)
    {
        EXPECT_EQ(chain[i]->GetParentPullDown(), chain[i - 1]);
    }

    // Presses the owners from the top down, because each one lies in the menu that the press
    // before it opened. A failing ASSERT returns from this lambda only, not from the test.
    const auto openAll = [&]
    {
        Title(2)->SendEvent(3, nullptr);
        for (qzguiselectorframe* owner : owners)
        {
            owner->SendEvent(3, nullptr);
        }
        for (std::size_t i = 0; i < chain.size(); ++i)
        {
            ASSERT_TRUE(IsOpen(chain[i])) << i;
            // Every menu points to the next one in the chain, and the deepest points to nothing.
            EXPECT_EQ(chain[i]->GetOpenSubmenu(), i + 1 < chain.size() ? chain[i + 1] : nullptr);
        }
        EXPECT_EQ(qzgui_Popups.count, 21u);
    };
    const auto allClosed = [&]
    {
        for (std::size_t i = 0; i < chain.size(); ++i)
        {
            EXPECT_FALSE(chain[i]->IsShown()) << i;
            EXPECT_EQ(chain[i]->GetOpenSubmenu(), nullptr) << i;
        }
        EXPECT_TRUE(qzgui_Popups.IsEmpty());
        EXPECT_EQ(bar->GetOpenPullDown(), nullptr);
    };

    openAll();
    // Sent to the top menu only; the 20 levels below must close with it.
    chain[0]->SendEvent(33, nullptr);
    allClosed();

    // Alt from the deepest climbs every parent to the bar, which closes its menu and with it the chain.
    openAll();
    EXPECT_EQ(Key(chain.back(), kTestKeyAlt), 1);
    allClosed();

    // A key no one uses climbs to the bar and ends there unused.
    openAll();
    EXPECT_EQ(Key(chain.back(), 'Q'), 0);
    // An unused key travels the same way up as Alt but must close nothing on its way.
    EXPECT_EQ(qzgui_Popups.count, 21u);
}

TEST_F(qzguipulldown_gui, EscapeClosesASubMenuAndGivesTheFocusBack)
{
    // Alt goes to the bar, Down opens the file menu, Up wraps to its last entry, the owner, and
    // Right opens the sub-menu from there.
    Key(bar, kTestKeyAlt);
    Key(bar, kTestKeyDown);
    Key(file, kTestKeyUp);
    Key(file, kTestKeyRight);
    ASSERT_TRUE(IsOpen(recent));
    EXPECT_EQ(Key(recent, kTestKeyEscape), 1);
    EXPECT_FALSE(recent->IsShown());
    EXPECT_TRUE(IsOpen(file));
    // The focus must return to the parent menu, or the next keys would go to a hidden sub-menu.
    EXPECT_EQ(qzgui_Focus, file);
    // Closed already: still used, nothing more closes.
    EXPECT_EQ(Key(recent, kTestKeyEscape), 1);
    EXPECT_TRUE(IsOpen(file));
    EXPECT_EQ(Key(file, kTestKeyEscape), 1);
    EXPECT_FALSE(file->IsShown());
    EXPECT_EQ(Key(file, kTestKeyEscape), 1) << "a bar's menu uses Escape even when closed";
}

TEST_F(qzguipulldown_gui, DeletingAPullDownWithEntriesAndSubMenusLeavesNothingBehind)
{
    // Never given a parent, so the test owns the menu and may delete it itself.
    auto* menu = new qzguipulldown(1);
    menu->AddTextEntry(qzstring("a"));
    menu->AddSubmenu();
    menu->AddTextEntry(qzstring("b"));
    menu->AddSeparator();
    menu->Open();
    // Leaves a selection in the group and an open sub-menu, so that closing and deleting have
    // references to clean up.
    menu->GetGroup()->Select(Entry(menu, 0));
    Entry(menu, 0)->SendEvent(3, nullptr);
    EXPECT_FALSE(qzgui_Popups.IsEmpty());
    // Closing first takes the menu and its sub-menu off the global list, which holds pointers to
    // open pop-ups.
    menu->Close();
    delete menu;
    EXPECT_TRUE(qzgui_Popups.IsEmpty());
}
