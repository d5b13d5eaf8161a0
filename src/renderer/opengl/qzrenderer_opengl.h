#pragma once
#include "platform/qzplatform_glcontext.h"
#include "renderer/qzrenderer.h"

#include <atomic>
#include <cstdint>

// The OpenGL drawing back end. For now it makes its context, clears the window to one colour and presents
// it; drawing arrives with the renderer interface. Constructed by the render thread and used only there.
class qzrenderer_opengl : public qzrenderer
{
public:
    qzrenderer_opengl();
    ~qzrenderer_opengl() override;

    // Asks the window thread for a fresh window, makes a core-profile context on it and tells the window thread
    // the outcome: ready (3), or failed (4) with a message. stop lets a render thread that is being joined
    // leave the wait for the window.
    bool Init(bool verticalSync, const std::atomic<bool>* stop = nullptr);

    bool CreateDeviceTexture(void* shared, qztexture& texture, int32_t levelReduction, uint32_t sizeLimit) override;

    void Clear(float red, float green, float blue, float alpha);
    // Runs the present hook (the back buffer is complete and not yet swapped), then swaps.
    void Present();

    int32_t GetVersion() const { return m_Version; } // major × 10 + minor; 0 before Init

    // Test code reads the finished frame here. Render thread; set before the renderer starts.
    using present_hook = void (*)(void* user);
    static void SetPresentHook(present_hook hook, void* user);

private:
    using clear_color_function = void (*)(float, float, float, float);
    using clear_function = void (*)(uint32_t);
    using finish_function = void (*)();

    qzplatform_glcontext m_Context;
    clear_color_function m_ClearColor = nullptr;
    clear_function m_Clear = nullptr;
    finish_function m_Finish = nullptr;
    int32_t m_Version = 0;
};
