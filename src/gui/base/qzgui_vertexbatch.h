#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector4f.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>

class qztexture;

// The one textured vertex batch of the GUI's skins and pointer: a draw empties it, fills it and submits it with
// its texture through the global gui shader. Its storage grows to the largest draw and is kept. Render thread.
struct qzgui_vertexbatch
{
    static constexpr uint64_t kMaxVertices = 65536; // indices are 16 bits

    qzlist<qzrenderer_vertex3, 4> vertices; // x, y, 0, 1; u, v, p (1: disabled), 0; r, g, b, a
    qzlist<uint16_t, 32> indices;
    qztexture* texture = nullptr; // of the draw being filled
};

qzgui_vertexbatch& qzgui_VertexBatch();

// The state of every GUI draw: alpha blending, no culling (2D is laid out y up, so windings carry no meaning), no
// depth test or write.
void qzgui_SetDrawState();

// Empties the batch for a draw with that texture.
void qzgui_BeginBatch(qztexture* texture);

// Sets the blend state and submits the batch when it holds vertices.
void qzgui_SubmitBatch();

void qzgui_AppendVertex(float x, float y, float u, float v, float p, const qzvector4f& colour);

// Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) with (u0, vLow), (u1, vLow), (u1, vHigh), (u0, vHigh); two
// triangles. A batch that would pass 65,536 vertices is submitted and started again first.
void qzgui_EmitQuad(float u0, float vLow, int32_t x0, int32_t y0, float u1, float vHigh, int32_t x1, int32_t y1,
                    const qzvector4f& colour, bool disabled);
