#pragma once
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzvk_api.h"

#include <cstdint>

class qzrenderer_vulkan;

// A Vulkan buffer with its bound memory, kept by its owner (staging buffers, buffer objects, the read-back
// buffer). Empty (renderer or buffer null): owns nothing. Any thread.
struct qzrenderer_vulkan_buffer
{
    // Destroys the buffer, gives the memory back and empties the record; nothing for an empty record.
    void Release();
    // Releases this record, takes over the other's fields and empties the other.
    void MoveAssign(qzrenderer_vulkan_buffer& other);

    qzrenderer_vulkan* renderer = nullptr;
    VkBuffer buffer = nullptr;
    uint32_t size = 0; // bytes asked for
    qzrenderer_vulkan_memorychunk memory;
};
