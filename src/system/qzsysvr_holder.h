#pragma once
#include "shell/rcsim_vrholder.h"

#include <memory>

class qzsysvr;

// The front end's handle on the VR system: owns the one qzsysvr of a session and forwards the front end's calls
// to it. Start on the thread that makes the front end, everything else on the render thread.
class qzsysvr_holder : public rcsim_vrholder
{
public:
    qzsysvr_holder();
    ~qzsysvr_holder() override;

    // Replaces any earlier system; on failure the holder keeps none.
    bool Start(int32_t kind) override;
    void CreateEyeMeshes() override;
    bool CreateRenderTargets(double scale, int32_t flags, bool postAntiAliasing, int32_t msaaLevel) override;
    void CreateOverlay(const float (&description)[5]) override;
    void LoadAvatar(const char* name, const double (&first)[4], const double (&second)[4]) override;
    void Recenter() override;
    void BeginFrame(double time, double frameTime) override;
    void RenderEyes(qzrenderer_state* ctx, qztexture* overlay, float brightness, float handsAlpha) override;
    void Submit(qzrenderer_state* ctx) override;
    void EndFrame() override;
    const qzrenderer_framebuffer& GetEyeRenderTarget(int32_t id) override;
    bool DrawMirror(qzrenderer_state* ctx) override;

    // The one presence query: whether a registered back end finds a headset. The thread that makes the front end.
    static bool IsHeadsetPresent();

    qzsysvr* GetSystem() const { return m_System.get(); }

private:
    std::unique_ptr<qzsysvr> m_System;
};
