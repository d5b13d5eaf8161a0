#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzvk_api.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <atomic>
#include <cstdint>

class qzrenderer_vulkan;
class qzrenderer_vulkan_commandlist;
class qzrenderer_vulkan_drawcontext;
class qzrenderer_vulkan_threadcontext;

// A host-visible, host-coherent transfer source that carries bytes to device-local buffers and images. Owned by a
// thread context's pool; command buffers only borrow it. in_use is 1 from the moment a pool hands it out until the
// commands that read it are known to have finished; it is atomic because the pool tests it on one thread while a
// fence check on another clears it.
class qzrenderer_vulkan_stagingbuffer
{
public:
    qzrenderer_vulkan_stagingbuffer() = default;
    // Deleting one still in use is a fault of the caller: reported, then released anyway.
    ~qzrenderer_vulkan_stagingbuffer();

    qzrenderer_vulkan_stagingbuffer(const qzrenderer_vulkan_stagingbuffer&) = delete;
    qzrenderer_vulkan_stagingbuffer& operator=(const qzrenderer_vulkan_stagingbuffer&) = delete;

    // Makes the buffer of size bytes. Failure or no host address: an error line, and the object stays (a pool that
    // finds no address does not hand it out).
    void Create(qzrenderer_vulkan& owner, uint32_t size, const qzstring_u8& bufferName);

    uint8_t* GetMapped() const { return static_cast<uint8_t*>(buffer.memory.mapped); }

    uint32_t GetSize() const { return buffer.size; }

    qzrenderer_vulkan_buffer buffer;
    std::atomic<uint8_t> in_use{0};
    qzstring_u8 name;
};

// The base of the back end's GPU buffer objects (mesh, streamed, uniform, indirect and storage buffers). Deleting
// one hands its Vulkan buffer to the renderer's release list, so frames still in flight may go on reading it.
class qzrenderer_vulkan_bufferobject
{
public:
    qzrenderer_vulkan_bufferobject(qzrenderer_vulkan* owner, const qzstring_u8& objectName);
    virtual ~qzrenderer_vulkan_bufferobject();

    qzrenderer_vulkan_bufferobject(const qzrenderer_vulkan_bufferobject&) = delete;
    qzrenderer_vulkan_bufferobject& operator=(const qzrenderer_vulkan_bufferobject&) = delete;

    // n bytes at offset: refused (error line, nothing written or recorded) past the buffer's end; a mapped buffer
    // is written at once; otherwise through a staging buffer.
    void Upload(qzrenderer_vulkan_threadcontext* threadContext, qzrenderer_vulkan_drawcontext* drawContext,
                uint32_t offset, const void* data, uint32_t byteCount);

    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_buffer buffer;
    uint64_t creation_frame = 0;
    qzstring_u8 name;
};

// Copies n bytes into destination at offset through a staging buffer of the renderer's main context. Recorded on
// the draw context (deferred or direct, followed by a transfer-to-vertex-input barrier) or, without one, on the
// thread context's staging holder, opened when none is. toHalf: data holds n / 2 floats written as halves.
void qzrenderer_vulkan_UploadBufferData(qzrenderer_vulkan_drawcontext* drawContext,
                                        qzrenderer_vulkan_threadcontext* threadContext, bool toHalf, const void* data,
                                        uint32_t byteCount, uint32_t destinationOffset, VkBuffer destination,
                                        const char* label);

// count floats into halves, rounding toward zero: too small for a normal half gives the truncated subnormal or the
// signed zero, too large the largest half; infinities and NaNs stay what they are.
void qzrenderer_vulkan_PackHalfFloats(const float* source, uint16_t* destination, uint64_t count);
// The one-by-one form of the above.
uint16_t qzrenderer_vulkan_PackHalfFloat(float value);

// One image layout transition, with the access masks the layouts imply; appended to list when one is given.
void qzrenderer_vulkan_SetImageLayout(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list, VkImage image,
                                      VkImageLayout oldLayout, VkImageLayout newLayout,
                                      const VkImageSubresourceRange& range, VkFlags sourceStages,
                                      VkFlags destinationStages);
// One image barrier between the stages: appended to list when one is given, else recorded on commandBuffer.
void qzrenderer_vulkan_RecordImageBarrier(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list,
                                          VkFlags sourceStages, VkFlags destinationStages,
                                          const VkImageMemoryBarrier& barrier);
// One memory barrier between the stages: appended to list when one is given, else recorded on commandBuffer.
void qzrenderer_vulkan_RecordMemoryBarrier(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list,
                                           VkFlags sourceStages, VkFlags destinationStages,
                                           const VkMemoryBarrier& barrier);
// The barrier SetImageLayout records (tests and callers that batch barriers).
VkImageMemoryBarrier qzrenderer_vulkan_LayoutBarrier(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout,
                                                     const VkImageSubresourceRange& range);
