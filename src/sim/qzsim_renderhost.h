#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>

class qzcamera;
class qzrenderer_framebuffer;
class qzrenderer_state;
class qzsimplayer;

// What the frame renderer asks of the parts of the program around it: the window, the application settings,
// the GUI, the painter, screenshots and the view overlays. Each operation here is the "absent" answer (no window,
// default settings, nothing to draw), so tests and partial hosts override only what they use. The program derives
// its host from this and installs it; tests record the calls. Render thread.
class qzsim_renderhost
{
public:
    virtual ~qzsim_renderhost() = default;

    // The window's client size in pixels; the default is the application's.
    virtual void GetWindowSize(int32_t& width, int32_t& height) const;

    // Application settings, each one read under the settings mutex.
    virtual double GetContentScale() const { return 1.0; } // graphics_content_scale_factor

    virtual bool ShowsFrameRate() const { return false; } // graphics_show_fps

    virtual bool ShowsLensFlare() const { return true; } // vr_show_lens_flare

    virtual double GetVrModelEnlargement() const { return 0.333; } // vr_model_enlargement

    virtual bool RendersNativeViewInVr() const { return false; } // vr_render_native_view_on_screen

    // The "Show physics info" key toggle.
    virtual bool ShowsPhysicsInfo() const { return false; }

    // The GUI: its screen rectangle, the pre-draw hooks of the shown children of its root, and its drawing into
    // the composition pass.
    virtual void SetGuiScreenRect(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}

    virtual void RunGuiPreDraw() {}

    virtual void RenderGui(qzrenderer_state* /*ctx*/, const qzmatrix4d& /*projection*/,
                           const qzrenderer_rect& /*viewport*/)
    {
    }

    // The painter's pending texture uploads, recorded before the frame's buffers are replayed.
    virtual void UploadPainterTextures(qzrenderer_state* /*ctx*/) {}

    // 1 while a screenshot is asked for; the shell clears it after saving the whole frame.
    virtual int32_t GetScreenshotRequest() const { return 0; }

    virtual void SaveScreenshot(const qzrenderer_framebuffer& /*target*/, const char* /*tag*/) {}

    // Player tags and the mouse-steering marker, inside the view's scene pass.
    virtual void DrawViewOverlays(qzrenderer_state* /*ctx*/, const qzrenderer_framebuffer& /*target*/,
                                  qzsimplayer* /*pilot*/, qzcamera& /*camera*/)
    {
    }

    // The wind-field display of the scenery, when the setting shows it.
    virtual void DrawWindField(qzrenderer_state* /*ctx*/, qzcamera& /*camera*/, double /*physicsTime*/) {}
};
