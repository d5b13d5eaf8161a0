/*
 * Keeps at most one cirrus sheet and one cumulus field for the scene and draws them by one of two
 * paths. UpdateClouds builds or removes the layers. RenderCloudImage may then draw both into an
 * off-screen image when the clouds lie behind all opaque geometry, and it must run before
 * DrawClouds for the main view to use that image. DrawClouds composes the image if
 * cloud_image_ready is set and otherwise draws the layers directly. ReleaseClouds drops
 * everything.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "scene/qzscene_cloud_cirrus.h"
#include "scene/qzscene_cloud_cumulus.h"
#include "scene/qzscene_cloudimage.h"
#include "scene/qzscene_cumulusholder.h"
#include "scene/qzscene_debugmarker.h"
#include "scene/qzscene_passmask.h"
#include "scene/qzscene_sky.h"
#include "scene/qzscenemodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The scene's cloud layers: building them from the conditions, the cloud step of a view and their release.

namespace
{
constexpr double kLeastBuiltDensity = 0.05; // a layer this thin or thinner is not built
constexpr int32_t kCumulusQuality = 2;

// NaN fails every comparison, so a NaN density counts as none; a height that is not a number places nothing.
bool BuildsLayer(const qzscene_cloudlayer& layer)
{
    return layer.density > kLeastBuiltDensity && std::isfinite(layer.height);
}
} // namespace

qzscene_cumulusholder::~qzscene_cumulusholder()
{
    // The holder owns the field; deleting a null one, as after a failed Build, does nothing.
    delete field;
}

bool qzscene_cumulusholder::Build(qzrenderer_state* ctx, const qzvector3d& centre, double layerHeight,
                                  double layerScale, double layerDensity, int32_t layerQuality)
{
    // These values are stored before the field is built, so they change even when Build returns
    // false.
    position = centre;
    height = layerHeight;
    scale = layerScale;
    density = layerDensity;
    quality = layerQuality;
    // A rebuild reuses the existing field; a new one is made only the first time or after a
    // failure.
    if (field == nullptr)
    {
        field = new qzscene_cloud_cumulus();
    }
    if (!field->Build(ctx, layerHeight, layerDensity, uint32_t(layerQuality)))
    {
        // A field that failed to build must not stay reachable, since the draw code takes a
        // non-null field as ready to draw.
        delete field;
        field = nullptr;
        return false;
    }
    return true;
}

void qzscene::UpdateClouds(qzrenderer_state* ctx, const qzlist<qzscene_cloudlayer>& layers, const qzvector3d& position)
{
    // These record whether this call built a layer of each kind; what an earlier call left behind
    // is removed at the end if its flag is still false.
    bool cirrusBuilt = false;
    bool cumulusBuilt = false;
    for (const qzscene_cloudlayer& layer : layers)
    {
        if (!BuildsLayer(layer))
        {
            // A skipped layer leaves its flag false: a lone cirrus layer of density 0.03 is not
            // built, and the sheet from earlier conditions goes too.
            continue;
        }
        if (layer.kind == qzscene_cloudlayer::kCirrus)
        {
            qzscene_cloud_cirrus::Create(cloud_cirrus);
            if (cloud_cirrus->Init(ctx, layer.density, layer.height))
            {
                cirrusBuilt = true;
            }
            else
            {
                qzscene_cloud_cirrus::Destroy(cloud_cirrus);
            }
        }
        else if (layer.kind == qzscene_cloudlayer::kCumulus)
        {
            // There is one holder for the scene, so a second cumulus layer in the list rebuilds
            // the same field with its own values.
            if (cumulus_holder == nullptr)
            {
                cumulus_holder = new qzscene_cumulusholder();
            }
            if (cumulus_holder->Build(ctx, position, layer.height, layer.scale, layer.density, kCumulusQuality))
            {
                cumulusBuilt = true;
            }
            else
            {
                delete cumulus_holder;
                cumulus_holder = nullptr;
            }
        }
    }
    // Conditions without a cirrus layer take the sheet away, as they take the cumulus field away: a user who
    // sets the cirrus density to zero expects a clear sky.
    if (!cirrusBuilt)
    {
        qzscene_cloud_cirrus::Destroy(cloud_cirrus);
    }
    if (!cumulusBuilt)
    {
        delete cumulus_holder;
        cumulus_holder = nullptr;
    }
}

void qzscene::DrawClouds(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask, uint8_t mainView)
{
    // The sheet takes its colour from the sky's horizon and tonemap values, so without a sky it is
    // not drawn.
    const bool cirrus = cloud_cirrus != nullptr && sky != nullptr;
    const bool cumulus = cumulus_holder != nullptr && cumulus_holder->field != nullptr;
    if ((passMask & qzscene_passmask::kClouds) == 0 || (!cirrus && !cumulus))
    {
        return;
    }
    qzscene_debugmarker::Begin("qzscene render clouds begin");
    // Read before the flag is cleared below; the other way round the image would never be
    // composed. Clearing it means an image serves one main-view draw, and other views draw the
    // layers directly.
    const bool composed = cumulus && mainView == 1 && cloud_image_ready && cloud_image != nullptr;
    if (mainView == 1)
    {
        cloud_image_ready = false;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (composed)
    {
        // The image holds the sheet and the field; behind everything opaque, as the sky, having no depth to test.
        if (renderer != nullptr)
        {
            renderer->gl_StencilTest(ctx, kDrawnStencil, false);
        }
        cloud_image->Compose(ctx);
        if (renderer != nullptr)
        {
            // Replaces the stencil test set for the compose, so that it does not carry over to
            // what is drawn next.
            renderer->gl_StencilWrite(ctx, kDrawnStencil);
        }
        qzscene_debugmarker::End("qzscene render clouds end");
        return;
    }
    if (cirrus)
    {
        cloud_cirrus->Draw(ctx, camera, ComputeCirrusColour(sky->horizon_toward, sky->tonemap_a, sky->tonemap_b));
        // Counts sheets actually drawn, here or into the image; composing does not add to it.
        ++cirrus_draws;
    }
    if (cumulus)
    {
        // Over the cirrus: the cumulus layer is the lower one.
        cumulus_holder->field->Draw(ctx, camera, mainView);
    }
    qzscene_debugmarker::End("qzscene render clouds end");
}

double qzscene::GetHighestOpaquePoint() const
{
    // The start value is the most negative double, so a scene without models or cell corners
    // returns it and any finite cloud altitude lies above.
    double highest = std::numeric_limits<double>::lowest();
    for (const qzscenemodel* model : models)
    {
        if (model != nullptr)
        {
            // The top of the model's bounding sphere, an upper limit for its real height: z = 120
            // with radius 30 gives 150. A NaN sum is ignored, because std::max keeps its first
            // argument when the comparison fails.
            highest = std::max(highest, model->state.position.z + model->radius);
        }
    }
    for (uint64_t i = 0; i < cell_count && i < kMaxCells; ++i)
    {
        const qzscene_corners& corners = cells[i].corners;
        // Both loops are also capped by the array size, so a count that is too large cannot read
        // past the end.
        for (uint64_t k = 0; k < corners.count && k < qzscene_corners::kMaxCorners; ++k)
        {
            highest = std::max(highest, corners.points[k].z);
        }
    }
    return highest;
}

void qzscene::RenderCloudImage(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewWidth,
                               int32_t viewHeight)
{
    // Cleared first, so that each early return below leaves DrawClouds on the direct path.
    cloud_image_ready = false;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // The order matters: the null tests guard the read of the field's altitude, and the walk over
    // all models and cells comes last, only when the cheaper tests have passed.
    if ((passMask & qzscene_passmask::kClouds) == 0 || cumulus_holder == nullptr || cumulus_holder->field == nullptr ||
        renderer == nullptr || ctx == nullptr ||
        !qzscene_cloudimage::IsBehindEverything(cumulus_holder->field->altitude, camera.position.z,
                                                GetHighestOpaquePoint()))
    {
        return;
    }
    // Made on first need and kept for later views until ReleaseClouds.
    if (cloud_image == nullptr)
    {
        cloud_image = new qzscene_cloudimage();
    }
    // BeginPass is tried only after Prepare succeeds. Once it has succeeded there must be no
    // return before gl_RenderPassEnd, or the pass stays open.
    if (!cloud_image->Prepare(nullptr, viewWidth, viewHeight) || !cloud_image->BeginPass(ctx))
    {
        return;
    }
    qzscene_debugmarker::Begin("qzscene render cloud image begin");
    SetViewRenderState(ctx, camera, ambient_colour, lights);
    renderer->SetProjectionMatrix(ctx, camera.projection);
    // The cloud draws get the camera as const in DrawClouds, so stale planes are rebuilt here,
    // where it can still be modified.
    qzscene_bounds::RefreshFrustum(camera);
    if (cloud_cirrus != nullptr && sky != nullptr)
    {
        cloud_cirrus->Draw(ctx, camera, ComputeCirrusColour(sky->horizon_toward, sky->tonemap_a, sky->tonemap_b), true);
        ++cirrus_draws;
    }
    // Over the cirrus: the cumulus layer is the lower one.
    cumulus_holder->field->Draw(ctx, camera, 1, true);
    qzscene_debugmarker::End("qzscene render cloud image end");
    renderer->gl_RenderPassEnd(ctx);
    // Set only after the pass has ended, when the image is complete.
    cloud_image_ready = true;
}

void qzscene::ReleaseClouds()
{
    delete cloud_image;
    // Pointers are nulled after the delete, so a second call does no harm and UpdateClouds can
    // build again.
    cloud_image = nullptr;
    cloud_image_ready = false;
    qzscene_cloud_cirrus::Destroy(cloud_cirrus);
    delete cumulus_holder;
    cumulus_holder = nullptr;
}
