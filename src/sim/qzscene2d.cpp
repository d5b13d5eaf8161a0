/*
 * Keeps an off-screen picture for flat drawing and the quad that later shows it. A target is set
 * up through Resize, which makes the framebuffer and then the quad; BeginPass compares the size
 * again, opens the pass and hands back the projection to draw with. Graphics calls go through the
 * current renderer, and without one the methods return early, so a target can exist with no
 * framebuffer until a later Resize or BeginPass finds a renderer.
 */
#include "sim/qzscene2d.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"

#include <cstring>
#include <new>

namespace
{
// clang-format off
constexpr float kQuad[16] = {
    -1.0f,  1.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f,
     1.0f,  1.0f, 1.0f, 1.0f,
     1.0f, -1.0f, 1.0f, 0.0f,
};
// clang-format on
constexpr uint8_t kTriangleStrip = 2;
constexpr uint8_t kScene2dCullNone = 0;
constexpr uint8_t kScene2dDepthLess = 0;
constexpr int32_t kColourRgba8 = 2;
} // namespace

const float* qzscene2d::GetQuadVertices()
{
    return kQuad;
}

void qzscene2d::Resize(int32_t width, int32_t height)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    // Keeping the framebuffer does not end the call: the quad below is created again whenever the
    // framebuffer exists.
    if (framebuffer.GetObject() == nullptr || framebuffer.width != static_cast<uint32_t>(width) ||
        framebuffer.height != static_cast<uint32_t>(height))
    {
        // Only flat draws with the depth test off go here: no depth or stencil buffer to allocate and clear.
        framebuffer.Create(renderer->GetSharedObject(), qzstring_u8("scene_2d"), width, height, 1,
                           qzrenderer_framebuffer::kColorAttachment, kColourRgba8, 0, false, false, false, false);
    }
    if (framebuffer.GetObject() == nullptr)
    {
        return;
    }
    CreateQuadMesh("vb_scene2d", kQuad, quad);
}

void qzscene2d::CreateQuadMesh(const char* meshName, const float (&vertices)[16], qzrenderer_mesh& mesh)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzlist<uint8_t> bytes;
    // Four vertices of two float pairs make 4 x 16 = 64 bytes, copied because the mesh call takes
    // a byte list.
    bytes.Resize(sizeof vertices);
    std::memcpy(bytes.data, vertices, sizeof vertices);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // qz_TexCoord0
    format.Finish();
    renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8::ConstructFromCString(meshName), mesh,
                                      bytes, format, kTriangleStrip);
}

qzmatrix4d qzscene2d::BeginPass(qzrenderer_state* ctx, int32_t width, int32_t height, const float clearColor[4],
                                bool keepColour)
{
    qzmatrix4d projection;
    if (framebuffer.GetObject() == nullptr || framebuffer.width != static_cast<uint32_t>(width) ||
        framebuffer.height != static_cast<uint32_t>(height))
    {
        Resize(width, height);
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        // No pass is open in this case, and projection goes back as constructed.
        return projection;
    }
    renderer->gl_RenderPassBegin(ctx, &framebuffer, 0, !keepColour, false, false, clearColor, framebuffer.viewport, "2d");
    qzrenderer_blendstate opaque;
    // Nothing is culled: the back ends see 2D laid out in the pixel projection (y up) with opposite windings, and
    // which side of a flat overlay faces the viewer carries no meaning.
    renderer->gl_PipelineStateSetParts(ctx, opaque, kScene2dCullNone, true, true, kScene2dDepthLess);
    // Units are pixels from the lower left corner: at 1920 x 1080 the point (960, 540) lands in
    // the middle.
    renderer->SetOrthographicProjection(projection, ctx, 0.0, width, 0.0, height, 0.0, 2000.0);
    return projection;
}

std::unique_ptr<qzscene2d> qzscene2d_Create(int32_t width, int32_t height)
{
    std::unique_ptr<qzscene2d> target(new (std::nothrow) qzscene2d());
    if (target)
    {
        // Without a renderer this makes nothing, but the target is still returned and BeginPass
        // tries again.
        target->Resize(width, height);
    }
    return target;
}
