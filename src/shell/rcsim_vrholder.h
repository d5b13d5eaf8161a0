#pragma once
#include <cstdint>

class qzrenderer_framebuffer;
class qzrenderer_state;
class qztexture;

// What the front end needs of a running VR session: start on a back end, the eye meshes and render targets, the
// panel that shows the menus in the headset, the hand avatar and the frame protocol. The VR system below the shell
// implements it; the front end owns the one holder while a session runs. Window thread at construction, render
// thread after.
class rcsim_vrholder
{
public:
    enum backend_kind : int32_t
    {
        kOpenVr = 0,
        kOculus = 1,
    };

    virtual ~rcsim_vrholder() = default;

    virtual bool Start(int32_t kind) = 0;
    virtual void CreateEyeMeshes() = 0;
    // scale: render-target size factor; false when the targets could not be made.
    virtual bool CreateRenderTargets(double scale, int32_t flags, bool postAntiAliasing, int32_t msaaLevel) = 0;
    // Ratio of the window (height / width), then the panel's width, height, distance and height offset (m).
    virtual void CreateOverlay(const float (&description)[5]) = 0;
    virtual void LoadAvatar(const char* name, const double (&first)[4], const double (&second)[4]) = 0;
    // The headset's current pose becomes the view's centre.
    virtual void Recenter() = 0;

    // The frame protocol: BeginFrame once a frame (the simulator's in flight frames), the eyes drawn, then Submit
    // and EndFrame.
    virtual void BeginFrame(double time, double frameTime) = 0;
    // The panel with overlay in every eye, for frames the simulator does not draw; brightness 0..1 fades it.
    virtual void RenderEyes(qzrenderer_state* ctx, qztexture* overlay, float brightness, float handsAlpha) = 0;
    virtual void Submit(qzrenderer_state* ctx) = 0;
    virtual void EndFrame() = 0;
    // The eye target of the id; a record without object when there is none.
    virtual const qzrenderer_framebuffer& GetEyeRenderTarget(int32_t id) = 0;
    // Eye target 0 on the window's centre, inside an open pass; false when there is nothing to show.
    virtual bool DrawMirror(qzrenderer_state* ctx) = 0;
};
