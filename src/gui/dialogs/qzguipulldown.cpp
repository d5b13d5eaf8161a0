/*
 * Builds menu panels, opens and closes them as a chain, and steers them by keyboard. Building
 * calls add to the pull-down that m_Current names, while the one they are called on keeps the last
 * entry and receives the clicks that close the menu. Opening records the menu in the open slot of
 * its parent and bar; CloseChain clears those slots and takes an open sub-menu along. The group's
 * anchor is the current entry, on which stepping and key handling act, and unused keys climb from
 * sub-menu to parent to bar.
 */
#include "gui/dialogs/qzguipulldown.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiseparatorh.h"

namespace
{
constexpr int kMenuKeyUp = 256;
constexpr int kMenuKeyDown = 257;
constexpr int kMenuKeyLeft = 258;
constexpr int kMenuKeyRight = 259;
constexpr int kMenuKeyEscape = 260;
constexpr int kMenuKeyTab = 263;
constexpr int kMenuKeyReturn = 269;
constexpr int kMenuKeyBackTab = 270;
constexpr int kMenuKeySpace = 303;

qzguitext* MakeEntryText(const qzstring& text)
{
    return new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}
} // namespace

qzguipulldown::qzguipulldown(int kind)
    : m_Kind(kind)
{
    SetSizing(4, 4);
    m_Group = new qzguiselectablegroup(1, 1);
    // The group goes along as parameter, so OnChildEvent can tell its changes from a hovered
    // entry, which passes the pull-down itself.
    qzguiobject_ConnectWith(m_Group, 36, this, 36, m_Group);
    ApplySkin();
    SetFocusMode(1);
    SetPopup(true);
}

qzguipulldown::~qzguipulldown()
{
    // The entries outlive the group by a moment: they must not reach it while they go.
    for (qzguiselectorframe* member : m_Group->GetMembers())
    {
        member->SetGroup(nullptr);
    }
    delete m_Group;
    m_Group = nullptr;
}

const qzguiskin& qzguipulldown::GetSkin() const
{
    return qzguiskin_PullDown();
}

bool qzguipulldown::IsInPopupList() const
{
    // An index below count means found. The cast is needed because this method is const while the
    // list is searched for a non-const pointer.
    return qzgui_Popups.IndexOf(const_cast<qzguipulldown*>(this)) < qzgui_Popups.count;
}

void qzguipulldown::AddSeparator()
{
    auto* separator = new qzguiseparatorh;
    separator->SetSizing(1, 0);
    m_Current->AddChild(separator, 7, {}, 1);
    m_LastSeparator = separator;
}

void qzguipulldown::AddTextEntry(const qzstring& text)
{
    AddEntry(MakeEntryText(text), nullptr, qzstring());
}

qzguipulldownselector* qzguipulldown::AddEntry(qzguiitem* text, qzguiitem* left, const qzstring& rightText)
{
    // The entry joins the current pull-down and its group, but m_LastEntry and m_Kind are read and
    // written on the pull-down being called, even when the entry lands in a sub-menu.
    qzguipulldown* current = m_Current;
    auto* entry = new qzguipulldownselector(2);
    entry->SetNaturalSize(10, 10);
    entry->SetSizing(2, 4);
    entry->SetFocusMode(0);
    current->AddChild(entry, 7, {}, 1);
    current->m_Group->AddMember(entry);

    auto* leftColumn = new qzguiframe;
    leftColumn->SetSizing(4, 4);
    // Sub-menus are made with kind 0, yet entries added to them through a kind 1 menu still get
    // the fixed column.
    if (m_Kind == 1)
    {
        leftColumn->SetSizing(0, 4);
        leftColumn->SetNaturalSize(16, 14);
    }
    entry->AddChild(leftColumn, 4, {6, 6, 3, 3}, 1);
    if (left != nullptr)
    {
        leftColumn->AddChild(left, 2, {}, 1);
        // Clicking anywhere on the entry clicks what stands in the column: a check box toggles.
        qzguiobject_Connect(entry, 5, left, 5);
    }
    if (text != nullptr)
    {
        entry->AddChild(text, 4, {0, 6, 3, 3}, 1);
    }

    auto* rightColumn = new qzguiframe;
    rightColumn->SetNaturalSize(14, 14);
    rightColumn->SetSizing(4, 4);
    qzguitext* note = MakeEntryText(rightText);
    rightColumn->AddChild(note, 5, {}, 1);
    entry->SetNoteItem(note);
    entry->AddChild(rightColumn, 5, {6, 6, 3, 3}, 1);

    // Hovering reports to the pull-down that holds the entry, which then closes its open sub-menu.
    // A click goes to the pull-down being built, so the whole menu closes from there, open
    // sub-menus included.
    qzguiobject_ConnectWith(entry, 30, current, 36, current);
    qzguiobject_Connect(entry, 5, this, 33);
    m_LastEntry = entry;
    return entry;
}

void qzguipulldown::AddSubmenu()
{
    qzguipulldownselector* entry = m_LastEntry;
    if (entry == nullptr)
    {
        return;
    }
    auto* arrow = new qzguiarrow(1);
    arrow->SetSizing(0, 0);
    entry->AddChild(arrow, 5, {4, 4, 0, 0}, 1);

    auto* submenu = new qzguipulldown(0);
    // The parent is taken before m_Current moves down. After AddEntry A, AddSubmenu and AddEntry
    // B, B stands in A's sub-menu; SetCurrentPullDown(nullptr) brings building back to this
    // pull-down.
    submenu->m_ParentPullDown = m_Current;
    m_Current = submenu;
    entry->AddChild(submenu, 24, {}, 1);
    submenu->Close();

    // The entry no longer closes the menu: pressing or hovering it opens its sub-menu.
    entry->RemoveActions(5);
    qzguiobject_Connect(entry, 3, submenu, 32);
    entry->RemoveActions(30);
    qzguiobject_Connect(entry, 30, submenu, 32);
}

void qzguipulldown::Open()
{
    // Hovering the parent entry again asks an open sub-menu to open once more; returning here
    // keeps its selection.
    if (IsInPopupList())
    {
        return;
    }
    m_Group->ClearSelection();
    qzguiframe::Open();
    InvalidatePosition();
    if (m_ParentPullDown != nullptr)
    {
        qzguipulldown* sibling = m_ParentPullDown->m_OpenSubmenu;
        if (sibling != nullptr && sibling != this)
        {
            sibling->Close();
        }
        m_ParentPullDown->m_OpenSubmenu = this;
    }
    if (m_MenuBar != nullptr)
    {
        qzguipulldown* other = m_MenuBar->GetOpenPullDown();
        if (other != nullptr && other != this)
        {
            // The qualified call bypasses CloseChain, which would empty the bar's slot and send
            // its title group 56 in the middle of a switch from one menu to another.
            other->qzguiframe::Close();
        }
        m_MenuBar->SetOpenPullDown(this);
    }
}

void qzguipulldown::Close()
{
    if (qzguiselectorframe* current = m_Group->GetAnchor())
    {
        current->SendEvent(18, nullptr);
    }
    CloseChain();
}

void qzguipulldown::CloseChain()
{
    if (qzguipulldown* submenu = m_OpenSubmenu)
    {
        // Emptied before the call, so that the sub-menu's own CloseChain finds itself already
        // forgotten by its parent.
        m_OpenSubmenu = nullptr;
        submenu->Close();
    }
    qzguiframe::Close();
    if (m_ParentPullDown != nullptr && m_ParentPullDown->m_OpenSubmenu == this)
    {
        m_ParentPullDown->m_OpenSubmenu = nullptr;
    }
    if (m_MenuBar != nullptr && m_MenuBar->GetOpenPullDown() == this)
    {
        // Forgotten first: the group's change that follows must not see this menu open.
        m_MenuBar->SetOpenPullDown(nullptr);
        m_MenuBar->GetTitleGroup()->SendEvent(56, nullptr);
    }
}

void qzguipulldown::Disable()
{
    for (qzguiitem* child : GetAllChildren())
    {
        // Only children that are frames are sent 35; other children are passed over.
        if (dynamic_cast<qzguiframe*>(child) != nullptr)
        {
            child->SendEvent(35, nullptr);
        }
    }
}

void qzguipulldown::OnChildEvent(qzguiobject* sender)
{
    if (sender == this && m_OpenSubmenu != nullptr)
    {
        qzguipulldown* submenu = m_OpenSubmenu;
        submenu->Close();
    }
}

void qzguipulldown::StepBack()
{
    Step(48);
}

void qzguipulldown::StepForward()
{
    Step(49);
}

void qzguipulldown::Step(int groupEvent)
{
    if (m_Group->GetMembers().IsEmpty())
    {
        return;
    }
    // The old entry must be reset before the group moves its anchor, since afterwards the anchor
    // is the new entry, which 16 then lights up.
    if (qzguiselectorframe* current = m_Group->GetAnchor())
    {
        current->SetState(kNormal);
    }
    m_Group->SendEvent(groupEvent, nullptr);
    if (qzguiselectorframe* current = m_Group->GetAnchor())
    {
        current->SendEvent(16, nullptr);
    }
}

void qzguipulldown::SelectFirstEntry()
{
    const auto& members = m_Group->GetMembers();
    if (!members.IsEmpty() && m_Group->GetAnchor() != members[0])
    {
        m_Group->Select(members[0]);
    }
}

int qzguipulldown::PassKeyOn(int key, int modifiers, int character)
{
    if (m_ParentPullDown != nullptr)
    {
        // The parent gets the key through its full OnKeyDown, so it may act on it itself before
        // passing it further. A menu with neither parent nor bar reports the key as unused with 0.
        return m_ParentPullDown->OnKeyDown(key, modifiers, character);
    }
    if (m_MenuBar != nullptr)
    {
        return m_MenuBar->OnKeyDown(key, modifiers, character);
    }
    return 0;
}

int qzguipulldown::OnKeyDown(int key, int modifiers, int character)
{
    // Keys with a modifier are not used by menus and go straight up the chain.
    if (modifiers != 0)
    {
        return PassKeyOn(key, modifiers, character);
    }
    qzguiselectorframe* current = m_Group->GetAnchor();
    switch (key)
    {
    case kMenuKeyUp:
    case kMenuKeyBackTab:
        StepBack();
        return 1;
    case kMenuKeyDown:
    case kMenuKeyTab:
        StepForward();
        return 1;
    case kMenuKeyLeft:
        // Left closes only an open sub-menu, then sends 57 to the parent's current entry. In a
        // top-level menu it falls through to the bar.
        if (m_ParentPullDown != nullptr && m_ParentPullDown->m_OpenSubmenu == this)
        {
            qzguipulldown* parent = m_ParentPullDown;
            Close();
            if (qzguiselectorframe* parentEntry = parent->m_Group->GetAnchor())
            {
                parentEntry->SendEvent(57, nullptr);
            }
            return 1;
        }
        break;
    case kMenuKeyRight:
        // For an entry with a sub-menu, 3 runs that sub-menu's Open, which fills m_OpenSubmenu.
        // The second test therefore tells whether there is one to step into; without one the key
        // is passed on.
        if (m_OpenSubmenu == nullptr && current != nullptr)
        {
            current->SendEvent(3, nullptr);
        }
        if (m_OpenSubmenu != nullptr)
        {
            m_OpenSubmenu->SelectFirstEntry();
            return 1;
        }
        break;
    case kMenuKeyEscape:
        // A menu on a bar uses up Escape even when it is not the bar's open one. A sub-menu closes
        // just itself, leaving its parent open, and a menu with neither leaves the key unused.
        if (m_MenuBar != nullptr)
        {
            if (m_MenuBar->GetOpenPullDown() == this)
            {
                Close();
            }
            return 1;
        }
        if (m_ParentPullDown != nullptr)
        {
            qzguipulldown* parent = m_ParentPullDown;
            if (parent->m_OpenSubmenu == this)
            {
                Close();
                if (qzguiselectorframe* parentEntry = parent->m_Group->GetAnchor())
                {
                    parentEntry->SendEvent(57, nullptr);
                }
            }
            return 1;
        }
        break;
    case kMenuKeyReturn:
    case kMenuKeySpace:
        if (current != nullptr)
        {
            current->SendEvent(3, nullptr);
            current->SendEvent(4, nullptr);
            // 5 is the click that closes the menu, so it is sent only if the press opened no
            // sub-menu. Otherwise the sub-menu's first entry becomes current and the menu stays.
            if (m_OpenSubmenu == nullptr)
            {
                current->SendEvent(5, nullptr);
            }
            else
            {
                m_OpenSubmenu->SelectFirstEntry();
            }
            return 1;
        }
        break;
    default:
        break;
    }
    return PassKeyOn(key, modifiers, character);
}
