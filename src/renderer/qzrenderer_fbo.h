#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_resource.h"

#include <cstdint>

class qztexture;
class qztexture_ref;

// The back end's object behind a framebuffer record (an OpenGL framebuffer with its attachments, a Vulkan
// render target). The record owns it and destroys it through this base; the back end that made it derives from
// it. Render thread only.
class qzrenderer_fbo : public qzrenderer_resource
{
public:
    // The texture rendered into (the colour texture, or the depth texture of a depth-only target), for shaders
    // to sample; null for targets over images the object does not own (the window's back buffer).
    virtual qztexture* GetColorTexture() { return nullptr; }

    // The shared reference behind GetColorTexture, for materials that keep the texture; null where there is none.
    virtual const qztexture_ref* GetColorTextureReference() const { return nullptr; }

    // The target's pixels, bottom row first, four bytes a pixel (RGBA) or three (RGB). width and height are
    // clamped to the target and written back; false (nothing read) when the object cannot be read.
    virtual bool ReadPixelsRGBA(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels);
    virtual bool ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels);
};
