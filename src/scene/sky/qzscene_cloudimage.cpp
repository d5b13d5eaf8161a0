/*
 * Keeps a reduced-size colour target for the clouds and lays it over a view as one full-screen
 * quad. Prepare has to succeed first, since it makes the target and quad that BeginPass and
 * Compose use. Between those two the caller draws the clouds and ends the pass. The stored width
 * and height are nonzero only after a successful creation, so they also tell Prepare whether its
 * target still fits.
 */
#include "scene/sky/qzscene_cloudimage.h"

#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "scene/lights/qzscene_hdr.h"

#include <algorithm>

namespace
{
constexpr int32_t kCloudImageRgba8 = 2;
constexpr int32_t kCloudImageTarget2d = 0;
constexpr uint8_t kCloudImageCullNone = 0;
constexpr uint8_t kCloudImageDepthDefault = 0;
constexpr float kCloudImageClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

bool qzscene_cloudimage::IsBehindEverything(double cloudAltitude, double cameraHeight, double highestObject)
{
    // Both tests are strict: with clouds at 2000 the limit is 1900, and a camera at exactly 1900
    // fails.
    const double limit = cloudAltitude - kClearance;
    return cameraHeight < limit && highestObject < limit;
}

bool qzscene_cloudimage::Prepare(void* handle, int32_t viewWidth, int32_t viewHeight)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || viewWidth <= 0 || viewHeight <= 0)
    {
        return false;
    }
    // Integer division drops an odd pixel, so 1365 x 767 gives 682 x 383; a one-pixel side would
    // give 0 and is raised to 1.
    const int32_t width = std::max(viewWidth / kDivisor, 1);
    const int32_t height = std::max(viewHeight / kDivisor, 1);
    if (width == m_Width && height == m_Height && m_Target.GetObject() != nullptr)
    {
        return true;
    }
    // A size the renderer refused is not asked for again every frame (each refusal logs a line).
    if (width == m_RefusedWidth && height == m_RefusedHeight)
    {
        return false;
    }
    if (handle == nullptr)
    {
        handle = renderer->GetSharedObject();
    }
    m_Shader.Load();
    if (!m_Quad.renderer_object)
    {
        qzscene_hdr::CreateQuad(*renderer, handle, qzstring_u8("cloud_image_vb"), m_Quad);
    }
    // Cleared before the attempt, so that after a failure no later call takes the early return for
    // the old size.
    m_Width = 0;
    m_Height = 0;
    if (!m_Target.Create(handle, qzstring_u8("cloud_image"), width, height, 1, qzrenderer_framebuffer::kColorAttachment,
                         kCloudImageRgba8, kCloudImageTarget2d, false, false, false, false))
    {
        m_RefusedWidth = width;
        m_RefusedHeight = height;
        return false;
    }
    // A success forgets the refusal, so a size refused earlier gets a new attempt when it returns.
    m_RefusedWidth = 0;
    m_RefusedHeight = 0;
    m_Width = width;
    m_Height = height;
    return true;
}

bool qzscene_cloudimage::BeginPass(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || m_Target.GetObject() == nullptr)
    {
        return false;
    }
    return renderer->gl_RenderPassBegin(ctx, &m_Target, 0, true, false, false, kCloudImageClear, m_Target.viewport,
                                        "clouds");
}

void qzscene_cloudimage::Compose(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qztexture* image = m_Target.GetColorTexture();
    if (renderer == nullptr || image == nullptr || !m_Quad.renderer_object)
    {
        return;
    }
    // Texels left at the clear value add nothing and keep the view's colour whole.
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Premultiplied(), kCloudImageCullNone, true, true,
                                       kCloudImageDepthDefault);
    m_Shader.SetTexture(image);
    renderer->gl_DrawMesh(ctx, m_Shader, m_Quad, 0, 0);
}
