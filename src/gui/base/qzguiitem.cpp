/*
 * Implements what GUI items share: size, position, skin, pointer states, focus, opening and
 * closing. Setters change the rectangle at once and raise pending counts; Update works those
 * counts off later, sizes first, then placement, position and skin. An item's rectangle is
 * relative to its parent's lower left corner with y growing upwards, and adding the origin gives
 * screen coordinates. Keys and wheel steps an item does not use climb to its parent. Focus,
 * pressed item and popup list are globals of the whole GUI, so closing or destroying an item has
 * to withdraw it from them.
 */
#include "gui/base/qzguiitem.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "renderer/qzrenderer.h"

#include <utility>

namespace
{
// Below this opacity an item counts as invisible: Draw skips it, and OnBlink takes it as being in
// the dark half of the blink.
constexpr float kItemVisibleOpacity = 0.001f;
constexpr int kSpaceBar = 303;
constexpr int kScrollMargin = 4; // pixels left between a focused item and the edge of the visible part

// The scroll bar in use of the nearest ancestor frame that has one on the axis (0 horizontal, 1 vertical).
qzguiscrollbar* NearestScrollBar(const qzguiitem* item, int axis)
{
    // The search starts at the parent, so a frame asking for itself does not get its own bar. A
    // bar that exists but is not in use does not end the search; the next frame outwards is tried.
    for (qzguiitem* ancestor = item->GetParentItem(); ancestor != nullptr; ancestor = ancestor->GetParentItem())
    {
        auto* frame = dynamic_cast<qzguiframe*>(ancestor);
        qzguiscrollbar* bar = frame != nullptr ? frame->GetScrollBar(axis) : nullptr;
        if (bar != nullptr && bar->IsInUse())
        {
            return bar;
        }
    }
    return nullptr;
}

// Whether keyboard navigation may hand the focus to the item itself rather than look inside it.
bool TakesNavigation(const qzguiitem* item)
{
    return item->GetFocusMode() == 1 && item->GetState() != qzguiitem::kDisabled;
}

// An axis in one of these modes has its extent computed by SetSize from the other axis and the
// natural size, so code that sets extents leaves it alone.
bool IsAspectMode(int32_t mode)
{
    return mode == 5 || mode == 6;
}

// Clears the global only while it names this item, so a press or drag that belongs to another item
// survives.
void ClearItem(qzguiobject*& global, const qzguiobject* item)
{
    if (global == item)
    {
        global = nullptr;
    }
}

void RemoveAll(qzguiitemlist& list, const qzguiitem* item)
{
    // Runs from the back because RemoveAt shifts the entries behind the removed one; duplicates
    // are removed as well.
    for (std::uint64_t i = list.count; i-- > 0;)
    {
        if (list[i] == item)
        {
            list.RemoveAt(i);
        }
    }
}

// The other extent by the natural aspect ratio: equal for a 0 × 0 natural size, unchanged without a divisor.
int32_t AspectExtent(int32_t from, int32_t unchanged, int32_t naturalTo, int32_t naturalFrom)
{
    if (naturalTo == 0 && naturalFrom == 0)
    {
        return from;
    }
    if (naturalFrom == 0)
    {
        return unchanged;
    }
    // The product is taken in 64 bits, as two large extents would overflow 32. From a height of 50
    // and a natural size of 200 × 100 the width becomes 50 * 200 / 100 = 100; fractions are cut
    // off.
    return static_cast<int32_t>(static_cast<int64_t>(from) * naturalTo / naturalFrom);
}

// The right and top edges lie outside, so two areas that touch do not both claim a point. The sums
// are 64-bit to keep a large position plus extent from overflowing.
bool Inside(const qzguiarea& area, int64_t x, int64_t y)
{
    return x >= area.x && x < int64_t{area.x} + area.width && y >= area.y && y < int64_t{area.y} + area.height;
}

void ScissorOff()
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_ScissorDisable(qzgui_RenderContext);
    }
}
} // namespace

// UpdateContentRect called from here runs the item's own version, since a derived class is not yet
// constructed; a class with its own content rectangle has to compute it in its own constructor.
qzguiitem::qzguiitem()
{
    SetSizing(0, 0);
    UpdateContentRect();
}

// The focus marks are cleared first because MarkFocusPath climbs through the parents, which needs
// the item still attached. qzgui_Root is reset only after the focus has been moved to it.
qzguiitem::~qzguiitem()
{
    if (qzgui_Focus == this)
    {
        // The ancestors' focus marks go with it; the root's own deletion leaves no focus rather than a dangling one.
        qzguiitem::MarkFocusPath(0);
        qzgui_Focus = qzgui_Root != this ? qzgui_Root : nullptr;
    }
    // Deleted directly while its frame still lists it: the frame lets go of it before the object base detaches it,
    // and so do the frames above, which may name it (a menu bar that went into a nested frame).
    for (qzguiobject* holder = GetHolder(); holder != nullptr; holder = holder->GetHolder())
    {
        if (auto* frame = dynamic_cast<qzguiframe*>(holder))
        {
            frame->ForgetChild(this);
        }
    }
    if (qzgui_Root == this)
    {
        qzgui_Root = nullptr;
    }
    // Every list of the GUI state that can name an item lets go of it, not only the pointer globals.
    RemoveAll(qzgui_Popups, this);
    RemoveAll(qzgui_ModalWindows, this);
    RemoveAll(qzgui_ExclusiveWindows, this);
    if (qzgui_KeyTarget == this)
    {
        qzgui_KeyTarget = nullptr;
    }
}

const qzguiskin& qzguiitem::GetSkin() const
{
    return qzguiskin::Default();
}

void qzguiitem::ApplySkin()
{
    const qzguiskin& skin = GetSkin();
    qzguitexturematrix* matrix = skin.texture_matrix.get();
    // A matrix without a named first element yields no block, and a block the item already has
    // then stays in place.
    if (matrix != nullptr && matrix->GetElementNames().count > 0 && matrix->GetElementNames()[0].GetLength() != 0)
    {
        m_Block = std::make_unique<qzguiblockstructure>(matrix);
    }
    m_AlphaThreshold = skin.hit_threshold;
    m_SkinPadding = skin.padding;
    m_Padding = skin.padding;
    m_BaseMargin = skin.outer_margin;
    m_PointerShape = skin.pointer_shape;
    // Comes after the block is made: a negative preferred size is replaced by the size of the skin
    // image, which SetNaturalSize reads through m_Block.
    SetNaturalSize(skin.preferred_width, skin.preferred_height);
}

void qzguiitem::SetBlockStructure(std::unique_ptr<qzguiblockstructure> block)
{
    m_Block = std::move(block);
    InvalidateSkinSize();
}

void qzguiitem::SetSizing(int horizontal, int vertical)
{
    m_Sizing[0] = horizontal;
    m_Sizing[1] = vertical;
}

// Turns a placement code into a position for the area r. Codes 4 to 7 and 12 to 19 lie inside it,
// 8 to 11 straddle an edge, 20 to 36 lie outside, and 0 keeps the position. In an area 100 wide
// starting at 0, an item 20 wide with margins 4 left and 6 right has ow = 30: centred it gets x =
// 4 + 35 = 39, and at the right edge x = 4 + 100 - 30 = 74, which leaves its 6 pixels free.
void qzguiitem::Place(int code, const qzguiarea& r)
{
    const qzguimargin& m = m_LayoutMargin;
    // What the item covers on the screen: a turned text draws its turned extents about its centre.
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const int32_t ow = GetOuterSize(0) - m_Rect.width + w;
    const int32_t oh = GetOuterSize(1) - m_Rect.height + h;
    const int32_t ix = r.x + m.left;
    const int32_t iy = r.y + m.bottom;
    const int32_t ih = r.height - m.top - m.bottom;
    const int32_t centreX = ix + (r.width - ow) / 2;
    const int32_t centreY = iy + (r.height - oh) / 2;
    // Outside the area the margin facing it is the gap: an item to the left keeps its right margin
    // from the area, one above keeps its bottom margin.
    const int32_t outsideLeft = r.x - m.right - w;
    const int32_t outsideRight = r.x + r.width + m.left;
    const int32_t below = r.y - m.top - h;
    const int32_t above = r.y + r.height + m.bottom;
    int32_t x = m_Rect.x;
    int32_t y = m_Rect.y;
    switch (code)
    {
    case 0:
        break;
    case 1:
    case 2:
    case 3:
        x = centreX, y = centreY;
        break;
    case 4:
        x = ix, y = centreY;
        break;
    case 5:
        x = ix + r.width - ow, y = centreY;
        break;
    case 6:
        x = centreX, y = iy;
        break;
    case 7:
        x = centreX, y = iy + r.height - oh;
        break;
    case 8:
        x = r.x - ow / 2, y = centreY;
        break;
    case 9:
        x = r.x + r.width - ow / 2, y = centreY;
        break;
    case 10:
        // Half its own height above the inner bottom edge, not centred on it.
        x = r.x + (r.width - ow) / 2, y = iy + h / 2;
        break;
    case 11:
        x = r.x + (r.width - ow) / 2, y = iy + r.height - oh / 2;
        break;
    // The corner codes come in pairs with the same position, such as 12 and 18 here. They differ
    // in ConsumeFlowSpace, where one of the pair takes a row and the other a column from the
    // remaining space.
    case 12:
    case 18:
        x = ix, y = iy + r.height - oh;
        break;
    case 13:
    case 16:
        x = ix + r.width - ow, y = iy + r.height - oh;
        break;
    case 14:
    case 19:
        x = ix, y = iy;
        break;
    case 15:
    case 17:
        x = ix + r.width - ow, y = iy;
        break;
    case 20:
    case 32:
        x = outsideLeft, y = centreY;
        break;
    case 21:
        x = outsideLeft, y = iy + ih - m.top - h;
        break;
    case 22:
        x = outsideLeft, y = iy + m.bottom;
        break;
    case 23:
    case 33:
        x = outsideRight, y = centreY;
        break;
    case 24:
        x = outsideRight, y = iy + ih - m.top - h;
        break;
    case 25:
        x = outsideRight, y = iy + m.bottom;
        break;
    case 26:
    case 34:
        x = centreX, y = below;
        break;
    case 27:
        x = r.x + m.left, y = below;
        break;
    case 28:
        x = r.x + r.width - m.right - w, y = below;
        break;
    case 29:
    case 35:
        x = centreX, y = above;
        break;
    case 30:
    case 36:
        x = r.x + m.left, y = above;
        break;
    case 31:
        x = r.x + r.width - m.right - w, y = above;
        break;
    default: // 37 and above, and negative codes: nothing happens
        return;
    }
    SetPosition(x, y);
}

void qzguiitem::SetPosition(int x, int y)
{
    // An item at 0, 0 may not have been placed yet, so a position of 0, 0 still invalidates it
    // there although nothing changes. Elsewhere an unchanged position costs nothing.
    if (x != m_Rect.x || y != m_Rect.y || (m_Rect.x == 0 && m_Rect.y == 0))
    {
        m_Rect.x = x;
        m_Rect.y = y;
        InvalidatePosition();
    }
}

void qzguiitem::SetText(const qzstring& text)
{
    // A text item of the subtree takes it; texts replace SetText themselves.
    qzguiitem* textItem = FindTextItem();
    if (textItem != nullptr && textItem != this)
    {
        textItem->SetText(text);
    }
}

// Writes the flag to the item and its ancestors so that Draw can tell who shows the focus. Items
// of focus mode 0 stay unmarked but do not stop the climb; an item of mode 4 is marked and ends
// it, so what encloses it keeps its marks.
void qzguiitem::MarkFocusPath(int flag)
{
    if (m_FocusMode != 0)
    {
        m_FocusPath = flag;
        if (m_FocusMode == 4)
        {
            return;
        }
    }
    if (qzguiitem* parent = GetParentItem())
    {
        parent->MarkFocusPath(flag);
    }
}

int qzguiitem::HasFocus() const
{
    return qzgui_Focus == this ? 1 : 0;
}

void qzguiitem::ReleasePointerState()
{
    ClearItem(qzgui_Pressed, this);
    ClearItem(qzgui_RightPressed, this);
    ClearItem(qzgui_HoverTarget, this);
    ClearItem(qzgui_LongHoverTarget, this);
    ClearItem(qzgui_ResizeTarget, this);
    ClearItem(qzgui_Dragged, this);
    // Comes after the pointer globals are cleared, so a handler of event 58 no longer finds the
    // item pressed, hovered or dragged.
    if (qzgui_Focus == this)
    {
        SendEvent(58, nullptr);
    }
}

int qzguiitem::GetOuterSize(int axis) const
{
    if (axis == 0)
    {
        return m_Rect.width + m_LayoutMargin.left + m_LayoutMargin.right;
    }
    return m_Rect.height + m_LayoutMargin.top + m_LayoutMargin.bottom;
}

// A miss returns the root rather than null. The point is in screen coordinates like the clip
// rectangle, which also limits the resize border. Hit mode 1 is passed through, modes 2 and 4
// catch the whole rectangle, and other modes need a skin pixel of at least the alpha threshold, so
// without a block only the resize border catches the pointer.
qzguiitem* qzguiitem::HitTest(int x, int y)
{
    if (!IsShown() || m_HitMode == 1 || !Inside(m_ClipRect, x, y))
    {
        return qzgui_Root;
    }
    const int64_t localX = int64_t{x} - m_OriginX;
    const int64_t localY = int64_t{y} - m_OriginY;
    if (Inside(m_Rect, localX, localY))
    {
        if (m_HitMode == 2 || m_HitMode == 4)
        {
            return this;
        }
        if (m_Block != nullptr)
        {
            const uint8_t alpha = m_Block->AlphaAt(static_cast<int32_t>(localX - m_Rect.x),
                                                   static_cast<int32_t>(localY - m_Rect.y), m_State, m_SkinElement);
            if (alpha >= m_AlphaThreshold)
            {
                return this;
            }
        }
    }
    if (!m_ResizeBorder.IsZero())
    {
        // The border grows the rectangle outwards: with 5 pixels on each side an item of 100 × 40
        // can be caught in 110 × 50. The skin's alpha plays no part here.
        const qzguiarea grown{m_Rect.x - m_ResizeBorder.left, m_Rect.y - m_ResizeBorder.bottom,
                              m_Rect.width + m_ResizeBorder.left + m_ResizeBorder.right,
                              m_Rect.height + m_ResizeBorder.bottom + m_ResizeBorder.top};
        if (Inside(grown, localX, localY))
        {
            return this;
        }
    }
    return qzgui_Root;
}

// The maximum is applied after the minimum and wins where the two contradict. Only one axis
// follows the aspect ratio: with both in aspect modes the width is derived from the height. The
// content rectangle is renewed at once, while the skin's block waits for UpdateSkinSize.
void qzguiitem::SetSize(int width, int height)
{
    width = width < m_MinWidth ? m_MinWidth : width;
    width = width > m_MaxWidth ? m_MaxWidth : width;
    height = height < m_MinHeight ? m_MinHeight : height;
    height = height > m_MaxHeight ? m_MaxHeight : height;
    // The aspect result stands as computed: the ratio wins over the limits.
    if (IsAspectMode(m_Sizing[0]))
    {
        width = AspectExtent(height, width, m_NaturalWidth, m_NaturalHeight);
        InvalidateAxis(0);
    }
    else if (IsAspectMode(m_Sizing[1]))
    {
        height = AspectExtent(width, height, m_NaturalHeight, m_NaturalWidth);
        InvalidateAxis(1);
    }
    m_Rect.width = width;
    m_Rect.height = height;
    UpdateContentRect();
    InvalidateSkinSize();
}

void qzguiitem::GrowBy(int delta, int axis)
{
    if (axis == 0)
    {
        SetSize(m_Rect.width + delta, m_Rect.height);
    }
    else
    {
        SetSize(m_Rect.width, m_Rect.height + delta);
    }
}

void qzguiitem::UpdateSkinSize()
{
    // Without a block the count stays pending, so a block set later still receives the size.
    if (m_Block != nullptr && m_SkinSizeCount > 0)
    {
        m_Block->SetSize(m_Rect.width, m_Rect.height);
        --m_SkinSizeCount;
    }
}

// The order matters: placement needs the sizes, the origin and clips need the placed rectangle,
// and the block takes the size that results from it all. UpdateOrigin reads the parent's
// rectangle, so a parent has to be up to date before its children.
void qzguiitem::Update()
{
    LayoutAxis(0);
    LayoutAxis(1);
    PlaceIfPending();
    UpdatePositionIfPending();
    UpdateSkinSize();
}

void qzguiitem::Draw()
{
    if (m_Opacity < kItemVisibleOpacity || !IsShown() || m_ClipRect.width <= 0 || m_ClipRect.height <= 0)
    {
        return;
    }
    if (m_Block != nullptr)
    {
        // An inactive item shows the inactive look whatever its pointer state, except that a
        // disabled one keeps looking disabled.
        const int32_t variant = !IsActive() && m_State != kDisabled ? kInactive : m_State;
        m_Block->Draw(m_OriginX + m_Rect.x, m_OriginY + m_Rect.y, variant, m_SkinElement,
                      {m_Colour.x, m_Colour.y, m_Colour.z, m_Colour.w * m_Opacity});
    }
    if (m_FocusPath != 0 && qzgui_ShowFocus != 0 && m_FocusMode != 3)
    {
        DrawFocus();
    }
    AfterDraw();
}

void qzguiitem::DrawFocus()
{
    // Three pixels more on each side let a highlight drawn around the item show beyond its clip
    // rectangle.
    const qzguiarea scissor{m_ClipRect.x - 3, m_ClipRect.y - 3, m_ClipRect.width + 6, m_ClipRect.height + 6};
    scissor.ApplyScissor();
    const qzguitexturematrix* matrix = m_Block != nullptr ? m_Block->GetMatrix() : nullptr;
    // The element index is checked against the table before GetRegion uses it. A skin without a
    // focus look for this element gets the plain highlight around the rectangle instead.
    const bool hasFocusLook = matrix != nullptr && m_SkinElement >= 0 &&
                              m_SkinElement < qzguitexturematrix::kMaxElements &&
                              matrix->GetRegion(m_SkinElement, kFocus).valid != 0;
    if (hasFocusLook)
    {
        // Drawn in white, so the item's own colour does not tint the focus look; only its opacity
        // carries over.
        m_Block->Draw(m_OriginX + m_Rect.x, m_OriginY + m_Rect.y, kFocus, m_SkinElement, {1.0f, 1.0f, 1.0f, m_Opacity});
    }
    else
    {
        m_AbsoluteRect.DrawFocusHighlight();
    }
    ScissorOff();
}

void qzguiitem::DrawLayer(bool popupPass)
{
    // Each shown item matches just one of the two passes by its popup flag, so popups can be drawn
    // after everything else.
    if (!IsShown() || (m_Popup != 0) != popupPass)
    {
        return;
    }
    m_ClipRect.ApplyScissor();
    Draw();
    ScissorOff();
}

void qzguiitem::SetState(int state)
{
    // A disabled item cannot leave that state through here, so pointer events that arrive
    // meanwhile do not bring it back to life.
    if (m_State == kDisabled)
    {
        return;
    }
    // Out-of-table values would index past the skin's seven looks.
    m_State = state >= 7 || state < 0 ? kNormal : state;
}

void qzguiitem::InvalidateLayout()
{
    InvalidateAxis(0);
    InvalidateAxis(1);
}

// Marks size and placement of the axis as pending and climbs to the parent while the change can
// matter there: the sizing mode must be above 1 and the weight not 0. A fixed item, mode 0,
// therefore stops the climb at itself.
void qzguiitem::InvalidateAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    m_SizeCount[axis] = 1;
    m_PlacementCount = 1;
    // A position that is already pending is not invalidated a second time.
    if (m_PositionCount < 1)
    {
        InvalidatePosition();
    }
    qzguiitem* parent = GetParentItem();
    if (m_Sizing[axis] <= 1 || m_Weight == 0 || parent == nullptr)
    {
        return;
    }
    // An item whose other axis follows this one by aspect invalidates that axis too, but only once: with both
    // axes in aspect modes each would hand the call back to the other for ever.
    if (IsAspectMode(m_Sizing[1 - axis]) && !m_CrossingAxes)
    {
        m_CrossingAxes = true;
        InvalidateAxis(1 - axis);
        m_CrossingAxes = false;
    }
    parent->InvalidateAxis(axis);
}

// A plain item has nothing inside to lay out and only uses up the pending count; qzguiframe
// replaces this with the real work.
void qzguiitem::LayoutAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    if (m_SizeCount[axis] > 0)
    {
        --m_SizeCount[axis];
    }
}

void qzguiitem::PlaceIfPending()
{
    if (m_PlacementCount > 0)
    {
        --m_PlacementCount;
    }
}

void qzguiitem::UpdatePositionIfPending()
{
    if (m_PositionCount > 0)
    {
        // The origin comes first so that the clips are computed from the new absolute rectangle.
        UpdateOrigin();
        UpdateChildClips();
        --m_PositionCount;
    }
}

void qzguiitem::UpdateAbsoluteRect()
{
    m_AbsoluteRect = {m_OriginX + m_Rect.x, m_OriginY + m_Rect.y, m_Rect.width, m_Rect.height};
    m_OuterRect = m_AbsoluteRect;
    const qzguitexturematrix* matrix = m_Block != nullptr ? m_Block->GetMatrix() : nullptr;
    if (matrix != nullptr)
    {
        // The transparent border of the skin image is drawn around the item's own rectangle.
        m_OuterRect.x -= matrix->GetBorderLeft();
        m_OuterRect.y -= matrix->GetBorderBottom();
        m_OuterRect.width += matrix->GetBorderLeft() + matrix->GetBorderRight();
        m_OuterRect.height += matrix->GetBorderBottom() + matrix->GetBorderTop();
    }
    m_OuterRect.width = m_OuterRect.width < 0 ? 0 : m_OuterRect.width;
    m_OuterRect.height = m_OuterRect.height < 0 ? 0 : m_OuterRect.height;
}

void qzguiitem::UpdateOrigin()
{
    if (const qzguiitem* parent = GetParentItem())
    {
        // The origin is the parent's own lower left corner on the screen: a parent with origin 10
        // and x = 20 gives its children 30. Without a parent item the rectangle is already in
        // screen coordinates.
        m_OriginX = parent->m_OriginX + parent->m_Rect.x;
        m_OriginY = parent->m_OriginY + parent->m_Rect.y;
    }
    else
    {
        m_OriginX = 0;
        m_OriginY = 0;
    }
    UpdateAbsoluteRect();
}

qzguiitem* qzguiitem::FindDefaultButton(int kind)
{
    return IsDefaultButton(kind) != 0 ? this : nullptr;
}

void qzguiitem::OnClosed()
{
    // The attached popup closes with its owner, and its own Close runs OnClosed again, so a chain
    // of open popups folds up from here.
    if (m_AttachedPopup != nullptr)
    {
        m_AttachedPopup->Close();
    }
    if (m_Popup != 0)
    {
        RemoveAll(qzgui_Popups, this);
    }
}

void qzguiitem::DeleteChildren()
{
    // The attached popup is closed and the popup list cleaned while the children still exist.
    OnClosed();
    qzguiobject::DeleteChildren();
}

// The event ids 20 and 21 stand in for 17 and 18 on a disabled item; other events are dropped, so
// handlers need not test for the disabled state themselves.
void qzguiitem::SendEvent(int id, void* parameter)
{
    if (m_State != kDisabled)
    {
        qzguiobject::SendEvent(id, parameter);
        return;
    }
    // A disabled item only learns that the pointer came and went, under events of their own.
    if (id == 17)
    {
        qzguiobject::SendEvent(20, parameter);
    }
    else if (id == 18)
    {
        qzguiobject::SendEvent(21, parameter);
    }
}

int qzguiitem::OnMouseWheel(int delta)
{
    qzguiobject* parent = GetParent();
    return parent != nullptr ? parent->OnMouseWheel(delta) : 0;
}

// The four states combine two facts: kOver has the pointer, kDown the button, kClick both, kNormal
// neither. Press on an item under the pointer gives kClick, leaving it kDown, and letting go there
// kNormal; coming back before the release gives kClick again and then kOver.
void qzguiitem::OnLeftDown()
{
    if (m_State == kDisabled)
    {
        return;
    }
    if (m_State == kOver)
    {
        SetState(kClick);
    }
    else if (m_State == kNormal)
    {
        SetState(kDown);
    }
    SendEvent(59, nullptr);
    SendEvent(57, nullptr);
}

void qzguiitem::OnLeftUp()
{
    if (m_State == kDown)
    {
        SetState(kNormal);
    }
    else if (m_State == kClick)
    {
        SetState(kOver);
    }
}

void qzguiitem::PointerEntered()
{
    if (m_State == kNormal)
    {
        SetState(kOver);
    }
    else if (m_State == kDown)
    {
        SetState(kClick);
    }
}

void qzguiitem::OnPointerLeave()
{
    if (m_State == kOver)
    {
        SetState(kNormal);
    }
    else if (m_State == kClick)
    {
        SetState(kDown);
    }
}

void qzguiitem::OnPointerMoved()
{
    // A modal item keeps the movement to itself, so its parent does not react to a pointer that
    // belongs to the modal item.
    if (qzguiobject* parent = GetParent(); parent != nullptr && !IsModal())
    {
        parent->SendEvent(19, nullptr);
    }
}

// Needs a parent or the popup flag, otherwise nothing happens. The early return for a shown item
// also keeps a popup from entering qzgui_Popups twice.
void qzguiitem::Open()
{
    qzguiitem* parent = GetParentItem();
    if (IsShown() || (GetParent() == nullptr && m_Popup == 0))
    {
        return;
    }
    m_Moved = 0;
    Show();
    ResetScrollBars();
    SnapToSiblings();
    KeepInsideParent();
    if (parent != nullptr)
    {
        parent->OnChildShown(this);
    }
    if (m_Popup != 0)
    {
        // The newest popup goes to the front of the list.
        qzgui_Popups.InsertAt(0, this);
    }
    RestartTimers();
}

// The item is hidden before its pointer and focus claims are dropped, and the parent hears of it
// before OnClosed closes the attached popup and takes the item off the popup list.
void qzguiitem::Close()
{
    if (!IsShown())
    {
        return;
    }
    StopTimers();
    Hide();
    ReleasePointerState();
    if (qzguiitem* parent = GetParentItem())
    {
        parent->OnChildHidden(this);
    }
    OnClosed();
}

void qzguiitem::Activate()
{
    SetActive(true);
    if (qzguiobject* parent = GetParent())
    {
        parent->SendEvent(59, nullptr);
    }
}

// The opacity returns to 1 on showing, so an alpha set while the item was hidden does not last.
void qzguiitem::Show()
{
    SetAlpha(1.0f);
    RestartTimers();
    m_Shown = 1;
}

void qzguiitem::OnBlink()
{
    if (m_Opacity < kItemVisibleOpacity)
    {
        const qzguiitem* parent = GetParentItem();
        // The bright half takes over the parent's opacity, so a blinking item in a half faded
        // frame does not flash at full strength. m_Opacity is written directly rather than through
        // SetAlpha, which a frame replaces.
        m_Opacity = parent != nullptr ? parent->m_Opacity : 1.0f;
    }
    else
    {
        m_Opacity = 0.0f;
    }
}

// A negative extent means the skin image without its transparent borders: 64 in total with borders
// of 4 and 4 gives 56, and without a matrix 0. The natural size is stored before SetSize because
// the aspect modes read it; the size limits apply to the rectangle only.
void qzguiitem::SetNaturalSize(int width, int height)
{
    const qzguitexturematrix* matrix = m_Block != nullptr ? m_Block->GetMatrix() : nullptr;
    if (width < 0)
    {
        width = matrix != nullptr ? matrix->GetTotalWidth() - matrix->GetBorderLeft() - matrix->GetBorderRight() : 0;
    }
    if (height < 0)
    {
        height = matrix != nullptr ? matrix->GetTotalHeight() - matrix->GetBorderTop() - matrix->GetBorderBottom() : 0;
    }
    m_NaturalWidth = width;
    m_NaturalHeight = height;
    SetSize(width, height);
}

// Takes the extents from the source items less the margins. An axis in an aspect mode is skipped,
// as SetSize derives it.
void qzguiitem::FollowSize()
{
    if (m_WidthSource == nullptr && m_HeightSource == nullptr)
    {
        return;
    }
    int32_t width = m_Rect.width;
    int32_t height = m_Rect.height;
    qzguimargin& m = m_LayoutMargin;
    if (m_WidthSource != nullptr && !IsAspectMode(m_Sizing[0]))
    {
        const int32_t source = m_WidthSource->GetWidth();
        if (m_Sizing[0] == 0)
        {
            // A fixed item keeps its width and centres itself in the source's.
            const int32_t d = source - (m.left + m.right) - width;
            // With a source of 100, margins of 10 and 10 and a width of 40, d is 40 and both
            // margins become 30, so the line below yields 100 - 60 = 40 again. Of an odd d the
            // right margin gets the extra pixel. A second call finds d = 0 and changes nothing.
            m.left += d / 2;
            m.right += d - d / 2;
        }
        width = source - (m.left + m.right);
    }
    if (m_HeightSource != nullptr && !IsAspectMode(m_Sizing[1]))
    {
        const int32_t source = m_HeightSource->GetHeight();
        if (m_Sizing[1] == 0)
        {
            const int32_t d = source - (m.top + m.bottom) - height;
            m.top += d / 2;
            m.bottom += d - d / 2;
        }
        height = source - (m.top + m.bottom);
    }
    SetSize(width, height);
}

// Cuts the strip used by this item off the space left for the next ones; the margins count as
// used. Taking from the left or bottom moves the start as well as the extent: in a flow of 100
// from 0, an outer width of 30 leaves 30 to 100 for code 4 but 0 to 70 for code 5. Codes 8 to 11
// straddle the edge and take half. Codes not listed take nothing.
void qzguiitem::ConsumeFlowSpace(qzguiarea& flow) const
{
    const int32_t ow = GetOuterSize(0);
    const int32_t oh = GetOuterSize(1);
    switch (m_PlacementCode)
    {
    case 2:
        // The item fills the area, so nothing remains for the children after it.
        flow.width = 0;
        flow.height = 0;
        break;
    case 4:
    case 18:
    case 19:
        flow.x += ow;
        flow.width -= ow;
        break;
    case 5:
    case 16:
    case 17:
        flow.width -= ow;
        break;
    case 6:
    case 14:
    case 15:
        flow.y += oh;
        flow.height -= oh;
        break;
    case 7:
    case 12:
    case 13:
        flow.height -= oh;
        break;
    case 8:
        flow.x += ow / 2;
        flow.width -= ow / 2;
        break;
    case 9:
        flow.width -= ow / 2;
        break;
    case 10:
        flow.y += oh / 2;
        flow.height -= oh / 2;
        break;
    case 11:
        flow.height -= oh / 2;
        break;
    default:
        break;
    }
}

void qzguiitem::BringToFront()
{
    qzguiitem* parent = GetParentItem();
    qzguiitemlist* lists[4] = {};
    const int count = parent != nullptr ? parent->GetOrderLists(lists) : 0;
    for (int i = 0; i < count; ++i)
    {
        const std::uint64_t index = lists[i]->IndexOf(this);
        // An item need not be in each of the parent's lists, for instance when it has no snap
        // margin; those lists stay as they are.
        if (index < lists[i]->count)
        {
            lists[i]->RemoveAt(index);
            lists[i]->InsertAt(0, this);
        }
    }
}

void qzguiitem::SendToBack()
{
    qzguiitem* parent = GetParentItem();
    qzguiitemlist* lists[4] = {};
    const int count = parent != nullptr ? parent->GetOrderLists(lists) : 0;
    for (int i = 0; i < count; ++i)
    {
        qzguiitemlist::MoveToEnd(*lists[i], lists[i]->IndexOf(this));
    }
}

void qzguiitem::PlaceAfter(qzguiitem* sibling)
{
    qzguiitem* parent = GetParentItem();
    qzguiitemlist* lists[4] = {};
    const int count = parent != nullptr ? parent->GetOrderLists(lists) : 0;
    for (int i = 0; i < count; ++i)
    {
        qzguiitemlist::MoveAfter(*lists[i], sibling, this);
    }
}

// Null also when the parent is an object but not an item, so callers that need just the object use
// GetParent.
qzguiitem* qzguiitem::GetParentItem() const
{
    return dynamic_cast<qzguiitem*>(GetParent());
}

// What happens depends on the focus mode: 1, 4 and 5 take the focus themselves, 0 hands the
// request to the parent, 2 and 3 prefer something inside and take it only when nothing there
// accepts it. A hidden item does not get the focus.
void qzguiitem::SetFocus()
{
    if (!IsShown())
    {
        return;
    }
    switch (m_FocusMode)
    {
    case 1:
    case 4:
    case 5:
        if (qzgui_Focus != nullptr && qzgui_Focus != this)
        {
            // Sent before qzgui_Focus changes: OnFocusLost clears the path of whatever item that
            // global names and sets it to the root, which would undo a focus already written.
            qzgui_Focus->SendEvent(58, nullptr);
        }
        // Only a real change of focus scrolls, so focusing the same item again leaves the view
        // where the user put it.
        if (qzgui_Focus != this)
        {
            m_ScrollIntoViewCount = 1;
        }
        qzgui_Focus = this;
        MarkFocusPath(1);
        UpdateScrollIntoView();
        break;
    case 0:
        if (qzguiobject* parent = GetParent())
        {
            parent->SendEvent(57, nullptr);
        }
        break;
    case 2:
    case 3:
        if (HasFocus() != 0 || FocusFirstInside(1) != nullptr)
        {
            break;
        }
        // The previous focus is told it lost the focus, so that no two items show it at once.
        if (qzgui_Focus != nullptr && qzgui_Focus != this)
        {
            qzgui_Focus->SendEvent(58, nullptr);
        }
        qzgui_Focus = this;
        break;
    default:
        break;
    }
}

// HasFocus is virtual and a frame replaces it, so the path is cleared from the item that
// qzgui_Focus names rather than from this one. The focus then rests on the root. The nearest
// scroll bars are deactivated in either case, undoing ScrollIntoView.
void qzguiitem::OnFocusLost()
{
    m_ScrollIntoViewCount = 0;
    if (HasFocus() != 0)
    {
        if (qzgui_Focus != nullptr)
        {
            qzgui_Focus->MarkFocusPath(0);
        }
        qzgui_Focus = qzgui_Root;
    }
    if (qzguiscrollbar* bar = NearestScrollBar(this, 1))
    {
        bar->SetActive(false);
    }
    if (qzguiscrollbar* bar = NearestScrollBar(this, 0))
    {
        bar->SetActive(false);
    }
}

void qzguiitem::UpdateScrollIntoView()
{
    if (m_ScrollIntoViewCount <= 0)
    {
        return;
    }
    // The request is used up even while the focus is not shown, so turning the display on later
    // does not make the view jump.
    --m_ScrollIntoViewCount;
    if (qzgui_ShowFocus != 0)
    {
        ScrollIntoView();
    }
}

// Moves the nearest scroll bar on each axis just far enough to show the item plus kScrollMargin.
// If the item sticks out on both sides, its top and its left edge win.
void qzguiitem::ScrollIntoView()
{
    qzguiscrollbar* barY = NearestScrollBar(this, 1);
    qzguiscrollbar* barX = NearestScrollBar(this, 0);
    if (barX != nullptr)
    {
        barX->SetActive(true);
    }
    if (barY != nullptr)
    {
        barY->SetActive(true);
    }
    const int64_t clipLeft = m_ClipRect.x;
    const int64_t clipBottom = m_ClipRect.y;
    const int64_t clipRight = clipLeft + m_ClipRect.width;
    const int64_t clipTop = clipBottom + m_ClipRect.height;
    const int64_t bottom = int64_t{m_OriginY} + m_Rect.y;
    const int64_t top = bottom + m_Rect.height;
    const int64_t left = int64_t{m_OriginX} + m_Rect.x;
    const int64_t right = left + m_Rect.width;
    if (barY != nullptr)
    {
        const auto* frame = dynamic_cast<const qzguiframe*>(barY->GetParentItem());
        const int64_t extent = frame != nullptr ? frame->GetScrollExtent().top : 0;
        if (top > clipTop)
        {
            // The extent is what is hidden above the view. With 40 hidden and the item 10 above
            // the clip edge, the bar goes to 40 - 10 - 4 = 26; an item 10 below the lower edge
            // gives 40 + 10 + 4 = 54.
            barY->SetScroll(static_cast<int>(extent - (top - clipTop) - kScrollMargin));
        }
        else if (bottom < clipBottom)
        {
            barY->SetScroll(static_cast<int>(extent + (clipBottom - bottom) + kScrollMargin));
        }
    }
    if (barX != nullptr)
    {
        const auto* frame = dynamic_cast<const qzguiframe*>(barX->GetParentItem());
        const int64_t extent = frame != nullptr ? frame->GetScrollExtent().left : 0;
        if (left < clipLeft)
        {
            barX->SetScroll(static_cast<int>(extent - (clipLeft - left) - kScrollMargin));
        }
        else if (right > clipRight)
        {
            barX->SetScroll(static_cast<int>(extent + (right - clipRight) + kScrollMargin));
        }
    }
}

int qzguiitem::OnKeyDown(int key, int modifiers, int character)
{
    if (key == kSpaceBar && modifiers == 0)
    {
        SendEvent(3, nullptr);
        // Remembered so that OnKeyUp can tell whether the release belongs to a press on this item.
        qzgui_Pressed = this;
        return 1;
    }
    qzguiitem* parent = GetParentItem();
    return parent != nullptr ? parent->OnKeyDown(key, modifiers, character) : 0;
}

// The modifiers are not tested, so a key pressed alone is still released properly when a modifier
// went down meanwhile. Event 5 follows event 4 only if the press began here and qzgui_Pressed was
// not cleared in between.
int qzguiitem::OnKeyUp(int key, int modifiers, int character)
{
    if (key == kSpaceBar)
    {
        SendEvent(4, nullptr);
        if (qzgui_Pressed == this)
        {
            SendEvent(5, nullptr);
            qzgui_Pressed = nullptr;
        }
        return 1;
    }
    qzguiitem* parent = GetParentItem();
    return parent != nullptr ? parent->OnKeyUp(key, modifiers, character) : 0;
}

// Moves on through the parent's tab list, forward for a positive direction and otherwise backward,
// and returns the item that was sent event 57, or null. An item of mode 4 looks inside itself
// instead. An item not in the tab list has no neighbours and gives null.
qzguiitem* qzguiitem::FocusNext(int direction)
{
    if (m_FocusMode == 4)
    {
        return FocusFirstInside(direction);
    }
    auto* parent = dynamic_cast<qzguiframe*>(GetParentItem());
    if (parent == nullptr)
    {
        return nullptr;
    }
    const qzguiitemlist& tabs = parent->GetTabChildren();
    const int64_t n = static_cast<int64_t>(tabs.GetCount());
    int64_t start = -1;
    for (int64_t i = 0; i < n; ++i)
    {
        if (tabs[static_cast<uint64_t>(i)] == this)
        {
            start = i;
            break;
        }
    }
    if (start < 0)
    {
        return nullptr;
    }
    const int64_t step = direction > 0 ? 1 : -1;
    int64_t position = start;
    // Takes at most n steps. With three entries, starting at the last and going forward, the
    // enclosing frame is asked first; if it finds nothing the search wraps to 0, then 1, and ends
    // with null on returning to 2.
    for (int64_t count = 0; count < n; ++count)
    {
        position += step;
        if (position < 0 || position >= n)
        {
            // The focus leaves this frame for the item after it in the enclosing frame, unless it is a window.
            if (parent->GetFocusMode() != 4)
            {
                if (qzguiitem* next = parent->FocusNext(direction))
                {
                    return next;
                }
            }
            position = direction > 0 ? 0 : n - 1;
        }
        if (position == start)
        {
            return nullptr;
        }
        qzguiitem* entry = tabs[static_cast<uint64_t>(position)];
        if (!entry->IsShown())
        {
            continue;
        }
        if (TakesNavigation(entry))
        {
            entry->SendEvent(57, nullptr);
            return entry;
        }
        // An entry that does not take the focus itself may hold one that does; the direction is
        // handed on to that search.
        if (qzguiitem* inside = entry->FocusFirstInside(direction))
        {
            return inside;
        }
    }
    return nullptr;
}

// Unlike FocusNext this stays within one frame: it wraps around the tab list and neither climbs
// out nor looks inside an entry.
qzguiitem* qzgui_FocusSibling(int direction)
{
    if (qzgui_Focus == nullptr)
    {
        return nullptr;
    }
    auto* parent = dynamic_cast<qzguiframe*>(qzgui_Focus->GetParentItem());
    if (parent == nullptr)
    {
        return nullptr;
    }
    const qzguiitemlist& tabs = parent->GetTabChildren();
    const int64_t n = static_cast<int64_t>(tabs.GetCount());
    // An empty list has to end here, since the step below divides by n.
    if (n == 0)
    {
        return nullptr;
    }
    // If the focus is not in the list the search starts from entry 0, which then serves as the
    // stopping point and is not tried itself.
    int64_t start = 0;
    for (int64_t i = 0; i < n; ++i)
    {
        if (tabs[static_cast<uint64_t>(i)] == qzgui_Focus)
        {
            start = i;
            break;
        }
    }
    const int64_t step = direction > 0 ? 1 : -1;
    int64_t position = start;
    for (;;)
    {
        // Adding n keeps the remainder from going negative: from 0 backward with three entries, (0
        // - 1 + 3) % 3 = 2. The loop ends because single steps come back to the start, at once
        // when there is one entry.
        position = (position + step + n) % n;
        if (position == start)
        {
            return nullptr;
        }
        qzguiitem* entry = tabs[static_cast<uint64_t>(position)];
        // Disabled entries are passed over as Tab passes them, so the arrows never stop in front of one.
        if (entry->IsShown() && TakesNavigation(entry))
        {
            entry->SendEvent(57, nullptr);
            return entry;
        }
    }
}
