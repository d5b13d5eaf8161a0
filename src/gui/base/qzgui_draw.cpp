/*
 * Draws the toolkit's plain lines and its mouse pointer. The integer line call converts to floats
 * and goes through qzgui_DrawSegments; that and qzgui_DrawPolyline each fill a reused static list
 * with coloured point pairs, which SubmitLines streams with the line shader. The pointer takes the
 * other route, as one textured quad in a batch.
 */
#include "gui/base/qzgui_draw.h"

#include "core/memory/qzlist.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguitexturematrix.h"
#include "renderer/qzrenderer.h"

#include <cmath>

namespace
{
constexpr uint8_t kLineList = 0;
constexpr float kVisibleAlpha = 0.001f;

using qzguilinelist = qzlist<qzrenderer_vertex1, 4>;

void AddPoint(qzguilinelist& points, float x, float y, const qzvector4f& colour)
{
    points.PushBack(qzrenderer_vertex1{{colour.x, colour.y, colour.z, colour.w}, {x, y, 0.0f, 1.0f}});
}

void SubmitLines(const qzguilinelist& points)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // Without a renderer, before the shader exists or with no points, the draw is dropped
    // silently.
    if (renderer == nullptr || qzgui_LineShader == nullptr || points.count == 0)
    {
        return;
    }
    qzgui_SetDrawState();
    renderer->gl_DrawStreamedLayout1(qzgui_RenderContext, *qzgui_LineShader, kLineList, points);
}
} // namespace

void qzgui_DrawSegments(const float* coordinates, uint64_t segments, const qzvector4f& colour)
{
    // Written as a negated comparison so that a NaN alpha is rejected too.
    if (!(colour.w > kVisibleAlpha))
    {
        return;
    }
    // Emptied, not freed: the list keeps its storage from draw to draw.
    static qzguilinelist points;
    // Without this the segments of earlier calls would be drawn again.
    points.Clear();
    for (uint64_t i = 0; i < segments; ++i)
    {
        const float* segment = coordinates + 4 * i;
        AddPoint(points, segment[0], segment[1], colour);
        AddPoint(points, segment[2], segment[3], colour);
    }
    SubmitLines(points);
}

void qzgui_DrawPolyline(const float* points, uint64_t count, const qzvector4f& colour)
{
    if (!(colour.w > kVisibleAlpha) || count < 2)
    {
        return;
    }
    static qzguilinelist pairs;
    pairs.Clear();
    for (uint64_t i = 1; i < count; ++i)
    {
        const float* a = points + 2 * (i - 1);
        const float* b = points + 2 * i;
        // One bad point drops both segments that touch it: of five points with the third NaN, only
        // 0–1 and 3–4 are drawn.
        if (std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(b[0]) && std::isfinite(b[1]))
        {
            AddPoint(pairs, a[0], a[1], colour);
            AddPoint(pairs, b[0], b[1], colour);
        }
    }
    SubmitLines(pairs);
}

void qzgui_DrawLineF(float x0, float y0, float x1, float y1, const qzvector4f& colour)
{
    const float segment[4] = {x0, y0, x1, y1};
    qzgui_DrawSegments(segment, 1, colour);
}

void qzgui_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const qzvector4f& colour)
{
    qzgui_DrawLineF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
                    colour);
}

void qzgui_DrawMousePointer()
{
    const qzguitexturematrix* matrix = qzgui_PointerMatrix;
    if (matrix == nullptr || !(qzgui_PointerAlpha > kVisibleAlpha) || !matrix->GetTexture())
    {
        return;
    }
    // Shape and state index the region table, so both are checked before the lookup.
    if (qzgui_PointerShape < 0 || qzgui_PointerShape >= qzguitexturematrix::kMaxElements || qzgui_PointerState < 0 ||
        qzgui_PointerState >= qzguitexturematrix::kStates)
    {
        return;
    }
    const qzguiregion& region = matrix->GetRegion(qzgui_PointerShape, qzgui_PointerState);
    if (region.valid == 0)
    {
        return;
    }
    qzgui_BeginBatch(matrix->GetTexture().Get());
    // The v pair is passed in reverse: v[1] goes with the upper corner at y − 32, v[0] with y +
    // 32.
    qzgui_EmitQuad(region.u[0], region.v[1], qzgui_MouseX - 32, qzgui_MouseY - 32, region.u[1], region.v[0],
                   qzgui_MouseX + 32, qzgui_MouseY + 32, {1.0f, 1.0f, 1.0f, qzgui_PointerAlpha}, false);
    qzgui_SubmitBatch();
}
