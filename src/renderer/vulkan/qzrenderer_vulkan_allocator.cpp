/*
 * Hands out device memory for buffers and images by carving chunks out of large Vulkan
 * allocations. A request is padded for alignment, tried in the existing blocks of the same kind,
 * property flags and memory type, and then served from a new block, with host-visible memory as
 * the fall-back for device-local requests. Freeing finds the block by its memory handle, merges
 * free neighbours and gives the block back once no chunk is used. Allocate, Free, AddDedicated and
 * PublishStatistics lock the mutex themselves; the counting, searching and reporting helpers do
 * not and rely on the caller holding it.
 */
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include <cstdio>

namespace
{
constexpr qzstring_view kAllocatorModule = "qzrenderer_vulkan";
constexpr uint64_t kBlockSize = 0x10000000;     // 256 MiB: few VkDeviceMemory objects
constexpr uint64_t kSmallChunkLimit = 0x100000; // 1 MiB: small images keep to blocks of their own
constexpr uint32_t kDeviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr uint32_t kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
// Coherent as well as visible, so writes through the mapping need no explicit flush.
constexpr uint32_t kHostFallback = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Divides instead of masking, so the alignment need not be a power of two; 0 and 1 leave the value
// alone. With value 1000 and alignment 256: 1255 / 256 = 4, times 256 gives 1024.
uint64_t RoundUpTo(uint64_t value, uint64_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// A handle as 16 lower-case hexadecimal digits.
struct handle_text
{
    // The 16 digits and the terminator fit the 24 bytes. Used as a temporary in a log call, the
    // text lives until that full expression ends, so it must not be kept beyond it.
    explicit handle_text(const void* handle)
    {
        std::snprintf(text, sizeof(text), "%016llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    }

    char text[24] = {};
};

// Rounds down: anything below 1 MiB shows as 0, and 1.9 MiB as 1.
uint32_t MiB(uint64_t bytes)
{
    return uint32_t(bytes >> 20);
}

// The label given to FindMemoryType when a request falls back to host-visible memory.
const char* HostName(int32_t objectKind)
{
    return objectKind == 1 ? "buffer_hv" : "image_hv";
}
} // namespace

// Reserves chunkSize bytes, which must already contain the alignment slack; requestedSize is only
// recorded for the statistics. A null memory in the result means this block cannot serve the
// request.
qzrenderer_vulkan_memorychunk qzrenderer_vulkan_memoryblock::AllocateChunk(uint64_t requestedSize, uint64_t chunkSize,
                                                                           uint64_t alignment)
{
    // Both bounds are inclusive, so a chunk of exactly 1 MiB is accepted by a small-image block
    // and by a large-image block alike.
    if (chunkSize < min_chunk_size || chunkSize > max_chunk_size)
    {
        return qzrenderer_vulkan_memorychunk();
    }
    // Index of the smallest free chunk that fits, or -1 while none has been found.
    int64_t best = -1;
    for (uint64_t i = 0; i < chunks.GetCount(); ++i)
    {
        const qzrenderer_vulkan_memorychunk& chunk = chunks[i];
        if (chunk.used != 0 || chunk.size < chunkSize)
        {
            continue;
        }
        // The strict comparison makes the lowest offset win among free chunks of equal size.
        if (best < 0 || chunk.size < chunks[uint64_t(best)].size)
        {
            best = int64_t(i);
        }
        // Nothing can fit better than an exact match, so the search ends here.
        if (chunk.size == chunkSize)
        {
            break;
        }
    }
    if (best < 0)
    {
        return qzrenderer_vulkan_memorychunk();
    }
    qzrenderer_vulkan_memorychunk& candidate = chunks[uint64_t(best)];
    qzrenderer_vulkan_memorychunk used;
    used.used = 1;
    used.size = chunkSize;
    used.offset = candidate.offset;
    used.requested_size = requestedSize;
    // The slack in chunkSize pays for this shift, which is below one alignment. Example: 1000
    // bytes at alignment 1024 reserve 2048; in a chunk starting at 1280 the resource is bound at
    // 2048 and ends at 3048, inside the chunk's end at 3328.
    used.aligned_offset = RoundUpTo(candidate.offset, alignment);
    used.memory = memory;
    // Points at the resource itself, not at the start of the chunk; null when the block is not
    // mapped.
    used.mapped = mapped != nullptr ? static_cast<uint8_t*>(mapped) + used.aligned_offset : nullptr;
    // An exact fit replaces the free entry in place, so no free chunk of size 0 is left behind.
    if (candidate.size == chunkSize)
    {
        candidate = used;
        return used;
    }
    // The free chunk shrinks from its front and stays free. Taking 1280 bytes from a fresh block
    // of 268435456 leaves a free chunk at offset 1280 with 268434176 bytes.
    candidate.offset += chunkSize;
    candidate.size -= chunkSize;
    candidate.requested_size = 0;
    candidate.aligned_offset = 0;
    candidate.mapped = nullptr;
    // Inserted before the remainder, which keeps the list ordered by offset as FreeChunk's merging
    // needs. The candidate reference must not be used after this, since insertion may move the
    // elements.
    chunks.InsertAt(uint64_t(best), used);
    return used;
}

// Looks the chunk up by its offset, which is unique within a block. The caller must already have
// matched the record's memory to this block.
bool qzrenderer_vulkan_memoryblock::FreeChunk(const qzrenderer_vulkan_memorychunk& record)
{
    // The chunk count stands for "not found".
    uint64_t index = chunks.GetCount();
    for (uint64_t i = 0; i < chunks.GetCount(); ++i)
    {
        // Requiring a used chunk means that freeing the same offset twice is reported instead of
        // changing the list.
        if (chunks[i].used != 0 && chunks[i].offset == record.offset)
        {
            index = i;
            break;
        }
    }
    if (index == chunks.GetCount())
    {
        qzsysdebug::Debug(true, kAllocatorModule, "(unable to free memory chunk -> memory=%s  size=%u  offset=%u\n",
                          handle_text(record.memory).text, record.size, record.offset);
        // False tells the allocator to keep the block.
        return false;
    }
    qzrenderer_vulkan_memorychunk& chunk = chunks[index];
    chunk.used = 0;
    chunk.requested_size = 0;
    chunk.aligned_offset = 0;
    chunk.mapped = nullptr;
    // With nothing left in use the caller releases the whole block, so merging would be wasted
    // work.
    if (CountUsed() == 0)
    {
        return true;
    }
    // Joins adjacent free chunks so that larger requests fit again. The condition is written i + 1
    // < count because count - 1 would wrap around for an empty list.
    for (uint64_t i = 0; i + 1 < chunks.GetCount();)
    {
        if (chunks[i].used == 0 && chunks[i + 1].used == 0)
        {
            // The index stays put after a merge, so a whole run collapses into its first chunk.
            // Free chunks of 1280, 1280 and 4096 bytes at offset 0 become 2560 and then 6656
            // bytes, still at offset 0.
            chunks[i].size += chunks[i + 1].size;
            chunks.RemoveAt(i + 1);
        }
        else
        {
            ++i;
        }
    }
    return false;
}

// Frees the memory even when chunks are still in use; that is only reported, and their handles and
// mapped pointers are dead afterwards. The block ends up in its default state, so a second call
// does nothing.
void qzrenderer_vulkan_memoryblock::Release()
{
    const uint32_t inUse = CountUsed();
    if (inUse != 0)
    {
        qzsysdebug::Debug(true, kAllocatorModule,
                          "(deleting memory block:  vk_memory=%s  total=%u MB  memory_type=%u -> some resources "
                          "haven't been freed. chunks in use left=%u)\n",
                          handle_text(memory).text, MiB(size), memory_type, inUse);
    }
    if (renderer != nullptr && memory != nullptr)
    {
        if (mapped != nullptr)
        {
            qzvk.vkUnmapMemory(renderer->device, memory);
        }
        qzvk.vkFreeMemory(renderer->device, memory, nullptr);
    }
    *this = qzrenderer_vulkan_memoryblock();
}

// Counted from the chunk list on each call; there is no separate counter to keep in step.
uint32_t qzrenderer_vulkan_memoryblock::CountUsed() const
{
    uint32_t count = 0;
    for (const qzrenderer_vulkan_memorychunk& chunk : chunks)
    {
        count += chunk.used != 0 ? 1 : 0;
    }
    return count;
}

// Gives 0 for a full block. It tells how fragmented the block is: free space may be larger in
// total than the largest request it can take.
uint64_t qzrenderer_vulkan_memoryblock::GetLargestFree() const
{
    uint64_t largest = 0;
    for (const qzrenderer_vulkan_memorychunk& chunk : chunks)
    {
        if (chunk.used == 0 && chunk.size > largest)
        {
            largest = chunk.size;
        }
    }
    return largest;
}

qzrenderer_vulkan_allocator::qzrenderer_vulkan_allocator(qzrenderer_vulkan& owner)
    : m_Renderer(owner)
{
    m_Blocks.Reserve(64);
    m_Dedicated.Reserve(128);
}

qzrenderer_vulkan_allocator::~qzrenderer_vulkan_allocator()
{
    // Held for the whole teardown because DumpStatistics expects the caller to have the mutex.
    std::lock_guard lock(m_Mutex);
    // Reported before the release, while the blocks and their remaining chunks can still be
    // listed.
    DumpStatistics();
    // A block has no destructor of its own, so dropping the list would not return its memory. The
    // release goes through the renderer's device, which must therefore still exist.
    for (qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        block.Release();
    }
    m_Blocks.FreeAll();
    // Dedicated allocations still recorded belong to resources that free them.
    m_Dedicated.FreeAll();
}

// Takes the first block that can serve the request, in list order; best fit applies only within a
// block.
qzrenderer_vulkan_memorychunk qzrenderer_vulkan_allocator::Search(int32_t objectKind,
                                                                  const VkMemoryRequirements& requirements,
                                                                  uint32_t propertyFlags, uint32_t memoryType,
                                                                  uint64_t chunkSize, uint64_t alignment)
{
    for (qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        // Flags must be equal, not merely sufficient: a request for device-local memory does not
        // land in a block that is also host-visible. Blocks made by a fall-back carry their final
        // flags and are found under those.
        if (block.memory_type == memoryType && block.property_flags == propertyFlags && block.object_kind == objectKind)
        {
            qzrenderer_vulkan_memorychunk chunk = block.AllocateChunk(requirements.size, chunkSize, alignment);
            if (chunk.memory != nullptr)
            {
                return chunk;
            }
        }
    }
    return qzrenderer_vulkan_memorychunk();
}

// Tries in order: an existing block, host-visible memory for buffers once device-local use is over
// budget, a new block, and a new host-visible block. The caller must read propertyFlags
// afterwards, since a fall-back may have changed it.
qzrenderer_vulkan_memorychunk qzrenderer_vulkan_allocator::Allocate(const char* name, int32_t objectKind,
                                                                    const VkMemoryRequirements& requirements,
                                                                    uint32_t& propertyFlags,
                                                                    VkMemoryAllocateInfo& allocateInfo, bool map)
{
    std::lock_guard lock(m_Mutex);
    uint64_t alignment = requirements.alignment > 0 ? requirements.alignment : 1;
    // Vulkan wants linear and optimally tiled resources in one memory object kept apart by this
    // granularity, and the block search does not look at tiling. Both values are powers of two, so
    // the larger also satisfies the smaller: alignment 256 with granularity 1024 gives 1024.
    if (objectKind == 0 && m_Renderer.device_properties.limits.bufferImageGranularity > alignment)
    {
        alignment = m_Renderer.device_properties.limits.bufferImageGranularity;
    }
    // One extra alignment is reserved because the chunk's start is not known yet and may be
    // unaligned. 1000 bytes at alignment 256 become 1024 + 256 = 1280.
    const uint64_t chunkSize = RoundUpTo(requirements.size, alignment) + alignment;
    qzrenderer_vulkan_memorychunk chunk =
        Search(objectKind, requirements, propertyFlags, allocateInfo.memoryTypeIndex, chunkSize, alignment);
    // 70 percent of video memory, in MiB; with 8192 MiB the budget is 5734.4.
    const double budget = 0.7 * double(m_Renderer.GetVideoMemoryMiB());
    // Checked only after the search failed, so free room in existing device-local blocks is still
    // used when over budget. Images are exempt and stay device-local as long as Vulkan grants the
    // memory.
    if (chunk.memory == nullptr && (propertyFlags & kDeviceLocal) != 0 && objectKind == 1 &&
        double(MiB(GetDeviceLocalTotal())) > budget)
    {
        qzsysdebug::Debug(false, kAllocatorModule, "fallback to non device local memory for %u bytes\n",
                          requirements.size);
        const uint32_t hostFlags = (propertyFlags & ~kDeviceLocal) | kHostFallback;
        int32_t found = 0;
        const uint32_t hostType =
            m_Renderer.FindMemoryType("buffer_hv", requirements.memoryTypeBits, hostFlags, &found);
        if (found != 0)
        {
            // Flags and memory type change together, and only once a type was found; a mismatched
            // pair would select the wrong blocks.
            propertyFlags = hostFlags;
            allocateInfo.memoryTypeIndex = hostType;
            // Existing host-visible blocks are searched before a new one is created.
            chunk = Search(objectKind, requirements, propertyFlags, allocateInfo.memoryTypeIndex, chunkSize, alignment);
        }
        else
        {
            // The budget is a soft limit: without a host-visible type the buffer stays in device-local memory,
            // whose type the caller chose; taking the host flags with that type would map memory that cannot be.
            qzsysdebug::Debug(false, kAllocatorModule,
                              "no host visible memory type for '%s': it stays in device local memory\n", name);
        }
    }
    if (chunk.memory == nullptr)
    {
        chunk = CreateBlock(objectKind, propertyFlags, map, requirements, allocateInfo, alignment, chunkSize);
    }
    // If CreateBlock ran out of device memory it has already tried host-visible memory and cleared
    // the device-local flag, so this step is skipped. It serves the other failures.
    if (chunk.memory == nullptr && (propertyFlags & kDeviceLocal) != 0)
    {
        qzsysdebug::Debug(false, kAllocatorModule, "========= trying host visible\n");
        propertyFlags = (propertyFlags & ~kDeviceLocal) | kHostFallback;
        int32_t found = 0;
        allocateInfo.memoryTypeIndex =
            m_Renderer.FindMemoryType(HostName(objectKind), requirements.memoryTypeBits, propertyFlags, &found);
        if (found != 0)
        {
            chunk = CreateBlock(objectKind, propertyFlags, map, requirements, allocateInfo, alignment, chunkSize);
        }
    }
    if (chunk.memory == nullptr)
    {
        qzsysdebug::Debug(false, kAllocatorModule, "========= memory for buffer '%s' with %u bytes  mpf=%u  mti=%u\n",
                          name, requirements.size, propertyFlags, allocateInfo.memoryTypeIndex);
        qzsysdebug::Debug(false, kAllocatorModule, "========= mem_device_local=%uMB  mem_device_avail=%uMB\n",
                          MiB(GetDeviceLocalTotal()), m_Renderer.GetVideoMemoryMiB());
        qzsysdebug::Debug(false, kAllocatorModule,
                          "warning: failed to allocate memory for '%s' with %u bytes. mpf=%u\n", name,
                          requirements.size, propertyFlags);
        // Must be the variant without a lock: the mutex is held here and std::mutex cannot be
        // locked twice by one thread.
        DumpStatistics();
        qzsysdebug::Debug(false, kAllocatorModule, "=========\n");
    }
    return chunk;
}

// Allocates and registers a block, then carves the first chunk from it. When device memory runs
// out, propertyFlags is rewritten so that the caller sees which kind of memory it got.
qzrenderer_vulkan_memorychunk qzrenderer_vulkan_allocator::CreateBlock(int32_t objectKind, uint32_t& propertyFlags,
                                                                       bool map,
                                                                       const VkMemoryRequirements& requirements,
                                                                       VkMemoryAllocateInfo& allocateInfo,
                                                                       uint64_t alignment, uint64_t chunkSize)
{
    qzrenderer_vulkan_memoryblock block;
    block.renderer = &m_Renderer;
    // A request above 256 MiB gets a block of exactly its own size, which its chunk then fills
    // completely.
    block.size = chunkSize <= kBlockSize ? kBlockSize : chunkSize;
    block.min_chunk_size = 0;
    block.max_chunk_size = block.size;
    // Only images in purely device-local memory are split by size. A 64 KiB image opens a block
    // that refuses chunks above 1 MiB, and a 2 MiB image one that refuses chunks below it, so
    // small images do not break up the space large ones need.
    if (objectKind == 0 && (propertyFlags & kDeviceLocal) != 0 && (propertyFlags & kHostVisible) == 0)
    {
        if (chunkSize <= kSmallChunkLimit)
        {
            block.max_chunk_size = kSmallChunkLimit;
        }
        else
        {
            block.min_chunk_size = kSmallChunkLimit;
        }
    }
    VkMemoryAllocateInfo info = allocateInfo;
    info.allocationSize = block.size;
    VkResult result = qzvk.vkAllocateMemory(m_Renderer.device, &info, nullptr, &block.memory);
    // Only exhausted device memory is retried here; other errors go back to Allocate as an empty
    // chunk.
    if (result != VK_SUCCESS && result == VK_ERROR_OUT_OF_DEVICE_MEMORY && (propertyFlags & kDeviceLocal) != 0)
    {
        qzsysdebug::Debug(false, kAllocatorModule,
                          "out of device memory. trying non device local memory for %u bytes\n", block.size);
        // The lazy flag goes too, because Vulkan has no memory type that is both lazily allocated
        // and host-visible.
        propertyFlags = (propertyFlags & ~(kDeviceLocal | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT)) | kHostFallback;
        int32_t found = 0;
        info.memoryTypeIndex =
            m_Renderer.FindMemoryType(HostName(objectKind), requirements.memoryTypeBits, propertyFlags, &found);
        // Without a suitable type no second allocation is tried, and the error code leads to the
        // empty result below.
        result = found != 0 ? qzvk.vkAllocateMemory(m_Renderer.device, &info, nullptr, &block.memory)
                            : VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    if (result != VK_SUCCESS || block.memory == nullptr)
    {
        return qzrenderer_vulkan_memorychunk();
    }
    // Mapped once, as a whole, whatever the map argument says: Vulkan does not allow a memory
    // object to be mapped twice at a time, so the chunks share this mapping through pointers into
    // it.
    if ((propertyFlags & kHostVisible) != 0)
    {
        const VkResult mappedResult =
            qzvk.vkMapMemory(m_Renderer.device, block.memory, 0, VK_WHOLE_SIZE, 0, &block.mapped);
        // A failed mapping does not fail the allocation. The block is kept and its chunks carry a
        // null mapped pointer, which callers have to check for.
        if (mappedResult != VK_SUCCESS || block.mapped == nullptr)
        {
            block.mapped = nullptr;
            qzsysdebug::Debug(true, kAllocatorModule, "(error mapping memory for memory block with %uMB)\n",
                              MiB(requirements.size));
        }
    }
    if (map && block.mapped == nullptr)
    {
        qzsysdebug::Debug(true, kAllocatorModule, "(error mapping memory for memory block with %uMB)\n",
                          MiB(requirements.size));
    }
    // A new block starts as one free chunk at offset 0 that covers all of it.
    qzrenderer_vulkan_memorychunk whole;
    whole.size = block.size;
    whole.memory = block.memory;
    block.chunks.PushBack(whole);
    // The values after a possible fall-back, since later searches compare against what the memory
    // really is.
    block.property_flags = propertyFlags;
    block.memory_type = info.memoryTypeIndex;
    block.object_kind = objectKind;
    m_Blocks.PushBack(std::move(block));
    // Carved from the stored block, because the local one has been moved from. This cannot fail:
    // the size limits and the block size were chosen to admit chunkSize.
    return m_Blocks.Back().AllocateChunk(requirements.size, chunkSize, alignment);
}

// Works for both kinds of record, told apart by the dedicated field. An empty record matches no
// block and is merely reported.
void qzrenderer_vulkan_allocator::Free(qzrenderer_vulkan_memorychunk& record)
{
    std::lock_guard lock(m_Mutex);
    if (record.dedicated != 0)
    {
        if (record.mapped != nullptr)
        {
            qzvk.vkUnmapMemory(m_Renderer.device, record.memory);
        }
        qzvk.vkFreeMemory(m_Renderer.device, record.memory, nullptr);
        // The handle is used only as a key here, after the memory is gone. The loop ends right
        // after the removal, so the changed list is not walked further.
        for (uint64_t i = 0; i < m_Dedicated.GetCount(); ++i)
        {
            if (m_Dedicated[i].memory == record.memory)
            {
                m_Dedicated.RemoveAtSwap(i);
                break;
            }
        }
    }
    else
    {
        // Blocks are found by memory handle because their positions change when others are
        // removed.
        uint64_t index = m_Blocks.GetCount();
        for (uint64_t i = 0; i < m_Blocks.GetCount(); ++i)
        {
            if (m_Blocks[i].memory == record.memory)
            {
                index = i;
                break;
            }
        }
        if (index == m_Blocks.GetCount())
        {
            qzsysdebug::Debug(true, kAllocatorModule, "(unable to free chunk '%s' with %u bytes)\n",
                              handle_text(record.memory).text, record.size);
        }
        else if (m_Blocks[index].FreeChunk(record))
        {
            // No empty block is kept for later: its memory goes back at once.
            m_Blocks[index].Release();
            m_Blocks.RemoveAtSwap(index);
        }
    }
    // Emptied even when nothing matched, so the caller cannot go on using the old handle or mapped
    // pointer.
    record = qzrenderer_vulkan_memorychunk();
    PublishTotals();
}

// The caller has made the allocation itself; the list only keeps it in the statistics. The
// record's dedicated field must be set, since Free goes by it.
void qzrenderer_vulkan_allocator::AddDedicated(const qzrenderer_vulkan_memorychunk& record)
{
    std::lock_guard lock(m_Mutex);
    m_Dedicated.PushBack(record);
}

uint32_t qzrenderer_vulkan_allocator::CountChunksInUse() const
{
    uint32_t count = 0;
    for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        count += block.CountUsed();
    }
    return count;
}

// Counts whole blocks, free space included, as this is what was taken from the device. It is the
// figure held against the budget in Allocate.
uint64_t qzrenderer_vulkan_allocator::GetDeviceLocalTotal() const
{
    uint64_t total = 0;
    for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        total += (block.property_flags & kDeviceLocal) != 0 ? block.size : 0;
    }
    for (const qzrenderer_vulkan_memorychunk& dedicated : m_Dedicated)
    {
        // A dedicated record stores no property flags, so an unmapped one counts as device-local.
        total += dedicated.mapped == nullptr ? dedicated.size : 0;
    }
    return total;
}

// Sums the reserved chunk sizes, alignment slack included, so the difference from the total is the
// free space in device-local blocks.
uint64_t qzrenderer_vulkan_allocator::GetDeviceLocalUsed() const
{
    uint64_t used = 0;
    for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        if ((block.property_flags & kDeviceLocal) == 0)
        {
            continue;
        }
        for (const qzrenderer_vulkan_memorychunk& chunk : block.chunks)
        {
            used += chunk.used != 0 ? chunk.size : 0;
        }
    }
    for (const qzrenderer_vulkan_memorychunk& dedicated : m_Dedicated)
    {
        used += dedicated.mapped == nullptr ? dedicated.size : 0;
    }
    return used;
}

// Takes no lock, so that Free and PublishStatistics can call it while holding the mutex.
void qzrenderer_vulkan_allocator::PublishTotals()
{
    uint64_t bytes = 0;
    for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        bytes += block.size;
    }
    for (const qzrenderer_vulkan_memorychunk& dedicated : m_Dedicated)
    {
        bytes += dedicated.size;
    }
    // Dedicated allocations count as blocks here: three blocks of 256 MiB and one dedicated
    // allocation of 300 MiB publish 4 blocks and 1068 MiB.
    m_Renderer.memory_figures.blocks.store(uint32_t(m_Blocks.GetCount() + m_Dedicated.GetCount()));
    m_Renderer.memory_figures.bytes.store(bytes);
}

void qzrenderer_vulkan_allocator::PublishStatistics()
{
    std::lock_guard lock(m_Mutex);
    PublishTotals();
    uint64_t dedicatedBytes = 0;
    for (const qzrenderer_vulkan_memorychunk& dedicated : m_Dedicated)
    {
        dedicatedBytes += dedicated.size;
    }
    qzrenderer_vulkan_memoryfigures& figures = m_Renderer.memory_figures;
    // Resources served, not Vulkan allocations: each used chunk counts, and so does each dedicated
    // allocation.
    figures.allocations.store(CountChunksInUse() + uint32_t(m_Dedicated.GetCount()));
    figures.device_local_bytes.store(GetDeviceLocalTotal());
    figures.device_local_used_bytes.store(GetDeviceLocalUsed());
    figures.dedicated_allocations.store(uint32_t(m_Dedicated.GetCount()));
    figures.dedicated_bytes.store(dedicatedBytes);
}

void qzrenderer_vulkan_allocator::DumpStatistics()
{
    if (m_Blocks.IsEmpty() && m_Dedicated.IsEmpty())
    {
        return;
    }
    qzsysdebug::Debug(false, kAllocatorModule, "memory blocks = %u:\n", uint32_t(m_Blocks.GetCount()));
    uint64_t listedBytes = 0;
    // The first mask is the device-local bit, the second all other bits. Flags of 1 are listed in
    // the first pass and flags of 6 in the second.
    for (const uint32_t mask : {0x1u, 0xFFFFFFFEu})
    {
        for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
        {
            if ((block.property_flags & mask) == 0)
            {
                continue;
            }
            // What the resources asked for against what was reserved for them; a 1000-byte
            // resource in a 1280-byte chunk adds 1000 here and 1280 to usedReal.
            uint64_t usedResource = 0;
            uint64_t usedReal = 0;
            uint64_t free = 0;
            for (const qzrenderer_vulkan_memorychunk& chunk : block.chunks)
            {
                usedResource += chunk.used != 0 ? chunk.requested_size : 0;
                usedReal += chunk.used != 0 ? chunk.size : 0;
                free += chunk.used == 0 ? chunk.size : 0;
            }
            listedBytes += block.size;
            qzsysdebug::Debug(false, kAllocatorModule,
                              "  memory block:  vk_memory=0x%s  chunks=%4u  chunks_in_use=%4u  minsize=%7u  "
                              "maxsize=%9u  lfc=%7uMB  mpf=%u  mti=%u  objtype=%u",
                              handle_text(block.memory).text, uint32_t(block.chunks.GetCount()), block.CountUsed(),
                              block.min_chunk_size, block.max_chunk_size, MiB(block.GetLargestFree()),
                              block.property_flags, block.memory_type, uint32_t(block.object_kind));
            qzsysdebug::Debug(false, kAllocatorModule,
                              "  usedresource=%3uMB  usedreal=%3uMB  free=%3uMB  total=%3uMB\n", MiB(usedResource),
                              MiB(usedReal), MiB(free), MiB(block.size));
        }
    }
    qzsysdebug::Debug(false, kAllocatorModule, "dedicated memory blocks = %u:\n", uint32_t(m_Dedicated.GetCount()));
    uint64_t dedicatedBytes = 0;
    for (const qzrenderer_vulkan_memorychunk& dedicated : m_Dedicated)
    {
        dedicatedBytes += dedicated.size;
        qzsysdebug::Debug(false, kAllocatorModule,
                          "  dedicated memory block:  vk_memory=0x%s  size=%9u  type=%s  mapped_ptr=%u\n",
                          handle_text(dedicated.memory).text, dedicated.size,
                          dedicated.mapped != nullptr ? "host_visible" : "device_local",
                          uint64_t(reinterpret_cast<uintptr_t>(dedicated.mapped)));
    }
    // Summed apart from the listing, so the total does not depend on the masks above.
    uint64_t allBlocks = 0;
    for (const qzrenderer_vulkan_memoryblock& block : m_Blocks)
    {
        allBlocks += block.size;
    }
    qzsysdebug::Debug(false, kAllocatorModule,
                      "allocator stats:  dlt=%uMB  dlu=%uMB  blocks=%u  block_mem=%uMB  dediblocks=%u  dedimem=%uMB  "
                      "total=%uMB\n\n",
                      MiB(GetDeviceLocalTotal()), MiB(GetDeviceLocalUsed()), uint32_t(m_Blocks.GetCount()),
                      MiB(listedBytes), uint32_t(m_Dedicated.GetCount()), MiB(dedicatedBytes),
                      MiB(allBlocks + dedicatedBytes));
}

qzstring_u8 qzrenderer_vulkan_MemoryFlagsToText(uint32_t flags)
{
    // Indexed by bit number, so the order must follow Vulkan's memory property bits.
    static const char* const kNames[] = {"dl",        "host_visible",    "host_coherent",   "host_cached", "lazy",
                                         "protected", "device_coherent", "device_uncached", "rdma_capable"};
    qzstring_u8 text;
    // Bits from 9 upwards are ignored. Flags of 7 give "dl/host_visible/host_coherent".
    for (uint32_t bit = 0; bit < 9; ++bit)
    {
        if ((flags & (1u << bit)) == 0)
        {
            continue;
        }
        // The separator goes before every name but the first, so none trails at the end.
        if (text.GetLength() != 0)
        {
            text.AppendChars(1, "/");
        }
        text.AppendChars(32, kNames[bit]);
    }
    return text;
}
