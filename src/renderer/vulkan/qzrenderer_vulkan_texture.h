#pragma once
#include "core/qzstring_u8.h"
#include "renderer/qzrenderer_textureobject.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"

#include <cstdint>

class qzrenderer_vulkan;

// The Vulkan object behind a texture: its image with memory, the view and sampler shaders read it through, and
// for a texel buffer its buffer and buffer view. The texture code fills it and hands its objects to the renderer's
// release list when the texture goes (they may still be in use by frames in flight); the record owns nothing.
class qzrenderer_vulkan_texture : public qzrenderer_textureobject
{
public:
    static constexpr int32_t kTypeBuffer = 26; // a texel buffer

    // What descriptor sets and their cache know the texture by: its image, or its buffer when it has none.
    uint64_t GetResourceHandle() const
    {
        return image.image != nullptr ? uint64_t(reinterpret_cast<uintptr_t>(image.image))
                                      : uint64_t(reinterpret_cast<uintptr_t>(buffer.buffer));
    }

    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_image image;
    VkFormat format = VkFormat(0);
    VkSampler sampler = nullptr;
    VkImageView view = nullptr;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    qzrenderer_vulkan_buffer buffer;
    VkBufferView buffer_view = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t layers = 0;
    int32_t levels = 0;
    int32_t type = 2; // the texture type of the texture it stands for
    qzstring_u8 name;
};
