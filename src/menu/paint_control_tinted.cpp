/*
 * Applies the tint to the colours that derived controls draw with, writing the result into the
 * style they pass. The tint is read at each call, so a change shows at the next draw.
 */
#include "menu/paint_control_tinted.h"

#include "menu/qzpaint.h"
#include "menu/qzpaint_style.h"

paint_control_tinted::paint_control_tinted(float x, float y, float width, float height)
    : paint_control(x, y, width, height)
{
}

void paint_control_tinted::SetPosition(float x, float y)
{
    m_X0 = x;
    m_Y0 = y;
}

void paint_control_tinted::SetTintedColor(const float color[4], qzpaint_style& style) const
{
    for (int i = 0; i < 4; ++i)
    {
        style.color[i] = color[i] * m_Tint[i];
    }
}

void paint_control_tinted::SetTintAlpha(float alpha, qzpaint_style& style) const
{
    for (int i = 0; i < 3; ++i)
    {
        style.color[i] = m_Tint[i];
    }
    style.color[3] = m_Tint[3] * alpha;
}

// The caller puts the wanted colour into the painter's default style first.
void paint_control_tinted::DrawOutline(qzpaint& painter) const
{
    painter.StrokeRect(m_X0, m_Y0, m_Width, m_Height, 0.001f);
}
