#include "gui/widgets/qzguitabframe.h"

#include "gui/base/qzguiobject.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguiupframe.h"

namespace
{
constexpr int kPanelMode = 1;
// The tab row stands this far out above the page area's top edge.
const qzguimargin kTabRowMargin{12, 12, -16, 4};
const qzguimargin kPageAreaMargin{0, 0, 12, 0};
const qzguimargin kLastTabPadding{0, 4, 0, 0};
} // namespace

qzguitabframe::qzguitabframe(int mode)
    : m_Mode(mode)
{
    SetSizing(3, 3);
    SetFocusMode(0);
    m_TabRow = new qzguiframe;
    m_TabRow->SetSizing(4, 4);
    if (mode == kPanelMode)
    {
        m_PageArea = new qzguiupframe;
        m_PageArea->SetSizing(2, 2);
        m_PageArea->AddChild(m_TabRow, 12, kTabRowMargin, 1);
        m_TabRow->SetClipMode(1);
        AddChild(m_PageArea, 2, kPageAreaMargin, 1);
    }
    else
    {
        m_PageArea = new qzguiframe;
        AddChild(m_TabRow, 7, qzguimargin(), 1);
        m_TabRow->SetClipMode(1);
    }
}

qzguitabframe::~qzguitabframe()
{
    // The tab bar's page area is not in the frame tree.
    if (m_Mode != kPanelMode)
    {
        delete m_PageArea;
    }
}

void qzguitabframe::AddTab(const qzstring& title, qzguiitem* page, const qzguimargin& margins)
{
    RegisterPage(new qzguitab(title), page, margins);
}

void qzguitabframe::RegisterPage(qzguitab* tab, qzguiitem* page, const qzguimargin& margins)
{
    if (page != nullptr)
    {
        m_Pages.PushBack(page);
        m_PageArea->AddChild(page, 12, margins, 1);
        page->Close();
    }
    if (tab == nullptr)
    {
        return;
    }
    m_Tabs.PushBack(tab);
    m_TabRow->AddChild(tab, 4, qzguimargin(), 1);
    qzguiobject_ConnectWith(tab, 5, this, 36, tab);
    qzguiobject_ConnectWith(tab, 49, this, 49, tab);
    qzguiobject_ConnectWith(tab, 48, this, 48, tab);
    if (m_Tabs.count == 1)
    {
        tab->SetBaseVariant(qzguitab::kOnly);
        tab->SetSkinElement(qzguitab::kOnly);
        return;
    }
    for (qzguitab* each : m_Tabs)
    {
        each->SetBaseVariant(qzguitab::kMiddle);
    }
    m_Tabs[0]->SetBaseVariant(qzguitab::kFirst);
    m_Tabs.Back()->SetBaseVariant(qzguitab::kLast);
    for (qzguitab* each : m_Tabs)
    {
        const bool selected = each == m_CurrentTab;
        each->SetSkinElement(each->GetBaseVariant() + (selected ? qzguitab::kSelected : 0));
    }
    m_Tabs.Back()->SetExtraPadding(kLastTabPadding);
}

void qzguitabframe::OnChildEvent(qzguiobject* sender)
{
    for (uint64_t i = 0; i < m_Tabs.count; ++i)
    {
        if (m_Tabs[i] == sender)
        {
            Select(i);
            return;
        }
    }
}

void qzguitabframe::Select(uint64_t index)
{
    if (m_CurrentTab != nullptr)
    {
        m_CurrentTab->SendEvent(58, nullptr);
    }
    for (qzguitab* tab : m_Tabs)
    {
        tab->SetSkinElement(tab->GetBaseVariant());
        // A tab keeps its own focus mode only while selected. One already parked holds 0, which must not
        // overwrite the mode it had: else a tab selected a second time could never take the focus again.
        if (!tab->IsFocusParked())
        {
            tab->SetSavedFocusMode(tab->GetFocusMode());
            tab->SetFocusParked(true);
        }
        tab->SetFocusMode(0);
    }
    qzguitab* tab = m_Tabs[index];
    tab->SetSkinElement(tab->GetBaseVariant() + qzguitab::kSelected);
    tab->SetFocusMode(tab->GetSavedFocusMode());
    tab->SetFocusParked(false);
    tab->SendEvent(57, nullptr);
    m_CurrentTab = tab;
    if (index < m_Pages.count)
    {
        if (m_CurrentPage != nullptr)
        {
            m_CurrentPage->Close();
        }
        m_CurrentPage = m_Pages[index];
        m_CurrentPage->Open();
    }
    m_CurrentIndex = static_cast<int32_t>(index);
}

void qzguitabframe::Step(int direction)
{
    // Before the owner has selected a tab there is nothing to step from.
    if (m_CurrentTab == nullptr || m_CurrentIndex < 0 || m_Tabs.IsEmpty())
    {
        return;
    }
    m_CurrentTab->SendEvent(58, nullptr);
    const auto count = static_cast<int64_t>(m_Tabs.count);
    const int64_t start = m_CurrentIndex;
    int64_t index = start;
    do
    {
        index = (index + direction + count) % count;
        const qzguitab* tab = m_Tabs[static_cast<uint64_t>(index)];
        if (tab->IsShown() && tab->GetState() != kDisabled)
        {
            break;
        }
    } while (index != start);
    SendEvent(36, m_Tabs[static_cast<uint64_t>(index)]);
}

void qzguitabframe::LayoutAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    if (m_Mode != kPanelMode || GetSizeCount(axis) <= 0)
    {
        qzguiframe::LayoutAxis(axis);
        return;
    }
    m_PageArea->SetSizing(2, 2);
    qzguiframe::LayoutAxis(axis);
    // A stretched page area is measured afresh: grown from its stretched extent it would never give back the room.
    if (IsStretched(axis))
    {
        m_PageLeast[axis] = 0;
        m_PageArea->SetMinSize(m_PageLeast[0], m_PageLeast[1]);
        m_PageArea->SetSize(axis == 0 ? 0 : m_PageArea->GetWidth(), axis == 0 ? m_PageArea->GetHeight() : 0);
    }
    // The page area, growing only, takes the extent of each page in turn, the shown one included.
    if (m_CurrentPage != nullptr)
    {
        m_PageArea->RemoveFromLayoutList(m_CurrentPage);
    }
    for (qzguiitem* page : m_Pages)
    {
        m_PageArea->AddToLayoutList(page);
        MeasurePageArea(axis);
        m_PageArea->RemoveFromLayoutList(page);
    }
    if (m_CurrentPage != nullptr && m_CurrentPage->IsShown())
    {
        m_PageArea->AddToLayoutList(m_CurrentPage);
    }
    // Fixed now, the page area keeps its size when pages are switched; the frame fits around it. Where the frame's
    // parent stretches it, the page area fills it instead, never below the largest page.
    if (IsStretched(axis))
    {
        m_PageLeast[axis] = axis == 0 ? m_PageArea->GetWidth() : m_PageArea->GetHeight();
        m_PageArea->SetMinSize(m_PageLeast[0], m_PageLeast[1]);
    }
    m_PageArea->SetSizing(IsStretched(0) ? 1 : 0, IsStretched(1) ? 1 : 0);
    PlaceAxis(axis);
}

bool qzguitabframe::IsStretched(int axis) const
{
    return GetSizing(axis) == 1 || GetSizing(axis) == 2;
}

void qzguitabframe::MeasurePageArea(int axis)
{
    // Asked while fixed, the page area's pending layout stays its own instead of climbing to this frame again.
    m_PageArea->SetSizing(0, 0);
    m_PageArea->InvalidateAxis(axis);
    m_PageArea->SetSizing(2, 2);
    m_PageArea->LayoutAxis(axis);
}

void qzguitabframe::PlaceAxis(int axis)
{
    for (qzguiitem* page : m_Pages)
    {
        page->PlaceAxis(axis);
    }
    qzguiframe::PlaceAxis(axis);
}
