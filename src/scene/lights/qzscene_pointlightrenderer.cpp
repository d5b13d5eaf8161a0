/*
 * Draws point-light flares whose visibility is measured by the GPU. Init loads the sprite quad,
 * the two shaders and the sphere once; Draw then runs per view in three steps. It updates the
 * lights, draws an invisible sphere inside a query for those in view, and finally draws the
 * flares. The flares use the flags set in the first step, so the queries issued in this view count
 * only when a later Update polls them.
 */
#include "scene/lights/qzscene_pointlightrenderer.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_query.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"

#include <cmath>

namespace
{
constexpr uint8_t kLightCullBack = 2;
constexpr uint8_t kLightDepthLess = 0;
} // namespace

qzscene_pointlightrenderer::~qzscene_pointlightrenderer()
{
    sphere.Destroy();
}

qzscene_pointlightrenderer* qzscene_pointlightrenderer::Create(qzscene& scene)
{
    // The scene owns the renderer through this raw pointer, so the old one has to go before the
    // pointer is overwritten; deleting null does nothing.
    delete scene.point_light_renderer;
    scene.point_light_renderer = new qzscene_pointlightrenderer();
    return scene.point_light_renderer;
}

bool qzscene_pointlightrenderer::Init(qzrenderer* renderer)
{
    qzscene::CreateSpriteQuad("graphics_pl_vb", quad);
    // A shader that does not load has said why.
    if (!shader.Load() || !shader_oc.Load())
    {
        return false;
    }
    const int32_t status = qzxgl_LoadGeometry(qzstring_path(kSphereFile), nullptr, false, nullptr, sphere);
    // A file that loads but holds no geometry fails too: an empty sphere would pass no samples,
    // and the queries would report the lights as hidden.
    if (status != 1 || sphere.geometries.count == 0)
    {
        qzsysdebug::Debug(true, "qzscene_pointlightrenderer", "(%s gave no geometry; no point lights)\n", kSphereFile);
        return false;
    }
    for (qzxglgeometry_base* base : sphere.geometries)
    {
        auto& geometry = static_cast<qzxglgeometry&>(*base);
        qzxglpatch_ShareMeshData(geometry.patch_list, renderer != nullptr && renderer->gl_HasBaseVertexDraws());
        if (renderer != nullptr)
        {
            qzxglpatch_CreateRendererMeshes(*renderer, renderer->GetSharedObject(), geometry.patch_list,
                                            geometry.GetName(), false, false, false);
        }
    }
    return true;
}

void qzscene_pointlightrenderer::Draw(qzrenderer_state* ctx, qzcamera& camera, double exposure,
                                      qzlist<qzscene_pointlight>& lights)
{
    if (lights.count == 0)
    {
        return;
    }
    bool anyInView = false;
    for (qzscene_pointlight& light : lights)
    {
        // Update stands left of the || so that it runs for lights after the first one in view as
        // well; swapped, their flags and visibility would go stale.
        anyInView = light.Update(camera, exposure) || anyInView;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (!anyInView || renderer == nullptr || ctx == nullptr)
    {
        return;
    }

    // The spheres exist only to be counted, so they must leave no trace in the image.
    renderer->gl_ColorMaskSet(ctx, false, false, false, false);
    renderer->SetProjectionMatrix(ctx, camera.projection);
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate(), kLightCullBack, false, true, kLightDepthLess);
    for (qzscene_pointlight& light : lights)
    {
        // A light skipped for a pending query can still show its flare below, judged by its
        // earlier results.
        auto* query = dynamic_cast<qzrenderer_query*>(light.query.get());
        // A query still waiting for its answer cannot be begun again (the back end would ignore it).
        if (light.in_view == 0 || query == nullptr || query->IsPending())
        {
            continue;
        }
        const qzmatrix4d modelview = qzscene::ComputeModelview(camera, light.transform);
        ctx->SetModelviewMatrix(modelview);
        // The translation of the model-view is the light's position relative to the camera, so its
        // length is the distance.
        const double distance = std::sqrt(modelview.m[12] * modelview.m[12] + modelview.m[13] * modelview.m[13] +
                                          modelview.m[14] * modelview.m[14]);
        shader_oc.SetSize(qzscene_pointlight::ComputeOcclusionRadius(distance, camera.window_width, light.min_size));
        renderer->gl_QueryBegin(ctx, *light.query);
        DrawSphere(*renderer, ctx);
        renderer->gl_QueryEnd(ctx, *light.query);
    }

    // Colour writes must be back on before the flares, or these and later draws on this context
    // would stay invisible.
    renderer->gl_ColorMaskSet(ctx, true, true, true, true);
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Additive(), kLightCullBack, true, true,
                                       kLightDepthLess);
    for (qzscene_pointlight& light : lights)
    {
        if (light.draw_flare == 0)
        {
            continue;
        }
        ctx->SetModelviewMatrix(qzscene::ComputeModelview(camera, light.transform));
        shader.SetTextureColorAndSize(light.colour_texture.Get(), light.colour, light.size);
        renderer->gl_DrawMesh(ctx, shader, quad, 0, 0);
    }
}

void qzscene_pointlightrenderer::DrawSphere(qzrenderer& renderer, qzrenderer_state* ctx)
{
    for (qzxglgeometry_base* base : sphere.geometries)
    {
        for (const qzxglpatch& patch : static_cast<qzxglgeometry&>(*base).patch_list)
        {
            qzxglpatch_DrawRange(renderer, ctx, shader_oc, patch);
        }
    }
}
