/*
 * Builds the titles and pull-downs of the main menu and drives them from events and keys. A
 * title's event 3 raises 32 on its pull-down, and m_OpenPullDown tells the rest of the code
 * whether a menu is open. Changes of the title group and events 18 of the bar or its titles both
 * reach OnChildEvent as 36, told apart by the sender. The static building calls work on the
 * current bar or the bar given and add to its last menu, so a menu must be added before its
 * entries.
 */
#include "gui/dialogs/qzguimenubar.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenuselector.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguiselectablegroup.h"

namespace
{
constexpr int kBarKeyUp = 256;
constexpr int kBarKeyDown = 257;
constexpr int kBarKeyLeft = 258;
constexpr int kBarKeyRight = 259;
constexpr int kBarKeyEscape = 260;
constexpr int kBarKeyTab = 263;
constexpr int kBarKeyReturn = 269;
constexpr int kBarKeyBackTab = 270;
constexpr int kBarKeyAlt = 2048; // Alt pressed and released alone

// Not owned. Null until SetCurrent is called, and the static AddMenu and AddMenuItem then do
// nothing.
qzguimenubar* g_Current = nullptr;

// The first title becomes current unless it is already.
void SelectFirstTitle(qzguiselectablegroup* group)
{
    const auto& members = group->GetMembers();
    if (!members.IsEmpty() && group->GetAnchor() != members[0])
    {
        group->Select(members[0]);
    }
}
} // namespace

qzguimenubar::qzguimenubar()
    : qzguitoolbar(false)
{
    SetSizing(1, 4);
    m_TitleGroup = new qzguiselectablegroup(1, 1);
    AttachChild(m_TitleGroup);
    m_TitleGroup->SetParent(this);
    // The group is passed as sender, which leads to the first branch of OnChildEvent.
    qzguiobject_ConnectWith(m_TitleGroup, 36, this, 36, m_TitleGroup);
    qzguiobject_Connect(this, 18, this, 60);
    ApplySkin();
    SetSizing(1, 4);
    SetFocusMode(1);
}

qzguimenubar::~qzguimenubar()
{
    // Another bar may have become current in the meantime; its registration must survive this
    // one's deletion.
    if (g_Current == this)
    {
        g_Current = nullptr;
    }
}

const qzguiskin& qzguimenubar::GetSkin() const
{
    return qzguiskin_MenuBar();
}

qzguimenubar* qzguimenubar::GetCurrent()
{
    return g_Current;
}

void qzguimenubar::SetCurrent(qzguimenubar* bar)
{
    g_Current = bar;
}

void qzguimenubar::Show()
{
    qzguitoolbar::Show();
    BringToFront();
}

qzguitext* qzguimenubar::MakeText(const qzstring& text) const
{
    auto* item = new qzguitext(text, 0, m_FontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    // Measured while it may size itself, then kept at that size.
    item->SetLayoutMode(0);
    item->SetSizing(4, 4);
    item->LayoutLines();
    item->SetNaturalSize(item->GetWidth(), item->GetHeight());
    item->SetSizing(0, 0);
    return item;
}

qzguipulldown* qzguimenubar::AddMenu(const qzstring& title, int kind)
{
    return g_Current != nullptr ? g_Current->AddMenuHere(title, kind) : nullptr;
}

qzguipulldown* qzguimenubar::AddMenuHere(const qzstring& title, int kind)
{
    auto* titleFrame = new qzguimenuselector(0);
    m_TitleGroup->AddMember(titleFrame);
    titleFrame->SetClipMode(1);
    AddChild(titleFrame, 4, {}, 1);

    const int f = m_FontSize;
    // Padding grows with the font size in whole pixels: size 14 gives 14 / 2 + 2 = 9 at the sides
    // and 14 / 4 + 2 = 5 above and below.
    const int across = f / 2 + 2;
    const int up = f / 4 + 2;
    titleFrame->AddChild(MakeText(title), 4, {across, across, up, up}, 1);
    titleFrame->SetFocusMode(0);

    auto* menu = new qzguipulldown(kind);
    m_LastMenu = menu;
    menu->SetParentPullDown(nullptr);
    menu->SetMenuBar(this);
    m_Menus.PushBack(menu);
    titleFrame->AddChild(menu, 27, {}, 1);
    // A new menu starts hidden, although its title is already shown.
    menu->Close();

    qzguiobject_Connect(titleFrame, 3, menu, 32);
    // The sender passed is the bar, not the title, so this reaches the second branch of
    // OnChildEvent.
    qzguiobject_ConnectWith(titleFrame, 18, this, 36, this);
    // Event 50 selects the title through its group, and the group's change then moves an open menu
    // along.
    qzguiobject_Connect(titleFrame, 17, titleFrame, 50);
    qzguiobject_Connect(titleFrame, 19, titleFrame, 50);
    qzguiobject_ConnectWith(this, 18, this, 36, this);
    InvalidateLayout();
    return menu;
}

qzguitext* qzguimenubar::AddMenuEntry(qzguimenubar* bar, const qzstring& text, qzguiitem* left,
                                      const qzstring& rightText)
{
    if (bar == nullptr || bar->m_LastMenu == nullptr)
    {
        return nullptr;
    }
    qzguitext* item = bar->MakeText(text);
    bar->m_LastMenu->AddEntry(item, left, rightText);
    return item;
}

void qzguimenubar::AddMenuItem(const qzstring& caption)
{
    qzguipulldown* menu = g_Current != nullptr ? g_Current->m_LastMenu : nullptr;
    if (menu == nullptr)
    {
        return;
    }
    auto* line = new qzguipulldownselector(0);
    line->SetNaturalSize(10, 10);
    line->SetSizing(2, 4);
    line->SetFocusMode(0);
    // The line goes onto the pull-down that the menu reports as current, while the menu itself
    // records it as its last entry.
    menu->GetCurrentPullDown()->AddChild(line, 7, {}, 1);
    line->AddChild(new qzguitext(caption, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 1, {6, 6, 3, 3}, 1);
    menu->SetLastEntry(line);
    line->SendEvent(35, nullptr);
}

void qzguimenubar::OnChildEvent(qzguiobject* sender)
{
    if (sender == m_TitleGroup)
    {
        qzguiselectorframe* title = m_TitleGroup->GetAnchor();
        if (m_OpenPullDown != nullptr && title != nullptr)
        {
            // Event 3 can replace m_OpenPullDown, so the old menu is remembered first. Moving from
            // title A to title B makes B's menu the open one and then sends A's 33; if the open
            // menu is still the same, it is not closed.
            qzguipulldown* before = m_OpenPullDown;
            title->SendEvent(3, nullptr);
            if (m_OpenPullDown != before)
            {
                before->SendEvent(33, nullptr);
            }
        }
        return;
    }
    // Ignored while a menu is open, so the bar stays active and keeps its title as long as one is
    // showing. Otherwise the bar goes inactive and its title selection is cleared.
    if (sender == this && m_OpenPullDown == nullptr)
    {
        SetActive(false);
        m_TitleGroup->SendEvent(56, nullptr);
        SendEvent(58, nullptr);
    }
}

int qzguimenubar::OnKeyDown(int key, int modifiers, int /*character*/)
{
    if (modifiers != 0)
    {
        return 0;
    }
    qzguiselectorframe* title = m_TitleGroup->GetAnchor();
    switch (key)
    {
    // Each press does one of three things: it closes the open menu, else gives up the selected
    // title, else selects the first title and takes the focus. The order matters, since an open
    // menu normally has a selected title too.
    case kBarKeyAlt:
        if (m_OpenPullDown != nullptr)
        {
            m_OpenPullDown->SendEvent(33, nullptr);
        }
        else if (title != nullptr)
        {
            title->SendEvent(51, nullptr);
            SendEvent(60, nullptr);
        }
        else
        {
            SelectFirstTitle(m_TitleGroup);
            SendEvent(59, nullptr);
            SendEvent(57, nullptr);
        }
        return 1;
    // Leaves by the same steps as Alt but never enters the bar; the key counts as handled even
    // with no title selected.
    case kBarKeyEscape:
        if (m_OpenPullDown != nullptr)
        {
            m_OpenPullDown->SendEvent(33, nullptr);
        }
        else
        {
            if (title != nullptr)
            {
                title->SendEvent(51, nullptr);
            }
            SendEvent(60, nullptr);
            SendEvent(58, nullptr);
        }
        return 1;
    case kBarKeyDown:
    case kBarKeyReturn:
    case kBarKeyUp:
        // With a menu already open, or no title to open one from, the key is reported as
        // unhandled.
        if (m_OpenPullDown != nullptr || title == nullptr)
        {
            return 0;
        }
        title->SendEvent(3, nullptr);
        // Tested again because only the pull-down's answer to event 3 sets m_OpenPullDown. Down
        // and Return stop at the first entry; Up starts there too and then sends 40.
        if (m_OpenPullDown != nullptr)
        {
            m_OpenPullDown->SelectFirstEntry();
            if (key == kBarKeyUp)
            {
                m_OpenPullDown->SendEvent(40, nullptr);
            }
        }
        return 1;
    case kBarKeyLeft:
    case kBarKeyBackTab:
    case kBarKeyRight:
    case kBarKeyTab:
    {
        // Read before stepping, because the group's change runs OnChildEvent, which may swap the
        // open menu. If Right moves from an open first menu to the second, the second's first
        // entry is selected; with none open only the title changes.
        const bool wasOpen = m_OpenPullDown != nullptr;
        m_TitleGroup->SendEvent(key == kBarKeyLeft || key == kBarKeyBackTab ? 48 : 49, nullptr);
        if (wasOpen && m_OpenPullDown != nullptr)
        {
            m_OpenPullDown->SelectFirstEntry();
        }
        return 1;
    }
    default:
        return 0;
    }
}
