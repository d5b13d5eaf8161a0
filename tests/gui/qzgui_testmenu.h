#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <vector>

// What the suites of the menu bar, the pull-downs and the pop-ups share: a started GUI whose root screen holds a
// menu bar with two menus, "File" (Open, Save, Recent with a sub-menu of two entries, then Quit) and "Edit" (Undo,
// Redo), the bar being the current one while a test runs. Tests only.
class qzgui_testmenu : public ::testing::Test
{
protected:
    qzgui_testmenu()
    {
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
        bar = new qzguimenubar;
        qztest_gui::Root().SetMenuBar(bar);
        qzguimenubar::SetCurrent(bar);
        file = qzguimenubar::AddMenu(qzstring("File"), 1);
        qzguimenubar::AddMenuEntry(bar, qzstring("Open"), nullptr, qzstring("Ctrl+O"));
        qzguimenubar::AddMenuEntry(bar, qzstring("Save"), nullptr, qzstring("Ctrl+S"));
        qzguimenubar::AddMenuEntry(bar, qzstring("Recent"), nullptr, qzstring());
        file->AddSubmenu();
        file->AddTextEntry(qzstring("trainer"));
        file->AddTextEntry(qzstring("glider"));
        recent = file->GetCurrentPullDown();
        edit = qzguimenubar::AddMenu(qzstring("Edit"), 0);
        qzguimenubar::AddMenuEntry(bar, qzstring("Undo"), nullptr, qzstring());
        qzguimenubar::AddMenuEntry(bar, qzstring("Redo"), nullptr, qzstring());
    }

    ~qzgui_testmenu() override { qzguimenubar::SetCurrent(nullptr); }

    static qzguiselectorframe* Member(const qzguiselectablegroup* group, int index)
    {
        return group->GetMembers()[static_cast<std::uint64_t>(index)];
    }

    qzguiselectorframe* Title(int index) const { return Member(bar->GetTitleGroup(), index); }

    static qzguiselectorframe* Entry(const qzguipulldown* menu, int index) { return Member(menu->GetGroup(), index); }

    // The member position of the group's current entry, −1 for none.
    static int Current(const qzguipulldown* menu) { return menu->GetGroup()->GetAnchorIndex(); }

    static int CurrentTitle(const qzguimenubar* menuBar) { return menuBar->GetTitleGroup()->GetAnchorIndex(); }

    static bool IsOpen(const qzguipulldown* menu) { return menu->IsShown() && menu->IsInPopupList(); }

    static int Key(qzguiitem* item, int key, int modifiers = 0) { return item->OnKeyDown(key, modifiers, 0); }

    qztest_gui gui;
    qzguimenubar* bar = nullptr; // the root's
    qzguipulldown* file = nullptr;
    qzguipulldown* recent = nullptr; // File's sub-menu, on its third entry
    qzguipulldown* edit = nullptr;
};

// Key codes the menus use.
constexpr int kTestKeyUp = 256;
constexpr int kTestKeyDown = 257;
constexpr int kTestKeyLeft = 258;
constexpr int kTestKeyRight = 259;
constexpr int kTestKeyEscape = 260;
constexpr int kTestKeyTab = 263;
constexpr int kTestKeyReturn = 269;
constexpr int kTestKeyBackTab = 270;
constexpr int kTestKeyAlt = 2048;
