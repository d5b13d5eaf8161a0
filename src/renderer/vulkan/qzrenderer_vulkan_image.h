#pragma once
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzvk_api.h"

class qzrenderer_vulkan;

// A Vulkan image with its bound memory, kept by its owner (textures, framebuffers and their multisample targets).
// Empty (renderer or image null): owns nothing. Any thread.
struct qzrenderer_vulkan_image
{
    // Destroys the image, gives the memory back and empties the record; nothing for an empty record.
    void Release();

    qzrenderer_vulkan* renderer = nullptr;
    VkImage image = nullptr;
    qzrenderer_vulkan_memorychunk memory;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED; // as the last recorded transition left it
};
