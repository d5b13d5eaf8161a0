#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/vulkan/qzvk_api.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzrenderer_vulkan;

// What a texel format makes of a texel buffer: the view's format, the texture type that describes it and the
// bytes of one element (0 for an unknown format, which makes an empty R32G32B32A32 buffer).
struct qzrenderer_vulkan_texelformat
{
    VkFormat format = VK_FORMAT_UNDEFINED;
    int32_t texture_type = 0;
    uint32_t element_bytes = 0;
};

// Texel formats 0-5: r, rg and rgba in 32-bit floats, then the same in half floats.
qzrenderer_vulkan_texelformat qzrenderer_vulkan_GetTexelFormat(int32_t texelFormat);

// A one-dimensional array of float or half-float values that shaders read as a uniform texel buffer. The rest of
// the system sees it through a texture description in the texture cache, whose renderer object holds the buffer
// and its view.
class qzrenderer_vulkan_texturebuffer : public qzrenderer_texturebuffer
{
public:
    qzrenderer_vulkan_texturebuffer(qzrenderer_vulkan* owner, const qzstring_u8& bufferName, uint32_t elements,
                                    int32_t texelFormat);
    ~qzrenderer_vulkan_texturebuffer() override;

    qztexture* GetSamplerTexture() const override { return texture.Get(); }

    qztexture_ref texture;
    uint32_t element_count = 0;
    qzrenderer_vulkan* renderer = nullptr;
    int32_t texel_format = 0;
    qzlist<uint8_t> list;
    VkBuffer buffer = nullptr;
    qzstring_u8 name;
};
