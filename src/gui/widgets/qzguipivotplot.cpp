/*
 * Keeps an ordered array of draggable child points and evaluates the broken line through them. A
 * pivot's position lives only in its point's pixel rectangle: SetPivots turns values into centres,
 * and GetPivots, GetPivotY and Evaluate turn centres back into values. OnChildEvent restores the
 * bounds and the x order after a drag, and the search in Evaluate relies on that order.
 * AddPivotPoint fills only a null slot and leaves the count to its caller, so code that removes or
 * shifts points must also clear the slot it frees.
 */
#include "gui/widgets/qzguipivotplot.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/widgets/qzguipivotpoint.h"

#include <algorithm>
#include <cmath>

namespace
{
// A press this far above or below the curve still inserts a point.
constexpr float kInsertReach = 16.0f; // pixels

// Any kind other than 1 and 2, negative ones included, falls to mode 4, the free drag.
int DragModeOf(int32_t kind)
{
    return kind == 1 ? 6 : (kind == 2 ? 5 : 4);
}

// Half away from zero; values that are no pixel at all land on 0 or far off, never on an undefined conversion.
int RoundPixel(float value)
{
    // std::clamp would pass a NaN straight through, and lround has no defined result for one.
    if (std::isnan(value))
    {
        return 0;
    }
    // The bound lies inside the range of a 32-bit int, about 2.147e9 either way, so the narrowing
    // cast cannot overflow.
    constexpr float kFar = 1.0e9f;
    return static_cast<int>(std::lround(std::clamp(value, -kFar, kFar)));
}
} // namespace

qzguipivotplot::qzguipivotplot(float xMinimum, float yMinimum, float yMaximum, qzguiobject* source)
    : qzguiplot(source, xMinimum, yMinimum, yMaximum)
{
    // A pressed point passes the focus up to the plot, which takes it, so that the delete keys reach the plot.
    SetFocusMode(2);
}

qzguipivotpoint* qzguipivotplot::GetPoint(int index) const
{
    return index >= 0 && index < m_PointCount ? m_Points[index] : nullptr;
}

void qzguipivotplot::SetMaxPoints(int32_t maximum)
{
    // Lowering the maximum removes no point at once: InsertPivotAt refuses new ones, and the next
    // SetPivots trims the surplus.
    m_MaxPoints = std::clamp(maximum, 0, kMaxPoints);
}

int qzguipivotplot::CentreX(int index) const
{
    // The integer half matches the one subtracted when a point is placed, so centres survive the
    // round trip: pixel 100 with width 9 is placed at 96 and read back as 96 + 4 = 100.
    const qzguiarea& r = m_Points[index]->GetRect();
    return r.x + r.width / 2;
}

int qzguipivotplot::CentreY(int index) const
{
    const qzguiarea& r = m_Points[index]->GetRect();
    return r.y + r.height / 2;
}

qzguipivotpoint* qzguipivotplot::AddPivotPoint(int index)
{
    // The place, not the count, is tested: an insertion makes its point before it raises the count.
    if (index < 0 || index >= m_MaxPoints || m_Points[index] != nullptr)
    {
        return nullptr;
    }
    auto* point = new qzguipivotpoint;
    point->ApplySkin();
    point->SetSizing(0, 0);
    point->SetDragMode(4);
    point->SetHitMode(2);
    m_Points[index] = point;
    AddChild(point, 0, {}, 0);
    // The next update gives the new point its origin and clip rectangle, without which it is neither drawn nor hit.
    InvalidatePosition();
    point->SetDragMode(DragModeOf(m_DragKind));
    qzguiobject* sender = point;
    // The point travels along as the sender, by which OnChildEvent tells the moved point from its
    // neighbours.
    qzguiobject_ConnectWith(point, 3, this, 36, sender);
    qzguiobject_ConnectWith(point, 23, this, 36, sender);
    return point;
}

// The index must be below m_PointCount; it is not checked here.
void qzguipivotplot::RemovePoint(int index)
{
    qzguipivotpoint* point = m_Points[index];
    RemoveChild(point);
    delete point;
    // Closes the gap and keeps the x order: a, b, c without index 1 becomes a, c, c, and the last
    // slot is then cleared so that AddPivotPoint can use it again.
    std::copy(m_Points + index + 1, m_Points + m_PointCount, m_Points + index);
    --m_PointCount;
    m_Points[m_PointCount] = nullptr;
}

void qzguipivotplot::SetPivots(int count, const float* x, const float* y, int editMode)
{
    m_EditMode = editMode;
    if (x == nullptr || y == nullptr)
    {
        count = 0;
    }
    const int used = std::clamp(count, 0, static_cast<int>(m_MaxPoints));
    for (int i = m_PointCount; i < used; ++i)
    {
        AddPivotPoint(i);
    }
    while (m_PointCount > used)
    {
        RemovePoint(m_PointCount - 1);
    }
    // Needed after growing, since AddPivotPoint does not raise the count; after shrinking it
    // already equals used.
    m_PointCount = used;
    for (int i = 0; i < used; ++i)
    {
        qzguipivotpoint* point = m_Points[i];
        const qzguiarea& r = point->GetRect();
        // The points are not sorted here, so x must arrive in ascending order for Evaluate to find
        // the right span.
        point->SetPosition(RoundPixel(ValueToPixelX(x[i])) - r.width / 2,
                           RoundPixel(ValueToPixelY(y[i])) - r.height / 2);
    }
}

int qzguipivotplot::GetPivots(int count, float* x, float* y) const
{
    if (x == nullptr || y == nullptr)
    {
        return 0;
    }
    const int n = std::clamp(count, 0, static_cast<int>(m_PointCount));
    for (int i = 0; i < n; ++i)
    {
        // The answer is the value of the centre's whole pixel, not the one once set: over 0 to 1
        // in 100 pixels, 0.333 is placed at pixel 33 and comes back as 0.33.
        x[i] = PixelToValueX(static_cast<float>(CentreX(i)));
        y[i] = PixelToValueY(static_cast<float>(CentreY(i)));
    }
    return n;
}

float qzguipivotplot::GetPivotY(int index) const
{
    return index >= 0 && index < m_PointCount ? PixelToValueY(static_cast<float>(CentreY(index))) : 0.0f;
}

float qzguipivotplot::Evaluate(float x) const
{
    float xs[kMaxPoints];
    float ys[kMaxPoints];
    const int n = GetPivots(kMaxPoints, xs, ys);
    if (n == 0)
    {
        return 0.0f;
    }
    if (x <= xs[0])
    {
        return ys[0];
    }
    // Every point before k lies left of x, so the span below is never empty.
    for (int k = 1; k < n; ++k)
    {
        if (x <= xs[k])
        {
            // t is the weight of the left point: between (0, 0) and (1, 10), x = 0.25 gives t =
            // 0.75 and the result 0.25 * 10 + 0.75 * 0 = 2.5.
            const float t = (xs[k] - x) / (xs[k] - xs[k - 1]);
            return (1.0f - t) * ys[k] + t * ys[k - 1];
        }
    }
    return ys[n - 1];
}

void qzguipivotplot::OnChildEvent(qzguiobject* sender)
{
    // The floor of 0 keeps the clamp range valid for a plot without size.
    const int right = std::max(GetWidth() - 1, 0);
    const int top = std::max(GetHeight() - 1, 0);
    int changed = -1;
    for (int i = 0; i < m_PointCount; ++i)
    {
        const int cx = CentreX(i);
        const int cy = CentreY(i);
        const int x = std::clamp(cx, 0, right);
        const int y = std::clamp(cy, 0, top);
        const qzguiarea& r = m_Points[i]->GetRect();
        if (x != cx || y != cy)
        {
            // Moves the rectangle by as much as the centre is off: in a plot 200 wide, a centre at
            // 205 goes to 199, so the rectangle shifts by -6.
            m_Points[i]->SetPosition(r.x + x - cx, r.y + y - cy);
        }
        if (static_cast<qzguiobject*>(m_Points[i]) == sender)
        {
            changed = i;
        }
    }
    if (changed >= 0)
    {
        qzguipivotpoint* point = m_Points[changed];
        const int cx = CentreX(changed);
        int x = cx;
        // The moved point stops at its neighbours' columns and may share one, but never passes
        // them, so the array stays in x order without sorting. With neighbours at 40 and 90, a
        // drag to 120 ends at 90. The neighbours were brought inside the plot by the loop above.
        if (changed + 1 < m_PointCount && CentreX(changed + 1) < x)
        {
            x = CentreX(changed + 1);
        }
        if (changed > 0 && CentreX(changed - 1) > x)
        {
            x = CentreX(changed - 1);
        }
        if (x != cx)
        {
            point->SetPosition(point->GetRect().x + x - cx, point->GetRect().y);
        }
    }
    // Leaves the sender as the one selected point; with no sender, changed is still -1 and all
    // points are deselected.
    for (int i = 0; i < m_PointCount; ++i)
    {
        m_Points[i]->SendEvent(i == changed ? 50 : 51, nullptr);
    }
}

void qzguipivotplot::OnLeftDown()
{
    qzguiplot::OnLeftDown();
    if (m_EditMode == 1)
    {
        const qzguiarea& r = GetAbsoluteRect();
        InsertPivotAt(qzgui_MouseX - r.x, qzgui_MouseY - r.y);
    }
}

void qzguipivotplot::InsertPivotAt(int x, int y)
{
    if (m_PointCount >= m_MaxPoints)
    {
        return;
    }
    const float curveY = ValueToPixelY(CurveValue(PixelToValueX(static_cast<float>(x))));
    // A comparison with NaN is false, so the negated form rejects a NaN distance too, which a
    // plain > would let through.
    if (!(std::fabs(static_cast<float>(y) - curveY) <= kInsertReach))
    {
        return; // too far from the curve, or the curve has no value there
    }
    int place = 0;
    // Points in the same column count as left of the new one, so it goes in after them.
    while (place < m_PointCount && CentreX(place) <= x)
    {
        ++place;
    }
    // Shifts from the back so that no pointer is overwritten before it is copied: a, b, c with
    // place 1 becomes a, b, b, c. The slot must then be nulled, or AddPivotPoint would refuse it.
    // The room test above keeps the extra slot inside the array.
    std::copy_backward(m_Points + place, m_Points + m_PointCount, m_Points + m_PointCount + 1);
    m_Points[place] = nullptr;
    qzguipivotpoint* point = AddPivotPoint(place);
    ++m_PointCount;
    const qzguiarea& r = point->GetRect();
    point->SetPosition(x - r.width / 2, y - r.height / 2);
    // The press that made the point drags it on.
    qzgui_Pressed = point;
    SendEvent(36, nullptr);
    point->SendEvent(57, nullptr);
    point->SendEvent(50, nullptr);
}

int qzguipivotplot::OnKeyDown(int key, int modifiers, int character)
{
    if (m_EditMode == 1 && modifiers == 0 && (key == kKeyBackspace || key == kKeyDelete))
    {
        for (int i = 0; i < m_PointCount; ++i)
        {
            if (m_Points[i]->IsSelected())
            {
                // Removal shifts the later points down, so the loop must not go on with the old
                // indices.
                RemovePoint(i);
                break;
            }
        }
        return 1;
    }
    return qzguiplot::OnKeyDown(key, modifiers, character);
}

void qzguipivotplot::DeleteAllChildren()
{
    qzguiplot::DeleteAllChildren();
    // The base call has deleted the points, so pointers left here would dangle and also block
    // AddPivotPoint.
    std::fill(m_Points, m_Points + kMaxPoints, nullptr);
    m_PointCount = 0;
}

void qzguipivotplot::DeleteChildren()
{
    qzguiplot::DeleteChildren();
    std::fill(m_Points, m_Points + kMaxPoints, nullptr);
    m_PointCount = 0;
}
