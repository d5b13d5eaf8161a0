/*
 * Draws a lens flare that fades in while the sun is visible and out while it is hidden. Each Draw
 * takes the answer of an earlier occlusion query if it has arrived, moves fade toward it, adds the
 * flare's elements to the picture and then asks again with an unseen quad at the sun. An answer
 * thus takes effect in a later frame, and sun_visible and fade carry the state between frames.
 */
#include "scene/sky/qzscene_sunblend.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_query.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_vectormath.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// A camera-facing quad has no side worth culling, and a culled quad would hide the sun from its own query.
constexpr uint8_t kSunCullNone = 0;
constexpr uint8_t kSunDepthLess = 0;
constexpr double kVisibleFade = 0.001;

// The view rotation after a translation by offset (camera-relative, m): the quad stands at offset from the camera
// without the cancellation that subtracting two large world positions would bring.
qzmatrix4d OffsetModelview(const qzcamera& camera, const qzvector3d& offset)
{
    qzmatrix4d modelview = camera.view;
    const qzvector3d eye = qzrenderer_vectormath::Rotate(camera.view, offset);
    modelview.m[12] = eye.x;
    modelview.m[13] = eye.y;
    modelview.m[14] = eye.z;
    return modelview;
}

qztexture_ref LoadClamped(const qzstring_path& name)
{
    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    return qztexturecache::LoadTexture(name, options);
}
} // namespace

// Fails when the occlusion texture's file cannot be found, or the query or the shader cannot be
// made. Missing flare elements do not fail it, even if none loads.
bool qzscene_sunblend::Init(qzrenderer_state* /*ctx*/)
{
    qzstring_path found;
    const qzstring_path occlusionName("texture/sb_oc_color");
    if (!qztexture_ResolveFileName(occlusionName, found))
    {
        return false;
    }
    occlusion_texture = LoadClamped(occlusionName);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || !renderer->gl_QueryCreate(occlusion_query) || !occlusion_query)
    {
        return false;
    }
    if (!shader.Load())
    {
        return false;
    }
    qzscene::CreateSpriteQuad("flare_vb", quad);

    element_textures.Clear();
    element_sizes.Clear();
    int32_t firstWidth = 0;
    for (int32_t i = 0; i < kMaxElements; ++i)
    {
        char text[40]; // room for any int, which is all the compiler knows of i
        std::snprintf(text, sizeof text, "texture/sb_flare%02d_color", static_cast<int>(i));
        const qzstring_path name(text);
        if (!qztexture_ResolveFileName(name, found))
        {
            continue;
        }
        qztexture_ref texture = LoadClamped(name);
        if (!texture)
        {
            continue; // a damaged file: the loader has said why
        }
        const int32_t width = texture->width;
        if (element_textures.count == 0)
        {
            firstWidth = width;
        }
        // Sizes are relative to the first element that loaded, whatever its number: after a first
        // width of 256, one of 64 gets 0.25. Skipped files leave no gap, so the two lists stay
        // parallel.
        element_sizes.PushBack(firstWidth > 0 ? double(width) / double(firstWidth) : 1.0);
        element_textures.PushBack(std::move(texture));
    }
    intensity = 1.0;
    return true;
}

// 1 puts an element on the sun, 0 on the view centre, and a negative weight on the far side of it.
// Four elements get 1, 0.5, 0 and -0.5. A count of 0 gives 1 instead of dividing by zero.
double qzscene_sunblend::GetElementWeight(int32_t index, int32_t count)
{
    const double half = double(count) / 2.0;
    return half > 0.0 ? (half - double(index)) / half : 1.0;
}

void qzscene_sunblend::Draw(qzrenderer_state* ctx, qzcamera& camera, const qzvector3d& sunDirection, double frameTime,
                            bool allElements)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (intensity < kMinIntensity || renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    auto* query = dynamic_cast<qzrenderer_query*>(occlusion_query.get());
    uint64_t samples = 0;
    if (query != nullptr && query->PollResult(samples) == qzrenderer_query::poll::ready)
    {
        sun_visible = samples > 0 ? 1 : 0;
    }
    // A NaN would pass through the clamp and stay in fade for good, so a frame time that is not
    // finite counts as 0.
    const double step = std::isfinite(frameTime) ? kFadeRate * frameTime : 0.0;
    fade = std::clamp(sun_visible != 0 ? fade + step : fade - step, 0.0, 1.0);
    if (fade > kVisibleFade)
    {
        DrawElements(ctx, camera, sunDirection, allElements);
    }

    qzscene_bounds::RefreshFrustum(camera);
    const qzvector3d offset = qzrenderer_vectormath::Scale(sunDirection, kSunDistance);
    // Radius 0 asks about the sun's middle alone. Outside the view no query is made and
    // sun_visible is cleared, so the flare fades over the following frames instead of stopping at
    // once.
    if (!camera.frustum.IsSphereInside(qzrenderer_vectormath::Add(camera.position, offset), 0.0))
    {
        sun_visible = 0;
        return;
    }
    // A new question only once the last one is answered: the GPU is never waited for.
    if (query == nullptr || query->IsPending())
    {
        return;
    }
    ctx->SetModelviewMatrix(OffsetModelview(camera, offset));
    const qzrenderer_blendstate opaque;
    renderer->gl_PipelineStateSetParts(ctx, opaque, kSunCullNone, false, true, kSunDepthLess);
    // With colour writes off the quad leaves no trace in the picture, yet its samples that pass
    // the depth test are counted. The mask must be set back after the query, or later draws would
    // lose their colour.
    renderer->gl_ColorMaskSet(ctx, false, false, false, false);
    // Full fade here rather than the current one: the query also runs while the flare is faded
    // out, and its answer is what brings the flare back.
    shader.SetTextureAndFadeSize(occlusion_texture.Get(), 1.0, kOcclusionSize);
    renderer->gl_QueryBegin(ctx, *occlusion_query);
    renderer->gl_DrawMesh(ctx, shader, quad, 0, 0);
    renderer->gl_QueryEnd(ctx, *occlusion_query);
    renderer->gl_ColorMaskSet(ctx, true, true, true, true);
}

void qzscene_sunblend::DrawElements(qzrenderer_state* ctx, const qzcamera& camera, const qzvector3d& sunDirection,
                                    bool allElements)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Additive(), kSunCullNone, true, true, kSunDepthLess);
    // Camera-relative: the sun S and the view centre F on a sphere of kElementDistance around the camera.
    const qzvector3d sun = qzrenderer_vectormath::Scale(sunDirection, kElementDistance);
    const qzvector3d centre = qzrenderer_vectormath::Scale(camera.direction, kElementDistance);
    const qzvector3d toSun = qzrenderer_vectormath::Subtract(sun, centre);
    const int32_t count = int32_t(element_textures.count);
    // Element i stands at centre + w × toSun, on the straight line through the sun and the view
    // centre; with the sun at the centre they all coincide. Without allElements only the first is
    // drawn, whose weight is 1 for any count, so it sits on the sun.
    for (int32_t i = 0; i < count; ++i)
    {
        const double w = GetElementWeight(i, count);
        ctx->SetModelviewMatrix(
            OffsetModelview(camera, qzrenderer_vectormath::Add(centre, qzrenderer_vectormath::Scale(toSun, w))));
        shader.SetTextureAndFadeSize(element_textures[i].Get(), intensity * fade, element_sizes[i] * kElementSize);
        renderer->gl_DrawMesh(ctx, shader, quad, 0, 0);
        if (!allElements)
        {
            break;
        }
    }
}
