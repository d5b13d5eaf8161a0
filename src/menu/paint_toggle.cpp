/*
 * Turns taps, drags and axis input into one value from 0 to 1 and shows it as a knob on the left
 * or right half. The handlers set up in the constructor go through Change, except the one that
 * only accepts the start of a drag. Change limits the value, stores it and gives the setter a
 * bool; Draw picks the knob's half from the stored value.
 */
#include "menu/paint_toggle.h"

#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

paint_toggle::paint_toggle(float x, float width, float height, const qzstring& offText, const qzstring& onText,
                           Getter getter, Setter setter)
    : paint_control_tinted(x, 0.0f, width, height)
    , m_TextSize(0.8f * menu_metrics::Get().GetButtonTextSize())
    , m_OffText(offText)
    , m_OnText(onText)
    , m_Getter(std::move(getter))
    , m_Setter(std::move(setter))
{
    m_Focusable = 1;
    m_Value = m_Getter && m_Getter() ? 1.0f : 0.0f;
    SetHandler(paint_event::Tap,
               [this](const void* record, const void*)
               {
                   const paint_pointer& pointer = *static_cast<const paint_pointer*>(record);
                   Change((pointer.x - pointer.origin_x) / m_Width);
                   return true;
               });
    SetHandler(paint_event::DragStart, [](const void*, const void*) { return true; });
    SetHandler(paint_event::DragMove,
               [this](const void* record, const void*)
               {
                   // Fractions are kept between moves: on a switch 0.4 wide, five moves of 0.05
                   // add 0.125 each and take 0 to 0.625, which is on. Rounding after each move
                   // would hold the knob in place.
                   Change(m_Value + static_cast<const paint_pointer*>(record)->dx / m_Width);
                   return true;
               });
    SetHandler(paint_event::AxisX,
               [this](const void* value, const void*)
               {
                   const double axis = *static_cast<const double*>(value);
                   if (axis > 0.5)
                   {
                       Change(1.0f);
                   }
                   else if (axis < -0.5)
                   {
                       Change(0.0f);
                   }
                   return true;
               });
}

void paint_toggle::Change(float value)
{
    // A width of 0 makes the handlers' divisions infinite or NaN. std::clamp would let a NaN
    // through, and adding later drag movements to it could not bring the value back.
    if (!std::isfinite(value))
    {
        return;
    }
    m_Value = std::clamp(value, 0.0f, 1.0f);
    if (m_Setter)
    {
        m_Setter(m_Value > 0.5f);
    }
}

void paint_toggle::Draw(qzpaint& painter, bool /*dim*/)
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
    SetTintAlpha(0.4f, style);
    DrawOutline(painter);
    const float knobX = m_Value < 0.5f ? x : x + w / 2.0f;
    SetTintAlpha(0.6f, style);
    painter.FillRect(knobX + 0.001f, y + 0.001f, w / 2.0f - 0.002f, h - 0.002f, style);
    SetTintedColor(menu_metrics::Get().text_color, style);
    painter.DrawText(x + w / 4.0f, y + h / 2.0f, m_OffText, m_TextSize, 17, style);
    painter.DrawText(x + 3.0f * w / 4.0f, y + h / 2.0f, m_OnText, m_TextSize, 17, style);
}
