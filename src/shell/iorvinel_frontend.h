#pragma once
#include "core/qzlist.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzxglvertexformat.h"
#include "shell/qzshell_frontend.h"
#include "xgl/qzxglshader_screen_texture.h"

#include <atomic>
#include <cstdint>

class qzprogrammodule_registry;
class qzrenderer_mesh;
class qzrenderer_state;

// The program's front end on the render thread: every frame is drawn into the offscreen screen framebuffer
// "main_render" and copied onto the window by a full-screen quad in the pass "present". The stages owned by
// libraries above the shell (sound, painter, statistics overlay, screenshots, VR) are hooks that do nothing
// here; the program overrides them. Render thread, except SetPrimaryScreenWidth (window thread at start).
class iorvinel_frontend : public qzshell_frontend
{
public:
    explicit iorvinel_frontend(qzprogrammodule_registry& modules);

    // 14.3 / density on screens denser than 22 px/mm, else 1.0 (also for an unknown physical width).
    static double ComputeContentScale(int32_t primaryScreenWidth, double physicalWidth);

    // The primary screen's width in pixels, read by the window thread and cached for the render thread.
    void SetPrimaryScreenWidth(int32_t pixels) override { m_PrimaryScreenWidth.store(pixels); }

    // Window size in pixels, physical screen size in mm.
    void SetScreenSize(int32_t width, int32_t height, double physicalWidth, double physicalHeight);
    void Frame(double time, double dt) override;
    // Ends the frame on the window; without a context (the load screen) it begins "cb_screen" itself.
    void Present(qzrenderer_state* ctx);

    void SetScreenshotCountdown(int32_t frames) override { m_ScreenshotCountdown.store(frames); }

    int32_t GetScreenshotCountdown() const { return m_ScreenshotCountdown.load(); }

    // Pointer as fractions of the window, y from the bottom.
    void SetPointer(double x, double y);

    // The quad's mesh record, owned by the caller; without one the present pass only clears the window.
    void SetScreenQuadMesh(qzrenderer_mesh* mesh) { m_ScreenQuad = mesh; }

    double GetContentScale() const { return m_ContentScale; }

    qzrenderer_framebuffer& GetScreenFramebuffer() { return m_ScreenFramebuffer; }

    qzrenderer_framebuffer& GetSwapChainFramebuffer() { return m_SwapChainFramebuffer; }

    const qzlist<uint8_t>& GetScreenQuadVertices() const { return m_ScreenQuadVertices; }

protected:
    virtual void UpdateSound(double /*time*/, double /*dt*/) {}

    // Painter: begin over the screen framebuffer, fill rectangles in painter units (width 1, height ratio), flush
    // the batch, upload its textures, play its command list and clear its batch state.
    virtual void PaintBegin(const qzrenderer_rect& /*screen*/) {}

    virtual void PaintMouseIcon(double /*x*/, double /*y*/, double /*side*/) {}

    virtual void PaintFade(float /*alpha*/) {}

    virtual void PaintFlush() {}

    virtual void PaintUploadTextures(qzrenderer_state* /*ctx*/) {}

    virtual void PaintExecute(qzrenderer_state* /*ctx*/) {}

    virtual void DrawStatistics(qzrenderer_state* /*ctx*/, double /*time*/, const qzrenderer_rect& /*viewport*/) {}

    // Only with a VR system: the eye image mirrored into a flight frame, and the headset's frame after the pass.
    virtual void DrawVrMirror(qzrenderer_state* /*ctx*/) {}

    virtual void RunVrFrame(qzrenderer_state* /*ctx*/, double /*time*/, double /*dt*/, bool /*flightFrame*/) {}

    virtual void SaveScreenshot(qzrenderer_framebuffer& /*framebuffer*/) {}

private:
    void BuildScreenQuad(bool topLeftOrigin);
    void SetOpaqueState(qzrenderer_state* ctx);
    void PresentWith(qzrenderer_state* ctx);

    qzprogrammodule_registry& m_Modules;
    std::atomic<int32_t> m_PrimaryScreenWidth{0}; // pixels
    std::atomic<int32_t> m_ScreenshotCountdown{0};
    double m_ContentScale = 1.0;
    double m_PointerX = 0.0; // fractions of the window, y up
    double m_PointerY = 0.0;
    qzrenderer_framebuffer m_SwapChainFramebuffer;
    qzrenderer_framebuffer m_ScreenFramebuffer;
    qzrenderer_commandbuffer m_RenderCommands{"cb_render"};
    qzrenderer_commandbuffer m_ScreenCommands{"cb_screen"};
    qzlist<uint8_t> m_ScreenQuadVertices;
    qzxglvertexformat m_ScreenQuadFormat;
    qzrenderer_mesh* m_ScreenQuad = nullptr;
    qzxglshader_screen_texture m_ScreenShader;
};
