/*
 * Keeps one SDL OpenGL context tied to the window it was made on, and counts the contexts alive in
 * the process. SetFramebufferAttributes comes before the window, then Create binds a context for
 * the other calls to work with, and Release unbinds and deletes it. Swapping and rebinding compare
 * the stored window with the present one and return false once they differ; a new Create is then
 * needed. GetFramebufferFigures and SetSwapInterval go to whatever context is current on the
 * calling thread, so the one held here must be current there.
 */
#include "platform/qzplatform_glcontext.h"

#include "platform/qzplatform_window.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace
{
std::atomic<int32_t> liveContexts = 0;
} // namespace

void qzplatform_glcontext::SetFramebufferAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Sizes are minimums, so the driver may still give depth or stencil bits;
    // GetFramebufferFigures reads back what came.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool qzplatform_glcontext::Create(int32_t major, int32_t minor, bool core)
{
    Release();
    SDL_Window* window = static_cast<SDL_Window*>(qzplatform_window::GetHandle());
    if (window == nullptr)
    {
        // No SDL call has failed here, so the text is set by hand for GetError to return.
        SDL_SetError("no window");
        return false;
    }
    // SDL reads these when it creates the next context, so they must be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0)
    {
        SDL_GL_DeleteContext(context);
        return false;
    }
    // The members and the count change only after both SDL calls succeed, so a failed Create
    // leaves the object empty.
    m_Context = context;
    m_Window = window;
    ++liveContexts;
    return true;
}

void qzplatform_glcontext::Release()
{
    if (m_Context == nullptr)
    {
        return;
    }
    // Unbound first, so that the thread is not left with a deleted context as its current one.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    --liveContexts;
    m_Context = nullptr;
    m_Window = nullptr;
}

bool qzplatform_glcontext::GetFramebufferFigures(int32_t& samples, int32_t& colorBits, int32_t& stencilBits,
                                                 int32_t& depthBits) const
{
    samples = 0;
    colorBits = 0;
    stencilBits = 0;
    depthBits = 0;
    if (m_Context == nullptr)
    {
        return false;
    }
    int red = 0;
    int green = 0;
    int blue = 0;
    int value = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    // Alpha is left out: 8 bits each of red, green and blue give 24.
    colorBits = red + green + blue;
    // Three queries share value, so it is taken only on success; a failed query would otherwise
    // report the figure before it.
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &value) == 0)
    {
        samples = value;
    }
    if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &value) == 0)
    {
        stencilBits = value;
    }
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value) == 0)
    {
        depthBits = value;
    }
    return true;
}

bool qzplatform_glcontext::SwapBuffers()
{
    // The window may have been replaced since the context was made; never present into a destroyed one.
    if (m_Context == nullptr || m_Window != qzplatform_window::GetHandle())
    {
        return false;
    }
    // Mapped first: a picture swapped into a window not yet shown would be lost.
    qzplatform_window::ShowIfHidden();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
    return true;
}

bool qzplatform_glcontext::Rebind()
{
    if (m_Context == nullptr || m_Window != qzplatform_window::GetHandle())
    {
        return false;
    }
    // SDL skips a bind to the pair already current, so the context is let go first.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), nullptr);
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), static_cast<SDL_GLContext>(m_Context)) == 0;
}

bool qzplatform_glcontext::SetSwapInterval(int32_t interval)
{
    return m_Context != nullptr && SDL_GL_SetSwapInterval(interval) == 0;
}

void* qzplatform_glcontext::GetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

const char* qzplatform_glcontext::GetError()
{
    return SDL_GetError();
}

int32_t qzplatform_glcontext::GetLiveCount()
{
    return liveContexts.load();
}
