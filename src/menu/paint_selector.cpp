/*
 * Shows one option of a list and lets taps or axis input move to a neighbour. Both handlers set up
 * in the constructor end in Step, which limits the index and hands it to the setter. The axis
 * handler also arms m_RepeatTimer and Update runs it down, so a held direction steps again only
 * while Update keeps being called. Draw reads the index and leaves it as it is.
 */
#include "menu/paint_selector.h"

#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>
#include <utility>

paint_selector::paint_selector(float x, float width, float height, const qzlist<qzstring>& options, Getter getter,
                               Setter setter)
    : paint_control_tinted(x, 0.0f, width, height)
    , m_TextSize(menu_metrics::Get().GetButtonTextSize())
    , m_Options(options)
    , m_Getter(std::move(getter))
    , m_Setter(std::move(setter))
{
    m_Focusable = 1;
    const int64_t last = int64_t(m_Options.GetCount()) - 1;
    // Without options last is -1, and std::clamp needs a lower bound not above the upper one, so
    // the getter is not asked and the index is 0. With 3 options a getter's 7 becomes 2.
    m_Index = m_Getter && last >= 0 ? int32_t(std::clamp(int64_t(m_Getter()), int64_t(0), last)) : 0;
    m_ArrowStyle.texture = qztexture_ref::Load("texture/paint_color");
    SetHandler(paint_event::Tap,
               [this](const void* record, const void*)
               {
                   // Where the tap was pressed: a finger that slid off an arrow still means that arrow.
                   const paint_pointer& pointer = *static_cast<const paint_pointer*>(record);
                   const float pressX = pointer.press_x - pointer.origin_x;
                   // Each arrow square is as wide as the row is high. With width 0.5 and height
                   // 0.05, a press at 0.03 steps back, one at 0.47 steps on, and one at 0.2
                   // changes nothing.
                   if (pressX < m_Height)
                   {
                       Step(-1);
                   }
                   else if (pressX > m_Width - m_Height)
                   {
                       Step(1);
                   }
                   return true;
               });
    SetHandler(paint_event::AxisX,
               [this](const void* value, const void*)
               {
                   if (m_Options.GetCount() == 0 || m_RepeatTimer >= 0.01)
                   {
                       return true;
                   }
                   const double axis = *static_cast<const double*>(value);
                   if (axis < -0.5 || axis > 0.5)
                   {
                       Step(axis < 0.0 ? -1 : 1);
                       // Armed even when an end held the index, so the setter is not told the same
                       // option again at once.
                       m_RepeatTimer = kRepeatDelay;
                   }
                   return true;
               });
}

void paint_selector::Step(int64_t delta)
{
    const int64_t count = int64_t(m_Options.GetCount());
    if (count == 0)
    {
        return;
    }
    m_Index = int32_t(std::clamp(int64_t(m_Index) + delta, int64_t(0), count - 1));
    if (m_Setter)
    {
        m_Setter(m_Index);
    }
}

void paint_selector::Update(double /*time*/, double frameTime)
{
    m_RepeatTimer = CountDown(m_RepeatTimer, frameTime);
}

void paint_selector::Draw(qzpaint& painter, bool /*dim*/)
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
    if (m_Options.GetCount() == 0)
    {
        return;
    }
    // A quarter of the texture per arrow side, so each square shows one cell of the second row: the left arrow
    // in the first column, the right arrow in the second.
    m_ArrowStyle.texture_origin[0] = x;
    m_ArrowStyle.texture_origin[1] = y - h;
    m_ArrowStyle.texture_scale[0] = 0.25f / h;
    m_ArrowStyle.texture_scale[1] = 0.25f / h;
    painter.FillRect(x, y, h, h, m_ArrowStyle);
    // With the origin 2h left of the right edge, the square's left side maps to u = h * 0.25 / h =
    // 0.25 and its right side to 0.5.
    m_ArrowStyle.texture_origin[0] = x + w - 2.0f * h;
    painter.FillRect(x + w - h, y, h, h, m_ArrowStyle);
    // The index is open to the screen; one that names no option shows no text.
    if (m_Index >= 0 && uint64_t(m_Index) < m_Options.GetCount())
    {
        SetTintedColor(menu_metrics::Get().text_color, style);
        painter.DrawText(x + w / 2.0f, y + h / 2.0f, m_Options[uint64_t(m_Index)], m_TextSize, 17, style);
    }
}
