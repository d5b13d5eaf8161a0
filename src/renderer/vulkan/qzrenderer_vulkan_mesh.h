#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"

#include <cstdint>

class qzrenderer_vulkan;

// The Vulkan object of a mesh: its vertex buffer and its 16- or 32-bit index buffer, either possibly empty.
// Deleting it hands both buffers to the renderer's release list. Made and updated on the thread of the thread or
// draw context passed along.
class qzrenderer_vulkan_mesh : public qzrenderer_resource
{
public:
    explicit qzrenderer_vulkan_mesh(qzrenderer_vulkan* owner);

    qzrenderer_vulkan_bufferobject vertex_buffer;
    qzrenderer_vulkan_bufferobject index_buffer;
    uint32_t index_type = 0; // 0 VK_INDEX_TYPE_UINT16, 1 VK_INDEX_TYPE_UINT32
};

// An array of 20-byte indexed indirect draw commands.
class qzrenderer_vulkan_indirectbuffer : public qzrenderer_resource
{
public:
    qzrenderer_vulkan_indirectbuffer(qzrenderer_vulkan* owner, const qzstring_u8& bufferName, uint32_t commands);

    static constexpr uint32_t kCommandBytes = 20;

    uint32_t command_count = 0;
    qzstring_u8 name;
    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_bufferobject buffer;
};

// A shader storage buffer.
class qzrenderer_vulkan_storagebuffer : public qzrenderer_resource
{
public:
    qzrenderer_vulkan_storagebuffer(qzrenderer_vulkan* owner, const qzstring_u8& bufferName, uint32_t bytes,
                                    bool hostVisible);

    uint32_t byte_size = 0;
    qzstring_u8 name;
    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_bufferobject buffer;
    bool host_visible = false;
};

// The memory of a mesh, indirect or storage buffer: host-visible and coherent on an integrated GPU or when the
// caller wants host access, else device-local.
uint32_t qzrenderer_vulkan_BufferMemoryFlags(const qzrenderer_vulkan& renderer, bool hostAccess);

// The pipeline stage of a storage-buffer barrier's side: 0 compute, 1 vertex, 2 fragment shader; 0 for any other.
VkFlags qzrenderer_vulkan_StorageBarrierStage(int32_t kind);
