#include "core/qzsysdebug.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

// The operations whose Vulkan side comes with the resource, recording and submission steps. Each says so once and
// answers as a failure: null, false, nothing drawn.

void qzrenderer_vulkan::NotBuilt(const char* operation)
{
    std::lock_guard lock(m_NotBuiltMutex);
    for (const char* logged : m_NotBuiltLogged)
    {
        if (logged == operation)
        {
            return;
        }
    }
    m_NotBuiltLogged.PushBack(operation);
    qzsysdebug::Debug(true, "qzrenderer_vulkan", "(vulkan: %s not built yet)\n", operation);
}

bool qzrenderer_vulkan::CreateDeviceTexture(void*, qzrenderer_state*, qztexture&, int32_t, uint32_t)
{
    NotBuilt("CreateDeviceTexture");
    return false;
}

void qzrenderer_vulkan::gl_TextureGenerateMipmaps(qzrenderer_state*, qztexture&)
{
    NotBuilt("gl_TextureGenerateMipmaps");
}

void qzrenderer_vulkan::gl_TextureUpdateRegion(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                               int32_t)
{
    NotBuilt("gl_TextureUpdateRegion");
}

void qzrenderer_vulkan::gl_TextureUpdateRegion2(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                                int32_t)
{
    NotBuilt("gl_TextureUpdateRegion2");
}

void qzrenderer_vulkan::gl_TextureUpdateRegionLayered(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t,
                                                      int32_t, int32_t)
{
    NotBuilt("gl_TextureUpdateRegionLayered");
}

void qzrenderer_vulkan::gl_TextureUpdateLayer(qzrenderer_state*, qztexture&, bool, const void*)
{
    NotBuilt("gl_TextureUpdateLayer");
}

void qzrenderer_vulkan::gl_TextureUpdateWithMipmaps(qzrenderer_state*, qztexture&, const void*, int32_t)
{
    NotBuilt("gl_TextureUpdateWithMipmaps");
}

bool qzrenderer_vulkan::gl_TextureBufferCreate(const qzstring_u8&, uint32_t, int32_t,
                                               std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool)
{
    NotBuilt("gl_TextureBufferCreate");
    buffer.reset();
    return false;
}

void qzrenderer_vulkan::gl_TextureBufferUpdate(qzrenderer_state*, qzrenderer_texturebuffer&, const float*, uint32_t,
                                               uint32_t)
{
    NotBuilt("gl_TextureBufferUpdate");
}

void qzrenderer_vulkan::gl_TextureBufferUpdate16(qzrenderer_state*, qzrenderer_texturebuffer&, const uint16_t*,
                                                 uint32_t, uint32_t)
{
    NotBuilt("gl_TextureBufferUpdate16");
}

void qzrenderer_vulkan::gl_FramebufferBlit(qzrenderer_framebuffer&, int32_t, qzrenderer_framebuffer&, int32_t,
                                           const int32_t[4], const int32_t[4], bool)
{
    // Nothing to do on this back end.
}

void* qzrenderer_vulkan::GetSharedObject()
{
    // The main thread context comes with the start-up resources; null before.
    return main_context;
}
