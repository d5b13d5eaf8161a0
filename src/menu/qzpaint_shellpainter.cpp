/*
 * Adapts the shell's drawing calls to the 2D painter by translating styles, colours and
 * transforms, then forwarding. Styled and plain-colour draws are built in one shared m_Style,
 * which Convert or Plain resets and fills just before the painter is called. Transforms become 3 x
 * 3 matrices pushed on the painter, and they must be in place before a gradient draw because its
 * axis is mapped at that moment. At the end of a frame UploadTextures goes before Execute, which
 * plays the recorded commands and then rewinds the painter's buffers.
 */
#include "menu/qzpaint_shellpainter.h"

#include "core/numerics/qzmatrix3f.h"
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

// The result refers to m_Style, so it holds only until the next Convert or Plain; two converted
// styles can't be in use at once.
qzpaint_style& qzpaint_shellpainter::Convert(const qzshell_paintstyle& style)
{
    // Starting from a fresh style matters because AddColorStop appends: without the reset, two
    // gradient draws would fill all four stops and the third draw's colours would be ignored.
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
    // The viewport is copied because the caller's is const; its own aspect is replaced by ratio.
    qzrenderer_rect record = viewport;
    record.aspect = ratio;
    m_Painter.Begin(record);
}

void qzpaint_shellpainter::FillRect(float x, float y, float width, float height, const qzshell_paintstyle& style)
{
    m_Painter.FillRect(x, y, width, height, Convert(style));
    // m_Style outlives this call, so without the release it would keep the texture referenced
    // until some later draw replaced it.
    m_Style.texture.Release();
}

void qzpaint_shellpainter::FillRoundedRect(float x, float y, float width, float height, float radius,
                                           const qzshell_paintstyle& style)
{
    m_Painter.FillRoundedRect(x, y, width, height, radius, Convert(style));
    m_Style.texture.Release();
}

// Stores the axis but doesn't switch the gradient on: Convert ignores these values while
// style.gradient is false.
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
    // Does the same as Plain, which can't be called here because color arrives as a pointer and
    // not as an array reference.
    m_Style = qzpaint_style();
    std::copy(color, color + 4, m_Style.color);
    m_Painter.DrawText(x, y, text, height, uint32_t(alignment), m_Style);
}

void qzpaint_shellpainter::PushTranslation(float x, float y)
{
    qzmatrix3f move;
    // Elements 6 and 7 are the offsets added to x and y in the painter's column-major layout.
    move.m[6] = x;
    move.m[7] = y;
    m_Painter.PushTransform(move);
}

void qzpaint_shellpainter::PushRotation(float degrees)
{
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    qzmatrix3f turn;
    // A point maps to (x cos - y sin, x sin + y cos), so 90 degrees takes (1, 0) to (0, 1):
    // positive angles turn the x axis towards the y axis.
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

void qzpaint_shellpainter::SetBaseTransform(float scaleX, float scaleY, float offsetX, float offsetY)
{
    // The painter's own mapping takes one scale; the second axis is set on the matrix it leaves.
    m_Painter.SetViewScale(scaleX, scaleY);
    m_Painter.SetOrigin(offsetX, offsetY);
    m_Painter.ResetState();
    // This has to follow ResetState, which would otherwise overwrite it. If the reset leaves 2
    // here for scaleX 2, a scaleY of 3 gives 3 * 2 / 2 = 3. A zero scaleX divides by 1 instead.
    m_Painter.GetState().matrix.m[4] = scaleY * m_Painter.GetState().matrix.m[4] / (scaleX != 0.0f ? scaleX : 1.0f);
}

void qzpaint_shellpainter::PushClipRect(float x, float y, float width, float height)
{
    m_Painter.PushClipRect(x, y, width, height);
}

void qzpaint_shellpainter::PushMatrix(const float (&m)[6])
{
    // The six values are two columns and an offset; elements 2, 5 and 8, the third row, keep their
    // constructed values. For example {2, 0, 0, 2, 10, 5} maps (3, 4) to (16, 13).
    qzmatrix3f matrix;
    matrix.m[0] = m[0];
    matrix.m[1] = m[1];
    matrix.m[3] = m[2];
    matrix.m[4] = m[3];
    matrix.m[6] = m[4];
    matrix.m[7] = m[5];
    m_Painter.PushTransform(matrix);
}

void qzpaint_shellpainter::FillRingSegment(float x, float y, float radius, float bandWidth, float angle0, float angle1,
                                           const qzshell_paintstyle& style)
{
    m_Painter.FillRingSegment(x, y, radius, bandWidth, angle0, angle1, Convert(style));
    m_Style.texture.Release();
}

void qzpaint_shellpainter::FillCircle(float cx, float cy, float radius, const qzshell_paintstyle& style)
{
    m_Painter.FillCircle(cx, cy, radius, Convert(style));
    m_Style.texture.Release();
}

void qzpaint_shellpainter::StrokeCircle(float cx, float cy, float radius, float lineWidth, const float (&color)[4])
{
    // The painter strokes circles in its default style: lend it the colour for this one.
    qzpaint_style& plain = m_Painter.GetDefaultStyle();
    // Only the colour is saved and replaced, so every other setting of the default style still
    // applies to the circle.
    float saved[4];
    std::copy(plain.color, plain.color + 4, saved);
    std::copy(color, color + 4, plain.color);
    m_Painter.StrokeCircle(cx, cy, radius, lineWidth);
    // Put back at once, or later shapes drawn in the default style would take this circle's
    // colour.
    std::copy(saved, saved + 4, plain.color);
}

void qzpaint_shellpainter::DrawPolyline(const float* points, int32_t count, float lineWidth, const float (&color)[4])
{
    m_Painter.DrawPolyline(points, count, lineWidth, Plain(color));
}

void qzpaint_shellpainter::FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                        const float (&color)[4])
{
    m_Painter.FillTriangle(x0, y0, x1, y1, x2, y2, Plain(color));
}

void qzpaint_shellpainter::DrawLine(float x0, float y0, float x1, float y1, float lineWidth, const float (&color)[4])
{
    m_Painter.DrawLine(x0, y0, x1, y1, lineWidth, Plain(color));
}

void qzpaint_shellpainter::FillStyledTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                              const qzshell_paintstyle& style)
{
    m_Painter.FillTriangle(x0, y0, x1, y1, x2, y2, Convert(style));
    m_Style.texture.Release();
}

// The reset drops any gradient or placement left by an earlier styled draw. No texture is
// assigned, which is why callers don't release one afterwards.
qzpaint_style& qzpaint_shellpainter::Plain(const float (&color)[4])
{
    m_Style = qzpaint_style();
    std::copy(color, color + 4, m_Style.color);
    return m_Style;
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
    // The rewind must come after playback, because recorded draws point at the painter's vertex
    // and index lists instead of holding copies. Whether anything was drawn isn't reported to the
    // shell.
    m_Painter.RewindBuffers();
}
