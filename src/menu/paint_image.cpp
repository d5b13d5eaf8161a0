/*
 * Draws one texture through a movable window: the texture is loaded once, while tint, rectangle
 * and window are read afresh on each draw, so changes to those fields show in the next frame.
 */
#include "menu/paint_image.h"

#include "core/strings/qzstring_path.h"
#include "menu/qzpaint.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>
#include <cmath>

paint_image::paint_image(const qzstring_path& texture, const float color[4], float spanU, float spanV)
    : paint_control_tinted(0.0f, 0.0f, 1.0f, 1.0f)
    , m_SpanU(spanU)
    , m_SpanV(spanV)
{
    // The caller's array must hold at least four floats; they are copied, so it need not outlive
    // the call.
    std::copy(color, color + 4, m_Color);
    m_ImageStyle.texture = qztexture_ref::Load(texture);
}

void paint_image::Draw(qzpaint& painter, bool /*dim*/)
{
    // A window without extent, or not finite, has no mapping onto the rectangle.
    const bool window = std::isfinite(m_StartU) && std::isfinite(m_StartV) && std::isfinite(m_SpanU) &&
                        std::isfinite(m_SpanV) && m_SpanU != 0.0f && m_SpanV != 0.0f;
    // Only a zero or non-finite span is refused; a negative one passes.
    if (!window || !HasDrawableRect())
    {
        return;
    }
    SetTintedColor(m_Color, m_ImageStyle);
    painter.FillRectUV(m_X0, m_Y0, m_Width, m_Height, m_StartU, m_StartV, m_SpanU, m_SpanV, m_ImageStyle);
}
