/*
 * Makes and clears render targets by storing the description first and then asking the current
 * renderer for the object behind it. Each creation drops the old object and zeroes the size before
 * it checks anything, so a failed resize leaves no earlier target to fall back on. Create and
 * CreateCubemap end in Finish, which undoes a partial result. The two creations over images owned
 * elsewhere return nothing and leave fbo null when the size is refused or there is no renderer.
 */
#include "renderer/qzrenderer_framebuffer.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"

#include <algorithm>

float qzrenderer_framebuffer::ComputeAspect(uint32_t framebufferWidth, uint32_t framebufferHeight)
{
    // Either side 0 has no shape; 1.0 keeps projections finite.
    if (framebufferWidth == 0 || framebufferHeight == 0)
    {
        return 1.0f;
    }
    // A 1920 x 1080 target gives 1080 / 1920 = 0.5625.
    return static_cast<float>(framebufferHeight) / static_cast<float>(framebufferWidth);
}

void qzrenderer_framebuffer::Destroy()
{
    fbo.reset();
}

void qzrenderer_framebuffer::ResetSize()
{
    viewport = qzrenderer_rect{};
    width = 0;
    height = 0;
    aspect = 1.0f;
    layer_count = 0;
    // CreateCubemap relies on this: it does not set the sample type itself, so a record used
    // before for a multisampled target would otherwise keep the old one.
    multisample = 0;
}

bool qzrenderer_framebuffer::StoreSize(int32_t framebufferWidth, int32_t framebufferHeight)
{
    // Tested while still signed: cast to uint32_t, a width of -1 would become 4294967295 and look
    // like a huge valid size.
    if (framebufferWidth <= 0 || framebufferHeight <= 0)
    {
        qzsysdebug::Debug(true, "qzrenderer_framebuffer", "(framebuffer '%s' size %dx%d not positive)\n", name,
                          framebufferWidth, framebufferHeight);
        return false;
    }
    width = static_cast<uint32_t>(framebufferWidth);
    height = static_cast<uint32_t>(framebufferHeight);
    aspect = ComputeAspect(width, height);
    viewport = qzrenderer_rect{0, 0, framebufferWidth, framebufferHeight, aspect};
    return true;
}

bool qzrenderer_framebuffer::Finish(bool created)
{
    if (created)
    {
        return true;
    }
    // A back end that failed half-way may have left an object behind.
    fbo.reset();
    ResetSize();
    return false;
}

bool qzrenderer_framebuffer::Create(void* handle, const qzstring_u8& framebufferName, int32_t framebufferWidth,
                                    int32_t framebufferHeight, int32_t layerCount, int32_t attachmentKind,
                                    int32_t textureType, int32_t textureTarget, bool depthBuffer, bool stencilBuffer,
                                    int32_t multisampleType, bool textureFlag)
{
    fbo.reset();
    ResetSize();
    name = framebufferName;
    attachment_kind = attachmentKind;
    texture_type = textureType;
    texture_target = textureTarget;
    texture_option = textureFlag ? 0 : 1;
    if (!StoreSize(framebufferWidth, framebufferHeight))
    {
        return Finish(false);
    }
    // A count of 0 or below becomes one layer; set only now because ResetSize has cleared it.
    layer_count = layerCount > 1 ? layerCount : 1;
    // Depth-only targets are sampled for shadow tests; a multisampled depth texture cannot be.
    // A type beyond those the back ends know is the most they make.
    multisample = attachmentKind != kDepthAttachment ? uint8_t(std::clamp(multisampleType, 0, 4)) : 0;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer_framebuffer", "(framebuffer '%s': no renderer)\n", name);
        return Finish(false);
    }
    // The back end receives the record itself, so size, layers, sample type and texture fields
    // have to be in place before this call.
    return Finish(renderer->gl_FramebufferCreate(handle, *this, attachmentKind, depthBuffer, stencilBuffer));
}

bool qzrenderer_framebuffer::CreateCubemap(void* handle, const qzstring_u8& framebufferName, int32_t framebufferWidth,
                                           int32_t framebufferHeight, bool mipmapped)
{
    fbo.reset();
    ResetSize();
    name = framebufferName;
    attachment_kind = kColorAttachment;
    texture_type = 2;
    texture_target = 2;
    texture_option = mipmapped ? 0 : 1;
    if (!StoreSize(framebufferWidth, framebufferHeight))
    {
        return Finish(false);
    }
    layer_count = 6;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer_framebuffer", "(framebuffer '%s': no renderer)\n", name);
        return Finish(false);
    }
    return Finish(renderer->gl_FramebufferCreateCubemap(handle, *this, kColorAttachment, true, true));
}

void qzrenderer_framebuffer::CreateNonOwning(int32_t framebufferWidth, int32_t framebufferHeight, void* parameter)
{
    fbo.reset();
    ResetSize();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // StoreSize stands first so that the size is recorded even without a renderer; fbo then stays
    // null beside a valid width and height.
    if (StoreSize(framebufferWidth, framebufferHeight) && renderer != nullptr)
    {
        renderer->gl_FramebufferCreateNonOwning(fbo, parameter);
    }
}

void qzrenderer_framebuffer::CreateForSwapChain(int32_t framebufferWidth, int32_t framebufferHeight)
{
    fbo.reset();
    ResetSize();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (StoreSize(framebufferWidth, framebufferHeight) && renderer != nullptr)
    {
        renderer->gl_FramebufferCreateForSwapChain(fbo);
    }
}
