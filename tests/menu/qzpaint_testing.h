/*
 * Records what a painter sends to the renderer and builds the simple geometry that the painter
 * tests feed in. The paintrenderer overrides for draws, viewports and uploads pass the call to the
 * base recorder first, so its call counts stay right, and then copy the data, which can be checked
 * after the painter has rewound its buffers. Its vectors grow until a test clears them. The free
 * functions make quads and viewport records and read back the batch still open in a painter.
 */
#pragma once
#include "menu/qzpaint.h"
#include "menu/qzpaint_vertex.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture.h"

#include <bit>
#include <cstdint>
#include <vector>

// Programs load (placeholders), and every painter draw keeps its ranges, indices and vertices; viewports and
// region uploads are kept in call order.
class paintrenderer : public qztest_recordingrenderer
{
public:
    struct range_draw
    {
        uint32_t index_count = 0;
        uint32_t first_index = 0;
        uint32_t vertex_count = 0;
        uint32_t first_vertex = 0;
        // Relative to the first vertex of the draw, so index i refers to vertices[i] below,
        // whatever first_vertex is.
        std::vector<uint16_t> indices;
        std::vector<qzrenderer_vertex5> vertices;
    };

    struct region_upload
    {
        // Borrowed, for comparing identity; it doesn't keep the texture alive.
        const qztexture* texture = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint8_t first_byte = 0;
        std::vector<uint8_t> bytes; // the whole region in the texture's format
    };

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>&, qzxglshader_programref& program,
                          qzxglshader& shader, bool) override
    {
        // The layout has to be computed before the description is handed to the shader and the
        // program, as both receive it in that state. Returning true lets the painter's draws go
        // ahead, which the base recorder's failing creation prevents.
        qzxglshader_description description;
        shader.DescribeInterface(description);
        description.ComputeLayout();
        shader.SetDescription(description);
        program = qzxglshader_programref::MakeShared(1, name, description, nullptr);
        return true;
    }

    void gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, uint32_t indexCount,
                                     uint32_t firstIndex, const qzlist<uint16_t>& indices, uint32_t vertexCount,
                                     uint32_t firstVertex, const qzlist<qzrenderer_vertex5>& vertices) override
    {
        qztest_recordingrenderer::gl_DrawStreamedIndexedRange(ctx, shader, primitive, indexCount, firstIndex, indices,
                                                              vertexCount, firstVertex, vertices);
        range_draw draw{indexCount, firstIndex, vertexCount, firstVertex, {}, {}};
        // Copies just the part this draw uses, as the lists hold the batches of the whole frame.
        // For a draw with firstVertex 32,764, the buffer's vertex 32,764 becomes vertices[0].
        draw.indices.assign(indices.data + firstIndex, indices.data + firstIndex + indexCount);
        draw.vertices.assign(vertices.data + firstVertex, vertices.data + firstVertex + vertexCount);
        ranges.push_back(std::move(draw));
    }

    void gl_ViewportSet(qzrenderer_state* ctx, const qzrenderer_rect& viewport) override
    {
        qztest_recordingrenderer::gl_ViewportSet(ctx, viewport);
        viewports.push_back(viewport);
    }

    void gl_TextureUpdateRegion(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x, int32_t y,
                                int32_t width, int32_t height) override
    {
        qztest_recordingrenderer::gl_TextureUpdateRegion(ctx, texture, data, x, y, width, height);
        // The first byte is read without a check, so the data must be non-null and hold at least
        // one byte.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.push_back({&texture, x, y, width, height, bytes[0],
                           std::vector<uint8_t>(bytes, bytes + qztexture_GetImageSize(width, height, texture.type))});
    }

    std::vector<range_draw> ranges;
    std::vector<qzrenderer_rect> viewports;
    std::vector<region_upload> uploads;
};

// A quad of side size at (x, y), counter-clockwise from the bottom left, in one colour.
inline void paint_MakeQuad(float x, float y, float size, qzpaint_vertex out[4])
{
    const float corners[4][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (int i = 0; i < 4; ++i)
    {
        // Resets the fields other than the position to their defaults; the byte comparison in the
        // frame tests relies on this.
        out[i] = qzpaint_vertex();
        out[i].x = corners[i][0];
        out[i].y = corners[i][1];
    }
}

// The viewport record of a width x height window, as the owners pass it to Begin.
inline qzrenderer_rect paint_Viewport(int32_t width, int32_t height)
{
    qzrenderer_rect viewport;
    viewport.width = width;
    viewport.height = height;
    // Height over width, so 800 x 600 gives 0.75. A width of 0 gets 1 to avoid the division.
    viewport.aspect = width > 0 ? float(height) / float(width) : 1.0f;
    return viewport;
}

// The signed area: positive for a counter-clockwise triangle (y up), in double precision.
inline double paint_SignedArea(const qzpaint_vertex& a, const qzpaint_vertex& b, const qzpaint_vertex& c)
{
    // The coordinates widen to double before the subtraction, so close floats lose nothing there.
    // (0, 0), (1, 0), (0, 1) gives 0.5.
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

// The vertices of the painter's open batch, in emission order.
inline std::vector<qzpaint_vertex> paint_BatchVertices(const qzpaint& painter)
{
    std::vector<qzpaint_vertex> out;
    // Call this before FlushBatch, which closes the batch. The pointer leads into the painter's
    // own buffer, so the vertices are copied out.
    const qzrenderer_vertex5* first = painter.GetVertexBuffer().data + painter.GetBatchFirstVertex();
    for (uint32_t i = 0; i < painter.GetBatchVertexCount(); ++i)
    {
        // The cast compiles only while both vertex types have the same size and are trivially
        // copyable.
        out.push_back(std::bit_cast<qzpaint_vertex>(first[i]));
    }
    return out;
}
