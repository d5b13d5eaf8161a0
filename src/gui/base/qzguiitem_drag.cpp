/*
 * Turns pointer offsets into new positions and sizes for items. Offsets count from the press and
 * are added to the rectangle saved in m_DragStart, so repeated calls during one drag do not
 * accumulate. A move goes from OnDragMove through DragMoveBy to the snapping and then the two
 * confining steps. For a resize, the border test leaves its result in qzgui_ResizeDirX and
 * qzgui_ResizeDirY, which OnResizeDrag reads, so the test must run before it. The y axis points
 * up: an item's top edge is its y plus its height.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

// Moving, resizing, snapping and confining items. Positions are computed in 64 bits and saturated on the way
// back: pointer offsets and sizes come from outside and may be anything an int32 holds.
namespace
{
constexpr int64_t kSnapDistance = 11;  // an edge snaps when it is this many pixels away or closer
constexpr int64_t kVisibleMargin = 24; // pixels of a dragged confined item that stay inside its parent

// Saturates instead of wrapping: a position of 2147483640 dragged by 100 stays at 2147483647
// rather than turning negative.
int32_t DragClamp(int64_t value)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < kLow ? kLow : (value > kHigh ? kHigh : value));
}

bool WithinSnap(int64_t offset)
{
    return offset >= -kSnapDistance && offset <= kSnapDistance;
}

// The first offset of the list that is within the snap distance, else 0.
int64_t FirstWithinSnap(std::initializer_list<int64_t> offsets)
{
    for (int64_t offset : offsets)
    {
        // An offset of 0 counts as a hit and ends the search, so an item already touching an edge
        // is not pulled on to a later candidate.
        if (WithinSnap(offset))
        {
            return offset;
        }
    }
    return 0;
}

// Open intervals: the zones' bounds are excluded.
bool Between(int64_t low, int64_t value, int64_t high)
{
    return low < value && value < high;
}

qzguiframe* ParentFrame(const qzguiitem* item)
{
    // Gives null both for an item without a parent and for a parent that is not a frame; callers
    // treat the two alike.
    return dynamic_cast<qzguiframe*>(item->GetParent());
}
} // namespace

void qzguiitem::OnDragMove(int dx, int dy)
{
    switch (m_DragMode)
    {
    case 4:
        DragMoveBy(dx, dy);
        break;
    case 5:
        DragMoveBy(dx, 0);
        break;
    case 6:
        DragMoveBy(0, dy);
        break;
    default: // the other modes leave the item where it is
        break;
    }
}

void qzguiitem::OnDragEnd(int /*dx*/, int /*dy*/)
{
    // A drop over no item sends no event.
    if (qzgui_Hover == nullptr)
    {
        return;
    }
    qzgui_Hover->SendEvent(qzgui_ControlHeld != 0 ? 28 : 27, this);
}

void qzguiitem::OnResizeDrag(int dx, int dy)
{
    const qzguiarea start = m_DragStart;
    const int64_t dirX = qzgui_ResizeDirX;
    const int64_t dirY = qzgui_ResizeDirY;
    const int64_t naturalW = m_NaturalWidth;
    const int64_t naturalH = m_NaturalHeight;
    if (dx != 0 || dy != 0)
    {
        m_Moved = 1;
    }
    // The direction gives the offset its sign: pulling the left border (−1) by dx = −10 adds 10 to
    // the width, and direction 0 leaves the width alone.
    int64_t width = start.width + int64_t{dx} * dirX;
    int64_t height = start.height + int64_t{dy} * dirY;
    // A border across an aspect axis drags the other extent along, so the ratio rule does not undo the drag.
    if ((m_Sizing[0] == 5 || m_Sizing[0] == 6) && naturalH != 0 && dirX == 0)
    {
        // With a natural size of 4 by 3, pulling the top border up by 30 adds 4 * 30 / 3 = 40 to
        // the width. Multiplying before dividing keeps the fraction from being lost early. At a
        // corner dirX is not 0, so the pointer sets both extents itself.
        width += naturalW * dirY * dy / naturalH;
    }
    if ((m_Sizing[1] == 5 || m_Sizing[1] == 6) && naturalW != 0 && dirY == 0)
    {
        height += naturalH * dirX * dx / naturalW;
    }
    if (const qzguiframe* parent = ParentFrame(this))
    {
        const qzguiarea& space = parent->GetLayoutSpace();
        width = width > space.width ? space.width : width;
        height = height > space.height ? space.height : height;
    }
    // The size is set before the position is worked out, because the position depends on the size
    // the item reports afterwards, not on the one asked for.
    SetSize(DragClamp(width), DragClamp(height));
    // Direction −1 keeps the opposite edge still, 1 keeps the position, 0 shares an aspect change on both sides.
    const int64_t x = start.x + (dirX - 1) * (int64_t{GetWidth()} - start.width) / 2;
    // From y 100 and height 50, growing to 60 gives y 100 for direction 1, 95 for 0 and 90 for −1.
    const int64_t y = start.y + (dirY - 1) * (int64_t{GetHeight()} - start.height) / 2;
    SetPosition(DragClamp(x), DragClamp(y));
    // Asked for explicitly because SetPosition may skip it when the corner has not moved, as when
    // the right border is pulled.
    InvalidatePosition();
}

bool qzguiitem::FindResizeTarget()
{
    if (HitResizeBorder())
    {
        qzgui_Hover = this;
        return true;
    }
    qzguiitem* parent = GetParentItem();
    // A popup's own border has already been tested; it just does not pass the question on to its
    // parent.
    if (parent != nullptr && m_Popup == 0)
    {
        return parent->FindResizeTarget();
    }
    return false;
}

bool qzguiitem::HitResizeBorder()
{
    // The pointer is in screen pixels but m_Rect is relative to the origin, so the origin is taken
    // off first.
    const int64_t px = int64_t{qzgui_MouseX} - m_OriginX;
    const int64_t py = int64_t{qzgui_MouseY} - m_OriginY;
    const int64_t x = m_Rect.x;
    const int64_t y = m_Rect.y;
    const int64_t right = x + m_Rect.width;
    const int64_t top = y + m_Rect.height;
    // A border width of 0 leaves that side's open intervals empty, so that side cannot be grabbed.
    const int64_t l = m_ResizeBorder.left;
    const int64_t r = m_ResizeBorder.right;
    const int64_t t = m_ResizeBorder.top;
    const int64_t b = m_ResizeBorder.bottom;
    int32_t dirX = 0;
    int32_t dirY = 0;
    // Later hits overwrite earlier ones: on an item smaller than its zones the right and the top win.
    if (Between(x - l, px, x + l))
    {
        dirX = -1;
    }
    if (Between(right - r, px, right + r))
    {
        dirX = 1;
    }
    // With borders of 4, a point 3 right of the left edge and 6 above the bottom is past the plain
    // bottom zone, but within the doubled one, so it resizes the corner.
    if (dirX != 0)
    {
        if (Between(y - b, py, y + 2 * b))
        {
            dirY = -1;
        }
        if (Between(top - 2 * t, py, top + t))
        {
            dirY = 1;
        }
    }
    if (Between(y - b, py, y + b))
    {
        dirY = -1;
    }
    if (Between(top - t, py, top + t))
    {
        dirY = 1;
    }
    if (dirY != 0)
    {
        if (Between(x - l, px, x + 2 * l))
        {
            dirX = -1;
        }
        if (Between(right - 2 * r, px, right + r))
        {
            dirX = 1;
        }
    }
    // Written on a miss too, so no direction from an earlier test remains.
    qzgui_ResizeDirX = dirX;
    qzgui_ResizeDirY = dirY;
    return dirX != 0 || dirY != 0;
}

void qzguiitem::DragMoveBy(int dx, int dy)
{
    if (dx != 0 || dy != 0)
    {
        m_Moved = 1;
        SendEvent(61, nullptr);
    }
    // Starting from m_DragStart rather than the snapped m_Rect lets an item come loose from an
    // edge once the pointer has gone more than 11 pixels past it.
    SetPosition(DragClamp(int64_t{m_DragStart.x} + dx), DragClamp(int64_t{m_DragStart.y} + dy));
    UpdatePositionIfPending();
    SnapToSiblings();
    // Confinement follows snapping so that its bounds win over a sibling's pull.
    KeepInsideParent();
    KeepDraggedVisible();
}

void qzguiitem::SnapToSiblings()
{
    const qzguiframe* parent = ParentFrame(this);
    if (parent == nullptr || m_SnapMargin.IsZero() || IsModal())
    {
        return;
    }
    const qzguimargin& m = m_SnapMargin;
    const qzguiitemlist& siblings = parent->GetSnapChildren();
    for (std::uint64_t i = 0; i < siblings.count; ++i)
    {
        const qzguiitem* sibling = siblings[i];
        if (sibling == nullptr || sibling == this)
        {
            continue;
        }
        // Read again for each sibling, since an earlier one may have moved the item; on each axis
        // the last sibling that pulls decides.
        const int64_t x = m_Rect.x;
        const int64_t y = m_Rect.y;
        const int64_t w = m_Rect.width;
        const int64_t h = m_Rect.height;
        const int64_t sx = sibling->m_Rect.x;
        const int64_t sy = sibling->m_Rect.y;
        const int64_t sw = sibling->m_Rect.width;
        const int64_t sh = sibling->m_Rect.height;
        // Only siblings that the widened rectangle overlaps with some area pull.
        const int64_t left = x - m.left > sx ? x - m.left : sx;
        const int64_t bottom = y - m.bottom > sy ? y - m.bottom : sy;
        const int64_t right = x + w + m.right < sx + sw ? x + w + m.right : sx + sw;
        const int64_t top = y + h + m.top < sy + sh ? y + h + m.top : sy + sh;
        // An item from x 100 to 150 with a right margin of 8 reaches 158: a sibling starting at
        // 155 can pull it, one starting at 158 cannot.
        if (right - left <= 0 || top - bottom <= 0)
        {
            continue;
        }
        // Abutting before aligning.
        const int64_t dx = FirstWithinSnap({sx - w - x, sx + sw - x, sx - x, sx + sw - w - x});
        // Tried in order: resting on the sibling, hanging below it, tops level, bottoms level. An
        // item at y 100 over a sibling whose top is 95 gets −5.
        const int64_t dy = FirstWithinSnap({sy + sh - y, sy - h - y, sy + sh - h - y, sy - y});
        SetPosition(DragClamp(x + dx), DragClamp(y + dy));
    }
    // The parent's edges last, so they win over any sibling. They are 0 and the space's extent, not its corner.
    const qzguiarea& space = parent->GetLayoutSpace();
    const int64_t x = m_Rect.x;
    const int64_t y = m_Rect.y;
    const int64_t fromRight = int64_t{space.width} - m_Rect.width - x;
    const int64_t fromTop = int64_t{space.height} - m_Rect.height - y;
    // The left edge is preferred to the right, and below, the top to the bottom. In a space 800
    // wide, an item 200 wide at x 592 is 8 short of the right edge and moves to 600.
    const int64_t dx = WithinSnap(x) ? -x : (WithinSnap(fromRight) ? fromRight : 0);
    const int64_t dy = WithinSnap(fromTop) ? fromTop : (WithinSnap(y) ? -y : 0);
    SetPosition(DragClamp(x + dx), DragClamp(y + dy));
}

void qzguiitem::KeepInsideParent()
{
    qzguiframe* parent = ParentFrame(this);
    if (parent == nullptr || parent->GetConfineChildren() == 0 || m_Confine == 0)
    {
        return;
    }
    const qzguiarea space = parent->GetLayoutSpace();
    // Shrinking comes first; an item larger than the space could not satisfy both opposite edges
    // by moving.
    if (space.width < GetWidth())
    {
        SetSize(space.width, GetHeight());
    }
    if (space.height < GetHeight())
    {
        SetSize(GetWidth(), space.height);
    }
    const int64_t spaceRight = int64_t{space.x} + space.width;
    const int64_t spaceTop = int64_t{space.y} + space.height;
    const qzguimargin& m = m_SnapMargin;
    // The snap margin makes this pull outwards as well: in a space from 0 to 800, an item 200 wide
    // at x 595 with a right margin of 8 moves to 600.
    if (int64_t{m_Rect.x} + GetWidth() + m.right > spaceRight)
    {
        SetPosition(DragClamp(spaceRight - GetWidth()), m_Rect.y);
    }
    if (int64_t{m_Rect.x} - m.left < space.x)
    {
        SetPosition(space.x, m_Rect.y);
    }
    if (int64_t{m_Rect.y} + GetHeight() + m.top > spaceTop)
    {
        SetPosition(m_Rect.x, DragClamp(spaceTop - GetHeight()));
    }
    if (int64_t{m_Rect.y} - m.bottom < space.y)
    {
        SetPosition(m_Rect.x, space.y);
    }
}

void qzguiitem::KeepDraggedVisible()
{
    const qzguiframe* parent = ParentFrame(this);
    if (parent == nullptr || m_Confine == 0)
    {
        return;
    }
    const qzguiarea& space = parent->GetLayoutSpace();
    const int64_t spaceRight = int64_t{space.x} + space.width;
    const int64_t spaceTop = int64_t{space.y} + space.height;
    if (m_Rect.x + kVisibleMargin > spaceRight)
    {
        SetPosition(DragClamp(spaceRight - kVisibleMargin), m_Rect.y);
    }
    // The whole item comes back on the left, not only 24 pixels of it.
    if (int64_t{m_Rect.x} + m_Rect.width - kVisibleMargin < space.x)
    {
        SetPosition(DragClamp(space.x + kVisibleMargin), m_Rect.y);
    }
    if (m_Rect.y + kVisibleMargin > spaceTop)
    {
        SetPosition(m_Rect.x, DragClamp(spaceTop - kVisibleMargin));
    }
    // An item 100 high at y −80 above a space starting at 0 shows 20 pixels; it is put at −76,
    // leaving 24.
    if (int64_t{m_Rect.y} + m_Rect.height - kVisibleMargin < space.y)
    {
        SetPosition(m_Rect.x, DragClamp(space.y + kVisibleMargin - GetHeight()));
    }
}

int qzguiitem::KeepOnScreen()
{
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return 0;
    }
    const qzguiarea& screen = root->GetLayoutSpace();
    const int64_t screenRight = int64_t{screen.x} + screen.width;
    const int64_t screenTop = int64_t{screen.y} + screen.height;
    int corrected = 0;
    if (int64_t{m_OriginX} + m_Rect.x + GetWidth() > screenRight)
    {
        // Written straight into m_Rect, bypassing SetPosition and the position request it makes.
        m_Rect.x = DragClamp(screenRight - m_OriginX - GetWidth());
        ++corrected;
    }
    // Tested after the right edge so that left wins. An item 1000 wide at 0 on a screen 800 wide
    // goes to −200 and back to 0, which counts as two corrections although it ends where it began.
    if (int64_t{m_OriginX} + m_Rect.x < screen.x)
    {
        m_Rect.x = DragClamp(int64_t{screen.x} - m_OriginX);
        ++corrected;
    }
    if (int64_t{m_OriginY} + m_Rect.y < screen.y)
    {
        m_Rect.y = DragClamp(int64_t{screen.y} - m_OriginY);
        ++corrected;
    }
    // The top is tested last, so it wins over the bottom.
    if (int64_t{m_OriginY} + m_Rect.y + GetHeight() > screenTop)
    {
        m_Rect.y = DragClamp(screenTop - m_OriginY - GetHeight());
        ++corrected;
    }
    return corrected;
}
