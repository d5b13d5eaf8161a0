/*
 * Turns the shadow splits into the matrices and fade values with which the colour passes sample
 * the shadow map. SetUniforms builds one matrix per split through ComputeTransform and hands them
 * all to the renderer in one call. The splits must already have their light cameras and far
 * distances for the view.
 */
#include "scene/qzscene_shadow.h"

#include "core/qzmatrixnd.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"

#include <algorithm>

qzmatrix4d qzscene_shadow::ComputeTransform(const qzscene_shadowsplit& split, const qzmatrix4d& cameraView,
                                            bool zeroToOne)
{
    // Bias: clip x and y (-1..1) to the split's rectangle of the map; depth to 0..1.
    qzmatrix4d bias;
    // With a scale of 1, clip -1 maps to 0 and 1 maps to 1; with 0.5 the split covers 0 to 0.5 of
    // the map.
    bias.m[0] = split.scale_x / 2;
    bias.m[5] = split.scale_y / 2;
    bias.m[12] = split.scale_x / 2;
    bias.m[13] = split.scale_y / 2;
    if (zeroToOne)
    {
        // The depth range is remapped as the renderer remaps projections: 0.5 - 0.5 z.
        qzmatrix4d remap;
        remap.m[10] = -0.5;
        remap.m[14] = 0.5;
        qzmatrix4d scaled = bias;
        qzmatrix4d::Multiply(scaled, remap, bias);
    }
    else
    {
        bias.m[10] = 0.5;
        bias.m[14] = 0.5;
    }
    qzmatrix4d inverseView;
    if (!qzmatrixnd_Inverse(cameraView.m, inverseView.m, 4))
    {
        inverseView = qzmatrix4d();
    }
    qzmatrix4d a;
    qzmatrix4d b;
    // Applied right to left: eye space to world, world to the light's view, then its projection,
    // then the bias.
    qzmatrix4d::Multiply(split.light_camera.view, inverseView, a);
    qzmatrix4d::Multiply(split.light_camera.projection, a, b);
    qzmatrix4d::Multiply(bias, b, a);
    return a;
}

void qzscene_shadow::SetUniforms(qzrenderer_state* ctx, const qzcamera& camera, bool singleMap) const
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    if (!HasMap() || renderer == nullptr || ctx == nullptr || splits.count == 0)
    {
        return;
    }
    const int32_t count = int32_t(std::min<uint64_t>(splits.count, qzrenderer_state::kMaxShadowCascades));
    qzmatrix4d transforms[qzrenderer_state::kMaxShadowCascades];
    double offsets[qzrenderer_state::kMaxShadowCascades];
    for (int32_t i = 0; i < count; ++i)
    {
        transforms[i] = ComputeTransform(splits[i], camera.view, renderer->IsDepthReversed());
        offsets[i] = kDepthOffset;
    }
    // The last split sets the range for all. With far at 100 m, cascades fade from 85 m, and 15 m
    // times 0.0667 reaches 1 at 100 m; a single map gets 200 m for both distances and a scale of
    // 0.
    const double far = splits[splits.count - 1].far_distance;
    const double maxDistance = singleMap ? 2 * far : far;
    const double fadeDistance = singleMap ? 2 * far : kFadeShare * far;
    // 1 / 0.15: the fade spans the last 15 % of the distance.
    const double fadeScale = singleMap ? 0.0 : 6.666666666666666 / far;
    renderer->SetShadowMaps(ctx, transforms, count, maxDistance, fadeDistance, fadeScale, offsets,
                            int32_t(std::max<uint32_t>(framebuffer.width, 1)));
}
