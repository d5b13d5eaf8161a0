/*
 * Turns one draw or dispatch into Vulkan commands. RecordDraw and gl_Dispatch load the shader's
 * program if needed, fill the context's pipeline key, let GatherDescriptorSets collect sets and
 * write uniform slices, look up the pipeline, then bind and issue. The gathering has to come
 * before the rest, because it also stores the pipeline layout that the lookup, the set bind and
 * the push constants read. The helpers compare against the draw context's record of what was last
 * bound and skip repeated binds. Commands go through the context's Record, which picks the
 * attached command list or the live command buffer.
 */
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_bindings.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <cstring>

namespace
{
// The common block's writer sees the ring's mapped bytes as its buffer; the ring is coherent, so no flush.
class drawringblockbuffer : public qzxglshader_blockbuffer
{
public:
    // Borrows the mapped pointer without owning it; GatherDescriptorSets builds this wrapper on
    // the stack for a single fill.
    explicit drawringblockbuffer(uint8_t* mapped)
        : m_Mapped(mapped)
    {
    }

    void EndWrite() override {}

    // Returns the start of the whole ring rather than of the current slice, so the slice offset
    // has to be passed separately to qzxglshader_FillCommonUniforms.
    uint8_t* Map() override { return m_Mapped; }

private:
    uint8_t* m_Mapped;
};

// Searches the registered common blocks for the one named "cu". Its size serves twice in
// GatherDescriptorSets: as the length of the ring slice and as the uniform range of the storage
// pair sets, so both must come from here. Returns 0 when no block has that name, and the caller
// then writes no slice.
uint32_t DrawCommonBlockSize()
{
    for (uint32_t i = 0; i < qzxglshader_GetCommonBlockCount(); ++i)
    {
        const qzxglshader_commonblock* block = qzxglshader_GetCommonBlock(i);
        if (block != nullptr && block->name == qzstring_u8::ConstructFromCString("cu"))
        {
            return block->layout.total_size;
        }
    }
    return 0;
}

// The storage pair of the renderer's storage-buffer set at its current entry; count 0 without one.
uint32_t DrawStoragePair(const qzrenderer_vulkan& renderer, const qzrenderer_vulkan_buffer* (&pair)[2])
{
    const qzrenderer_storagebufferset* source = renderer.GetStorageBufferSet();
    if (source == nullptr)
    {
        return 0;
    }
    // Both lists are read at the same index, so the two buffers belong to the same entry of the
    // set.
    const uint32_t index = source->current;
    uint32_t count = 0;
    for (const qzlist<qzrenderer_resource*>* list : {&source->first, &source->second})
    {
        // The index is checked against each list on its own. A list that is too short and an
        // object of another type both end as null, and the test below treats them alike.
        const auto* object =
            index < list->GetCount() ? dynamic_cast<const qzrenderer_vulkan_storagebuffer*>((*list)[index]) : nullptr;
        if (object == nullptr || object->buffer.buffer.buffer == nullptr)
        {
            // Half a pair counts as none. pair[0] may already be written when the second list
            // fails, so callers must go by the returned count and not by the pointers.
            return 0;
        }
        pair[count++] = &object->buffer.buffer;
    }
    return count;
}

// Binds the sets when they differ from the last bound ones, by the draw context's rule; true when it bound.
bool DrawBindSets(qzrenderer_vulkan_drawcontext& draw, VkPipelineBindPoint bindPoint,
                  const qzrenderer_vulkan_setlist& sets)
{
    // The counts are compared first, so the loops look at live entries alone and leftovers behind
    // the counts cannot make two lists seem different. A changed dynamic offset is enough to bind
    // again, even with the same sets.
    bool same = sets.set_count == draw.bound_set_count && sets.offset_count == draw.bound_offset_count;
    for (uint32_t i = 0; same && i < sets.set_count; ++i)
    {
        same = sets.sets[i] == draw.bound_sets[i];
    }
    for (uint32_t i = 0; same && i < sets.offset_count; ++i)
    {
        same = sets.offsets[i] == draw.bound_dynamic_offsets[i];
    }
    if (same)
    {
        return false;
    }
    // This layout was stored by GatherDescriptorSets for the same set list; binding before that
    // call would use the layout of the previous draw.
    const VkPipelineLayout layout = draw.pipeline_key.pipeline_layout;
    draw.Record(
        [&](qzrenderer_vulkan_commandlist& list)
        { list.AddBindDescriptorSets(bindPoint, layout, sets.sets, sets.set_count, sets.offsets, sets.offset_count); },
        [&](VkCommandBuffer commands)
        {
            qzvk_Call<PFN_vkCmdBindDescriptorSets>(qzvk.vkCmdBindDescriptorSets)(
                commands, bindPoint, layout, 0, sets.set_count, sets.sets, sets.offset_count, sets.offsets);
        });
    // The copies take the full six slots whatever the counts are, so the set list's arrays must be
    // at least that large. The counts stored next tell how many slots mean something.
    std::memcpy(draw.bound_sets, sets.sets, sizeof(draw.bound_sets));
    std::memcpy(draw.bound_dynamic_offsets, sets.offsets, sizeof(draw.bound_dynamic_offsets));
    draw.bound_set_count = sets.set_count;
    draw.bound_offset_count = sets.offset_count;
    return true;
}

// The per-draw matrices as push constants, when the state's matrices changed since the last push.
void DrawPushMatrices(qzrenderer_vulkan_drawcontext& draw)
{
    if (!draw.matrices_changed)
    {
        return;
    }
    // The flag is cleared here, so whoever needs to know whether this draw changes the matrices,
    // such as the statistics in RecordDraw, has to look before this call.
    draw.matrices_changed = false;
    // 32 floats of 4 bytes make 128 bytes, exactly the size of push_constants and of the context's
    // push constant range. The static_assert stops the build if either side changes alone.
    float matrices[32];
    qzxglshader_ComputeDrawMatrices(draw.modelview, draw.projection, matrices);
    static_assert(sizeof(matrices) == sizeof(draw.push_constants));
    std::memcpy(draw.push_constants, matrices, sizeof(matrices));
    const VkPipelineLayout layout = draw.pipeline_key.pipeline_layout;
    // Vulkan wants the stages of a push to cover those of the overlapping range in the layout. The
    // context declares vertex and compute for both, so the two fields have to be changed together.
    const VkFlags stages = draw.push_constant_stages;
    draw.Record([&](qzrenderer_vulkan_commandlist& list)
                { list.AddPushConstants(layout, stages, draw.push_constants); },
                [&](VkCommandBuffer commands)
                {
                    qzvk_Call<PFN_vkCmdPushConstants>(qzvk.vkCmdPushConstants)(
                        commands, layout, stages, 0, sizeof(draw.push_constants), draw.push_constants);
                });
}

void DrawBindPipeline(qzrenderer_vulkan_drawcontext& draw, VkPipelineBindPoint bindPoint, VkPipeline pipeline)
{
    // Comparing the handle is enough without the bind point, since a Vulkan pipeline is created
    // either for graphics or for compute.
    if (pipeline == draw.bound_pipeline)
    {
        return;
    }
    draw.bound_pipeline = pipeline;
    draw.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddBindPipeline(bindPoint, pipeline); },
                [&](VkCommandBuffer commands)
                { qzvk_Call<PFN_vkCmdBindPipeline>(qzvk.vkCmdBindPipeline)(commands, bindPoint, pipeline); });
}

void DrawBindIndexBuffer(qzrenderer_vulkan_drawcontext& draw, VkBuffer buffer, uint32_t indexType)
{
    if (buffer == draw.bound_index_buffer)
    {
        return;
    }
    draw.bound_index_buffer = buffer;
    // Index type 0 means 16-bit indices, and other values select 32-bit ones. The buffer is bound
    // at offset 0, so a draw reaches its part of the buffer through its first index.
    const VkIndexType type = indexType == 0 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    draw.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddBindIndexBuffer(buffer, type); },
                [&](VkCommandBuffer commands)
                { qzvk_Call<PFN_vkCmdBindIndexBuffer>(qzvk.vkCmdBindIndexBuffer)(commands, buffer, 0, type); });
}
} // namespace

// Appends sets in a fixed order: common uniforms (with the storage buffers if present), textures,
// custom uniforms. Binding starts at set 0, so the position in the list is the set number and a
// skipped set moves the later ones down: without textures the custom uniforms are set 1 instead of
// 2. Dynamic offsets have to be added in the order of the sets they belong to.
void qzrenderer_vulkan_threadcontext::GatherDescriptorSets(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader,
                                                           const qzrenderer_vulkan_buffer* const* storage,
                                                           uint32_t storageCount, qzrenderer_vulkan_setlist& out)
{
    const bool hasCommon = common_uniform_ring.buffer.buffer != nullptr;
    if (hasCommon && draw.common_changed)
    {
        // While the common state is unchanged, common_slice_offset keeps pointing at the slice
        // written earlier. The offset then compares equal in DrawBindSets, and the bind can be
        // skipped.
        draw.common_changed = false;
        const uint32_t size = DrawCommonBlockSize();
        // A missing block, or one larger than the whole ring, takes no slice and leaves the offset
        // as it was.
        if (size != 0 && size <= common_uniform_ring.size)
        {
            common_slice_offset = common_uniform_ring.TakeSlice(size);
            drawringblockbuffer block(common_uniform_ring.GetMapped());
            qzxglshader_FillCommonUniforms(draw, block, common_slice_offset);
        }
    }
    if (hasCommon)
    {
        // The plain set and the set with storage buffers have different layouts. Which one is
        // chosen therefore also changes the pipeline layout computed at the end.
        if (storageCount == 0 || storage == nullptr)
        {
            out.AddSet(common_uniform_set_layout, common_set.set);
        }
        else
        {
            // The buffer handles and the count form the key of the cached set. With one buffer,
            // second stays null.
            const VkBuffer first = storage[0]->buffer;
            const VkBuffer second = storageCount > 1 ? storage[1]->buffer : nullptr;
            qzrenderer_vulkan_storagepairset* found = nullptr;
            for (const auto& entry : storage_pair_sets)
            {
                if (entry->first == first && entry->second == second && entry->count == storageCount)
                {
                    found = entry.get();
                    break;
                }
            }
            if (found == nullptr)
            {
                // A set is built once for each new pair and kept. It refers to the ring buffer as
                // a whole and the slice is chosen by the dynamic offset, so moving to another
                // slice needs no descriptor update.
                auto entry = std::make_unique<qzrenderer_vulkan_storagepairset>();
                entry->first = first;
                entry->second = second;
                entry->count = storageCount;
                entry->set = std::make_unique<qzrenderer_vulkan_uniformset>();
                qzlist<const qzrenderer_vulkan_buffer*> buffers;
                // The loop also stops at the number of storage buffers a uniform set can hold,
                // whatever count the caller passed.
                for (uint32_t i = 0; i < storageCount && i < qzrenderer_vulkan_uniformset::kMaxStorageBuffers; ++i)
                {
                    buffers.PushBack(storage[i]);
                }
                entry->set->CreateForUniformAndStorageBuffers(
                    *renderer, storage_set_layout, common_uniform_ring.buffer.buffer, DrawCommonBlockSize(), buffers);
                // The raw pointer is taken before the entry moves into the list. Moving a
                // unique_ptr does not move the object it owns, so the pointer stays valid.
                found = entry.get();
                storage_pair_sets.PushBack(std::move(entry));
            }
            out.AddSet(storage_set_layout, found->set->set);
        }
        // Both variants of the first set take this one offset for the common block. It has to
        // precede the custom block's offset, because Vulkan assigns dynamic offsets in set order.
        out.AddOffset(common_slice_offset);
    }

    const qzxglshader_program* program = shader.GetProgram().GetRecord();
    // A texture set is added when the shader has samplers and its program description also names a
    // texture set. A program without one must not get it, or the custom uniforms would land on the
    // wrong set number.
    if (program != nullptr && shader.HasSamplers() && texture_sets != nullptr &&
        qzrenderer_vulkan_bindings::TextureSet(program->description) != qzrenderer_vulkan_bindings::kNoSet)
    {
        const qzrenderer_vulkan_texturesetcache::found textures =
            texture_sets->GetDescriptorSet(shader.GetTextureSet(), program->description);
        out.AddSet(textures.layout, textures.set);
    }

    const uint32_t customBytes = shader.GetUniformBufferSize();
    if (customBytes != 0 && custom_uniform_ring.buffer.buffer != nullptr && custom_uniform_set_layout != nullptr &&
        customBytes <= custom_uniform_ring.size)
    {
        // The list is indexed directly by block size in bytes: a 48-byte block grows it to 49
        // slots and uses slot 48. Slots for sizes not yet seen hold null, and shaders with blocks
        // of the same size share a set.
        while (custom_sets.GetCount() <= customBytes)
        {
            custom_sets.PushBack(std::unique_ptr<qzrenderer_vulkan_uniformset>());
        }
        std::unique_ptr<qzrenderer_vulkan_uniformset>& set = custom_sets[customBytes];
        if (set == nullptr)
        {
            set = std::make_unique<qzrenderer_vulkan_uniformset>();
            set->CreateForUniformBuffer(*renderer, custom_uniform_set_layout, custom_uniform_ring.buffer.buffer,
                                        customBytes);
        }
        // Each call takes a new slice, since the GPU reads the ring after the CPU has moved on,
        // and rewriting the previous slice would change a draw already recorded.
        const uint32_t offset = custom_uniform_ring.TakeSlice(customBytes);
        std::memcpy(custom_uniform_ring.GetMapped() + offset, shader.GetUniformBuffer(), customBytes);
        out.AddSet(custom_uniform_set_layout, set->set);
        out.AddOffset(offset);
    }

    // Has to come last, as the layout depends on the complete set list. Null reaches the callers
    // through the pipeline key and makes them drop the draw or dispatch.
    draw.pipeline_key.pipeline_layout =
        pipeline_layouts != nullptr
            ? pipeline_layouts->GetPipelineLayout(out.layouts, out.set_count, draw.push_constant_range)
            : nullptr;
}

// Records one draw in one of three forms: indirect when indirectBuffer is set, indexed when
// indexCount is above 0, otherwise plain. Binds that match the context's cache are left out. When
// no pipeline can be had, the draw is dropped before anything is recorded, so the cache still
// matches what was really bound.
void qzrenderer_vulkan::RecordDraw(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive,
                                   uint8_t restart, const qzxglvertexformat& format, VkBuffer vertexBuffer,
                                   uint32_t vertexCount, uint32_t vertexByteOffset, VkBuffer indexBuffer,
                                   uint32_t indexCount, uint32_t firstIndex, uint32_t indexType,
                                   VkBuffer indirectBuffer, uint32_t firstIndirect, uint32_t indirectCount)
{
    qzrenderer_vulkan_threadcontext* context = draw.GetThreadContext();
    // A shader first drawn before anyone loaded it gets its program now, as on the OpenGL back end.
    if (shader.GetProgram().GetRecord() == nullptr)
    {
        shader.Load();
    }
    // Without a program or outside a render pass no graphics pipeline can exist: the draw is dropped.
    if (context == nullptr || shader.GetProgram().GetRecord() == nullptr || draw.pipeline_key.render_pass == nullptr)
    {
        return;
    }
    const qzrenderer_vulkan_buffer* storage[2] = {};
    const uint32_t storageCount = DrawStoragePair(*this, storage);

    // The key is filled before GatherDescriptorSets adds the pipeline layout. Together with the
    // context's render pass and masks it then describes the pipeline to look up.
    draw.pipeline_key.program = shader.GetProgram().GetRecord();
    draw.pipeline_key.vertex_format = format;
    draw.pipeline_key.primitive = primitive;
    draw.pipeline_key.primitive_restart = restart;
    // Counted here because DrawPushMatrices clears the flag further down.
    if (draw.matrices_changed)
    {
        stat_matrix_updates.fetch_add(1, std::memory_order_relaxed);
    }

    // Starts as a fresh list for each draw, as GatherDescriptorSets only appends to it.
    qzrenderer_vulkan_setlist sets;
    context->GatherDescriptorSets(draw, shader, storage, storageCount, sets);
    // A depth-only shader writes no colour: its pipeline masks the colour attachment off, as the OpenGL back end
    // suppresses colour writes for it; the context's own mask stays for the next draw.
    const uint8_t colourMask = draw.pipeline_key.color_mask;
    if (shader.IsDepthOnly())
    {
        draw.pipeline_key.color_mask = 0;
    }
    const VkPipeline pipeline = draw.pipeline_key.pipeline_layout != nullptr && context->pipelines != nullptr
                                    ? context->pipelines->GetGraphicsPipeline(draw.pipeline_key)
                                    : nullptr;
    // The mask is restored before the null test, so a failed lookup also leaves the context's own
    // mask in place.
    draw.pipeline_key.color_mask = colourMask;
    if (pipeline == nullptr)
    {
        return;
    }
    if (DrawBindSets(draw, VK_PIPELINE_BIND_POINT_GRAPHICS, sets))
    {
        stat_descriptor_binds.fetch_add(1, std::memory_order_relaxed);
    }
    DrawPushMatrices(draw);
    DrawBindPipeline(draw, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    // The buffer is bound at offset 0 and the position inside it is given later as a start vertex,
    // so successive meshes sharing one buffer need no new bind.
    if (vertexBuffer != draw.bound_vertex_buffer)
    {
        draw.bound_vertex_buffer = vertexBuffer;
        draw.bound_vertex_offset = 0;
        draw.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddBindVertexBuffer(vertexBuffer); },
                    [&](VkCommandBuffer commands)
                    {
                        const VkDeviceSize offset = 0;
                        qzvk_Call<PFN_vkCmdBindVertexBuffers>(qzvk.vkCmdBindVertexBuffers)(commands, 0, 1,
                                                                                           &vertexBuffer, &offset);
                    });
    }

    if (indirectBuffer != nullptr)
    {
        DrawBindIndexBuffer(draw, indexBuffer, indexType);
        // Vulkan takes the indirect offset in bytes, hence the scaling from a command index. The
        // same constant is the stride, so the commands must lie tightly packed in the buffer.
        const uint32_t byteOffset = firstIndirect * qzrenderer_vulkan_indirectbuffer::kCommandBytes;
        const uint32_t stride = qzrenderer_vulkan_indirectbuffer::kCommandBytes;
        draw.Record([&](qzrenderer_vulkan_commandlist& list)
                    { list.AddDrawIndexedIndirect(indirectBuffer, byteOffset, indirectCount, stride); },
                    [&](VkCommandBuffer commands)
                    {
                        qzvk_Call<PFN_vkCmdDrawIndexedIndirect>(qzvk.vkCmdDrawIndexedIndirect)(
                            commands, indirectBuffer, byteOffset, indirectCount, stride);
                    });
        return;
    }
    // A format without a stride has no vertex to start from; the mesh creations refuse such data.
    const uint32_t start = format.stride != 0 ? vertexByteOffset / format.stride : 0;
    // The start is counted in whole vertices: byte offset 96 with a stride of 32 gives 3. The
    // division drops a remainder, so the offset must be a multiple of the stride.
    if (indexCount > 0)
    {
        DrawBindIndexBuffer(draw, indexBuffer, indexType);
        // Vulkan adds this value to each index it fetches, so a mesh's indices stay relative to
        // its own first vertex: with a start of 3, index 5 reads vertex 8.
        const int32_t vertexOffset = int32_t(start);
        draw.Record([&](qzrenderer_vulkan_commandlist& list)
                    { list.AddDrawIndexed(indexCount, firstIndex, vertexOffset); },
                    [&](VkCommandBuffer commands) {
                        qzvk_Call<PFN_vkCmdDrawIndexed>(qzvk.vkCmdDrawIndexed)(commands, indexCount, 1, firstIndex,
                                                                               vertexOffset, 0);
                    });
    }
    else
    {
        draw.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddDraw(vertexCount, start); },
                    [&](VkCommandBuffer commands)
                    { qzvk_Call<PFN_vkCmdDraw>(qzvk.vkCmdDraw)(commands, vertexCount, 1, start, 0); });
    }
    CountDraw(indexCount, vertexCount);
}

// Vertices and their format come from mesh, while indices, index type and restart setting come
// from indexMesh; the two may be different meshes.
void qzrenderer_vulkan::gl_DrawIndirect(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                        qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, qzrenderer_resource& buffer,
                                        uint32_t drawCount)
{
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* vertices = dynamic_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
    auto* indices = dynamic_cast<qzrenderer_vulkan_mesh*>(indexMesh.renderer_object.get());
    auto* commands = dynamic_cast<qzrenderer_vulkan_indirectbuffer*>(&buffer);
    // The casts give null both for a missing object and for one of another type, so this test
    // covers both. A dropped call records nothing.
    if (draw == nullptr || vertices == nullptr || indices == nullptr || commands == nullptr ||
        commands->buffer.buffer.buffer == nullptr)
    {
        return;
    }
    // The vertex and index counts are passed as 0, because the GPU reads the real ones from the
    // commands in the indirect buffer. Commands are taken from the first one on.
    RecordDraw(*draw, shader, primitive, indexMesh.restart, mesh.vertex_format, vertices->vertex_buffer.buffer.buffer,
               0, 0, indices->index_buffer.buffer.buffer, 0, 0, indices->index_type, commands->buffer.buffer.buffer, 0,
               drawCount);
}

// Follows the same steps as RecordDraw with the compute bind point. A dispatch has no vertex input
// and no attachments, so neither a render pass nor a vertex format is asked for.
void qzrenderer_vulkan::gl_Dispatch(qzrenderer_state* ctx, qzxglshader& shader, uint32_t groupsX, uint32_t groupsY)
{
    auto* draw = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    qzrenderer_vulkan_threadcontext* context = draw != nullptr ? draw->GetThreadContext() : nullptr;
    if (shader.GetProgram().GetRecord() == nullptr)
    {
        shader.Load();
    }
    // context is null when the cast of ctx failed too, so this test also protects the uses of draw
    // below.
    if (context == nullptr || shader.GetProgram().GetRecord() == nullptr)
    {
        return;
    }
    // A compute program reads and writes the storage buffers of the set, as every program does.
    const qzrenderer_vulkan_buffer* storage[2] = {};
    const uint32_t storageCount = DrawStoragePair(*this, storage);
    draw->pipeline_key.program = shader.GetProgram().GetRecord();
    if (draw->matrices_changed)
    {
        stat_matrix_updates.fetch_add(1, std::memory_order_relaxed);
    }
    qzrenderer_vulkan_setlist sets;
    // Compute shaders get their sets by the same order and numbering as draws, so their layouts
    // have to follow it.
    context->GatherDescriptorSets(*draw, shader, storage, storageCount, sets);
    const VkPipeline pipeline = draw->pipeline_key.pipeline_layout != nullptr && context->pipelines != nullptr
                                    ? context->pipelines->GetComputePipeline(draw->pipeline_key)
                                    : nullptr;
    if (pipeline == nullptr)
    {
        return;
    }
    if (DrawBindSets(*draw, qzvk_kBindPointCompute, sets))
    {
        stat_descriptor_binds.fetch_add(1, std::memory_order_relaxed);
    }
    DrawPushMatrices(*draw);
    DrawBindPipeline(*draw, qzvk_kBindPointCompute, pipeline);
    // The work is two-dimensional; the group count in the third direction is fixed at 1.
    draw->Record([&](qzrenderer_vulkan_commandlist& list) { list.AddDispatch(groupsX, groupsY, 1); },
                 [&](VkCommandBuffer commands)
                 { qzvk_Call<PFN_vkCmdDispatch>(qzvk.vkCmdDispatch)(commands, groupsX, groupsY, 1); });
}
