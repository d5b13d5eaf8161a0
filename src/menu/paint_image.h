#pragma once
#include "menu/paint_control_tinted.h"
#include "menu/qzpaint_style.h"

class qzstring_path;

// A textured rectangle, the background picture of a screen; takes no input. Render thread.
class paint_image : public paint_control_tinted
{
public:
    // Over (0, 0, 1, 1), showing the texture from (0, 0) on, span texture units across the rectangle. A file that
    // does not load leaves the painter's default texture.
    paint_image(const qzstring_path& texture, const float color[4], float spanU, float spanV);

    void Draw(qzpaint& painter, bool dim) override;

    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    qzpaint_style m_ImageStyle; // holds the texture
    // The texture window: its start at the lower-left corner, growing by the span across the rectangle.
    float m_StartU = 0.0f;
    float m_StartV = 0.0f;
    float m_SpanU = 1.0f;
    float m_SpanV = 1.0f;
};
