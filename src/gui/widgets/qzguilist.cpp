/*
 * Arranges children in one of six modes: 0 stacks them, 1 puts them in a row, 2 and 3 fill
 * columns, 4 and 5 fill lines, and 3 and 5 use equal cells as large as the largest child.
 * LayoutAxis measures the children and stores the largest width and height, PlaceAxis picks the
 * axis on which Layout runs, and Layout both places the children and derives the list's own size.
 * PlaceLayoutChildren runs Layout again with the stored sizes, so a measuring pass has to come
 * first.
 */
#include "gui/widgets/qzguilist.h"

#include <algorithm>

namespace
{
constexpr int kUnlimited = 10000000;

// Sizing per mode, horizontal then vertical.
constexpr int kListSizing[6][2] = {{4, 4}, {4, 4}, {4, 2}, {4, 2}, {2, 4}, {2, 4}};
} // namespace

qzguilist::qzguilist(int mode)
    : m_Mode(mode)
{
    InvalidateLayout();
    SetNaturalSize(0, 0);
    SetSize(0, 0);
    // Another mode keeps the frame's sizing, and Layout then returns without placing anything.
    if (mode >= 0 && mode <= 5)
    {
        SetSizing(kListSizing[mode][0], kListSizing[mode][1]);
    }
}

qzguilist::~qzguilist() = default;

void qzguilist::AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    InsertLayoutChild(item, code, margin, weight);
}

void qzguilist::InsertAt(int index, qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    // The item is added first, so the count below includes it: index 3 in a list of three finds
    // the item itself as the anchor and nothing moves.
    AddChild(item, code, margin, weight);
    auto* parent = dynamic_cast<qzguiframe*>(item->GetParent());
    if (parent == nullptr || index < 0)
    {
        return;
    }
    qzguiitemlist* lists[4] = {};
    if (parent->GetOrderLists(lists) < 1 || lists[0] == nullptr)
    {
        return;
    }
    // At or past the end the item simply stays last.
    if (static_cast<std::uint64_t>(index) >= lists[0]->count)
    {
        return;
    }
    qzguiitem* anchor = (*lists[0])[static_cast<std::uint64_t>(index)];
    if (anchor == item)
    {
        return;
    }
    // The same move is made in each order list, so that they agree on the item's position.
    for (qzguiitemlist* list : lists)
    {
        if (list != nullptr)
        {
            qzguiitemlist::MoveBefore(*list, anchor, item);
        }
    }
}

void qzguilist::Clear()
{
    DeleteChildren();
}

void qzguilist::LayoutAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    if (GetSizeCount(axis) <= 0)
    {
        return;
    }
    m_LargestWidth = 0;
    m_LargestHeight = 0;
    const qzguiitemlist& children = GetLayoutChildren();
    // Both axes are measured whichever was asked for, as the wrapping modes need the largest width
    // and height together.
    for (std::uint64_t i = 0; i < children.count; ++i)
    {
        qzguiitem* child = children[i];
        child->LayoutAxis(0);
        m_LargestWidth = std::max(m_LargestWidth, child->GetOuterSize(0));
        child->LayoutAxis(1);
        m_LargestHeight = std::max(m_LargestHeight, child->GetOuterSize(1));
    }
    PlaceAxis(axis);
    qzguiitem::LayoutAxis(axis);
}

void qzguilist::PlaceAxis(int axis)
{
    axis = axis != 0 ? 1 : 0;
    // Lines wrap by width, so modes 4 and 5 run Layout in the horizontal pass; columns wrap by
    // height and wait for the vertical one. Layout sets both sizes, so the other axis is
    // invalidated afterwards.
    switch (m_Mode)
    {
    case 0:
        qzguiframe::PlaceAxis(0);
        if (axis == 1)
        {
            Layout();
            InvalidateAxis(0);
        }
        break;
    case 1:
    case 4:
    case 5:
        if (axis == 0)
        {
            Layout();
            InvalidateAxis(1);
        }
        break;
    case 2:
    case 3:
        if (axis == 1)
        {
            Layout();
            InvalidateAxis(0);
        }
        break;
    default:
        break;
    }
}

void qzguilist::PlaceLayoutChildren()
{
    Layout();
    PlaceOverlayChildren();
}

void qzguilist::Layout()
{
    if (m_Mode < 0 || m_Mode > 5)
    {
        return;
    }
    const qzguiarea inner = GetLayoutSpace();
    qzguiarea free = inner;
    const qzguiitemlist& children = GetLayoutChildren();
    const int largestW = m_LargestWidth;
    const int largestH = m_LargestHeight;
    auto finish = [this](int minW, int minH, int width, int height)
    {
        SetMinSize(minW, minH);
        SetMaxSize(kUnlimited, kUnlimited);
        SetSize(width, height);
    };
    switch (m_Mode)
    {
    case 0:
    {
        int widest = 0;
        for (qzguiitem* child : children)
        {
            widest = std::max(widest, child->GetOuterSize(0));
            child->Place(12, free);
            // A child of weight 0 uses up no room, so the next one is placed in the same area.
            if (child->GetWeight() != 0)
            {
                free.height -= child->GetOuterSize(1);
            }
        }
        // The difference between the list's height and the inner height stays included: with 100
        // and 90, children of 20 and 30 leave 40 free, and the height becomes 60.
        finish(widest, 0, widest, GetHeight() - free.height);
        break;
    }
    case 1:
    {
        int tallest = 0;
        for (qzguiitem* child : children)
        {
            tallest = std::max(tallest, child->GetOuterSize(1));
            child->Place(12, free);
            if (child->GetWeight() != 0)
            {
                free.x += child->GetOuterSize(0);
                free.width -= child->GetOuterSize(0);
            }
        }
        finish(0, tallest, GetWidth() - free.width, tallest);
        break;
    }
    case 2:
    case 3:
    {
        const bool uniform = m_Mode == 3;
        int sum = 0;
        int column = 0;
        for (std::uint64_t i = 0; i < children.count; ++i)
        {
            qzguiitem* child = children[i];
            const int h = uniform ? largestH : child->GetOuterSize(1);
            // A child that would exactly fill the rest of the column starts the next one.
            if (i > 0 && h >= free.height)
            {
                // Heights of 40, 40 and 20 in 100 leave 20 for the third child, which therefore
                // moves on. The first child is exempt, so an oversized one leaves no empty column
                // before it.
                free.x += column;
                free.width -= column;
                sum += column;
                column = 0;
                free.y = inner.y;
                free.height = inner.height;
            }
            // The column being filled is not in the sum until it ends, so the final width adds it
            // separately.
            column = std::max(column, uniform ? largestW : child->GetOuterSize(0));
            child->Place(12, free);
            if (uniform || child->GetWeight() != 0)
            {
                free.height -= h;
            }
        }
        if (uniform)
        {
            finish(largestW + sum, largestH, largestW + sum, std::max(GetHeight(), largestH));
        }
        else
        {
            finish(sum + column, largestH, sum + column, std::max(GetHeight(), largestH));
        }
        break;
    }
    case 4:
    case 5:
    {
        const bool uniform = m_Mode == 5;
        int sum = 0;
        int line = 0;
        for (std::uint64_t i = 0; i < children.count; ++i)
        {
            qzguiitem* child = children[i];
            const int w = uniform ? largestW : child->GetOuterSize(0);
            if (i > 0 && w >= free.width)
            {
                sum += line;
                line = 0;
                free.x = inner.x;
                free.y = inner.y;
                free.width = inner.width;
                // The height is taken from the sum of all finished lines: after lines of 10 and 15
                // in 100, 75 remains.
                free.height = inner.height - sum;
            }
            line = std::max(line, uniform ? largestH : child->GetOuterSize(1));
            child->Place(12, free);
            if (uniform || child->GetWeight() != 0)
            {
                free.x += w;
                free.width -= w;
            }
        }
        // A width above the largest child's is kept, because the wrap was worked out from it and a
        // narrower list could break its lines elsewhere.
        if (uniform)
        {
            finish(largestW, sum + largestH, std::max(GetWidth(), largestW), sum + largestH);
        }
        else
        {
            finish(largestW, sum + line, std::max(GetWidth(), largestW), sum + line);
        }
        break;
    }
    default:
        break;
    }
}
