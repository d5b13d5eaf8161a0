#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzvk_api.h"

#include <cstdint>
#include <mutex>

class qzrenderer_vulkan;
struct qzrenderer_vulkan_buffer;
struct qzrenderer_vulkan_image;

// What a buffer or image holds of device memory: a chunk of a block, or a dedicated allocation of its own. Empty
// (memory null): none obtained. A chunk is known by its block's memory and its offset.
struct qzrenderer_vulkan_memorychunk
{
    uint8_t used = 0;
    uint8_t dedicated = 0;
    uint64_t size = 0;           // bytes reserved, alignment slack included
    uint64_t offset = 0;         // in the block
    uint64_t requested_size = 0; // the resource's required size
    uint64_t aligned_offset = 0; // where the resource is bound
    VkDeviceMemory memory = nullptr;
    void* mapped = nullptr; // the block's mapping at aligned_offset, or null
};

// One VkDeviceMemory split into chunks, ordered by offset and covering it without gap or overlap. Used under its
// allocator's mutex.
class qzrenderer_vulkan_memoryblock
{
public:
    // Best fit among the free chunks; empty when the size is outside the block's class or nothing fits.
    qzrenderer_vulkan_memorychunk AllocateChunk(uint64_t requestedSize, uint64_t chunkSize, uint64_t alignment);
    // True when no chunk is used any more (then nothing is merged).
    bool FreeChunk(const qzrenderer_vulkan_memorychunk& record);
    // Unmaps and frees the memory; names the chunks still in use.
    void Release();

    uint32_t CountUsed() const;
    uint64_t GetLargestFree() const;

    qzrenderer_vulkan* renderer = nullptr;
    uint64_t size = 0;
    uint64_t min_chunk_size = 0;
    uint64_t max_chunk_size = 0;
    VkDeviceMemory memory = nullptr;
    void* mapped = nullptr;
    uint32_t property_flags = 0;
    uint32_t memory_type = 0;
    int32_t object_kind = 0; // 0 images, 1 buffers: they never share a block
    qzlist<qzrenderer_vulkan_memorychunk> chunks;
};

// Device memory for the back end's buffers and images: blocks of at least 256 MiB split into chunks, and the
// dedicated allocations made for single resources. Owned by the renderer; any thread (one mutex).
class qzrenderer_vulkan_allocator
{
public:
    explicit qzrenderer_vulkan_allocator(qzrenderer_vulkan& owner);
    ~qzrenderer_vulkan_allocator();
    qzrenderer_vulkan_allocator(const qzrenderer_vulkan_allocator&) = delete;
    qzrenderer_vulkan_allocator& operator=(const qzrenderer_vulkan_allocator&) = delete;

    // objectKind 0 image, 1 buffer. propertyFlags and allocateInfo's memory type are rewritten by the fall-backs
    // to host-visible memory. Empty record on failure (reported).
    qzrenderer_vulkan_memorychunk Allocate(const char* name, int32_t objectKind,
                                           const VkMemoryRequirements& requirements, uint32_t& propertyFlags,
                                           VkMemoryAllocateInfo& allocateInfo, bool map);
    // The allocator paths of the renderer's CreateBuffer and CreateImage: dedicated memory when the driver asks
    // for it (or a buffer is above 256 MiB), else a chunk.
    bool CreateBuffer(qzrenderer_vulkan_buffer& record, const VkBufferCreateInfo& info, uint32_t propertyFlags,
                      const qzstring_u8& name);
    bool CreateImage(qzrenderer_vulkan_image& record, const VkImageCreateInfo& info, uint32_t propertyFlags,
                     const qzstring_u8& name);
    // Gives the chunk or dedicated allocation back and empties the record.
    void Free(qzrenderer_vulkan_memorychunk& record);
    void AddDedicated(const qzrenderer_vulkan_memorychunk& record);
    void PublishStatistics();
    // The block report; the caller holds the mutex.
    void DumpStatistics();

    uint32_t CountChunksInUse() const;
    uint64_t GetDeviceLocalTotal() const;
    uint64_t GetDeviceLocalUsed() const;

    std::mutex& GetMutex() { return m_Mutex; }

    const qzlist<qzrenderer_vulkan_memoryblock>& GetBlocks() const { return m_Blocks; }

    const qzlist<qzrenderer_vulkan_memorychunk>& GetDedicated() const { return m_Dedicated; }

private:
    qzrenderer_vulkan_memorychunk CreateBlock(int32_t objectKind, uint32_t& propertyFlags, bool map,
                                              const VkMemoryRequirements& requirements,
                                              VkMemoryAllocateInfo& allocateInfo, uint64_t alignment,
                                              uint64_t chunkSize);
    qzrenderer_vulkan_memorychunk Search(int32_t objectKind, const VkMemoryRequirements& requirements,
                                         uint32_t propertyFlags, uint32_t memoryType, uint64_t chunkSize,
                                         uint64_t alignment);
    void PublishTotals(); // memb and memt

    qzrenderer_vulkan& m_Renderer;
    std::mutex m_Mutex;
    qzlist<qzrenderer_vulkan_memoryblock> m_Blocks;
    qzlist<qzrenderer_vulkan_memorychunk> m_Dedicated;
};

// Memory property flags as "dl/host_visible/..." in bit order; "" for none.
qzstring_u8 qzrenderer_vulkan_MemoryFlagsToText(uint32_t flags);
