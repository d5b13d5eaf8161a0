#include "menu/qzpaint_shellpainter.h"

#include "core/qzmatrix3f.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "renderer/qzrenderer_records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

qzpaint_shellpainter::qzpaint_shellpainter(qzpaint& painter)
    : m_Painter(painter)
{
}

qzpaint_style& qzpaint_shellpainter::Convert(const qzshell_paintstyle& style)
{
    m_Style = qzpaint_style();
    m_Style.texture = style.texture;
    std::copy(style.color, style.color + 4, m_Style.color);
    // An untextured fill keeps the painter's mapping of none: the default texture's white corner everywhere.
    if (!style.texture.IsEmpty())
    {
        std::copy(style.texture_origin, style.texture_origin + 2, m_Style.texture_origin);
        std::copy(style.texture_scale, style.texture_scale + 2, m_Style.texture_scale);
    }
    if (style.gradient)
    {
        m_Style.gradient.AddColorStop(0.0f, style.gradient_start);
        m_Style.gradient.AddColorStop(1.0f, style.gradient_end);
        m_Painter.SetGradientAxis(style.gradient_axis[0], style.gradient_axis[1], style.gradient_axis[2],
                                  style.gradient_axis[3], m_Style);
    }
    return m_Style;
}

void qzpaint_shellpainter::Begin(const qzrenderer_rect& viewport, float ratio)
{
    qzrenderer_rect record = viewport;
    record.aspect = ratio;
    m_Painter.Begin(record);
}

void qzpaint_shellpainter::FillRect(float x, float y, float width, float height, const qzshell_paintstyle& style)
{
    m_Painter.FillRect(x, y, width, height, Convert(style));
    m_Style.texture.Release();
}

void qzpaint_shellpainter::FillRoundedRect(float x, float y, float width, float height, float radius,
                                           const qzshell_paintstyle& style)
{
    m_Painter.FillRoundedRect(x, y, width, height, radius, Convert(style));
    m_Style.texture.Release();
}

void qzpaint_shellpainter::SetGradientAxis(qzshell_paintstyle& style, float startX, float startY, float endX,
                                           float endY)
{
    // Kept in the caller's coordinates; the painter maps it when the style is drawn.
    style.gradient_axis[0] = startX;
    style.gradient_axis[1] = startY;
    style.gradient_axis[2] = endX;
    style.gradient_axis[3] = endY;
}

void qzpaint_shellpainter::DrawText(float x, float y, const qzstring& text, float height, int32_t alignment,
                                    const float color[4])
{
    m_Style = qzpaint_style();
    std::copy(color, color + 4, m_Style.color);
    m_Painter.DrawText(x, y, text, height, uint32_t(alignment), m_Style);
}

void qzpaint_shellpainter::PushTranslation(float x, float y)
{
    qzmatrix3f move;
    move.m[6] = x;
    move.m[7] = y;
    m_Painter.PushTransform(move);
}

void qzpaint_shellpainter::PushRotation(float degrees)
{
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    qzmatrix3f turn;
    turn.m[0] = std::cos(radians);
    turn.m[1] = std::sin(radians);
    turn.m[3] = -turn.m[1];
    turn.m[4] = turn.m[0];
    m_Painter.PushTransform(turn);
}

void qzpaint_shellpainter::PopState()
{
    m_Painter.PopState();
}

void qzpaint_shellpainter::FlushBatch()
{
    m_Painter.FlushBatch();
}

void qzpaint_shellpainter::UploadTextures(qzrenderer_state* ctx)
{
    m_Painter.UploadTextures(ctx);
}

void qzpaint_shellpainter::Execute(qzrenderer_state* ctx)
{
    m_Painter.GetCommandList()->Execute(ctx);
    m_Painter.RewindBuffers();
}
