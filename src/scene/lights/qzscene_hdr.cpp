#include "scene/lights/qzscene_hdr.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzxglvertexformat.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cstring>

namespace
{
// The texture coordinates come twice: the bloom shaders read all four as one value, the rest the first pair.
// clang-format off
constexpr float kQuad[qzscene_hdr::kQuadVertices * qzscene_hdr::kQuadFloats] = {
    -1.0f,  1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
     1.0f,  1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
     1.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f,
};
// clang-format on
constexpr uint8_t kHdrTriangleStrip = 2;
// A full-screen image has no side worth culling, and a culled quad would drop the whole image.
constexpr uint8_t kHdrCullNone = 0;
constexpr uint8_t kHdrDepthLess = 0;
constexpr int32_t kColourRgba8 = 2;
constexpr int32_t kTarget2d = 0;
} // namespace

qzscene_hdr::~qzscene_hdr()
{
    ReleaseTargets();
}

const float* qzscene_hdr::GetQuadVertices()
{
    return kQuad;
}

void qzscene_hdr::CreateQuad(qzrenderer& renderer, void* handle, const qzstring_u8& name, qzrenderer_mesh& quad)
{
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof kQuad);
    std::memcpy(bytes.data, kQuad, sizeof kQuad);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 4); // qz_TexCoord0: u, v, u, v
    format.Finish();
    renderer.gl_MeshCreateNonIndexed(handle, name, quad, bytes, format, kHdrTriangleStrip);
}

bool qzscene_hdr::Resize(void* handle, int32_t width, int32_t height, uint8_t option)
{
    // Without an object the last creation failed: the same values must try again rather than report success.
    if (width == m_Width && height == m_Height && option == m_Option && m_ChainReady == 0 &&
        m_AntiAliasTarget == nullptr && m_Target.GetObject() != nullptr)
    {
        return true;
    }
    m_Width = width;
    m_Height = height;
    m_Option = option;
    m_ScreenShader.Load();
    const qzxgltexture_set none;
    m_BloomShader0.ApplyTextures(nullptr, none);
    m_BloomShader1.ApplyTextures(nullptr, none);
    m_ChainReady = 0;

    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        if (handle == nullptr)
        {
            handle = renderer->GetSharedObject();
        }
        CreateQuad(*renderer, handle, qzstring_u8("fbs_vb"), m_Quad);
    }
    // The record's creation logs the renderer's own reason; the stage's line names the size it was asked for.
    if (!m_Target.Create(handle, qzstring_u8("scene_hdr"), width, height, 1, qzrenderer_framebuffer::kColorAttachment,
                         kColourRgba8, kTarget2d, true, true, option != 0, false))
    {
        qzsysdebug::Debug(true, "qzscene_hdr", "(error creating screen framebuffer with size %dx%d)\n", width, height);
        return false;
    }
    return true;
}

void qzscene_hdr::RenderPostProcess(qzrenderer_state* /*ctx*/)
{
    // The chain is not offered (its switch is never set); the view's image goes to Present unchanged.
}

void qzscene_hdr::Present(qzrenderer_state* ctx, qzrenderer_mesh* quad)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qztexture* image = m_Target.GetColorTexture();
    qzrenderer_mesh& mesh = quad != nullptr ? *quad : m_Quad;
    if (renderer == nullptr || image == nullptr || !mesh.renderer_object)
    {
        return;
    }
    const qzrenderer_blendstate opaque;
    renderer->gl_PipelineStateSetParts(ctx, opaque, kHdrCullNone, true, true, kHdrDepthLess);
    m_ScreenShader.SetTexture(image);
    renderer->gl_DrawMesh(ctx, m_ScreenShader, mesh, 0, 0);
}

void qzscene_hdr::ReleaseTargets()
{
    for (post_target& target : m_PostTargets)
    {
        target.framebuffer.Destroy();
        target.viewport = qzrenderer_rect{};
    }
}

void qzscene_hdr_Delete(std::unique_ptr<qzscene_hdr>& holder)
{
    if (holder)
    {
        holder->ReleaseTargets();
        holder.reset();
    }
}
