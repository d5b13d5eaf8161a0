#include "gui/widgets/qzguilistboxpulldown.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"

namespace
{
constexpr int kPullDownKeyEscape = 260;
constexpr int kPullDownKeyReturn = 269;

// Placement codes beside the list box: below and above it left-aligned, left of it centred.
constexpr int kPullDownBelow = 27;
constexpr int kPullDownAbove = 30;
constexpr int kPullDownLeft = 20;
} // namespace

qzguilistboxpulldown::qzguilistboxpulldown(qzguilistbox* owner)
    : m_Owner(owner)
{
    SetSizing(2, 4);
    // Single selection; a press selects and hovering highlights, and the keyboard focus stays with the list box.
    m_List = new qzguiselectorlist(0, 1, 1);
    m_List->SetSizing(2, 4);
    AddChild(m_List, 12, {}, 1);
    if (owner != nullptr)
    {
        qzguiobject_ConnectWith(m_List, 36, owner, 36, this);
    }
    ApplySkin();
    SetPopup(true);
}

qzguilistboxpulldown::~qzguilistboxpulldown() = default;

const qzguiskin& qzguilistboxpulldown::GetSkin() const
{
    return qzguiskin_ListBoxPullDown();
}

void qzguilistboxpulldown::Open()
{
    m_List->GetGroup()->UpdateLooks();
    qzguiframe::Open();
    // The list box opens it once while building itself, hidden, with nothing yet to be placed beside.
    if (m_Owner == nullptr || !IsShown() || !m_Owner->IsShown())
    {
        return;
    }
    // Its own size first: every placement beside the box and every screen check needs it.
    Relayout();
    m_Trying = true;
    if (PlaceBeside(kPullDownBelow) != 0 && PlaceBeside(kPullDownAbove) != 0)
    {
        PlaceBeside(kPullDownLeft);
    }
    m_Trying = false;
    // The screen check moved the rectangle alone; the entries follow now, so that the pointer finds them where
    // they are drawn before the next frame step.
    InvalidatePosition();
    Relayout();
}

void qzguilistboxpulldown::Place(int code, const qzguiarea& rect)
{
    qzguiframe::Place(code, rect);
    if (IsShown() && !m_Trying && KeepOnScreen() != 0)
    {
        InvalidatePosition();
    }
}

int qzguilistboxpulldown::PlaceBeside(int code)
{
    SetPlacementCode(code);
    m_Owner->InvalidatePlacement();
    m_Owner->Relayout();
    UpdateOrigin();
    return KeepOnScreen();
}

int qzguilistboxpulldown::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0 && (key == kPullDownKeyEscape || key == kPullDownKeyReturn))
    {
        SendEvent(33, nullptr);
        return 1;
    }
    return m_Owner != nullptr ? m_Owner->OnKeyDown(key, modifiers, character) : 0;
}
