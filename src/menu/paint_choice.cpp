/*
 * Turns a row of options into one index that taps and axis steps change and the setter hears of.
 * Both inputs go through Select, which limits the index, stores it and then calls the setter.
 * Update runs down the timer that spaces axis steps, while taps ignore it. Draw derives the
 * segments from the same width and count as the tap handler, so what is seen and what is hit
 * agree.
 */
#include "menu/paint_choice.h"

#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

paint_choice::paint_choice(float x, float y, float width, float height, const qzlist<qzstring>& options, Getter getter,
                           Setter setter)
    : paint_control_tinted(x, y, width, height)
    , m_TextSize(0.8f * menu_metrics::Get().GetTextSize())
    , m_OptionCount(std::min(options.GetCount(), kMaxOptions))
    , m_Getter(std::move(getter))
    , m_Setter(std::move(setter))
{
    m_Focusable = 1;
    for (uint64_t i = 0; i < m_OptionCount; ++i)
    {
        m_Options[i] = options[i];
    }
    m_Index = m_Getter ? m_Getter() : 0;
    SetHandler(paint_event::Tap,
               [this](const void* record, const void*)
               {
                   const paint_pointer& pointer = *static_cast<const paint_pointer*>(record);
                   // Position within the control, scaled to segments: with four options over a
                   // width of 0.4, a tap 0.25 from the left gives 2.5, hence segment 2.
                   const float segment = std::floor((pointer.x - pointer.origin_x) * float(m_OptionCount) / m_Width);
                   // A tap on the right edge lands one past the last segment; the limit takes it back.
                   if (m_OptionCount > 0 && std::isfinite(segment))
                   {
                       // Limited while still a float, since converting a value that int64_t cannot
                       // hold is undefined. A zero width gives an infinity or NaN and was turned
                       // away above.
                       Select(int64_t(std::clamp(segment, -1.0f, float(m_OptionCount))));
                   }
                   return true;
               });
    SetHandler(paint_event::AxisX,
               [this](const void* value, const void*)
               {
                   // An empty choice must not reach Select. Less than 0.01 s left counts as run
                   // out.
                   if (m_OptionCount == 0 || m_RepeatTimer >= 0.01)
                   {
                       return true;
                   }
                   const double axis = *static_cast<const double*>(value);
                   if (axis < -0.5 || axis > 0.5)
                   {
                       // At either end the index stays where it is, yet the setter is called again
                       // and the delay restarts.
                       Select(int64_t(m_Index) + (axis < 0.0 ? -1 : 1));
                       m_RepeatTimer = kRepeatDelay;
                   }
                   return true;
               });
}

void paint_choice::Select(int64_t index)
{
    // Needs at least one option: with none the upper limit would be -1, below the lower one, which
    // std::clamp does not allow.
    m_Index = int32_t(std::clamp(index, int64_t(0), int64_t(m_OptionCount) - 1));
    if (m_Setter)
    {
        m_Setter(m_Index);
    }
}

void paint_choice::Update(double /*time*/, double frameTime)
{
    m_RepeatTimer = CountDown(m_RepeatTimer, frameTime);
}

void paint_choice::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasDrawableRect())
    {
        return;
    }
    const float x = m_X0;
    const float y = m_Y0;
    const float w = m_Width;
    const float h = m_Height;
    qzpaint_style& style = painter.GetDefaultStyle();
    const float frame[4] = {1.0f, 1.0f, 1.0f, 0.4f};
    std::copy(frame, frame + 4, style.color);
    DrawOutline(painter);
    if (m_OptionCount == 0)
    {
        return;
    }
    const float segment = w / float(m_OptionCount);
    for (uint64_t i = 0; i < m_OptionCount; ++i)
    {
        // Set anew for each option, because the separator below leaves its own colour in the same
        // style.
        SetTintedColor(menu_metrics::Get().text_color, style);
        painter.DrawText(x + (float(i) + 0.5f) * segment, y + h / 2.0f, m_Options[i], m_TextSize, 17, style);
        SetTintAlpha(0.4f, style);
        // The line closes the segment on its right; the last one falls on the outline's right
        // edge.
        const float lineX = x + float(i + 1) * segment;
        const float line[4] = {lineX, y, lineX, y + h};
        painter.DrawOpenPolyline(line, 2, 0.001f, style);
    }
    // An index from the getter that names no option highlights nothing.
    if (m_Index >= 0 && uint64_t(m_Index) < m_OptionCount)
    {
        SetTintAlpha(0.6f, style);
        // Inset by 0.001 on each side to stay off the lines, and drawn over the option's text.
        painter.FillRect(x + float(m_Index) * segment + 0.001f, y + 0.001f, segment - 0.002f, h - 0.002f, style);
    }
}
