/*
 * Implements the renderer's state and draw calls for Vulkan. Each call first casts the generic
 * state to a Vulkan draw context and does nothing if that fails. Mesh draws take their buffers
 * from the mesh's renderer object and go to RecordDraw, while draws from lists go to DrawStreamed
 * or DrawStreamedIndices. State set on a context stays in its key until another call changes it,
 * and the stored viewport also serves as the rectangle that gl_ScissorDisable goes back to.
 */
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "xgl/geometry/qzxglmeshdata.h"

#include <cstring>

// The state operations write the draw context's pipeline key (the next draw finds the pipeline); viewport and
// scissor are dynamic and are recorded at once. The draw operations unpack meshes into the one draw recorder.

namespace
{
// Gives null for a null state as well as for one of another type, so a single test in each caller
// covers both.
qzrenderer_vulkan_drawcontext* StateOpsContext(qzrenderer_state* ctx)
{
    return dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
}

// Null when the mesh has no renderer object or one of a different type; the draw calls then skip
// the mesh.
qzrenderer_vulkan_mesh* StateOpsObject(qzrenderer_mesh& mesh)
{
    return dynamic_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
}

void StateOpsScissor(qzrenderer_vulkan_drawcontext& draw, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Vulkan takes no negative extent or offset; an empty rectangle stays empty.
    const VkRect2D scissor = {{x > 0 ? x : 0, y > 0 ? y : 0},
                              {uint32_t(width > 0 ? width : 0), uint32_t(height > 0 ? height : 0)}};
    // Two forms of the same command: the first appends to a deferred command list, the second
    // records directly on a command buffer. Both must carry the same rectangle.
    draw.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddScissor(scissor); }, [&](VkCommandBuffer commands)
                { qzvk_Call<PFN_vkCmdSetScissor>(qzvk.vkCmdSetScissor)(commands, 0, 1, &scissor); });
}

// The count elements from first on, or null when the list holds fewer.
template <typename T> const T* StateOpsItems(const qzlist<T>& list, uint32_t first, uint32_t count)
{
    // The sum is formed in 64 bits because it could wrap in 32: first 0xFFFFFFFF with count 2
    // would become 1 and pass. A count of 0 is accepted, so callers that need elements must test
    // for it themselves.
    return uint64_t(first) + count <= list.GetCount() ? list.data + first : nullptr;
}

// Every index over every vertex of the lists in the streamed format; nothing for an empty list.
template <typename Vertex>
void StateOpsDrawWholeLists(qzrenderer_vulkan& renderer, qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                            uint32_t format, const qzlist<uint16_t>& indices, const qzlist<Vertex>& vertices)
{
    // The format number and the Vertex type are not checked against each other; the caller has to
    // pass a matching pair, or the vertices are read with the wrong layout.
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    if (draw != nullptr && indices.GetCount() != 0 && vertices.GetCount() != 0)
    {
        renderer.DrawStreamed(*draw, shader, primitive, format, uint32_t(vertices.GetCount()), vertices.data,
                              uint32_t(indices.GetCount()), 0, indices.data);
    }
}
} // namespace

void qzrenderer_vulkan::gl_PipelineStateSet(qzrenderer_state* ctx, const qzrenderer_pipelinestate& state)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Replaces the whole raster part of the key, blend state included; the viewport, color
        // mask, stencil and depth bias fields lie outside it and stay.
        draw->pipeline_key.raster = state;
    }
}

void qzrenderer_vulkan::gl_PipelineStateSetParts(qzrenderer_state* ctx, const qzrenderer_blendstate& blend,
                                                 uint8_t cullMode, bool depthTestDisabled, bool depthWriteDisabled,
                                                 uint8_t depthFunction)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Writes only these five members, so anything else in the raster state keeps the value of
        // the last gl_PipelineStateSet. The flags are stored as 0 or 1.
        qzrenderer_pipelinestate& raster = draw->pipeline_key.raster;
        raster.blend = blend;
        raster.cull_mode = cullMode;
        raster.depth_test_disabled = depthTestDisabled ? 1 : 0;
        raster.depth_write_disabled = depthWriteDisabled ? 1 : 0;
        raster.depth_function = depthFunction;
    }
}

void qzrenderer_vulkan::gl_ViewportSet(qzrenderer_state* ctx, const qzrenderer_rect& rect)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    if (draw == nullptr)
    {
        return;
    }
    // The key keeps the rectangle as it was given, even an empty or negative one; only the
    // recorded command below is corrected.
    draw->pipeline_key.viewport[0] = rect.x;
    draw->pipeline_key.viewport[1] = rect.y;
    draw->pipeline_key.viewport[2] = rect.width;
    draw->pipeline_key.viewport[3] = rect.height;
    draw->pipeline_key.viewport_value = rect.aspect;
    // An empty viewport is invalid in Vulkan: one pixel keeps the command legal and draws next to nothing.
    const VkViewport viewport = {
        float(rect.x), float(rect.y), float(rect.width > 0 ? rect.width : 1), float(rect.height > 0 ? rect.height : 1),
        0.0f,          1.0f};
    // The viewport does not wait for the next draw as the key does: it enters the command stream
    // here and applies to the draws recorded after it.
    draw->Record([&](qzrenderer_vulkan_commandlist& list) { list.AddViewport(viewport); }, [&](VkCommandBuffer commands)
                 { qzvk_Call<PFN_vkCmdSetViewport>(qzvk.vkCmdSetViewport)(commands, 0, 1, &viewport); });
    // Setting the viewport also resets the scissor to the same rectangle, so a narrower scissor
    // must be enabled after this call, not before it. For an empty rectangle the viewport becomes
    // one pixel wide or high, but the scissor stays empty.
    StateOpsScissor(*draw, rect.x, rect.y, rect.width, rect.height);
}

void qzrenderer_vulkan::gl_ScissorEnable(qzrenderer_state* ctx, const qzrenderer_rect& rect)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // The key's viewport is left alone, so that gl_ScissorDisable can still return to it.
        StateOpsScissor(*draw, rect.x, rect.y, rect.width, rect.height);
    }
}

void qzrenderer_vulkan::gl_ScissorDisable(qzrenderer_state* ctx)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Vulkan has no switch that turns the scissor test off, so disabling means opening it to
        // the whole viewport. The rectangle is the one from the last gl_ViewportSet on this
        // context.
        const int32_t* v = draw->pipeline_key.viewport;
        StateOpsScissor(*draw, v[0], v[1], v[2], v[3]);
    }
}

void qzrenderer_vulkan::gl_ColorMaskSet(qzrenderer_state* ctx, bool red, bool green, bool blue, bool alpha)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // The bits have the values of Vulkan's color component flags: red with alpha is 1 + 8 = 9,
        // and all four channels give 15.
        draw->pipeline_key.color_mask = uint8_t((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0) | (alpha ? 8 : 0));
    }
}

void qzrenderer_vulkan::gl_StencilEnable(qzrenderer_state* ctx, bool on)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Only the switch changes; the mode and reference set by gl_StencilWrite or gl_StencilTest
        // are kept while it is off.
        draw->pipeline_key.stencil_enable = on ? 1 : 0;
    }
}

void qzrenderer_vulkan::gl_StencilWrite(qzrenderer_state* ctx, uint8_t reference)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Mode 0 stands for writing the reference, 1 and 2 for the two tests in gl_StencilTest.
        // This does not turn the stencil on; that takes gl_StencilEnable.
        draw->pipeline_key.stencil_mode = 0;
        draw->pipeline_key.stencil_reference = reference;
    }
}

void qzrenderer_vulkan::gl_StencilTest(qzrenderer_state* ctx, uint8_t reference, bool equal)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Mode 1 passes where the stencil equals the reference, mode 2 is the opposite test. It
        // replaces the write mode, so writing and testing are never both set.
        draw->pipeline_key.stencil_mode = equal ? 1 : 2;
        draw->pipeline_key.stencil_reference = reference;
    }
}

void qzrenderer_vulkan::gl_PolygonOffsetEnable(qzrenderer_state* ctx, float factor, float units)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        draw->pipeline_key.depth_bias_constant = factor;
        draw->pipeline_key.depth_bias_slope = units;
        draw->pipeline_key.depth_bias_enable = 1;
    }
}

void qzrenderer_vulkan::gl_PolygonOffsetDisable(qzrenderer_state* ctx)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // The two values return to a fixed 1.0 as the bias goes off, so that keys without a bias
        // do not differ by whatever offset was used last.
        draw->pipeline_key.depth_bias_enable = 0;
        draw->pipeline_key.depth_bias_constant = 1.0f;
        draw->pipeline_key.depth_bias_slope = 1.0f;
    }
}

void qzrenderer_vulkan::gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                                    uint32_t first)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    qzrenderer_vulkan_mesh* object = StateOpsObject(mesh);
    // A mesh without a Vulkan object has no buffers to bind, so the draw is dropped without a
    // message.
    if (draw == nullptr || object == nullptr)
    {
        return;
    }
    // Primitive, restart setting and vertex format all come from the mesh. A count of 0 selects
    // the mesh's full index_count: with 36 indices, count 0 draws 36 and count 6 draws 6.
    RecordDraw(*draw, shader, mesh.primitive, mesh.restart, mesh.vertex_format, object->vertex_buffer.buffer.buffer,
               mesh.vertex_count, 0, object->index_buffer.buffer.buffer, count != 0 ? count : mesh.index_count, first,
               object->index_type, nullptr, 0, 0);
}

void qzrenderer_vulkan::gl_DrawMeshIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                           qzrenderer_mesh& indexMesh, uint32_t count, uint32_t first)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    qzrenderer_vulkan_mesh* vertices = StateOpsObject(mesh);
    qzrenderer_vulkan_mesh* indices = StateOpsObject(indexMesh);
    // Both meshes need a Vulkan object: the first supplies the vertex buffer, format, primitive
    // and restart setting, the second the index buffer, index type and default count.
    if (draw == nullptr || vertices == nullptr || indices == nullptr)
    {
        return;
    }
    // 0 means every index of the index mesh, as in gl_DrawMesh and the OpenGL back end.
    RecordDraw(*draw, shader, mesh.primitive, mesh.restart, mesh.vertex_format, vertices->vertex_buffer.buffer.buffer,
               mesh.vertex_count, 0, indices->index_buffer.buffer.buffer, count != 0 ? count : indexMesh.index_count,
               first, indices->index_type, nullptr, 0, 0);
}

void qzrenderer_vulkan::gl_DrawMeshBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                              uint32_t count, uint32_t first, int32_t baseVertex, uint8_t primitive)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    qzrenderer_vulkan_mesh* object = StateOpsObject(mesh);
    // Nothing is recorded unless both the context and the mesh belong to this back end.
    if (draw == nullptr || object == nullptr)
    {
        return;
    }
    // The base vertex is applied as a byte offset into the vertex buffer: base vertex 100 with a
    // stride of 32 starts at byte 3200. The product is formed in 32 bits and has to fit. Unlike
    // gl_DrawMesh, the primitive is the caller's, and a count of 0 is passed on as it is.
    RecordDraw(*draw, shader, primitive, mesh.restart, mesh.vertex_format, object->vertex_buffer.buffer.buffer,
               mesh.vertex_count, uint32_t(baseVertex) * mesh.vertex_format.stride, object->index_buffer.buffer.buffer,
               count, first, object->index_type, nullptr, 0, 0);
}

void qzrenderer_vulkan::gl_DrawSubMesh(qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh& subMesh)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    // mesh_data is tested before use because the buffers belong to the mesh data and the submesh
    // only describes a range in them.
    if (draw == nullptr || subMesh.mesh_data == nullptr)
    {
        return;
    }
    qzrenderer_mesh& mesh = subMesh.mesh_data->renderer_mesh;
    qzrenderer_vulkan_mesh* object = StateOpsObject(mesh);
    if (object == nullptr)
    {
        return;
    }
    // Primitive, restart setting, count, first index and base vertex come from the submesh; the
    // buffers, index type and vertex format come from the shared mesh. Several submeshes can thus
    // draw different parts of one pair of buffers.
    RecordDraw(*draw, shader, subMesh.primitive, subMesh.restart, mesh.vertex_format,
               object->vertex_buffer.buffer.buffer, mesh.vertex_count,
               uint32_t(subMesh.base_vertex) * mesh.vertex_format.stride, object->index_buffer.buffer.buffer,
               subMesh.count, subMesh.first, object->index_type, nullptr, 0, 0);
}

void qzrenderer_vulkan::gl_DrawMeshIndexedBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                     qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, uint32_t count,
                                                     uint32_t first, int32_t baseVertex)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    qzrenderer_vulkan_mesh* vertices = StateOpsObject(mesh);
    qzrenderer_vulkan_mesh* indices = StateOpsObject(indexMesh);
    // Any of the three being null drops the draw, since the vertex and index buffers come from
    // separate objects.
    if (draw == nullptr || vertices == nullptr || indices == nullptr)
    {
        return;
    }
    // The restart setting is taken from the index mesh here, whereas gl_DrawMeshIndexed takes it
    // from the vertex mesh. The base vertex becomes a byte offset by the vertex mesh's stride, as
    // in gl_DrawMeshBaseVertex.
    RecordDraw(*draw, shader, primitive, indexMesh.restart, mesh.vertex_format, vertices->vertex_buffer.buffer.buffer,
               0, uint32_t(baseVertex) * mesh.vertex_format.stride, indices->index_buffer.buffer.buffer, count, first,
               indices->index_type, nullptr, 0, 0);
}

void qzrenderer_vulkan::gl_DrawMeshStreamedIndices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                   qzrenderer_mesh& mesh, const qzlist<uint16_t>& indices)
{
    if (qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx))
    {
        // Only the indices are streamed; the vertices are those of the given mesh. An empty index
        // list is not filtered out here but handed on with a count of 0.
        DrawStreamedIndices(*draw, shader, primitive, mesh, indices.data, uint32_t(indices.GetCount()));
    }
}

void qzrenderer_vulkan::gl_DrawStreamedLayout2(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<qzrenderer_vertex2>& vertices)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    if (draw != nullptr && vertices.GetCount() != 0)
    {
        // No indices are passed (count 0 and null), so the vertices are drawn in list order. The 2
        // is the format number that goes with qzrenderer_vertex2.
        DrawStreamed(*draw, shader, primitive, 2, uint32_t(vertices.GetCount()), vertices.data, 0, 0, nullptr);
    }
}

void qzrenderer_vulkan::gl_DrawStreamedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<qzrenderer_vertex1>& vertices)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    // An empty list is dropped here, before any streaming is asked for.
    if (draw != nullptr && vertices.GetCount() != 0)
    {
        // Same unindexed form as gl_DrawStreamedLayout2, with format 1 for qzrenderer_vertex1.
        DrawStreamed(*draw, shader, primitive, 1, uint32_t(vertices.GetCount()), vertices.data, 0, 0, nullptr);
    }
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                    uint32_t indexCount, uint32_t firstIndex,
                                                    const qzlist<uint16_t>& indices, uint32_t vertexCount,
                                                    uint32_t firstVertex, const qzlist<qzrenderer_vertex5>& vertices)
{
    qzrenderer_vulkan_drawcontext* draw = StateOpsContext(ctx);
    // Ranges past the lists' ends would be read from beyond them: such a draw is dropped.
    const qzrenderer_vertex5* from = StateOpsItems(vertices, firstVertex, vertexCount);
    // The counts need tests of their own because StateOpsItems accepts an empty range. With 100
    // vertices, firstVertex 90 and vertexCount 20, the end would be 110, so from is null and the
    // draw is dropped.
    if (draw == nullptr || indexCount == 0 || vertexCount == 0 || from == nullptr ||
        StateOpsItems(indices, firstIndex, indexCount) == nullptr)
    {
        return;
    }
    // The vertex pointer is already advanced by firstVertex, while the index list is passed whole
    // together with firstIndex. Index values therefore count from firstVertex: index 0 means
    // vertices[firstVertex], and values have to stay below vertexCount.
    DrawStreamed(*draw, shader, primitive, 5, vertexCount, from, indexCount, firstIndex, indices.data);
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout5(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex5>& vertices)
{
    // The literal 5 has to agree with the element type qzrenderer_vertex5, as the number in each
    // of the following overloads does with its own vertex type. If either list is empty, nothing
    // is drawn.
    StateOpsDrawWholeLists(*this, ctx, shader, primitive, 5, indices, vertices);
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex4>& vertices)
{
    StateOpsDrawWholeLists(*this, ctx, shader, primitive, 4, indices, vertices);
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout3(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex3>& vertices)
{
    StateOpsDrawWholeLists(*this, ctx, shader, primitive, 3, indices, vertices);
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex1>& vertices)
{
    // Format 1 is the one gl_DrawStreamedLayout1 uses too; here the indices choose the order, so
    // vertices can be shared between primitives.
    StateOpsDrawWholeLists(*this, ctx, shader, primitive, 1, indices, vertices);
}
