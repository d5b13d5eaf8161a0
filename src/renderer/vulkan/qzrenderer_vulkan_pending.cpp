#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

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
