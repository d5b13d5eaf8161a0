/*
 * Stores Vulkan commands as typed records in one byte array and later issues them in the same
 * order on a command buffer. A recorder takes zeroed room from Append, which also notes the kind
 * and offset, and places its record there. Replay walks the entries, reads the bytes back by kind,
 * makes the matching Vulkan call and finally resets the list for refilling. Only the kind byte
 * tells how to read a record, so a recorder and its case in Replay must agree on the type. Handles
 * are stored as given and must still be valid when the list is replayed.
 */
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include <cstring>
#include <new>

namespace
{
// The fixed layouts of the kinds whose recorders pass their arguments; 8-byte multiples, so every record starts
// 8-byte aligned in the data.
struct cmdlist_descriptorsets_record
{
    uint32_t bind_point;
    VkPipelineLayout layout;
    VkDescriptorSet sets[qzrenderer_vulkan_commandlist::kMaxDescriptorSets];
    // The recorder refuses counts above the slots, and Replay caps both counts again before Vulkan
    // reads the arrays.
    uint64_t set_count;
    uint64_t offset_count;
    // Vulkan takes these in order, one for each dynamic descriptor in the bound sets.
    uint32_t offsets[qzrenderer_vulkan_commandlist::kMaxDescriptorSets];
};

// Carries the full constant block whatever the shader uses: with an 8-byte layout handle the
// fields end at byte 140 and the record is padded to 144.
struct cmdlist_pushconstants_record
{
    VkPipelineLayout layout;
    uint32_t stages;
    uint8_t constants[qzrenderer_vulkan_commandlist::kPushConstantBytes];
};

struct cmdlist_bindpipeline_record
{
    uint32_t bind_point;
    VkPipeline pipeline;
};

struct cmdlist_vertexbuffer_record
{
    VkBuffer buffer;
    // Kept in the record because vkCmdBindVertexBuffers takes the offsets by address, as an array;
    // Replay points at this field.
    uint64_t offset;
};

struct cmdlist_indexbuffer_record
{
    VkBuffer buffer;
    uint32_t index_type;
};

struct cmdlist_draw_record
{
    uint32_t vertex_count;
    uint32_t first_vertex;
};

struct cmdlist_drawindexed_record
{
    uint32_t index_count;
    uint32_t first_index;
    int32_t vertex_offset;
};

// Only the place, number and spacing of the draws are recorded; the draw arguments themselves are
// read from the buffer when the GPU executes the command.
struct cmdlist_indirect_record
{
    VkBuffer buffer;
    uint32_t offset;
    uint32_t draw_count;
    uint32_t stride;
};

// Shared by kBeginQuery and kEndQuery, which differ only in the kind byte and the call made.
struct cmdlist_query_record
{
    VkQueryPool pool;
    uint32_t query;
};

struct cmdlist_copybuffer_record
{
    VkBuffer source;
    VkBuffer destination;
    VkBufferCopy region;
};

// The layouts are those the images have when the blit executes, so the barriers that bring them
// there must be recorded earlier in the order.
struct cmdlist_blit_record
{
    VkImage source;
    uint32_t source_layout;
    VkImage destination;
    uint32_t destination_layout;
    // There is one region slot: the recorder writes 1 and Replay allows no more.
    uint64_t region_count;
    VkImageBlit region;
    uint32_t filter;
};

struct cmdlist_dispatch_record
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
};

// Records are written on zero-filled bytes; rounding keeps the next one aligned.
constexpr uint32_t CmdlistRecordSize(uint64_t size)
{
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 12 bytes become 16,
    // and 16 stay 16.
    return uint32_t((size + 7) & ~uint64_t(7));
}

// Starts the lifetime of a Record in the raw bytes and value-initialises it, so fields the
// recorder leaves alone are zero. The bytes must have room for the whole record.
template <typename Record> Record* CmdlistPlace(uint8_t* bytes)
{
    return ::new (static_cast<void*>(bytes)) Record();
}

// Reads back what CmdlistPlace made. Record must be the type placed at that offset; the reference
// is good only while the data neither grows nor is reused.
template <typename Record> const Record& CmdlistAt(const uint8_t* data, uint32_t offset)
{
    return *std::launder(reinterpret_cast<const Record*>(data + offset));
}

// Caps a stored count at the slots of its array. The comparison is made in 64 bits before
// narrowing, so 40 regions in 32 slots give 32, and a count above the 32-bit range also gives the
// cap instead of wrapping to a small number.
uint32_t CmdlistCount(uint64_t count, uint64_t slots)
{
    return uint32_t(count < slots ? count : slots);
}
} // namespace

qzrenderer_vulkan_commandlist::qzrenderer_vulkan_commandlist(const qzstring_u8& listName)
    : m_Name(listName)
{
    // The starting sizes allow 64 bytes per command on average (1048576 / 16384) before either
    // list has to grow. The data is resized, not just reserved, because Append measures the free
    // room by its element count.
    m_Entries.Reserve(kInitialEntries);
    m_Data.Resize(kInitialBytes, 0);
}

// Notes kind and offset first, then makes room at that offset and moves the used length on.
// Offsets are stored instead of pointers because growth can move the data; for the same reason the
// returned pointer is good only until the next append. size must already be rounded to 8, or the
// following record would be misaligned.
uint8_t* qzrenderer_vulkan_commandlist::Append(uint8_t kindValue, uint32_t size)
{
    // The entry list grows by half again plus 8 (qzlist's growth with step 8).
    m_Entries.PushBack(entry{kindValue, m_Used});
    // The sum is formed in 64 bits so that it can't wrap. With 1048500 bytes used of 1048576, a
    // 104-byte record needs 1048604, and the data doubles to 2097152.
    if (uint64_t(m_Used) + size > m_Data.GetCount())
    {
        uint64_t grown = m_Data.GetCount() * 2;
        while (uint64_t(m_Used) + size > grown)
        {
            grown *= 2; // only a record larger than the whole data needs more than one doubling
        }
        m_Data.Resize(grown, 0);
    }
    // Taken after the resize, since an earlier address could point into the old storage.
    uint8_t* record = m_Data.data + m_Used;
    // Replay resets only the used length, so this room may still hold records of an earlier
    // filling; they are cleared before the new record is placed.
    std::memset(record, 0, size);
    m_Used += size;
    return record;
}

// Copies both arrays into the record, so the caller's arrays may go as soon as this returns. The
// sets are bound from set number 0 upwards at replay.
bool qzrenderer_vulkan_commandlist::AddBindDescriptorSets(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                                                          const VkDescriptorSet* sets, uint64_t setCount,
                                                          const uint32_t* dynamicOffsets, uint64_t offsetCount)
{
    // Tested before Append, so a refusal leaves no half-filled entry behind. Six of either pass,
    // seven are refused.
    if (setCount > kMaxDescriptorSets || offsetCount > kMaxDescriptorSets)
    {
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(command list '%s': %u descriptor sets, %u offsets. max 6)\n",
                          m_Name, uint32_t(setCount), uint32_t(offsetCount));
        return false;
    }
    auto* record = CmdlistPlace<cmdlist_descriptorsets_record>(
        Append(kBindDescriptorSets, CmdlistRecordSize(sizeof(cmdlist_descriptorsets_record))));
    record->bind_point = uint32_t(bindPoint);
    record->layout = layout;
    for (uint64_t i = 0; i < setCount; ++i)
    {
        record->sets[i] = sets[i];
    }
    record->set_count = setCount;
    for (uint64_t i = 0; i < offsetCount; ++i)
    {
        record->offsets[i] = dynamicOffsets[i];
    }
    record->offset_count = offsetCount;
    return true;
}

void qzrenderer_vulkan_commandlist::AddPushConstants(VkPipelineLayout layout, VkFlags stages, const void* constants)
{
    auto* record = CmdlistPlace<cmdlist_pushconstants_record>(
        Append(kPushConstants, CmdlistRecordSize(sizeof(cmdlist_pushconstants_record))));
    record->layout = layout;
    record->stages = stages;
    // Copies the whole block regardless of how much the shader reads, so a smaller source has to
    // be padded by the caller.
    std::memcpy(record->constants, constants, kPushConstantBytes);
}

void qzrenderer_vulkan_commandlist::AddBindPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline)
{
    auto* record = CmdlistPlace<cmdlist_bindpipeline_record>(
        Append(kBindPipeline, CmdlistRecordSize(sizeof(cmdlist_bindpipeline_record))));
    record->bind_point = uint32_t(bindPoint);
    record->pipeline = pipeline;
}

void qzrenderer_vulkan_commandlist::AddBindVertexBuffer(VkBuffer buffer)
{
    auto* record = CmdlistPlace<cmdlist_vertexbuffer_record>(
        Append(kBindVertexBuffer, CmdlistRecordSize(sizeof(cmdlist_vertexbuffer_record))));
    record->buffer = buffer;
    // The buffer is bound from its start; a draw picks its place in it through firstVertex or
    // vertexOffset.
    record->offset = 0;
}

void qzrenderer_vulkan_commandlist::AddBindIndexBuffer(VkBuffer buffer, VkIndexType indexType)
{
    auto* record = CmdlistPlace<cmdlist_indexbuffer_record>(
        Append(kBindIndexBuffer, CmdlistRecordSize(sizeof(cmdlist_indexbuffer_record))));
    record->buffer = buffer;
    record->index_type = uint32_t(indexType);
}

void qzrenderer_vulkan_commandlist::AddDraw(uint32_t vertexCount, uint32_t firstVertex)
{
    auto* record = CmdlistPlace<cmdlist_draw_record>(Append(kDraw, CmdlistRecordSize(sizeof(cmdlist_draw_record))));
    record->vertex_count = vertexCount;
    record->first_vertex = firstVertex;
}

// vertexOffset is signed: Vulkan adds it to each index before fetching the vertex, so meshes
// sharing one vertex buffer can keep indices that start at 0.
void qzrenderer_vulkan_commandlist::AddDrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t vertexOffset)
{
    auto* record = CmdlistPlace<cmdlist_drawindexed_record>(
        Append(kDrawIndexed, CmdlistRecordSize(sizeof(cmdlist_drawindexed_record))));
    record->index_count = indexCount;
    record->first_index = firstIndex;
    record->vertex_offset = vertexOffset;
}

void qzrenderer_vulkan_commandlist::AddDrawIndexedIndirect(VkBuffer buffer, uint32_t byteOffset, uint32_t drawCount,
                                                           uint32_t stride)
{
    auto* record = CmdlistPlace<cmdlist_indirect_record>(
        Append(kDrawIndexedIndirect, CmdlistRecordSize(sizeof(cmdlist_indirect_record))));
    record->buffer = buffer;
    record->offset = byteOffset;
    record->draw_count = drawCount;
    record->stride = stride;
}

void qzrenderer_vulkan_commandlist::AddViewport(const VkViewport& viewport)
{
    *CmdlistPlace<VkViewport>(Append(kViewport, CmdlistRecordSize(sizeof(VkViewport)))) = viewport;
}

void qzrenderer_vulkan_commandlist::AddScissor(const VkRect2D& scissor)
{
    *CmdlistPlace<VkRect2D>(Append(kScissor, CmdlistRecordSize(sizeof(VkRect2D)))) = scissor;
}

// Stores the begin info with its clear values directly behind it, in one record. Other pointers
// are copied as they are, so anything chained through pNext must live until Replay. After a
// refusal the caller has to leave out the matching end as well.
bool qzrenderer_vulkan_commandlist::AddBeginRenderPass(const VkRenderPassBeginInfo& info)
{
    if (info.clearValueCount > kMaxClearValues)
    {
        qzsysdebug::Debug(true, "qzrenderer_vulkan",
                          "(command list '%s': render pass begin with %u clear values refused. max 12)\n", m_Name,
                          info.clearValueCount);
        return false;
    }
    // Room for at least four clear values is taken. With a 64-byte begin info and 16-byte clear
    // values, one value gives 64 + 4 * 16 = 128 bytes, and six give 64 + 6 * 16 = 160.
    const uint64_t room = info.clearValueCount > kMinClearValues ? info.clearValueCount : kMinClearValues;
    uint8_t* bytes =
        Append(kBeginRenderPass, CmdlistRecordSize(sizeof(VkRenderPassBeginInfo) + room * sizeof(VkClearValue)));
    auto* stored = CmdlistPlace<VkRenderPassBeginInfo>(bytes);
    *stored = info;
    // Replay works out this same address from the record's offset, so the values must stay
    // directly behind the begin info.
    auto* clears = reinterpret_cast<VkClearValue*>(bytes + sizeof(VkRenderPassBeginInfo));
    for (uint32_t i = 0; i < info.clearValueCount; ++i)
    {
        ::new (static_cast<void*>(clears + i)) VkClearValue(info.pClearValues[i]);
    }
    stored->pClearValues = nullptr; // aimed at the record's own values at replay: the data may move before
    return true;
}

void qzrenderer_vulkan_commandlist::AddEndRenderPass()
{
    // No arguments, so no bytes: the entry gets the same offset as the record appended next, which
    // does no harm because Replay never reads data for this kind.
    Append(kEndRenderPass, 0);
}

void qzrenderer_vulkan_commandlist::AddBeginQuery(VkQueryPool pool, uint32_t query)
{
    auto* record =
        CmdlistPlace<cmdlist_query_record>(Append(kBeginQuery, CmdlistRecordSize(sizeof(cmdlist_query_record))));
    record->pool = pool;
    record->query = query;
}

void qzrenderer_vulkan_commandlist::AddEndQuery(VkQueryPool pool, uint32_t query)
{
    auto* record =
        CmdlistPlace<cmdlist_query_record>(Append(kEndQuery, CmdlistRecordSize(sizeof(cmdlist_query_record))));
    record->pool = pool;
    record->query = query;
}

void qzrenderer_vulkan_commandlist::AddCopyBuffer(VkBuffer source, VkBuffer destination, const VkBufferCopy& region)
{
    auto* record = CmdlistPlace<cmdlist_copybuffer_record>(
        Append(kCopyBuffer, CmdlistRecordSize(sizeof(cmdlist_copybuffer_record))));
    record->source = source;
    record->destination = destination;
    record->region = region;
}

// Hands out the zeroed record itself. The caller must set region_count as well as the regions,
// since Replay passes on only as many regions as are counted.
qzrenderer_vulkan_commandlist::copybuffertoimage_record* qzrenderer_vulkan_commandlist::AddCopyBufferToImage()
{
    return CmdlistPlace<copybuffertoimage_record>(
        Append(kCopyBufferToImage, CmdlistRecordSize(sizeof(copybuffertoimage_record))));
}

// Hands out a zeroed record whose three barrier counts start at 0. A barrier filled in without
// setting its count to 1 is left out at replay.
qzrenderer_vulkan_commandlist::pipelinebarrier_record* qzrenderer_vulkan_commandlist::AddPipelineBarrier()
{
    return CmdlistPlace<pipelinebarrier_record>(
        Append(kPipelineBarrier, CmdlistRecordSize(sizeof(pipelinebarrier_record))));
}

// Records a blit of one region. Enums are widened to uint32_t for storage and cast back in Replay.
void qzrenderer_vulkan_commandlist::AddBlitImage(VkImage source, VkImageLayout sourceLayout, VkImage destination,
                                                 VkImageLayout destinationLayout, const VkImageBlit& region,
                                                 VkFilter filter)
{
    auto* record =
        CmdlistPlace<cmdlist_blit_record>(Append(kBlitImage, CmdlistRecordSize(sizeof(cmdlist_blit_record))));
    record->source = source;
    record->source_layout = uint32_t(sourceLayout);
    record->destination = destination;
    record->destination_layout = uint32_t(destinationLayout);
    record->region_count = 1;
    record->region = region;
    record->filter = uint32_t(filter);
}

void qzrenderer_vulkan_commandlist::AddDispatch(uint32_t x, uint32_t y, uint32_t z)
{
    auto* record =
        CmdlistPlace<cmdlist_dispatch_record>(Append(kDispatch, CmdlistRecordSize(sizeof(cmdlist_dispatch_record))));
    record->x = x;
    record->y = y;
    record->z = z;
}

// Issues the commands in the order they were appended, which Vulkan relies on for state, barriers
// and render pass scopes. target must be in the recording state. Because the list is emptied at
// the end, a second Replay without new commands issues nothing.
void qzrenderer_vulkan_commandlist::Replay(VkCommandBuffer target)
{
    // Can be read once for the whole loop, as nothing is appended while replaying.
    uint8_t* data = m_Data.data;
    for (const entry& e : m_Entries)
    {
        switch (e.kind)
        {
        case kBindDescriptorSets:
        {
            const auto& r = CmdlistAt<cmdlist_descriptorsets_record>(data, e.offset);
            // The arrays are passed straight from the record. Vulkan reads them during the call,
            // so the bytes may be reused once Replay has finished.
            qzvk_Call<PFN_vkCmdBindDescriptorSets>(qzvk.vkCmdBindDescriptorSets)(
                target, VkPipelineBindPoint(r.bind_point), r.layout, 0, CmdlistCount(r.set_count, kMaxDescriptorSets),
                r.sets, CmdlistCount(r.offset_count, kMaxDescriptorSets), r.offsets);
            break;
        }
        case kPushConstants:
        {
            const auto& r = CmdlistAt<cmdlist_pushconstants_record>(data, e.offset);
            // Pushes all 128 bytes from offset 0, so the pipeline layout needs a push constant
            // range that covers them for the given stages.
            qzvk_Call<PFN_vkCmdPushConstants>(qzvk.vkCmdPushConstants)(target, r.layout, r.stages, 0,
                                                                       kPushConstantBytes, r.constants);
            break;
        }
        case kBindPipeline:
        {
            const auto& r = CmdlistAt<cmdlist_bindpipeline_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdBindPipeline>(qzvk.vkCmdBindPipeline)(target, VkPipelineBindPoint(r.bind_point),
                                                                     r.pipeline);
            break;
        }
        case kBindVertexBuffer:
        {
            const auto& r = CmdlistAt<cmdlist_vertexbuffer_record>(data, e.offset);
            // Binds one buffer at binding 0, which is why the addresses of single fields can serve
            // as the arrays.
            qzvk_Call<PFN_vkCmdBindVertexBuffers>(qzvk.vkCmdBindVertexBuffers)(target, 0, 1, &r.buffer, &r.offset);
            break;
        }
        case kBindIndexBuffer:
        {
            const auto& r = CmdlistAt<cmdlist_indexbuffer_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdBindIndexBuffer>(qzvk.vkCmdBindIndexBuffer)(target, r.buffer, 0,
                                                                           VkIndexType(r.index_type));
            break;
        }
        case kDraw:
        {
            const auto& r = CmdlistAt<cmdlist_draw_record>(data, e.offset);
            // Draws a single instance, with first instance 0.
            qzvk_Call<PFN_vkCmdDraw>(qzvk.vkCmdDraw)(target, r.vertex_count, 1, r.first_vertex, 0);
            break;
        }
        case kDrawIndexed:
        {
            const auto& r = CmdlistAt<cmdlist_drawindexed_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdDrawIndexed>(qzvk.vkCmdDrawIndexed)(target, r.index_count, 1, r.first_index,
                                                                   r.vertex_offset, 0);
            break;
        }
        case kDrawIndexedIndirect:
        {
            const auto& r = CmdlistAt<cmdlist_indirect_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdDrawIndexedIndirect>(qzvk.vkCmdDrawIndexedIndirect)(target, r.buffer, r.offset,
                                                                                   r.draw_count, r.stride);
            break;
        }
        case kViewport:
            qzvk_Call<PFN_vkCmdSetViewport>(qzvk.vkCmdSetViewport)(target, 0, 1,
                                                                   &CmdlistAt<VkViewport>(data, e.offset));
            break;
        case kScissor:
            qzvk_Call<PFN_vkCmdSetScissor>(qzvk.vkCmdSetScissor)(target, 0, 1, &CmdlistAt<VkRect2D>(data, e.offset));
            break;
        case kBeginRenderPass:
        {
            // The data may have doubled (and moved) since the record was made.
            auto* info = std::launder(reinterpret_cast<VkRenderPassBeginInfo*>(data + e.offset));
            // Set on every replay, even with no clear values; Vulkan then reads none of them, as
            // clearValueCount is 0.
            info->pClearValues = reinterpret_cast<const VkClearValue*>(data + e.offset + sizeof(VkRenderPassBeginInfo));
            qzvk.vkCmdBeginRenderPass(target, info, VK_SUBPASS_CONTENTS_INLINE);
            break;
        }
        case kEndRenderPass:
            qzvk.vkCmdEndRenderPass(target);
            break;
        case kBeginQuery:
        {
            const auto& r = CmdlistAt<cmdlist_query_record>(data, e.offset);
            // The flags are 0, so an occlusion query is not asked for an exact sample count.
            qzvk_Call<PFN_vkCmdBeginQuery>(qzvk.vkCmdBeginQuery)(target, r.pool, r.query, 0);
            break;
        }
        case kEndQuery:
        {
            const auto& r = CmdlistAt<cmdlist_query_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdEndQuery>(qzvk.vkCmdEndQuery)(target, r.pool, r.query);
            break;
        }
        case kCopyBuffer:
        {
            const auto& r = CmdlistAt<cmdlist_copybuffer_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdCopyBuffer>(qzvk.vkCmdCopyBuffer)(target, r.source, r.destination, 1, &r.region);
            break;
        }
        case kCopyBufferToImage:
        {
            const auto& r = CmdlistAt<copybuffertoimage_record>(data, e.offset);
            // The cap matters here because the caller fills this record: a region_count of 40
            // would otherwise make Vulkan read past the 32 slots.
            qzvk_Call<PFN_vkCmdCopyBufferToImage>(qzvk.vkCmdCopyBufferToImage)(
                target, r.source, r.destination, VkImageLayout(r.layout), CmdlistCount(r.region_count, kMaxCopyRegions),
                r.regions);
            break;
        }
        case kPipelineBarrier:
        {
            const auto& r = CmdlistAt<pipelinebarrier_record>(data, e.offset);
            // The barrier addresses can be passed unconditionally, since Vulkan ignores an array
            // whose count is 0. A caller's count above 1 is cut to the single slot.
            qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(
                target, r.source_stages, r.destination_stages, 0, CmdlistCount(r.memory_barrier_count, 1),
                &r.memory_barrier, CmdlistCount(r.buffer_barrier_count, 1), &r.buffer_barrier,
                CmdlistCount(r.image_barrier_count, 1), &r.image_barrier);
            break;
        }
        case kBlitImage:
        {
            const auto& r = CmdlistAt<cmdlist_blit_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdBlitImage>(qzvk.vkCmdBlitImage)(
                target, r.source, VkImageLayout(r.source_layout), r.destination, VkImageLayout(r.destination_layout),
                CmdlistCount(r.region_count, 1), &r.region, VkFilter(r.filter));
            break;
        }
        case kDispatch:
        {
            const auto& r = CmdlistAt<cmdlist_dispatch_record>(data, e.offset);
            qzvk_Call<PFN_vkCmdDispatch>(qzvk.vkCmdDispatch)(target, r.x, r.y, r.z);
            break;
        }
        default:
            break; // never written by the recorders; a damaged entry is passed over
        }
    }
    // Both resets belong together: entries kept beyond this point would refer to bytes that the
    // next filling overwrites.
    m_Entries.Clear();
    m_Used = 0;
}
