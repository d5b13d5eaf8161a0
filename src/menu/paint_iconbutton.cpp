/*
 * Loads the icon once at construction and refits its mapping to the rectangle on every draw, so a
 * moved or resized button still shows the whole texture.
 */
#include "menu/paint_iconbutton.h"

#include "core/strings/qzstring_path.h"
#include "menu/qzpaint.h"
#include "xgl/textures/qztexture_ref.h"

#include <utility>

paint_iconbutton::paint_iconbutton(float x, float y, const qzstring_path& texture, paint_handler action)
    : paint_control(x, y, 0.12f, 0.12f)
{
    m_Focusable = 1;
    // An empty name skips the load and leaves the style's texture as constructed.
    if (texture.GetLength() > 0)
    {
        m_IconStyle.texture = qztexture_ref::Load(texture);
    }
    SetHandler(paint_event::Tap, std::move(action));
}

void paint_iconbutton::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasDrawableRect())
    {
        return;
    }
    // The whole texture across the rectangle.
    m_IconStyle.texture_origin[0] = m_X0;
    m_IconStyle.texture_origin[1] = m_Y0;
    // The scale is the reciprocal of the size: a width of 0.12 gives about 8.33, and 0.12 * 8.33
    // spans one texture.
    m_IconStyle.texture_scale[0] = 1.0f / m_Width;
    m_IconStyle.texture_scale[1] = 1.0f / m_Height;
    painter.FillRect(m_X0, m_Y0, m_Width, m_Height, m_IconStyle);
}
