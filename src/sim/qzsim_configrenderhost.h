#pragma once
#include "sim/qzsim_renderhost.h"

class module_config;

// The frame renderer's host over the program's configuration: the content scale, frame-rate and lens-flare
// switches are read from it (the physics-info switch from the debug drawing), one value a read under its settings
// mutex; screenshots follow the Ctrl+S request; the GUI is the toolkit's root; the painter is the current main
// object's; the view overlays are the simulator's. Render thread.
class qzsim_configrenderhost : public qzsim_renderhost
{
public:
    explicit qzsim_configrenderhost(module_config* config); // not owned; null: the defaults

    double GetContentScale() const override;
    bool ShowsFrameRate() const override;
    bool ShowsLensFlare() const override;
    double GetVrModelEnlargement() const override;
    bool RendersNativeViewInVr() const override;
    // The "Show physics info" key's switch, which is the debug-drawing switch itself.
    bool ShowsPhysicsInfo() const override;
    // The GUI root: its rectangle, the off-screen drawing of its shown children, and its drawing with the
    // identity as view.
    void SetGuiScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void RunGuiPreDraw() override;
    void RenderGui(qzrenderer_state* ctx, const qzmatrix4d& projection, const qzrenderer_rect& viewport) override;
    // The current main object's painter, through the painter hooks; nothing without either.
    void UploadPainterTextures(qzrenderer_state* ctx) override;
    int32_t GetScreenshotRequest() const override;
    void SaveScreenshot(const qzrenderer_framebuffer& target, const char* tag) override;
    // The tags of the other pilots of a session (in the configured units), then the mouse-steering marker.
    void DrawViewOverlays(qzrenderer_state* ctx, const qzrenderer_framebuffer& target, qzsimplayer* pilot,
                          qzcamera& camera) override;
    // The installed scenery scene's wind display: arrows, then thermal markers; nothing without one.
    void DrawWindField(qzrenderer_state* ctx, qzcamera& camera, double physicsTime) override;

private:
    module_config* m_Config = nullptr;
};
