#pragma once
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "system/qzavatar.h"
#include "system/qzsysvr_backend.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qztexture;

// The VR system of a running session: the back end that talks to the headset runtime, the eye render targets, the
// quads that mirror an eye on the window and the curved panel that shows the 2D screen in the headset. Owned by
// its holder; CreateBackend on the thread that makes the front end, everything else on the render thread.
class qzsysvr
{
public:
    // One avatar hand as the eye pass poses it.
    using hand_input = qzavatar_hand;

    qzsysvr();
    ~qzsysvr();
    qzsysvr(const qzsysvr&) = delete;
    qzsysvr& operator=(const qzsysvr&) = delete;

    // Kind 1 falls back to kind 0 when its back end does not start; false when none starts.
    bool CreateBackend(int32_t kind);
    void CreateEyeMeshes(void* handle);
    // The scale is clamped to 0.5..3; false when the back end or a framebuffer fails.
    bool CreateRenderTargets(qzrenderer_state* ctx, double scale, bool postAntiAliasing, int32_t multisampling);
    // Ratio h/w, distance ahead, half width, bend, height offset (m); false when the panel's target fails.
    bool CreateOverlay(const float (&parameters)[5]);
    // The hand model "objects/<name>/<name>.qzd"; false (logged) leaves VR on without hands.
    bool LoadAvatar(qzrenderer_state* ctx, const char* name, const double (&left)[4], const double (&right)[4]);
    // The empty record (no object, aspect 1.0) when no target has the id.
    const qzrenderer_framebuffer& GetEyeRenderTarget(int32_t id) const;
    // The panel showing overlay in every eye target, for frames the simulator does not draw.
    void RenderEyes(qzrenderer_state* ctx, qztexture* overlay, float brightness, float handsAlpha);
    // Eye target 0 on the window's centre quad; false when it has no object.
    bool DrawMirror(qzrenderer_state* ctx);
    void Destroy();

    // Sample type from the multisampling setting: 0 none, 1, 4 or 2 samples; 0 with post anti-aliasing.
    static uint32_t GetSampleType(int32_t multisampling, bool postAntiAliasing);
    // The (x, y, u, v) strip of mesh 0 "vr_left", 1 "vr_right" or 2 "vr_center".
    static std::array<float, 16> GetEyeMeshVertices(int32_t mesh);
    // The panel's 10 × 10 grid of (x, y, z, u, v) and its triangle list.
    static void BuildOverlayGrid(const float (&parameters)[5], std::vector<float>& vertices,
                                 std::vector<uint32_t>& indices);
    // Both hands start empty; a later device of a side replaces an earlier one.
    static void BuildHandInputs(const std::vector<qzsysvr_device>& devices, hand_input (&hands)[2]);

    qzsysvr_backend* GetBackend() const { return m_Backend.get(); }

    double GetRenderScale() const { return m_RenderScale; }

    qzsysvr_eyetargetlist& GetEyeTargets() { return m_EyeTargets; }

    const qzrenderer_framebuffer& GetOverlayFramebuffer() const { return m_OverlayFramebuffer; }

    const qzrenderer_mesh& GetOverlayMesh() const { return m_OverlayMesh; }

    const hand_input (&GetHandInputs() const)[2] { return m_HandInputs; }

    bool HandsPosed() const { return m_HandsPosed; }

    qzavatar& GetAvatar() { return m_Avatar; }

private:
    void ReleaseEyeTargets();

    std::unique_ptr<qzsysvr_backend> m_Backend;
    double m_RenderScale = 1.0;
    qzxglshader_simple_tex0 m_OverlayShader;
    qzxglshader_screen_texture m_MirrorShader;
    qzrenderer_mesh m_Meshes[3]; // "vr_left", "vr_right", "vr_center"
    qzsysvr_eyetargetlist m_EyeTargets;
    float m_OverlayParameters[5] = {1.0f, 0.5f, 0.3f, 0.1f, -0.1f};
    qzrenderer_framebuffer m_OverlayFramebuffer;
    qzrenderer_mesh m_OverlayMesh;
    std::vector<qzsysvr_device> m_Devices;
    hand_input m_HandInputs[2];
    qzavatar m_Avatar;
    bool m_HandsPosed = false; // the last eye pass had tracked hands
};
