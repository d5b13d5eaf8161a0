/*
 * Collects textured quads in one shared batch and hands them to the current renderer as indexed
 * triangles. A draw begins the batch with its texture, emits quads and submits once at the end;
 * emitting may submit earlier when the batch is full. Submitting leaves the contents in place, so
 * whoever goes on filling must clear them first.
 */
#include "gui/base/qzgui_vertexbatch.h"

#include "gui/base/qzgui_state.h"
#include "renderer/qzrenderer.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
constexpr uint8_t kCullNone = 0;
constexpr uint8_t kDepthLess = 0;
constexpr uint8_t kTriangleList = 1;
} // namespace

void qzgui_SetDrawState()
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_PipelineStateSetParts(qzgui_RenderContext, qzrenderer_blendstate::Alpha(), kCullNone, true, true,
                                           kDepthLess);
    }
}

qzgui_vertexbatch& qzgui_VertexBatch()
{
    static qzgui_vertexbatch batch;
    return batch;
}

void qzgui_BeginBatch(qztexture* texture)
{
    qzgui_vertexbatch& batch = qzgui_VertexBatch();
    batch.vertices.Clear();
    batch.indices.Clear();
    // Only the pointer is kept, so the texture must stay alive until the last submit of this draw.
    batch.texture = texture;
}

void qzgui_SubmitBatch()
{
    qzgui_vertexbatch& batch = qzgui_VertexBatch();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzxglshader_gui* shader = qzxglshader_gui::GetGlobal();
    if (batch.vertices.count == 0 || renderer == nullptr || shader == nullptr)
    {
        return;
    }
    qzgui_SetDrawState();
    qzxgltexture_set_Single(batch.texture);
    renderer->gl_DrawStreamedIndexedLayout3(qzgui_RenderContext, *shader, kTriangleList, batch.indices, batch.vertices);
}

// Adds neither indices nor a check against the vertex limit; qzgui_EmitQuad does both around its
// four calls.
void qzgui_AppendVertex(float x, float y, float u, float v, float p, const qzvector4f& colour)
{
    qzrenderer_vertex3 vertex{{x, y, 0.0f, 1.0f}, {u, v, p, 0.0f}, {colour.x, colour.y, colour.z, colour.w}};
    qzgui_VertexBatch().vertices.PushBack(vertex);
}

void qzgui_EmitQuad(float u0, float vLow, int32_t x0, int32_t y0, float u1, float vHigh, int32_t x1, int32_t y1,
                    const qzvector4f& colour, bool disabled)
{
    qzgui_vertexbatch& batch = qzgui_VertexBatch();
    if (batch.vertices.count + 4 > qzgui_vertexbatch::kMaxVertices)
    {
        // The texture stays set, so the rest of the draw continues with it. At 65532 vertices a
        // quad still fits, its last index being 65535; at 65536 the batch is submitted first.
        qzgui_SubmitBatch();
        batch.vertices.Clear();
        batch.indices.Clear();
    }
    // Taken after the possible restart, since indices count from the start of the current batch.
    // With base 8 the triangles are 8, 9, 10 and 8, 10, 11.
    const auto base = static_cast<uint16_t>(batch.vertices.count);
    const float p = disabled ? 1.0f : 0.0f;
    const auto fx0 = static_cast<float>(x0);
    const auto fy0 = static_cast<float>(y0);
    const auto fx1 = static_cast<float>(x1);
    const auto fy1 = static_cast<float>(y1);
    qzgui_AppendVertex(fx0, fy0, u0, vLow, p, colour);
    qzgui_AppendVertex(fx1, fy0, u1, vLow, p, colour);
    qzgui_AppendVertex(fx1, fy1, u1, vHigh, p, colour);
    qzgui_AppendVertex(fx0, fy1, u0, vHigh, p, colour);
    const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                              base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    for (uint16_t index : quad)
    {
        batch.indices.PushBack(index);
    }
}
