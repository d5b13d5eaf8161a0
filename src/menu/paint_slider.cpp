#include "menu/paint_slider.h"

#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// NaN counts as 0.
double LimitToUnit(double value)
{
    return value > 0.0 ? std::min(value, 1.0) : 0.0;
}
} // namespace

paint_slider::paint_slider(float width, float height, const qzstring& textA, const qzstring& textB,
                           const qzstring& textC, const qzstring& textD, Getter getter, Setter setter)
    : paint_control_tinted(0.24f, 0.0f, width, height)
    , m_TextSize(menu_metrics::Get().GetSmallTextSize())
    , m_TextA(textA)
    , m_TextB(textB)
    , m_TextC(textC)
    , m_TextD(textD)
    , m_Getter(std::move(getter))
    , m_Setter(std::move(setter))
{
    m_Focusable = 1;
    m_Value = ReadValue();
    // A click on the row puts the knob's middle under the pointer, as far as the knob can go.
    SetHandler(paint_event::Tap,
               [this](const void* record, const void*)
               {
                   const paint_pointer& pointer = *static_cast<const paint_pointer*>(record);
                   const float travel = m_Width - m_Height;
                   if (travel > 0.0f)
                   {
                       MoveTo(double(pointer.x - pointer.origin_x - m_Height / 2.0f) / travel);
                   }
                   return true;
               });
    // Every drag that starts on the slider is its own, wherever on the row it starts.
    SetHandler(paint_event::DragStart, [](const void*, const void*) { return true; });
    SetHandler(paint_event::DragMove,
               [this](const void* record, const void*)
               {
                   // The knob's travel is the row less its own width: a drag across it spans the whole range.
                   const float travel = m_Width - m_Height;
                   if (travel > 0.0f)
                   {
                       Change(static_cast<const paint_pointer*>(record)->dx / travel);
                   }
                   return true;
               });
    SetHandler(paint_event::AxisX,
               [this](const void* value, const void* factor)
               {
                   Change(*static_cast<const double*>(value) * *static_cast<const double*>(factor));
                   return true;
               });
}

void paint_slider::Change(double delta)
{
    if (std::isfinite(delta))
    {
        MoveTo(double(m_Value) + delta);
    }
}

void paint_slider::MoveTo(double value)
{
    m_Value = float(LimitToUnit(value));
    if (m_Setter)
    {
        m_Setter(double(m_Value));
    }
}

float paint_slider::ReadValue() const
{
    return m_Getter ? float(LimitToUnit(m_Getter())) : 0.0f;
}

void paint_slider::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasDrawableRect())
    {
        return;
    }
    const float x = m_X0;
    const float y = m_Y0;
    const float w = m_Width;
    const float h = m_Height;
    const float middle = y + h / 2.0f;
    qzpaint_style& style = painter.GetDefaultStyle();
    SetTintedColor(menu_metrics::Get().text_color, style);
    if (m_TextC.GetLength() == 0)
    {
        painter.DrawText(x + h / 4.0f, middle, m_TextA, m_TextSize, 16, style);
        painter.DrawText(x + w - h / 4.0f, middle, m_TextB, m_TextSize, 18, style);
    }
    else
    {
        painter.DrawText(x + h / 4.0f, middle, m_TextA, m_TextSize, 16, style);
        painter.DrawText(x + (w + h) / 4.0f, middle, m_TextC, m_TextSize, 16, style);
        painter.DrawText(x + h / 4.0f + w / 2.0f, middle, m_TextD, m_TextSize, 16, style);
        painter.DrawText(x + h / 4.0f + 3.0f * w / 4.0f, middle, m_TextB, m_TextSize, 16, style);
    }
    SetTintAlpha(0.4f, style);
    DrawOutline(painter);
    // The knob shows the setting itself, so a change made elsewhere shows at once.
    const float value = ReadValue();
    SetTintAlpha(0.6f, style);
    painter.FillRect((w - h) * value + x + 0.001f, y + 0.001f, h - 0.002f, h - 0.002f, style);
}
