#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstdint>

// A deferred command list: Vulkan commands stored as fixed-layout records in one growing byte array with an entry
// list beside it, filled now and replayed later into a command buffer. Replay empties the list but keeps both
// capacities, so a list refilled every frame stops allocating after the first. Owned by a command-buffer record
// (or by whoever created it); no lock: one thread fills it at a time, and the draw context's thread replays it
// after the filling has ended.
class qzrenderer_vulkan_commandlist : public qzrenderer_resource
{
public:
    static constexpr uint64_t kInitialEntries = 16384;
    static constexpr uint64_t kInitialBytes = 1u << 20;
    static constexpr uint64_t kMaxClearValues = 12;
    static constexpr uint64_t kMinClearValues = 4; // room always taken in a render-pass record
    static constexpr uint64_t kMaxDescriptorSets = 6;
    static constexpr uint64_t kMaxCopyRegions = 32;
    static constexpr uint32_t kPushConstantBytes = 128;
    static constexpr uint8_t kLastKind = 18;

    // The record kinds; their values are the stored kind bytes.
    enum kind : uint8_t
    {
        kBindDescriptorSets = 0,
        kPushConstants = 1,
        kBindPipeline = 2,
        kBindVertexBuffer = 3,
        kBindIndexBuffer = 4,
        kDraw = 5,
        kDrawIndexed = 6,
        kDrawIndexedIndirect = 7,
        kViewport = 8,
        kScissor = 9,
        kBeginRenderPass = 10,
        kEndRenderPass = 11,
        kBeginQuery = 12,
        kEndQuery = 13,
        kCopyBuffer = 14,
        kCopyBufferToImage = 15,
        kPipelineBarrier = 16,
        kBlitImage = 17,
        kDispatch = 18,
    };

    struct entry
    {
        uint8_t kind = 0;
        uint32_t offset = 0; // of the record in the data
    };

    // The records that callers fill themselves (kinds 15 and 16). Counts above the slots are the caller's fault
    // and are clamped at replay.
    struct copybuffertoimage_record
    {
        VkBuffer source;
        VkImage destination;
        uint32_t layout; // the recorders write VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL
        uint64_t region_count;
        VkBufferImageCopy regions[kMaxCopyRegions];
    };

    struct pipelinebarrier_record
    {
        uint32_t source_stages;
        uint32_t destination_stages;
        uint32_t memory_barrier_count; // 0 or 1
        VkMemoryBarrier memory_barrier;
        uint32_t buffer_barrier_count; // 0 or 1
        VkBufferMemoryBarrier buffer_barrier;
        uint32_t image_barrier_count; // 0 or 1
        VkImageMemoryBarrier image_barrier;
    };

    explicit qzrenderer_vulkan_commandlist(const qzstring_u8& listName);
    ~qzrenderer_vulkan_commandlist() override = default;

    // False (with a log line, nothing appended) when a count passes its slots.
    bool AddBindDescriptorSets(VkPipelineBindPoint bindPoint, VkPipelineLayout layout, const VkDescriptorSet* sets,
                               uint64_t setCount, const uint32_t* dynamicOffsets, uint64_t offsetCount);
    // constants holds kPushConstantBytes bytes.
    void AddPushConstants(VkPipelineLayout layout, VkFlags stages, const void* constants);
    void AddBindPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline);
    void AddBindVertexBuffer(VkBuffer buffer);
    void AddBindIndexBuffer(VkBuffer buffer, VkIndexType indexType);
    void AddDraw(uint32_t vertexCount, uint32_t firstVertex);
    void AddDrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t vertexOffset);
    void AddDrawIndexedIndirect(VkBuffer buffer, uint32_t byteOffset, uint32_t drawCount, uint32_t stride);
    void AddViewport(const VkViewport& viewport);
    void AddScissor(const VkRect2D& scissor);
    // The clear values are copied into the record. False (with a log line, nothing appended) above 12 of them.
    bool AddBeginRenderPass(const VkRenderPassBeginInfo& info);
    void AddEndRenderPass();
    void AddBeginQuery(VkQueryPool pool, uint32_t query);
    void AddEndQuery(VkQueryPool pool, uint32_t query);
    void AddCopyBuffer(VkBuffer source, VkBuffer destination, const VkBufferCopy& region);
    // Zero-filled records for the caller to fill; valid until the next append.
    copybuffertoimage_record* AddCopyBufferToImage();
    pipelinebarrier_record* AddPipelineBarrier();
    void AddBlitImage(VkImage source, VkImageLayout sourceLayout, VkImage destination, VkImageLayout destinationLayout,
                      const VkImageBlit& region, VkFilter filter);
    void AddDispatch(uint32_t x, uint32_t y, uint32_t z);

    // Issues every record in order on target, then empties the list (capacities kept). Kinds above 18 are skipped.
    void Replay(VkCommandBuffer target);

    uint64_t GetEntryCount() const { return m_Entries.GetCount(); }

    uint64_t GetEntryCapacity() const { return m_Entries.GetCapacity(); }

    uint64_t GetDataSize() const { return m_Data.GetCount(); }

    uint32_t GetUsedLength() const { return m_Used; }

    const qzstring_u8& GetName() const { return m_Name; }

    // Tests: the stored entries and bytes as they are.
    const qzlist<entry, 8>& GetEntries() const { return m_Entries; }

    uint8_t* GetData() { return m_Data.data; }

private:
    // The append step of every kind: the entry, then room for size bytes (zero-filled) at the used length.
    uint8_t* Append(uint8_t kindValue, uint32_t size);

    qzstring_u8 m_Name; // "dcl_scene", "dcl_sm", ...
    qzlist<entry, 8> m_Entries;
    qzlist<uint8_t> m_Data;
    uint32_t m_Used = 0; // bytes of m_Data in use
};
