#include "menu/paint_backbutton.h"

#include "core/numerics/qzmatrix3f.h"
#include "menu/qzpaint.h"

#include <utility>

paint_backbutton::paint_backbutton(float x, float y, float width, float height, paint_handler action)
    : paint_control_tinted(x, y, width, height)
{
    SetHandler(paint_event::Tap, std::move(action));
}

void paint_backbutton::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasDrawableRect())
    {
        return;
    }
    const float w = m_Width;
    const float h = m_Height;
    qzmatrix3f centre;
    centre.m[6] = m_X0 + w / 2.0f;
    centre.m[7] = m_Y0 + h / 2.0f;
    painter.PushTransform(centre);
    // A quarter of the texture across the rectangle, the cell's middle at its centre. v falls upwards, mirroring
    // the cell top to bottom, which leaves the arrow (symmetric about its horizontal axis) as it is; u rises to
    // the right, so it still points left. The vertical offset is in heights, so a rectangle that is not square
    // still shows just its cell.
    m_IconStyle.texture_origin[0] = (-0.5f - float(m_Column)) * w;
    m_IconStyle.texture_origin[1] = (float(m_Row) + 0.5f) * h;
    m_IconStyle.texture_scale[0] = 0.25f / w;
    m_IconStyle.texture_scale[1] = -0.25f / h;
    SetTintedColor(m_Color, m_IconStyle);
    painter.FillRect(-0.475f * w, -0.475f * h, 0.95f * w, 0.95f * h, m_IconStyle);
    painter.PopState();
}
