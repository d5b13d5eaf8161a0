#pragma once
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "xgl/shaders/screen/qzxglshader_post_aa.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr0.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr1.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include <cstdint>
#include <memory>

class qzrenderer;
class qzrenderer_state;
class qzstring_u8;

// The off-screen stage of one view: the view's "simulator" pass draws into the target "scene_hdr", and after the
// GUI Present puts that image onto the frame's final target through "screen_texture". The bloom and
// anti-aliasing shaders and the three post targets are held for a post-processing chain that is not offered:
// nothing sizes the post targets or enables the chain, so RenderPostProcess draws nothing. Created, resized and
// deleted by the frame renderer with its views; render thread only.
class qzscene_hdr
{
public:
    static constexpr int32_t kPostTargets = 3;
    static constexpr uint32_t kQuadFloats = 6;               // x, y, then u, v twice
    static constexpr uint32_t kQuadStride = kQuadFloats * 4; // bytes
    static constexpr uint32_t kQuadVertices = 4;             // triangle strip

    qzscene_hdr() = default;
    qzscene_hdr(const qzscene_hdr&) = delete;
    qzscene_hdr& operator=(const qzscene_hdr&) = delete;
    ~qzscene_hdr();

    // Sizes the target (pixels) and rebuilds the full-screen quad "fbs_vb"; option is the multisample setting
    // handed to the target. A call with the stored values over an existing target does nothing and answers true.
    // False (logged) when the target cannot be made, a size that is not positive included: the stage then has no
    // target and Present draws nothing until a later call succeeds. handle: the creation handle, null for the
    // current renderer's shared object. Without a current renderer nothing is made.
    bool Resize(void* handle, int32_t width, int32_t height, uint8_t option);
    // Runs after the view's pass; draws nothing while the chain is off, which it always is.
    void RenderPostProcess(qzrenderer_state* ctx);
    // Draws the target's colour image into the pass the caller has begun, through quad (the view's part of the
    // screen) or, when null, the full-screen "fbs_vb". Nothing without a target or a created quad.
    void Present(qzrenderer_state* ctx, qzrenderer_mesh* quad);
    // Frees the post-processing targets.
    void ReleaseTargets();

    // The four vertices of "fbs_vb", kQuadFloats each.
    static const float* GetQuadVertices();
    // Makes a full-screen quad of those vertices under the name, for drawing an image through "screen_texture".
    static void CreateQuad(qzrenderer& renderer, void* handle, const qzstring_u8& name, qzrenderer_mesh& quad);

    const qzrenderer_framebuffer& GetTarget() const { return m_Target; }

    qzrenderer_framebuffer& GetTarget() { return m_Target; }

    // The target's viewport {0, 0, width, height} and height / width; 1.0 without a target.
    const qzrenderer_rect& GetViewport() const { return m_Target.viewport; }

    float GetAspect() const { return m_Target.aspect; }

    int32_t GetWidth() const { return m_Width; }

    int32_t GetHeight() const { return m_Height; }

    uint8_t GetOption() const { return m_Option; }

    bool IsChainReady() const { return m_ChainReady != 0; }

    const qzrenderer_mesh& GetQuad() const { return m_Quad; }

private:
    struct post_target
    {
        qzrenderer_framebuffer framebuffer;
        qzrenderer_rect viewport;
    };

    int32_t m_Width = 0;  // pixels, as last asked for
    int32_t m_Height = 0; // pixels
    uint8_t m_Option = 0; // multisample setting of the last Resize
    uint8_t m_ChainReady = 0;
    qzrenderer_framebuffer m_Target; // "scene_hdr"
    qzrenderer_mesh m_Quad;          // "fbs_vb"
    post_target m_PostTargets[kPostTargets];
    qzxglshader_screen_texture m_ScreenShader;
    qzxglshader_pp_hdr0 m_BloomShader0;
    qzxglshader_pp_hdr1 m_BloomShader1;
    qzxglshader_post_aa m_AntiAliasShader;
    qzrenderer_framebuffer* m_AntiAliasTarget = nullptr; // not owned; nothing sets it
};

// Frees the stage's targets, then the stage, and empties the holder; nothing for an empty holder.
void qzscene_hdr_Delete(std::unique_ptr<qzscene_hdr>& holder);
