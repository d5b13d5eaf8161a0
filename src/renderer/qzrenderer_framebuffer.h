#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <memory>

// Back-end-independent description of a render target: name, size, layers, texture type and target, and the
// viewport that covers it, plus the back end's object that implements it. Every render pass opens on one.
// Each creation first destroys the previous object, so a resize is a new creation. Owned by whoever draws into
// it; render thread only, no lock.
class qzrenderer_framebuffer
{
public:
    enum : int32_t
    {
        kColorAttachment = 0, // colour texture with optional depth and stencil buffers
        kDepthAttachment = 2, // depth texture only (shadow maps)
    };

    qzrenderer_framebuffer() = default;
    qzrenderer_framebuffer(const qzrenderer_framebuffer&) = delete;
    qzrenderer_framebuffer& operator=(const qzrenderer_framebuffer&) = delete;

    // False (logged) for a size that is not positive or when the current renderer refuses; the record then has
    // no object, size 0 x 0 and layer count 0, and keeps the new name, kind, type and target. multisample: 0 none,
    // else the sample type the back ends turn into a sample count (1 two, 2 four, 3 and 4 eight, as the device
    // allows; a true flag is type 1).
    bool Create(void* handle, const qzstring_u8& framebufferName, int32_t framebufferWidth, int32_t framebufferHeight,
                int32_t layerCount, int32_t attachmentKind, int32_t textureType, int32_t textureTarget,
                bool depthBuffer, bool stencilBuffer, int32_t multisampleType, bool textureFlag);
    // Six-layer colour cube map with depth and stencil buffers and a mip chain; without mipmapped one level and
    // a depth buffer (a picture read at about its own size).
    bool CreateCubemap(void* handle, const qzstring_u8& framebufferName, int32_t framebufferWidth,
                       int32_t framebufferHeight, bool mipmapped = true);
    // Over images the record does not own; parameter names the existing target (OpenGL: points to the uint32_t
    // name of a GL framebuffer; null for the window's).
    void CreateNonOwning(int32_t framebufferWidth, int32_t framebufferHeight, void* parameter);
    // Over the window's back buffer.
    void CreateForSwapChain(int32_t framebufferWidth, int32_t framebufferHeight);
    void Destroy(); // the object only; the description stays

    // Height / width, 1.0 when either is 0.
    static float ComputeAspect(uint32_t framebufferWidth, uint32_t framebufferHeight);

    qzrenderer_fbo* GetObject() const { return fbo.get(); }

    qztexture* GetColorTexture() const { return fbo ? fbo->GetColorTexture() : nullptr; }

    // The depth texture of a depth-only target (its one attachment), for shaders to sample; null for other targets.
    qztexture* GetDepthTexture() const { return attachment_kind == kDepthAttachment ? GetColorTexture() : nullptr; }

    // Fields keep the names the back ends read them by.
    qzstring_u8 name;
    int32_t attachment_kind = kColorAttachment;
    uint32_t width = 0;  // pixels
    uint32_t height = 0; // pixels
    float aspect = 1.0f; // height / width
    int32_t layer_count = 0;
    int32_t texture_type = 2;   // rgba, 8-bit channels
    int32_t texture_target = 0; // two-dimensional
    uint8_t multisample = 0;    // sample type, 0 none
    uint8_t texture_option = 1; // inverse of the caller's texture flag
    qzrenderer_rect viewport;   // {0, 0, width, height, aspect}
    std::unique_ptr<qzrenderer_fbo> fbo;

private:
    void ResetSize();
    bool StoreSize(int32_t framebufferWidth, int32_t framebufferHeight);
    bool Finish(bool created);
};
