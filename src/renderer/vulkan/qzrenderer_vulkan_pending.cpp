#include "core/qzsysdebug.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_resource.h"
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
