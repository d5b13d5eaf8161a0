/*
 * Holds child items, divides its space among them, and passes drawing, hit tests, keys and state
 * changes on to them. Children are kept in m_All; shown ones are also entered in a layout list,
 * which shares the flow space, or an overlay list, which is placed over the content rectangle and
 * uses none of it. Relayout sizes the width, then the height, then sets positions, and afterwards
 * goes down into the children. While sizing, PlaceAxis measures the children and AdjustToContent
 * turns the shortage or surplus into a new frame size or, where there is a scroll bar, a new
 * scroll range. Sizing and placing run against pending counts, so calling them with nothing
 * pending does no work.
 */
#include "gui/base/qzguiframe.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_log.h"
#include "gui/base/qzgui_state.h"
#include "gui/widgets/qzguiscrollbar.h"

#include <utility>

namespace
{
// Shared by all frames and empty until qzguiframe_SetScrollBarMaker is called; EnableScrollBar
// logs a message and goes on without a bar when it is empty.
qzfunction<qzguiscrollbar*(qzguiframe*, int)> g_ScrollBarMaker;
constexpr int kArrowUp = 256;
constexpr int kArrowDown = 257;
constexpr int kArrowLeft = 258;
constexpr int kArrowRight = 259;
constexpr int kFrameSpaceKey = 303;
constexpr int kAltAlone = 2048;

// Items with these codes are placed against the content rectangle and take no flow space. The
// scroll bars, inserted with codes 26 and 23, fall in this range, so scrolling the layout space
// does not move them.
bool IsOverlayCode(int32_t code)
{
    return (code >= 8 && code <= 11) || (code >= 20 && code <= 36);
}

// Direction in which a child uses up space: 1 shares the width (side by side), 2 shares the height
// (stacked), 3 fills both, 0 takes no part. PlaceAxis reads it from the first layout child that
// has one to tell the flow axis from the cross axis.
int32_t FlowOf(int32_t code)
{
    if (code == 4 || code == 5 || (code >= 16 && code <= 19))
    {
        return 1;
    }
    if (code == 6 || code == 7 || (code >= 12 && code <= 15))
    {
        return 2;
    }
    return code >= 1 && code <= 3 ? 3 : 0;
}

bool IsOneOf(int32_t mode, std::initializer_list<int32_t> modes)
{
    for (int32_t m : modes)
    {
        if (m == mode)
        {
            return true;
        }
    }
    return false;
}

// An index at or beyond count means not found, so removing an absent item does nothing.
// OnChildHidden relies on this, as a child is in some of the lists but not in all.
void RemoveFirst(qzguiitemlist& list, const qzguiitem* item)
{
    const std::uint64_t index = list.IndexOf(const_cast<qzguiitem*>(item));
    if (index < list.count)
    {
        list.RemoveAt(index);
    }
}

// A hit test reports a miss by answering with the root, not with null.
bool IsHit(const qzguiitem* answer)
{
    return answer != qzgui_Root;
}

// The whole screen: the root's rectangle, or no limit before there is a root.
qzguiarea ScreenRect(bool outer)
{
    if (qzgui_Root == nullptr)
    {
        // The corner at -2^30 with an extent of 2^31 - 1 puts the far edge at 1073741823, so
        // corner plus extent still fits in 32 bits.
        return {-1073741824, -1073741824, 2147483647, 2147483647};
    }
    return outer ? qzgui_Root->GetOuterRect() : qzgui_Root->GetAbsoluteRect();
}
} // namespace

qzguiframe::qzguiframe()
{
    // Mode 2 on both axes: the frame grows when its content needs more, does not shrink with it,
    // and may be stretched by its parent.
    SetSizing(2, 2);
    UpdateContentRect();
}

qzguiframe::~qzguiframe() = default;

void qzguiframe::DeleteAllChildren()
{
    // Popups are closed while m_All still lists the children; after the swap below the walk in
    // OnClosed would find nobody.
    OnClosed();
    m_Overlay.Clear();
    m_Layout.Clear();
    m_Snap.Clear();
    m_Tab.Clear();
    // Has to come before ForgetScrolling, which clears the pointers used here.
    ReleaseScrollBars();
    // Taken out of the list first: a child's destructor never finds itself half listed.
    qzguiitemlist children;
    children.Swap(m_All);
    for (qzguiitem* child : children)
    {
        DetachChild(child);
        delete child;
    }
    m_MenuBar = nullptr;
    m_ActiveChildWindow = nullptr;
    m_Nested = nullptr;
    ForgetScrolling();
}

// Enters a shown child in the working lists. Nothing here checks for an existing entry, so a
// second call needs an OnChildHidden in between or the child is listed twice.
void qzguiframe::OnChildShown(qzguiitem* item)
{
    if (!item->IsShown())
    {
        return;
    }
    if (item->IsPopup() || IsOverlayCode(item->m_PlacementCode))
    {
        m_Overlay.PushBack(item);
    }
    else
    {
        m_Layout.PushBack(item);
    }
    // A popup frame keeps no snap or tab entries, so FocusFirstInside finds nothing in it through
    // this path.
    if (!IsPopup())
    {
        if (!item->m_SnapMargin.IsZero())
        {
            m_Snap.PushBack(item);
        }
        m_Tab.PushBack(item);
    }
    InvalidateLayout();
}

// Puts the working lists back in the order of m_All, since showing a child appends it at the end.
// With A, B, C in m_All and C, A in the layout list, the result is A, C.
void qzguiframe::RestoreChildOrder()
{
    for (qzguiitemlist* list : {&m_Overlay, &m_Layout, &m_Snap, &m_Tab})
    {
        qzguiitemlist ordered;
        for (qzguiitem* child : m_All)
        {
            if (list->IndexOf(child) < list->count)
            {
                ordered.PushBack(child);
            }
        }
        // The counts differ when the list holds an entry that m_All lacks, or holds one twice. The
        // rebuilt list would drop that entry, so the old list is kept.
        if (ordered.count == list->count)
        {
            *list = std::move(ordered);
        }
    }
    InvalidateLayout();
}

void qzguiframe::OnChildHidden(qzguiitem* item)
{
    RemoveFirst(m_Overlay, item);
    RemoveFirst(m_Layout, item);
    RemoveFirst(m_Snap, item);
    RemoveFirst(m_Tab, item);
    InvalidateLayout();
}

// Drops every reference to the item by comparing pointers, without calling into it, so unlike
// RemoveChild it neither closes nor detaches the item.
void qzguiframe::ForgetChild(const qzguiitem* item)
{
    bool held = false;
    for (qzguiitemlist* list : {&m_All, &m_Overlay, &m_Layout, &m_Snap, &m_Tab})
    {
        // Runs from the end, so that RemoveAt does not shift entries still to be looked at.
        for (std::uint64_t i = list->count; i-- > 0;)
        {
            if ((*list)[i] == item)
            {
                list->RemoveAt(i);
                held = true;
            }
        }
    }
    for (qzguiitem** named : {&m_MenuBar, &m_ActiveChildWindow})
    {
        if (*named == item)
        {
            *named = nullptr;
        }
    }
    if (m_Nested == item)
    {
        m_Nested = nullptr;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        qzguiscrollbar*& bar = axis == 0 ? m_ScrollBarX : m_ScrollBarY;
        if (bar != nullptr && static_cast<const qzguiitem*>(bar) == item)
        {
            bar = nullptr;
            m_ScrollRange[axis] = 0;
        }
    }
    if (held)
    {
        InvalidateLayout();
    }
}

// Lists one of this frame's own children for the flow, at most once; null and other frames' items
// are ignored. Neither this nor RemoveFromLayoutList asks for a new layout, so that is up to the
// caller.
void qzguiframe::AddToLayoutList(qzguiitem* item)
{
    if (item != nullptr && item->GetParent() == this && m_Layout.IndexOf(item) >= m_Layout.count)
    {
        m_Layout.PushBack(item);
    }
}

void qzguiframe::RemoveFromLayoutList(qzguiitem* item)
{
    RemoveFirst(m_Layout, item);
}

void qzguiframe::SortTabOrder()
{
    if (m_Tab.GetCount() < 2)
    {
        return;
    }
    m_Tab.Sort(qzguiframe_CompareTabOrder);
}

// The sums are 64-bit so that y + height cannot overflow. Top edges must match exactly before x
// counts: an item at y 10 with height 20 (top 30) goes before one at y 15 with height 5 (top 20),
// wherever they are across.
int qzguiframe_CompareTabOrder(const qzguiitem* a, const qzguiitem* b)
{
    // Reading order: the higher top edge first (y grows upwards), then the smaller x.
    const int64_t topA = int64_t{a->GetRect().y} + a->GetRect().height;
    const int64_t topB = int64_t{b->GetRect().y} + b->GetRect().height;
    if (topA != topB)
    {
        return topA > topB ? -1 : 1;
    }
    const int32_t xA = a->GetRect().x;
    const int32_t xB = b->GetRect().x;
    return xA < xB ? -1 : (xA > xB ? 1 : 0);
}

// Moves an item here from whatever parent it has, bypassing the nested frame that AddChild would
// pass it to.
void qzguiframe::InsertLayoutChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    if (qzguiobject* parent = item->GetParent())
    {
        // A frame also keeps the item in its own lists, which RemoveChild clears; for another kind
        // of parent the plain detach is enough.
        if (auto* frame = dynamic_cast<qzguiframe*>(parent))
        {
            frame->RemoveChild(item);
        }
        else
        {
            parent->DetachChild(item);
        }
    }
    AttachChild(item);
    m_All.PushBack(item);
    item->m_Weight = weight;
    // Worked out from the base margin each time, so setting it here after AddChild already did so
    // does not add the margin twice.
    item->m_LayoutMargin = item->m_BaseMargin + margin;
    item->m_PlacementCode = code;
    item->m_Flow = FlowOf(code);
    // Comes last because OnChildShown picks the item's list from the placement code set above.
    item->Open();
}

// Adds a child to the flow. One frame can share out only one direction, so a child that turns the
// other way opens a nested frame, which then receives that child and all later ones given to
// AddChild. Afterwards such a child's parent is the nested frame, not this one.
void qzguiframe::AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    item->m_Weight = weight;
    item->m_PlacementCode = code;
    item->m_Flow = FlowOf(code);
    item->m_LayoutMargin = item->m_BaseMargin + margin;
    if (m_Nested != nullptr)
    {
        m_Nested->AddChild(item, code, margin, weight);
        return;
    }
    if (m_Layout.IsEmpty() || weight == 0)
    {
        InsertLayoutChild(item, code, margin, weight);
        return;
    }
    // These codes do not belong to either direction, so they cannot open a nested frame; their
    // weight is forced to 1 whatever was passed.
    if (code == 0 || code == 3 || (code >= 20 && code <= 36))
    {
        InsertLayoutChild(item, code, margin, 1);
        return;
    }
    // Only the last layout child is compared. After a child with code 6 (flow 2), one with code 4
    // (flow 1) turns, while another with code 7 does not. A last child of weight 0 takes no space
    // and so causes no turn.
    const qzguiitem* last = m_Layout.Back();
    const bool turns =
        last->m_Weight != 0 && ((item->m_Flow == 1 && last->m_Flow == 2) || (item->m_Flow == 2 && last->m_Flow == 1));
    if (!turns)
    {
        InsertLayoutChild(item, code, margin, weight);
        return;
    }
    // The first child of the other direction opens a frame that takes the rest of the space and every later child.
    qzguiframe* nested = CreateNestedFrame();
    // The nested frame competes for space along this frame's flow, which is the height when the
    // new item runs across. It takes over the item's natural size there, because DistributeFlow
    // shares space in proportion to it.
    if (item->m_Flow == 1)
    {
        nested->m_NaturalHeight = item->m_NaturalHeight;
    }
    else
    {
        nested->m_NaturalWidth = item->m_NaturalWidth;
    }
    // Code 2 gives flow 3, filling both directions, and the weight of 1 makes it take flow space.
    InsertLayoutChild(nested, 2, {}, 1);
    m_Nested = nested;
    nested->AddChild(item, code, margin, weight);
}

// Adds a child that takes no flow space and has no say in the flow direction. It is not opened
// here and is not taken out of an earlier parent, so the item should arrive without one.
void qzguiframe::AddFreeChild(qzguiitem* item, int code, const qzguimargin& margin)
{
    AttachChild(item);
    m_All.PushBack(item);
    item->m_Weight = 0;
    item->m_LayoutMargin = item->m_BaseMargin + margin;
    item->m_PlacementCode = code;
    item->m_Flow = 0;
}

void qzguiframe::SetMenuBar(qzguiitem* item)
{
    AddChild(item, 7, {}, 1);
    m_MenuBar = item;
}

// Takes the child out without deleting it; the caller has to see to it from then on.
void qzguiframe::RemoveChild(qzguiitem* item)
{
    item->Close();
    DetachChild(item);
    RemoveFirst(m_All, item);
    OnChildHidden(item);
}

void qzguiframe::DrawChildren()
{
    if (!IsShown())
    {
        return;
    }
    // Last to first in each list, so that the first entry ends on top; popups wait for the popup pass.
    const auto drawLayer = [](const qzguiitemlist& list, bool background)
    {
        for (std::uint64_t i = list.count; i-- > 0;)
        {
            qzguiitem* child = list[i];
            // Code 3 marks a background child, drawn under the others of its list.
            if ((child->m_PlacementCode == 3) == background)
            {
                child->DrawLayer(false);
            }
        }
    };
    // From back to front. HitTest asks the same groups in the reverse order and walks each list
    // forwards, so the item seen on top is the one that answers; change both together.
    drawLayer(m_Overlay, true);
    drawLayer(m_Layout, true);
    drawLayer(m_Layout, false);
    drawLayer(m_Overlay, false);
}

// Takes up the difference between what the content needs and what it has; a positive delta means
// too little room. Resizing goes through SetSize, which calls PlaceAxis again if the size really
// changed, so this repeats until the delta is 0 or the size stays put.
void qzguiframe::AdjustToContent(int delta, int axis)
{
    if (delta == 0)
    {
        return;
    }
    // With a scroll bar the frame keeps its size and the difference goes into the scroll range
    // instead.
    if (axis == 0 && m_ScrollBarX != nullptr)
    {
        AdjustScrollRangeX(delta);
        return;
    }
    if (axis != 0 && m_ScrollBarY != nullptr)
    {
        AdjustScrollRangeY(delta);
        return;
    }
    const int32_t mode = m_Sizing[axis != 0 ? 1 : 0];
    // Modes 2, 3 and 6 only grow, mode 4 follows the content both ways. At width 100 and a delta
    // of -30, mode 4 goes to 70 and mode 2 stays at 100.
    if ((delta > 0 && IsOneOf(mode, {2, 3, 6})) || mode == 4)
    {
        SetAxisExtent(axis, (axis == 0 ? m_Rect.width : m_Rect.height) + delta);
    }
}

// Brings stretchable overlay children to the content extent, which does not include the scroll
// range. Unlike StretchCrossAxis it also shrinks those that are too large.
void qzguiframe::StretchOverlayChildren(int axis)
{
    const int32_t extent = GetContentExtent(axis);
    for (std::uint64_t i = 0; i < m_Overlay.count; ++i)
    {
        qzguiitem* child = m_Overlay[i];
        const int32_t outer = child->GetOuterSize(axis);
        if (outer != extent && IsOneOf(child->GetSizing(axis), {1, 2}))
        {
            child->GrowBy(extent - outer, axis);
        }
    }
}

// Second half of the cross-axis step: MeasureCross has taken these children down to their minimum,
// and once the frame has its new extent they are widened to fill it.
void qzguiframe::StretchCrossAxis(int axis)
{
    const int32_t extent = GetLayoutExtent(axis);
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        if (child->m_PlacementCode == 0 || !IsOneOf(child->GetSizing(axis), {1, 2}))
        {
            continue;
        }
        const int32_t free = extent - child->GetOuterSize(axis);
        if (free > 0)
        {
            child->GrowBy(free, axis);
        }
    }
}

void qzguiframe::KeepChildrenInside()
{
    if (m_ConfineChildren == 0)
    {
        return;
    }
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        m_Layout[i]->KeepInsideParent();
    }
}

bool qzguiframe::AttachChild(qzguiobject* child)
{
    child->SetParent(this);
    return qzguiobject::AttachChild(child);
}

void qzguiframe::DeleteChildren()
{
    ReleaseScrollBars();
    ForgetScrolling();
    OnClosed();
    // Our own lists merely point at the children, so they are emptied once the base class has
    // dealt with them.
    qzguiobject::DeleteChildren();
    m_All.Clear();
    m_Overlay.Clear();
    m_Layout.Clear();
    m_Snap.Clear();
    m_Tab.Clear();
    m_Nested = nullptr;
    m_MenuBar = nullptr;
    m_ActiveChildWindow = nullptr;
}

void qzguiframe::SetAlpha(float alpha)
{
    qzguiitem::SetAlpha(alpha);
    for (qzguiitem* child : m_All)
    {
        child->SetAlpha(alpha);
    }
}

int qzguiframe::OnMouseWheel(int delta)
{
    if (m_ScrollBarY != nullptr && m_ScrollBarY->IsInUse())
    {
        // m_ScrollExtent.top is the amount scrolled off above the view. At 40 with a step of 20, a
        // delta of 1 asks for 20, so positive turns go towards the start.
        m_ScrollBarY->SetScroll(m_ScrollExtent.top - delta * m_ScrollBarY->GetStepSize());
        return 1;
    }
    if (m_ScrollBarX != nullptr && m_ScrollBarX->IsInUse())
    {
        m_ScrollBarX->SetScroll(m_ScrollExtent.left - delta * m_ScrollBarX->GetStepSize());
        return 1;
    }
    return qzguiitem::OnMouseWheel(delta);
}

void qzguiframe::Enable()
{
    qzguiitem::Enable();
    for (qzguiitem* child : m_All)
    {
        child->Enable();
    }
}

void qzguiframe::Disable()
{
    qzguiitem::Disable();
    for (qzguiitem* child : m_All)
    {
        child->Disable();
    }
}

void qzguiframe::Activate()
{
    if (m_ActiveChildWindow != nullptr)
    {
        m_ActiveChildWindow->Deactivate();
    }
    if (m_MenuBar != nullptr)
    {
        m_MenuBar->Deactivate();
    }
    SetActive(true);
    if (qzguiobject* parent = GetParent())
    {
        parent->SendEvent(59, nullptr);
    }
}

void qzguiframe::SetActive(bool active)
{
    qzguiitem::SetActive(active);
    for (qzguiitem* child : m_All)
    {
        // Windows keep their own active look; the bars keep theirs when the frame comes to the front.
        if (child->m_FocusMode == 4 || (active && (child == m_ScrollBarX || child == m_ScrollBarY)))
        {
            continue;
        }
        child->SetActive(active);
    }
}

// Adds the overlay children that stand outside the frame: codes 32 and 33 widen it, 34 to 36 make
// it taller.
int qzguiframe::GetOuterSize(int axis) const
{
    int size = qzguiitem::GetOuterSize(axis);
    for (const qzguiitem* child : m_Overlay)
    {
        const int32_t code = child->m_PlacementCode;
        if (axis == 0 ? (code == 32 || code == 33) : (code >= 34 && code <= 36))
        {
            // The room a turned text takes beside the frame is its turned extent.
            const int32_t shown = axis == 0 ? child->GetWidth() : child->GetHeight();
            const int32_t kept = axis == 0 ? child->GetRect().width : child->GetRect().height;
            // Swaps the unturned extent inside the child's outer size for the shown one: an outer
            // size of 60 that contains 50, shown as 20, adds 30.
            size += child->GetOuterSize(axis) - kept + shown;
        }
    }
    return size;
}

qzguiitem* qzguiframe::HitTest(int x, int y)
{
    if (!IsShown())
    {
        return qzgui_Root;
    }
    const auto first = [x, y](const qzguiitemlist& list, bool background) -> qzguiitem*
    {
        for (std::uint64_t i = 0; i < list.count; ++i)
        {
            qzguiitem* child = list[i];
            if ((child->m_PlacementCode == 3) != background)
            {
                continue;
            }
            qzguiitem* answer = child->HitTest(x, y);
            if (IsHit(answer))
            {
                return answer;
            }
        }
        return nullptr;
    };
    if (qzguiitem* hit = first(m_Overlay, false))
    {
        return hit;
    }
    // In hit modes 3 and 4 the layout children are passed over; the overlay and the frame itself
    // still answer.
    if (m_HitMode != 3 && m_HitMode != 4)
    {
        if (qzguiitem* hit = first(m_Layout, false))
        {
            return hit;
        }
        if (qzguiitem* hit = first(m_Layout, true))
        {
            return hit;
        }
    }
    if (qzguiitem* hit = first(m_Overlay, true))
    {
        return hit;
    }
    return qzguiitem::HitTest(x, y);
}

void qzguiframe::PlaceOverlayChildren()
{
    for (qzguiitem* child : m_Overlay)
    {
        child->Place(child->m_PlacementCode, m_ContentRect);
    }
}

void qzguiframe::PlaceLayoutChildren()
{
    PlaceOverlayChildren();
    // Starts with the whole layout space, scrolled-out part included. Each weighted child is
    // placed in what is left and then cuts off its share, so list order decides who gets which
    // edge.
    m_FlowRect = m_LayoutSpace;
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        if (child->IsPopup())
        {
            continue;
        }
        // A child of weight 0 is placed in the full space and leaves the remainder untouched for
        // the others.
        if (child->m_Weight == 0)
        {
            child->Place(child->m_PlacementCode, m_LayoutSpace);
            continue;
        }
        child->Place(child->m_PlacementCode, m_FlowRect);
        child->ConsumeFlowSpace(m_FlowRect);
    }
}

void qzguiframe::SetSize(int width, int height)
{
    const int32_t oldWidth = m_Rect.width;
    const int32_t oldHeight = m_Rect.height;
    qzguiitem::SetSize(width, height);
    // Compared after the base call, because that may clamp the requested size.
    if (m_Rect.width != oldWidth)
    {
        if (m_ScrollBarX != nullptr)
        {
            // What the view gains, the hidden part loses: growing from 100 to 120 takes 20 off the
            // scroll range.
            AdjustScrollRangeX(oldWidth - m_Rect.width);
        }
        PlaceAxis(0);
        InvalidatePlacement();
    }
    if (m_Rect.height != oldHeight)
    {
        if (m_ScrollBarY != nullptr)
        {
            AdjustScrollRangeY(oldHeight - m_Rect.height);
        }
        PlaceAxis(1);
        InvalidatePlacement();
    }
}

void qzguiframe::Update()
{
    qzguiitem::Update();
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        m_Layout[i]->Update();
    }
    for (std::uint64_t i = 0; i < m_Overlay.count; ++i)
    {
        m_Overlay[i]->Update();
    }
}

void qzguiframe::Draw()
{
    qzguiitem::Draw();
    DrawChildren();
    AfterDraw();
}

// Sizes the children along one axis and fits this frame to them. Along the flow the children share
// the extent (DistributeFlow); across it the largest one counts and the rest are stretched
// (MeasureCross, StretchCrossAxis).
void qzguiframe::PlaceAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    const int32_t extent = GetLayoutExtent(axis);
    for (std::uint64_t i = 0; i < m_All.count; ++i)
    {
        m_All[i]->FollowSize();
    }
    if (m_Layout.IsEmpty())
    {
        // No content means a need of 0, so a frame of mode 4 gives up its whole layout extent and
        // one with a scroll bar loses its range.
        AdjustToContent(-extent, axis);
    }
    else
    {
        // The first child with a direction decides for the whole list. If none has one, the frame
        // keeps its size here.
        const qzguiitem* decider = nullptr;
        for (const qzguiitem* child : m_Layout)
        {
            if (child->m_Flow != 0)
            {
                decider = child;
                break;
            }
        }
        if (decider != nullptr)
        {
            const bool across = axis == 0 ? (decider->m_Flow == 2 || decider->m_Flow == 3)
                                          : (decider->m_Flow == 1 || decider->m_Flow == 3);
            // A single child has nobody to share with, so it is handled as a cross-axis child on
            // both axes and can fill the frame.
            if (m_Layout.count == 1 || across)
            {
                AdjustToContent(MeasureCross(axis), axis);
                StretchCrossAxis(axis);
            }
            else
            {
                AdjustToContent(DistributeFlow(axis), axis);
            }
        }
    }
    StretchOverlayChildren(axis);
    // Repeated because the steps above may have changed this frame's size since the first pass.
    for (std::uint64_t i = 0; i < m_All.count; ++i)
    {
        m_All[i]->FollowSize();
    }
}

void qzguiframe::SetOverlayTextStyle()
{
    for (qzguiitem* child : m_All)
    {
        child->SetOverlayTextStyle();
    }
}

void qzguiframe::InvalidatePosition()
{
    qzguiitem::InvalidatePosition();
    if (m_ScrollBarY != nullptr)
    {
        m_ScrollBarY->InvalidatePosition();
    }
    if (m_ScrollBarX != nullptr)
    {
        m_ScrollBarX->InvalidatePosition();
    }
    for (qzguiitem* child : m_All)
    {
        child->InvalidatePosition();
    }
}

void qzguiframe::LayoutAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    const int other = 1 - axis;
    if (m_SizeCount[axis] <= 0)
    {
        return;
    }
    // Taken off before the work starts, so that a request raised during this pass is not cancelled
    // by it.
    --m_SizeCount[axis];
    if (m_ScrollBarX != nullptr)
    {
        m_ScrollBarX->LayoutAxis(axis);
    }
    if (m_ScrollBarY != nullptr)
    {
        m_ScrollBarY->LayoutAxis(axis);
    }
    // Children sized by their content first, then this frame, then the children it sizes.
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        if (IsOneOf(child->m_Sizing[axis], {2, 3, 4, 6}))
        {
            child->LayoutAxis(axis);
        }
        // A child with mode 5 or 6 on the other axis is laid out there as well, so its extent is
        // up to date before this frame is measured. Mode 6 on this axis is laid out both before
        // and after PlaceAxis.
        if (IsOneOf(child->m_Sizing[other], {5, 6}))
        {
            child->LayoutAxis(other);
        }
    }
    PlaceAxis(axis);
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        if (IsOneOf(child->m_Sizing[axis], {1, 5, 6}))
        {
            child->LayoutAxis(axis);
        }
    }
    for (std::uint64_t i = 0; i < m_Overlay.count; ++i)
    {
        m_Overlay[i]->LayoutAxis(axis);
    }
}

void qzguiframe::PlaceIfPending()
{
    if (m_PlacementCount > 0)
    {
        PlaceLayoutChildren();
        // Sorted after placing, as the comparison reads the children's new rectangles.
        SortTabOrder();
        --m_PlacementCount;
    }
}

// Both sizes must be settled before positions are given, and this frame must be settled before its
// children divide their own space. The base child list can hold objects that are not items; those
// are skipped.
void qzguiframe::Relayout()
{
    LayoutAxis(0);
    LayoutAxis(1);
    PlaceIfPending();
    UpdatePositionIfPending();
    const auto& children = GetChildren();
    for (std::uint64_t i = 0; i < children.count; ++i)
    {
        if (auto* child = dynamic_cast<qzguiitem*>(children[i]))
        {
            child->Relayout();
        }
    }
}

// Both rectangles are relative to the frame's lower-left corner. A 200 × 100 frame with padding
// 10, and 30 scrolled off above and 50 below, has its content at (10, 10) sized 180 × 80 and its
// layout space at (10, -40) sized 180 × 160.
void qzguiframe::UpdateContentRect()
{
    const qzguimargin& p = m_Padding;
    const qzguimargin& e = m_ScrollExtent;
    m_ContentRect = {p.left, p.bottom, m_Rect.width - p.right - p.left, m_Rect.height - p.top - p.bottom};
    m_LayoutSpace = {m_ContentRect.x - e.left, m_ContentRect.y - e.bottom, e.left + e.right + m_ContentRect.width,
                     e.bottom + e.top + m_ContentRect.height};
    UpdateAbsoluteRect();
}

void qzguiframe::UpdateAbsoluteRect()
{
    const qzguimargin& p = m_Padding;
    m_AbsoluteRect = {m_OriginX + m_Rect.x, m_OriginY + m_Rect.y, m_Rect.width, m_Rect.height};
    // Despite its name this is the area inside the padding; UpdateChildClips cuts layout children
    // to it.
    m_OuterRect = {m_AbsoluteRect.x + p.left, m_AbsoluteRect.y + p.bottom, m_Rect.width - p.left - p.right,
                   m_Rect.height - p.top - p.bottom};
    // Padding can exceed a small frame: width 10 with 8 on both sides gives -6, which is kept at 0
    // so that the area is empty rather than inverted.
    m_OuterRect.width = m_OuterRect.width < 0 ? 0 : m_OuterRect.width;
    m_OuterRect.height = m_OuterRect.height < 0 ? 0 : m_OuterRect.height;
}

// Tries the frame itself, then the layout children depth-first; overlay children are not asked.
qzguiitem* qzguiframe::FindDefaultButton(int kind)
{
    if (IsDefaultButton(kind) != 0)
    {
        return this;
    }
    for (qzguiitem* child : m_Layout)
    {
        if (qzguiitem* found = child->FindDefaultButton(kind))
        {
            return found;
        }
    }
    return nullptr;
}

void qzguiframe::OnClosed()
{
    qzguiitem::OnClosed();
    // Only an open popup can need closing: the walk stops as soon as none is left.
    for (std::uint64_t i = 0; i < m_All.count && !qzgui_Popups.IsEmpty(); ++i)
    {
        m_All[i]->OnClosed();
    }
}

qzguiitem* qzguiframe::FindTextItem()
{
    for (qzguiitem* child : m_All)
    {
        if (qzguiitem* text = child->FindTextItem())
        {
            return text;
        }
    }
    return nullptr;
}

void qzguiframe::ApplyAlternateStyle()
{
    for (qzguiitem* child : m_All)
    {
        child->ApplyAlternateStyle();
    }
}

// Looks at all descendants, hidden ones included; a frame does not count as containing itself.
int qzguiframe::Contains(const qzguiitem* item) const
{
    for (const qzguiitem* child : m_All)
    {
        if (child == item || child->Contains(item) != 0)
        {
            return 1;
        }
    }
    return 0;
}

// Sets the clip of the direct children only. It reads this frame's m_ClipRect and m_OuterRect, so
// both must be current; a popup or a frame of clip mode 3 ignores the clip it was given and uses
// the whole screen.
void qzguiframe::UpdateChildClips()
{
    const bool ownScreen = IsPopup() || m_ClipMode == 3;
    if (ownScreen)
    {
        m_ClipRect = ScreenRect(false);
    }
    for (qzguiitem* child : m_Layout)
    {
        if (child->m_ClipMode == 4)
        {
            child->m_ClipRect = ScreenRect(true);
        }
        else if (ownScreen)
        {
            child->m_ClipRect = m_OuterRect;
        }
        else if (m_ClipMode == 2 || child->m_ClipMode == 1)
        {
            child->m_ClipRect = m_ClipRect;
        }
        else
        {
            child->m_ClipRect = m_ClipRect;
            qzguiarea::Intersect(child->m_ClipRect, m_OuterRect);
        }
    }
    // Overlay children are not cut to the padding, since some of them sit beside the frame.
    for (qzguiitem* child : m_Overlay)
    {
        if (child->m_ClipMode == 4)
        {
            child->m_ClipRect = ScreenRect(true);
        }
        else if (ownScreen)
        {
            child->m_ClipRect = m_OuterRect;
        }
        else
        {
            child->m_ClipRect = m_ClipRect;
        }
    }
}

// Returns both bars to the start. The slider's margin is cleared directly, because SetScroll is
// called only when there is a scroll range and free track to move along.
void qzguiframe::ResetScrollBars()
{
    if (m_ScrollBarX != nullptr)
    {
        if (qzguiitem* slider = m_ScrollBarX->GetSlider())
        {
            slider->m_LayoutMargin.left = 0;
            slider->InvalidatePlacement();
            slider->InvalidatePosition();
        }
        if (m_ScrollBarX->FreeTrackLength() != 0 && m_ScrollRange[0] > 0)
        {
            m_ScrollBarX->SetScroll(0);
        }
        m_ScrollBarX->InvalidateLayout();
    }
    if (m_ScrollBarY != nullptr)
    {
        if (qzguiitem* slider = m_ScrollBarY->GetSlider())
        {
            slider->m_LayoutMargin.top = 0;
            slider->InvalidatePlacement();
            slider->InvalidatePosition();
        }
        if (m_ScrollBarY->FreeTrackLength() != 0 && m_ScrollRange[1] > 0)
        {
            m_ScrollBarY->SetScroll(0);
        }
        m_ScrollBarY->InvalidateLayout();
    }
}

void qzguiframe::EnableScrollBars()
{
    EnableScrollBarX();
    EnableScrollBarY();
}

qzguiitem* qzguiframe::FindScrollBarX()
{
    for (qzguiitem* child : m_All)
    {
        qzguiitem* found = child->FindScrollBarX();
        auto* bar = dynamic_cast<qzguiscrollbar*>(found);
        // A bar that is not in use does not end the search; the next child is asked.
        if (bar != nullptr && bar->IsInUse())
        {
            return found;
        }
    }
    return nullptr;
}

qzguiitem* qzguiframe::FindScrollBarY()
{
    for (qzguiitem* child : m_All)
    {
        qzguiitem* found = child->FindScrollBarY();
        auto* bar = dynamic_cast<qzguiscrollbar*>(found);
        if (bar != nullptr && bar->IsInUse())
        {
            return found;
        }
    }
    return nullptr;
}

// Hands out pointers to the frame's own lists, so changes made through them take effect here and
// they must not outlive the frame. The tab list is left out; placing sorts it by position anyway.
int qzguiframe::GetOrderLists(qzguiitemlist* lists[4])
{
    lists[0] = &m_All;
    lists[1] = &m_Layout;
    lists[2] = &m_Overlay;
    lists[3] = &m_Snap;
    return 4;
}

void qzguiframe::SetExtraPadding(const qzguimargin& margin)
{
    // Starts from the skin's padding, so a second call replaces the first margin instead of adding
    // to it.
    m_Padding = m_SkinPadding + margin;
    UpdateContentRect();
}

qzguiframe* qzguiframe::CreateNestedFrame() const
{
    auto* nested = new qzguiframe;
    // Mode 4 is carried over so that the nested frame shrinks with its content too; any other mode
    // becomes 2, which lets it grow and be stretched.
    nested->SetSizing(m_Sizing[0] == 4 ? 4 : 2, m_Sizing[1] == 4 ? 4 : 2);
    return nested;
}

// Changes how much content lies outside the view. The range stops at 0, so 30 with a delta of -50
// becomes 0, and an unchanged range returns early without asking for another layout.
void qzguiframe::AdjustScrollRangeX(int delta)
{
    const int32_t old = m_ScrollRange[0];
    m_ScrollRange[0] = old + delta < 0 ? 0 : old + delta;
    if (m_ScrollRange[0] == old)
    {
        return;
    }
    // The scrolled amount on the left stays and the right takes the rest, so their sum equals the
    // range: 80 with 30 on the left leaves 50. Should the range drop to 20, the right becomes -10
    // and the sum still holds.
    m_ScrollExtent.right = m_ScrollRange[0] - m_ScrollExtent.left;
    UpdateContentRect();
    if (m_ScrollBarX != nullptr)
    {
        m_ScrollBarX->InvalidateAxis(0);
        InvalidateAxis(1);
    }
}

void qzguiframe::AdjustScrollRangeY(int delta)
{
    const int32_t old = m_ScrollRange[1];
    m_ScrollRange[1] = old + delta < 0 ? 0 : old + delta;
    if (m_ScrollRange[1] == old)
    {
        return;
    }
    // As for the width, with the part scrolled off above kept and the part below taking the rest.
    m_ScrollExtent.bottom = m_ScrollRange[1] - m_ScrollExtent.top;
    UpdateContentRect();
    if (m_ScrollBarY != nullptr)
    {
        m_ScrollBarY->InvalidateAxis(1);
        InvalidateAxis(0);
    }
}

// Returns how much more the frame needs across the flow, negative when there is room to spare. In
// an extent of 100, children of 80 and 120 that cannot be stretched leave 20 and -20; the smaller
// counts, so the result is 20.
int qzguiframe::MeasureCross(int axis)
{
    const int32_t extent = GetLayoutExtent(axis);
    int32_t free = extent;
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        if (child->m_PlacementCode == 0)
        {
            continue;
        }
        if (IsOneOf(child->GetSizing(axis), {1, 2}))
        {
            const int32_t over = extent - child->GetOuterSize(axis);
            // A stretchable child that is too large is first cut to the extent; only if its limits
            // prevent that does it still ask for more room.
            if (over < 0)
            {
                child->GrowBy(over, axis);
            }
            else
            {
                // Down to its minimum; the stretch that follows gives it the room.
                child->SetSize(axis == 0 ? 0 : child->m_Rect.width, axis == 0 ? child->m_Rect.height : 0);
            }
        }
        else
        {
            child->PlaceAxis(axis);
        }
        const int32_t left = extent - child->GetOuterSize(axis);
        // Children of weight 0 are sized but have no influence on the frame.
        if (left < free && child->m_Weight != 0)
        {
            free = left;
        }
    }
    return -free;
}

// Shares the extent among the stretchable children by natural size. With 300, a fixed child of 60
// and naturals of 100 and 50, the 240 left are split 160 and 80. If the second stops at 60, it
// drops out and the first gets 180 in the next round. Returns the shortage, or a negative surplus.
int qzguiframe::DistributeFlow(int axis)
{
    axis = axis != 0 ? 1 : 0;
    const int other = 1 - axis;
    const auto extentOf = [axis](const qzguiitem* child)
    { return axis == 0 ? child->m_Rect.width : child->m_Rect.height; };
    const auto naturalOf = [axis](const qzguiitem* child)
    { return int64_t{axis == 0 ? child->m_NaturalWidth : child->m_NaturalHeight}; };
    int64_t available = GetLayoutExtent(axis);
    int64_t naturalSum = 0;
    int64_t flexible = 0;
    for (std::uint64_t i = 0; i < m_Layout.count; ++i)
    {
        qzguiitem* child = m_Layout[i];
        // Keeps the current extent on the other axis, so that the SetSize call further down
        // changes this axis alone.
        child->m_TargetSize[other] = other == 0 ? child->m_Rect.width : child->m_Rect.height;
        child->m_Flexible = 0;
        if (child->m_Weight == 0)
        {
            child->PlaceAxis(axis);
        }
        else if (!IsOneOf(child->m_Sizing[axis], {1, 2}))
        {
            child->PlaceAxis(axis);
            available -= child->GetOuterSize(axis);
        }
        else
        {
            child->m_Flexible = 1;
            child->m_TargetSize[axis] = static_cast<int32_t>(naturalOf(child));
            naturalSum += naturalOf(child);
            // Margins are not shared, so they come off first and the targets are bare extents.
            available -= axis == 0 ? child->m_LayoutMargin.left + child->m_LayoutMargin.right
                                   : child->m_LayoutMargin.top + child->m_LayoutMargin.bottom;
            ++flexible;
        }
    }
    if (flexible == 0)
    {
        // With fixed children alone, the difference is reported as it is: 250 in an extent of 200
        // returns 50.
        return static_cast<int>(-available);
    }
    int64_t left = 0;
    // Another round runs only if space is left over, which means some child stopped short of its
    // target and dropped out. The number of flexible children therefore falls each time and the
    // loop ends. A shortage ends it at once.
    do
    {
        int64_t handedOut = 0;
        for (qzguiitem* child : m_Layout)
        {
            if (child->m_Flexible != 0)
            {
                const int64_t share =
                    naturalSum == 0 ? available / flexible : available * naturalOf(child) / naturalSum;
                child->m_TargetSize[axis] = static_cast<int32_t>(share);
                handedOut += share;
            }
        }
        // Division drops fractions, so the lost pixels go one each to the first flexible children:
        // 100 among three equal ones becomes 34, 33, 33. With negative space there is no remainder
        // to give out.
        int64_t remainder = available - handedOut;
        for (std::uint64_t i = 0; i < m_Layout.count && remainder >= 1; ++i)
        {
            if (m_Layout[i]->m_Flexible != 0)
            {
                ++m_Layout[i]->m_TargetSize[axis];
                --remainder;
            }
        }
        left = available;
        for (std::uint64_t i = 0; i < m_Layout.count; ++i)
        {
            qzguiitem* child = m_Layout[i];
            if (child->m_Flexible == 0)
            {
                continue;
            }
            child->SetSize(child->m_TargetSize[0], child->m_TargetSize[1]);
            const int32_t extent = extentOf(child);
            left -= extent;
            if (extent != child->m_TargetSize[axis])
            {
                // Clamped by its limits or its aspect: it keeps that extent and the others share the rest.
                child->m_Flexible = 0;
                naturalSum -= naturalOf(child);
                available -= extent;
                --flexible;
            }
        }
    } while (left > 0 && flexible > 0);
    // Once nobody is flexible, available already has all extents taken off. Two children with a
    // minimum of 40 sharing 50 leave -30, so 30 is returned and AdjustToContent makes the room.
    return static_cast<int>(flexible > 0 ? -left : -available);
}

// The axis must be 0 or 1, as it is used as an index unchanged. A second call keeps the existing
// bar.
void qzguiframe::EnableScrollBar(int axis)
{
    int32_t& mode = m_Sizing[axis];
    // These modes fit the frame to its content; with scrolling, the frame keeps its size and the
    // surplus goes into the range.
    if (IsOneOf(mode, {2, 3, 4}))
    {
        mode = 1;
    }
    qzguiscrollbar*& bar = axis == 0 ? m_ScrollBarX : m_ScrollBarY;
    if (bar == nullptr)
    {
        if (g_ScrollBarMaker)
        {
            bar = g_ScrollBarMaker(this, axis);
        }
        if (bar != nullptr)
        {
            // Inserted directly, because AddChild would pass the bar to a nested frame if there is
            // one.
            InsertLayoutChild(bar, axis == 0 ? 26 : 23, {}, 1);
        }
        else
        {
            qzgui_Log("scroll bars not built yet\n", qzstring());
        }
        if (m_FocusMode == 0)
        {
            m_FocusMode = 2;
        }
    }
}

void qzguiframe::ReleaseScrollBars()
{
    if (m_ScrollBarX != nullptr)
    {
        m_ScrollBarX->Release();
    }
    if (m_ScrollBarY != nullptr)
    {
        m_ScrollBarY->Release();
    }
}

// Clears the pointers without touching the bars, so ReleaseScrollBars has to run first. The layout
// space keeps its old extent until the next UpdateContentRect.
void qzguiframe::ForgetScrolling()
{
    m_ScrollBarX = nullptr;
    m_ScrollBarY = nullptr;
    m_ScrollRange[0] = 0;
    m_ScrollRange[1] = 0;
    m_ScrollExtent = {};
}

void qzguiframe::SetAxisExtent(int axis, int extent)
{
    if (axis == 0)
    {
        SetSize(extent, m_Rect.height);
    }
    else
    {
        SetSize(m_Rect.width, extent);
    }
}

// Replaces any earlier maker and has to be called before the first EnableScrollBar; bars already
// made are not affected.
void qzguiframe_SetScrollBarMaker(qzfunction<qzguiscrollbar*(qzguiframe* owner, int axis)> maker)
{
    g_ScrollBarMaker = std::move(maker);
}

void qzguiframe::SetFocusMode(int mode)
{
    qzguiitem::SetFocusMode(mode);
    for (qzguiitem* child : m_All)
    {
        child->SetFocusMode(mode);
    }
}

int qzguiframe::HasFocus() const
{
    if (qzguiitem::HasFocus() != 0)
    {
        return 1;
    }
    for (const qzguiitem* child : m_All)
    {
        if (child->HasFocus() != 0)
        {
            return 1;
        }
    }
    return 0;
}

void qzguiframe::ReleasePointerState()
{
    qzguiitem::ReleasePointerState();
    for (qzguiitem* child : m_All)
    {
        child->ReleasePointerState();
    }
}

// Keys this frame has no use for climb to the parent, as does any key with a modifier; without a
// parent the answer is 0.
int qzguiframe::OnKeyDown(int key, int modifiers, int character)
{
    qzguiitem* parent = GetParentItem();
    const auto passOn = [&] { return parent != nullptr ? parent->OnKeyDown(key, modifiers, character) : 0; };
    if (modifiers != 0)
    {
        return passOn();
    }

    // Arrow keys: up and left go backwards among the siblings, down and right forwards; a bar in use steps else.
    struct ArrowKey
    {
        int key;
        int direction;
        int axis;
        int event;
    };

    static constexpr ArrowKey kArrows[] = {
        {kArrowUp, -1, 1, 40},
        {kArrowDown, 1, 1, 41},
        {kArrowLeft, -1, 0, 42},
        {kArrowRight, 1, 0, 43},
    };
    for (const ArrowKey& arrow : kArrows)
    {
        if (key != arrow.key)
        {
            continue;
        }
        // Moving the focus between siblings comes first. Only if there is none to move to does the
        // bar of the arrow's axis step, and without a bar in use the key goes on to the parent.
        if (qzgui_FocusSibling(arrow.direction) != nullptr)
        {
            return 2;
        }
        qzguiscrollbar* bar = GetScrollBar(arrow.axis);
        if (bar != nullptr && bar->IsInUse())
        {
            bar->SendEvent(arrow.event, nullptr);
            return 1;
        }
        return passOn();
    }
    if (key == kFrameSpaceKey)
    {
        SendEvent(3, nullptr);
        qzgui_Pressed = this;
        return 1;
    }
    // If the menu bar answers 0, the key still reaches the parent below.
    if (key == kAltAlone && m_MenuBar != nullptr && m_MenuBar->OnKeyDown(key, 0, character) != 0)
    {
        return 2;
    }
    return passOn();
}

// Depends on the tab list having been sorted by PlaceIfPending. Hidden entries are skipped with
// all they contain, while a disabled entry, or one of another focus mode, is still searched
// inside.
qzguiitem* qzguiframe::FocusFirstInside(int direction)
{
    const uint64_t n = m_Tab.GetCount();
    for (uint64_t k = 0; k < n; ++k)
    {
        // Backwards the index runs from the end: with three entries, 2, 1, 0.
        qzguiitem* entry = m_Tab[direction > 0 ? k : n - 1 - k];
        if (!entry->IsShown())
        {
            continue;
        }
        if (entry->GetFocusMode() == 1 && entry->GetState() != kDisabled)
        {
            entry->SendEvent(57, nullptr);
            return entry;
        }
        if (qzguiitem* inside = entry->FocusFirstInside(direction))
        {
            return inside;
        }
    }
    return nullptr;
}
