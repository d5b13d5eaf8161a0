#pragma once
#include <cstdint>

// An OpenGL rendering context on the program window (SDL2 with GLX). Owned by the OpenGL back end; render
// thread only, except SetFramebufferAttributes, which must run before the window it applies to is made.
class qzplatform_glcontext
{
public:
    qzplatform_glcontext() = default;
    qzplatform_glcontext(const qzplatform_glcontext&) = delete;
    qzplatform_glcontext& operator=(const qzplatform_glcontext&) = delete;

    ~qzplatform_glcontext() { Release(); }

    // Double buffering, 8-bit red, green, blue and alpha, no depth or stencil buffer.
    static void SetFramebufferAttributes();

    // Makes a context of the version on the current window (core or compatibility profile) and makes it current
    // on the calling thread. False when there is no window or the driver refuses; the reason is in GetError.
    bool Create(int32_t major, int32_t minor, bool core);
    void Release();

    bool IsCreated() const { return m_Context != nullptr; }

    // The framebuffer format the current context was given: multisample samples, red + green + blue bits,
    // stencil and depth bits. False without a context.
    bool GetFramebufferFigures(int32_t& samples, int32_t& colorBits, int32_t& stencilBits, int32_t& depthBits) const;

    bool SwapBuffers();
    // The window's size changed: binds the context to its window again, so that the driver takes the drawable's
    // new size (Mesa's software rasteriser keeps the old one until the context is bound anew). Render thread.
    bool Rebind();
    bool SetSwapInterval(int32_t interval);

    static void* GetProcAddress(const char* name);
    static int32_t GetLiveCount(); // contexts made and not yet released, in the whole process
    static const char* GetError();

private:
    void* m_Context = nullptr; // SDL_GLContext
    void* m_Window = nullptr;  // the window it was made on
};
