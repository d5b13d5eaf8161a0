/*
 * Moves a knob along a vertical bar by rewriting its bottom layout margin, from which the position
 * is also read back. A drag stores the starting position once and places each move relative to it;
 * arrow keys run through the same two drag handlers, so both raise event 36 after the move.
 */
#include "gui/widgets/qzguisliderbuttony.h"

#include "gui/base/qzguiskin.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr int kSliderYKeyUp = 256;
constexpr int kSliderYKeyDown = 257;
constexpr int kSliderYKeyLeft = 258;
constexpr int kSliderYKeyRight = 259;
constexpr int kSliderYKeyStep = 5; // pixels

int SliderYSum(int64_t a, int64_t b)
{
    // Added in 64 bits and clamped, so the largest int plus 5 stays the largest int instead of
    // overflowing.
    const int64_t sum = a + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

void qzguisliderbuttony::OnDragMove(int /*dx*/, int dy)
{
    // y grows upwards, as the bottom margin does.
    SetPosition(SliderYSum(m_DragStart, dy));
    SendEvent(36, this);
}

const qzguiskin& qzguisliderbuttony::GetSkin() const
{
    return qzguiskin_SliderButtonY();
}

void qzguisliderbuttony::OnDragBegin(int /*x*/, int /*y*/)
{
    m_DragStart = GetPosition();
}

int qzguisliderbuttony::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0)
    {
        int step = 0;
        if (key == kSliderYKeyUp || key == kSliderYKeyRight)
        {
            step = kSliderYKeyStep;
        }
        else if (key == kSliderYKeyDown || key == kSliderYKeyLeft)
        {
            step = -kSliderYKeyStep;
        }
        if (step != 0)
        {
            // Starts a fresh drag, as the step counts from m_DragStart.
            OnDragBegin(0, 0);
            OnDragMove(0, step);
            return 1;
        }
    }
    return qzguiitem::OnKeyDown(key, modifiers, character);
}

void qzguisliderbuttony::SetPosition(int pixels)
{
    qzguimargin margin = GetLayoutMargin();
    // GetPosition adds the same truncated half back: height 15 at pixel 40 gives margin 33, read
    // as 40.
    margin.bottom = SliderYSum(pixels, -(GetHeight() / 2));
    SetLayoutMargin(margin);
    if (qzguiitem* parent = GetParentItem())
    {
        parent->InvalidateLayout();
    }
}

int qzguisliderbuttony::GetPosition() const
{
    return SliderYSum(GetLayoutMargin().bottom, GetHeight() / 2);
}
