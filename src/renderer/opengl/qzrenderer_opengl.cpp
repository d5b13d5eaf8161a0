#include "renderer/opengl/qzrenderer_opengl.h"

#include "core/qzsysdebug.h"
#include "platform/qzsyswin_handover.h"

#include <GL/glcorearb.h>

#include <atomic>

namespace
{
std::atomic<qzrenderer_opengl::present_hook> presentHook = nullptr;
std::atomic<void*> presentHookUser = nullptr;

struct context_version
{
    int32_t major;
    int32_t minor;
};

// Newest first; every one is a core profile, which is all the drawing code is written for.
constexpr context_version kVersions[] = {{4, 5}, {4, 3}, {4, 1}, {3, 3}, {3, 2}};
} // namespace

qzrenderer_opengl::qzrenderer_opengl()
    : qzrenderer(kind::opengl)
{
}

qzrenderer_opengl::~qzrenderer_opengl()
{
    m_Context.Release();
}

bool qzrenderer_opengl::Init(bool verticalSync, const std::atomic<bool>* stop)
{
    qzsysdebug::Debug(false, "qzrenderer_opengl", "initializing opengl...\n");
    // The framebuffer format is fixed when the window is made, so it is set before the window thread makes it.
    qzplatform_glcontext::SetFramebufferAttributes();
    if (!qzsyswin_handover::RequestNewWindow(stop))
    {
        qzsysdebug::Debug(true, "qzrenderer_opengl", "(no window for the opengl context)\n");
        qzsyswin_handover::SetFailed("The window for drawing could not be made.");
        return false;
    }
    for (const context_version& version : kVersions)
    {
        if (m_Context.Create(version.major, version.minor, true))
        {
            m_Version = version.major * 10 + version.minor;
            break;
        }
    }
    if (!m_Context.IsCreated())
    {
        qzsysdebug::Debug(true, "qzrenderer_opengl", "(no opengl core context: %s)\n",
                          qzplatform_glcontext::GetError());
        qzsyswin_handover::SetFailed("OpenGL 3.2 or later could not be started. Please update the graphics driver.");
        return false;
    }
    m_ClearColor = reinterpret_cast<clear_color_function>(qzplatform_glcontext::GetProcAddress("glClearColor"));
    m_Clear = reinterpret_cast<clear_function>(qzplatform_glcontext::GetProcAddress("glClear"));
    m_Finish = reinterpret_cast<finish_function>(qzplatform_glcontext::GetProcAddress("glFinish"));
    if (m_ClearColor == nullptr || m_Clear == nullptr || m_Finish == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer_opengl", "(opengl entry points missing)\n");
        m_Context.Release();
        qzsyswin_handover::SetFailed("OpenGL 3.2 or later could not be started. Please update the graphics driver.");
        return false;
    }
    m_Context.SetSwapInterval(verticalSync ? 1 : 0);
    qzsysdebug::Debug(false, "qzrenderer_opengl", "opengl %d.%d core context\n", m_Version / 10, m_Version % 10);
    qzsyswin_handover::SetState(qzsyswin_handover::kRendererReady);
    return true;
}

bool qzrenderer_opengl::CreateDeviceTexture(void*, qztexture&, int32_t, uint32_t)
{
    // TODO: device textures arrive with the texture upload code; until then queued textures simply wait.
    qzsysdebug::Debug(true, "qzrenderer_opengl", "(device textures are not available yet)\n");
    return false;
}

void qzrenderer_opengl::Clear(float red, float green, float blue, float alpha)
{
    if (m_Clear == nullptr)
    {
        return;
    }
    m_ClearColor(red, green, blue, alpha);
    m_Clear(GL_COLOR_BUFFER_BIT);
}

void qzrenderer_opengl::Present()
{
    if (!m_Context.IsCreated())
    {
        return;
    }
    present_hook hook = presentHook.load();
    if (hook != nullptr)
    {
        m_Finish();
        hook(presentHookUser.load());
    }
    m_Context.SwapBuffers();
}

void qzrenderer_opengl::SetPresentHook(present_hook hook, void* user)
{
    presentHookUser.store(user);
    presentHook.store(hook);
}
