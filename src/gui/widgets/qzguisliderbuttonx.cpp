/*
 * Moves a slider's knob by dragging or arrow keys. A position is the bar pixel under the knob's
 * centre, stored only as the left layout margin. Each move raises 36, on which the owning slider
 * updates its value and may place the knob again.
 */
#include "gui/widgets/qzguisliderbuttonx.h"

#include "gui/base/qzguiskin.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr int kSliderXKeyUp = 256;
constexpr int kSliderXKeyDown = 257;
constexpr int kSliderXKeyLeft = 258;
constexpr int kSliderXKeyRight = 259;
constexpr int kSliderXKeyStep = 5; // pixels

int SliderXSum(int64_t a, int64_t b)
{
    // Added in 64 bits and clamped, because an int sum could overflow.
    const int64_t sum = a + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

void qzguisliderbuttonx::OnDragMove(int dx, int /*dy*/)
{
    // The offset counts from the drag's start, so corrections by the slider between moves do not
    // add up.
    SetPosition(SliderXSum(m_DragStart, dx));
    SendEvent(36, this);
}

const qzguiskin& qzguisliderbuttonx::GetSkin() const
{
    return qzguiskin_SliderButtonX();
}

void qzguisliderbuttonx::OnDragBegin(int /*x*/, int /*y*/)
{
    m_DragStart = GetPosition();
}

int qzguisliderbuttonx::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0)
    {
        int step = 0;
        if (key == kSliderXKeyUp || key == kSliderXKeyRight)
        {
            step = kSliderXKeyStep;
        }
        else if (key == kSliderXKeyDown || key == kSliderXKeyLeft)
        {
            step = -kSliderXKeyStep;
        }
        if (step != 0)
        {
            // A key press is a complete short drag, so it reports 36 like the pointer does.
            OnDragBegin(0, 0);
            OnDragMove(step, 0);
            return 1;
        }
    }
    return qzguiitem::OnKeyDown(key, modifiers, character);
}

void qzguisliderbuttonx::SetPosition(int pixels)
{
    qzguimargin margin = GetLayoutMargin();
    // For a width of 11, position 50 stores margin 45; GetPosition adds the same 5 back.
    margin.left = SliderXSum(pixels, -(GetWidth() / 2));
    SetLayoutMargin(margin);
    if (qzguiitem* parent = GetParentItem())
    {
        parent->InvalidateLayout();
    }
}

int qzguisliderbuttonx::GetPosition() const
{
    return SliderXSum(GetLayoutMargin().left, GetWidth() / 2);
}
