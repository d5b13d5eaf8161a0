#include "gui/base/qzguiwindow.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguimainframe.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "system/qzsyskeycodes.h"

#include <cstdint>
#include <limits>

namespace
{
constexpr int kTabKey = 263;
constexpr int kReturnKey = 269;
constexpr int kBacktabKey = 270;
constexpr int32_t kContentMaxSize = 10000000; // pixels; any screen fits
constexpr int64_t kRelativeHalf = qzguiwindow::kRelativeOne / 2;

int32_t Clamp32(int64_t value)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < kLow ? kLow : (value > kHigh ? kHigh : value));
}

// An edge as a fraction of the screen extent in units of 2^-18, rounded to nearest. 64 bits: an edge of 8192
// pixels already fills 31 bits once shifted.
int32_t ToRelative(int64_t edge, int64_t extent)
{
    return Clamp32((edge * qzguiwindow::kRelativeOne + extent / 2) / extent);
}

// The pixel edge of a relative value on a screen extent, rounded to nearest; 64 bits for the same reason.
int64_t FromRelative(int64_t extent, int32_t relative)
{
    return (extent * relative + kRelativeHalf) / qzguiwindow::kRelativeOne;
}

bool ListHas(const qzguiitemlist& list, const qzguiitem* item)
{
    return list.IndexOf(const_cast<qzguiitem*>(item)) < list.count;
}

void ListRemove(qzguiitemlist& list, const qzguiitem* item)
{
    const std::uint64_t index = list.IndexOf(const_cast<qzguiitem*>(item));
    if (index < list.count)
    {
        list.RemoveAt(index);
    }
}

qzguiframe* RootFrame()
{
    return dynamic_cast<qzguiframe*>(qzgui_Root);
}

// Scrolls the bar by the wheel: the new offset is the old one less delta steps.
void ScrollBy(qzguiitem* found, int delta, int axis)
{
    auto* bar = dynamic_cast<qzguiscrollbar*>(found);
    const auto* owner = bar != nullptr ? dynamic_cast<const qzguiframe*>(bar->GetParentItem()) : nullptr;
    if (owner == nullptr)
    {
        return;
    }
    const int64_t offset = axis == 0 ? owner->GetScrollExtent().left : owner->GetScrollExtent().top;
    bar->SetScroll(Clamp32(offset - int64_t{delta} * bar->GetStepSize()));
}
} // namespace

qzguiwindow::qzguiwindow(int style)
{
    // The focus mode first: a frame hands it to the children it has, and the parts below keep their own.
    SetFocusMode(4);
    SetWeight(0);
    SetConfined(true);
    SetConfineChildren(1);
    SetSizing(3, 3);

    if (style == 1)
    {
        m_Content = new qzguiframe;
    }
    else
    {
        m_Content = new qzguimainframe;
        m_Content->ApplySkin();
        m_Content->SetSizing(2, 2);
    }
    m_Content->SetMinSize(0, 0);
    m_Content->SetMaxSize(kContentMaxSize, kContentMaxSize);
    m_Content->SetSize(m_Content->GetWidth(), m_Content->GetHeight());
    m_Content->SetSizing(2, 2);
    qzguiframe::AddChild(m_Content, 6, qzguimargin(), 1);

    m_TitleStrip = new qzguiframe;
    m_TitleStrip->SetSizing(1, 4);
    qzguiframe::AddChild(m_TitleStrip, 7, qzguimargin(), 1);

    ApplySkin();
}

void qzguiwindow::EnsureTitleBar()
{
    if (m_TitleBar != nullptr)
    {
        return;
    }
    m_TitleBar = new qzguititlebar(this);
    m_TitleBar->SetSizing(1, 0);
    m_TitleBar->SetClipMode(1);
    m_TitleStrip->AddChild(m_TitleBar, 4, qzguimargin(), 1);

    m_TitleButtons = new qzguiframe;
    m_TitleButtons->SetSizing(4, 2);
    m_TitleBar->AddChild(m_TitleButtons, 5, qzguimargin(-6), 1);
    m_TitleButtons->SetHitMode(2);
    m_TitleButtons->SetClipMode(1);
}

void qzguiwindow::SetTitleItem(qzguiitem* item)
{
    EnsureTitleBar();
    if (m_TitleItem != nullptr)
    {
        qzguiitem* previous = m_TitleItem;
        m_TitleItem = nullptr;
        m_TitleBar->RemoveChild(previous);
        delete previous;
    }
    m_TitleItem = item;
    if (item != nullptr)
    {
        m_TitleBar->AddChild(item, 4, qzguimargin(), 1);
    }
}

void qzguiwindow::SetTitle(const qzstring& text)
{
    if (m_TitleItem != nullptr)
    {
        m_TitleItem->SetText(text);
        return;
    }
    auto* title = new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
    title->SetLayoutMode(1);
    title->SetSizing(1, 4);
    title->LayoutLines();
    SetTitleItem(title);
}

void qzguiwindow::AddCloseButton()
{
    if (m_CloseButton != nullptr)
    {
        return;
    }
    m_CloseButton = new qzguiwindowbutton(qzguiwindowbutton::kClose);
    // Cancel first, so that an owner sees the cancel while the window is still open.
    qzguiobject_Connect(m_CloseButton, 5, this, 47);
    qzguiobject_Connect(m_CloseButton, 5, this, 33);
    EnsureTitleBar();
    m_TitleButtons->AddChild(m_CloseButton, 5, qzguimargin(6), 1);
}

void qzguiwindow::AddMaximizeButton()
{
    if (m_MaximizeButton != nullptr)
    {
        return;
    }
    m_MaximizeButton = new qzguiwindowbutton(qzguiwindowbutton::kMaximize);
    qzguiobject_Connect(m_MaximizeButton, 5, this, 64);
    EnsureTitleBar();
    m_TitleButtons->AddChild(m_MaximizeButton, 4, qzguimargin(6, -3, 6, 6), 1);
}

void qzguiwindow::ApplyRelativePosition()
{
    qzguiframe* root = RootFrame();
    if (m_Relative[0] < 0 || !m_KeepsRelative || root == nullptr)
    {
        return;
    }
    const int64_t width = root->GetWidth();
    const int64_t height = root->GetHeight();
    const int64_t x0 = FromRelative(width, m_Relative[0]);
    const int64_t y0 = FromRelative(height, m_Relative[1]);
    const int64_t x1 = FromRelative(width, m_Relative[2]);
    const int64_t y1 = FromRelative(height, m_Relative[3]);
    const qzguiarea& usable = root->GetLayoutSpace();
    int64_t x = x0 > 0 ? x0 : 0;
    int64_t y = y0 > 0 ? y0 : 0;
    if (x1 > usable.width)
    {
        x -= x1 - usable.width;
    }
    if (y1 > usable.height)
    {
        y -= y1 - usable.height;
    }
    SetPlacementCode(0);
    SetMoved(1);
    SetPosition(Clamp32(x), Clamp32(y));
    // Values from a settings file may describe anything: the size stays within the usable area (the frame's
    // minimum still applies), and the window is moved inside it as Open does.
    const int64_t w = x1 - x0;
    const int64_t h = y1 - y0;
    SetSize(static_cast<int32_t>(w < 0 ? 0 : (w > usable.width ? usable.width : w)),
            static_cast<int32_t>(h < 0 ? 0 : (h > usable.height ? usable.height : h)));
    if (KeepOnScreen() != 0)
    {
        InvalidatePosition();
    }
    root->Relayout();
}

int qzguiwindow::OnMouseWheel(int delta)
{
    if (qzguiitem* bar = FindScrollBarY())
    {
        ScrollBy(bar, delta, 1);
        return 1;
    }
    if (qzguiitem* bar = FindScrollBarX())
    {
        ScrollBy(bar, delta, 0);
        return 1;
    }
    return 0;
}

void qzguiwindow::OnLeftDown()
{
    StoreDragStart();
    qzguiframe::OnLeftDown();
}

void qzguiwindow::Open()
{
    // Without a parent the base cannot show the window; it then joins neither list, where it would hold the
    // queue or the pointer while hidden.
    if (IsShown() || GetParent() == nullptr)
    {
        return;
    }
    if (m_Exclusive)
    {
        if (!ListHas(qzgui_ExclusiveWindows, this))
        {
            qzgui_ExclusiveWindows.PushBack(this);
        }
        if (qzgui_ExclusiveWindows[0] != this)
        {
            return; // waits hidden until the windows ahead of it have closed
        }
    }
    ApplyRelativePosition();
    qzguiframe::Open();
    SendEvent(59, nullptr);
    qzgui_ShowFocus = 0;
    if (IsModal() && !ListHas(qzgui_ModalWindows, this))
    {
        qzgui_ModalWindows.InsertAt(0, this);
    }
    SendEvent(57, nullptr);
    SnapToSiblings();
    if (KeepOnScreen() != 0)
    {
        InvalidatePosition();
    }
}

void qzguiwindow::Close()
{
    if (!IsShown())
    {
        return;
    }
    if (ListHas(qzgui_ExclusiveWindows, this))
    {
        ListRemove(qzgui_ExclusiveWindows, this);
        if (!qzgui_ExclusiveWindows.IsEmpty())
        {
            qzgui_ExclusiveWindows[0]->Open();
        }
    }
    SendEvent(60, nullptr);
    qzgui_ShowFocus = 0;
    qzguiframe::Close();
    if (ListHas(qzgui_ModalWindows, this))
    {
        ListRemove(qzgui_ModalWindows, this);
        if (!qzgui_ModalWindows.IsEmpty())
        {
            qzguiitem* next = qzgui_ModalWindows[0];
            next->SendEvent(59, nullptr);
            next->SendEvent(57, nullptr);
            return;
        }
    }
    // Deactivation clears the parent's record; it is still this window only when the window ignored event 60
    // (a disabled one). Derived windows, which report names of their own, are passed over.
    auto* parent = dynamic_cast<qzguiframe*>(GetParent());
    if (parent == nullptr || parent->GetActiveChildWindow() != this)
    {
        return;
    }
    for (qzguiitem* child : parent->GetAllChildren())
    {
        if (child != nullptr && child->GetTypeName() == "qzguiwindow")
        {
            child->SendEvent(59, nullptr);
            child->SendEvent(57, nullptr);
            return;
        }
    }
}

void qzguiwindow::Activate()
{
    BringToFront();
    if (IsActive())
    {
        return;
    }
    SetActive(true);
    if (auto* parent = dynamic_cast<qzguiframe*>(GetParent()))
    {
        qzguiitem* previous = parent->GetActiveChildWindow();
        if (previous != nullptr && previous != this)
        {
            previous->Deactivate();
        }
        parent->SetActiveChildWindow(this);
    }
}

void qzguiwindow::Deactivate()
{
    SetActive(false);
    auto* parent = dynamic_cast<qzguiframe*>(GetParent());
    if (parent != nullptr && parent->GetActiveChildWindow() == this)
    {
        parent->SetActiveChildWindow(nullptr);
    }
}

void qzguiwindow::OnBlink()
{
    SetActive(!IsActive());
}

bool qzguiwindow::IsMaximized() const
{
    return m_MaximizeButton != nullptr && m_MaximizeButton->GetKind() == qzguiwindowbutton::kRestore;
}

void qzguiwindow::ToggleMaximize()
{
    if (m_MaximizeButton == nullptr)
    {
        return;
    }
    if (m_MaximizeButton->GetKind() == qzguiwindowbutton::kMaximize)
    {
        m_RestoreRect = GetRect();
        const int32_t width = qzgui_Root != nullptr ? qzgui_Root->GetWidth() : GetWidth();
        const int32_t height = qzgui_Root != nullptr ? qzgui_Root->GetHeight() : GetHeight();
        SetNaturalSize(width, height);
        SetPosition(0, 0);
        UpdatePositionIfPending();
        m_MaximizeButton->SetKind(qzguiwindowbutton::kRestore);
    }
    else
    {
        SetNaturalSize(m_RestoreRect.width, m_RestoreRect.height);
        // The position rule: stored when it differs or the window stands at (0, 0).
        SetPosition(m_RestoreRect.x, m_RestoreRect.y);
        UpdatePositionIfPending();
        m_MaximizeButton->SetKind(qzguiwindowbutton::kMaximize);
    }
    m_MaximizeButton->SetState(kNormal);
}

const qzguiskin& qzguiwindow::GetSkin() const
{
    return qzguiskin_Window();
}

void qzguiwindow::SetSizing(int horizontal, int vertical)
{
    qzguiframe::SetSizing(horizontal, vertical);
    if (m_Content != nullptr && (horizontal == 4 || vertical == 4))
    {
        m_Content->SetSizing(horizontal == 4 ? 4 : m_Content->GetSizing(0),
                             vertical == 4 ? 4 : m_Content->GetSizing(1));
    }
}

void qzguiwindow::Place(int code, const qzguiarea& rect)
{
    if (GetMoved() != 0)
    {
        return; // placed or moved by hand: the layout leaves it there
    }
    qzguiframe::Place(code, rect);
    if (code < 1 || code > 3 || qzgui_Root == nullptr || GetParentItem() != qzgui_Root)
    {
        return;
    }
    // A centred window keeps its title bar below the menu bar's strip; one larger than the screen shows its left
    // edge and title bar, and what does not fit is clipped while its items keep their sizes. A window as large as
    // the screen both ways is a page of its own and may cover the bar.
    const qzguiarea& r = GetRect();
    const bool page = r.width >= rect.width && r.height >= rect.height;
    const int32_t roomTop = rect.y + rect.height - (page ? 0 : qzgui_MenuStripHeight());
    const int32_t x = r.width > rect.width ? rect.x : r.x;
    const int32_t y = r.y + r.height > roomTop ? roomTop - r.height : r.y;
    if (x != r.x || y != r.y)
    {
        SetPosition(x, y);
    }
}

void qzguiwindow::UpdateOrigin()
{
    qzguiframe::UpdateOrigin();
    const qzguiitem* root = qzgui_Root;
    if (!m_KeepsRelative || root == nullptr)
    {
        return;
    }
    const int64_t width = root->GetWidth();
    const int64_t height = root->GetHeight();
    // A screen of no extent (a minimised program window) has no fractions; the last ones stay.
    if (width <= 0 || height <= 0)
    {
        return;
    }
    const qzguiarea& r = GetRect();
    m_Relative[0] = ToRelative(r.x, width);
    m_Relative[1] = ToRelative(r.y, height);
    m_Relative[2] = ToRelative(int64_t{r.x} + r.width, width);
    m_Relative[3] = ToRelative(int64_t{r.y} + r.height, height);
}

int qzguiwindow::OnKeyDown(int key, int modifiers, int /*character*/)
{
    const int notHandled = IsModal() ? 3 : 0;
    if (modifiers != 0)
    {
        return notHandled;
    }
    switch (key)
    {
    case kKeyEscape:
        if (m_CloseButton != nullptr)
        {
            m_CloseButton->SendEvent(5, nullptr);
        }
        return 1;
    case kTabKey:
    case kBacktabKey:
    {
        const int direction = key == kTabKey ? 1 : -1;
        qzguiitem* focus = qzgui_Focus;
        if (focus == this)
        {
            FocusFirstInside(direction);
        }
        else if (focus != nullptr)
        {
            focus->SendEvent(58, nullptr);
            focus->FocusNext(direction);
        }
        return 2;
    }
    case kReturnKey:
        if (qzguiitem* button = FindDefaultButton(0))
        {
            button->SendEvent(5, nullptr);
            return 1;
        }
        return notHandled;
    default:
        return notHandled;
    }
}

void qzguiwindow::EnableScrollBars()
{
    m_Content->EnableScrollBars();
}

void qzguiwindow::EnableScrollBarX()
{
    m_Content->EnableScrollBarX();
}

void qzguiwindow::EnableScrollBarY()
{
    m_Content->EnableScrollBarY();
}

void qzguiwindow::AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    m_Content->AddChild(item, code, margin, weight);
}

void qzguiwindow_Install()
{
    qzgui_SetViewWindowPlacer(
        [](qzguiitem* item)
        {
            if (auto* window = dynamic_cast<qzguiwindow*>(item))
            {
                window->ApplyRelativePosition();
            }
        });
}
