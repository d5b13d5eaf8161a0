#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "scene/sky/qzscene_cloud_cirrus.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "scene/sky/qzscene_cloudimage.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "scene/sky/qzscene_sphere.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The scene's cloud layers: building them from the conditions, the cloud step of a view and their release.

namespace
{
constexpr double kLeastBuiltDensity = 0.05; // a layer this thin or thinner is not built
constexpr int32_t kCumulusQuality = 2;
constexpr float kImpostorClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr double kImpostorCullSpread = 3.0;

void PutSkyValues(qzscene_skyimpostor::snapshot& values, int32_t& at, const qzvector3d& v)
{
    values[size_t(at++)] = v.x;
    values[size_t(at++)] = v.y;
    values[size_t(at++)] = v.z;
}

// What the sky's picture depends on, after the sky's lighting was updated for the camera.
qzscene_skyimpostor::snapshot TakeSkySnapshot(const qzscene_sky& sky, const qzlist<qzscene_light>& lights)
{
    qzscene_skyimpostor::snapshot values{};
    int32_t at = 0;
    const qzscene_light none{};
    const qzscene_light& light = lights.count != 0 ? lights[0] : none;
    PutSkyValues(values, at, sky.sun_disc_direction);
    PutSkyValues(values, at, sky.moon_disc_direction);
    PutSkyValues(values, at, light.direction);
    values[size_t(at++)] = sky.current_date.time_hours;
    for (const qzvector3d& term : sky.dimmed)
    {
        PutSkyValues(values, at, term);
    }
    PutSkyValues(values, at, sky.terms[9]);
    PutSkyValues(values, at, sky.horizon_toward);
    PutSkyValues(values, at, sky.horizon_away);
    PutSkyValues(values, at, qzvector3d{sky.ambient_colour.x, sky.ambient_colour.y, sky.ambient_colour.z});
    PutSkyValues(values, at, qzvector3d{light.diffuse.x, light.diffuse.y, light.diffuse.z});
    values[size_t(at++)] = sky.exposure;
    values[size_t(at++)] = sky.star_brightness;
    values[size_t(at++)] = sky.fog_strength;
    return values;
}

// What a cube drawn from a camera at height z (m) should hold: the scene's generation, and each layer the pass mask
// shows through which nothing opaque (up to highest, m) can be seen. The cumulus field lies over the cirrus sheet: it
// can only join the cube when the sheet is in it too.
qzscene_skyimpostor::content WantedContent(const qzscene_cloud_cirrus* cirrus, const qzscene_cumulusholder* holder,
                                           uint64_t generation, uint64_t passMask, double z, double highest)
{
    const bool clouds = (passMask & qzscene_passmask::kClouds) != 0;
    const bool cirrusShown = clouds && cirrus != nullptr;
    const bool cumulusShown = clouds && holder != nullptr && holder->field != nullptr;
    qzscene_skyimpostor::content wanted;
    wanted.generation = generation;
    wanted.cirrus = cirrusShown && qzscene_cloudimage::IsBehindEverything(cirrus->height, z, highest);
    wanted.cumulus = cumulusShown && (!cirrusShown || wanted.cirrus) &&
                     qzscene_cloudimage::IsBehindEverything(holder->field->altitude, z, highest);
    return wanted;
}

// NaN fails every comparison, so a NaN density counts as none; a height that is not a number places nothing.
bool BuildsLayer(const qzscene_cloudlayer& layer)
{
    return layer.density > kLeastBuiltDensity && std::isfinite(layer.height);
}
} // namespace

qzscene_cumulusholder::~qzscene_cumulusholder()
{
    delete field;
}

bool qzscene_cumulusholder::Build(qzrenderer_state* ctx, const qzvector3d& centre, double layerHeight,
                                  double layerScale, double layerDensity, int32_t layerQuality)
{
    position = centre;
    height = layerHeight;
    scale = layerScale;
    density = layerDensity;
    quality = layerQuality;
    if (field == nullptr)
    {
        field = new qzscene_cloud_cumulus();
    }
    if (!field->Build(ctx, layerHeight, layerDensity, uint32_t(layerQuality)))
    {
        delete field;
        field = nullptr;
        return false;
    }
    return true;
}

void qzscene::UpdateClouds(qzrenderer_state* ctx, const qzlist<qzscene_cloudlayer>& layers, const qzvector3d& position)
{
    ++sky_generation;
    bool cirrusBuilt = false;
    bool cumulusBuilt = false;
    for (const qzscene_cloudlayer& layer : layers)
    {
        if (!BuildsLayer(layer))
        {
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

bool qzscene::ComposesSky(const qzcamera& camera, uint8_t mainView, int32_t skyPixels, uint64_t passMask) const
{
    if (sky_impostor == nullptr)
    {
        return false;
    }
    if (skyPixels <= 0)
    {
        return mainView == 1 && sky_impostor_ready;
    }
    const bool photo = photo_spheres.count != 0 && (passMask & qzscene_passmask::kPhotoSpheres) != 0;
    if ((passMask & qzscene_passmask::kSkyDome) == 0 || photo || sky == nullptr || camera.orthographic)
    {
        return false;
    }
    const qzscene_skyimpostor::content wanted = WantedContent(cloud_cirrus, cumulus_holder, sky_generation, passMask,
                                                              camera.position.z, GetHighestOpaquePoint());
    return sky_impostor->CanServe(camera.position, wanted,
                                  qzscene_skyimpostor::ComputeFaceSize(1.0, skyPixels, camera.window_height));
}

void qzscene::DrawClouds(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask, uint8_t mainView,
                         int32_t skyPixels)
{
    const bool cirrus = cloud_cirrus != nullptr && sky != nullptr;
    const bool cumulus = cumulus_holder != nullptr && cumulus_holder->field != nullptr;
    if ((passMask & qzscene_passmask::kClouds) == 0 || (!cirrus && !cumulus))
    {
        return;
    }
    // Layers the view's sky impostor holds are already behind everything opaque.
    const bool fromImpostor = ComposesSky(camera, mainView, skyPixels, passMask);
    const bool drawCirrus = cirrus && !(fromImpostor && sky_impostor->GetFrontContent().cirrus);
    const bool drawCumulus = cumulus && !(fromImpostor && sky_impostor->GetFrontContent().cumulus);
    if (cirrus && !drawCirrus)
    {
        // The sheet shows in this view through the impostor's picture: counted as a view that showed it.
        ++cirrus_draws;
    }
    if (!drawCirrus && !drawCumulus)
    {
        return;
    }
    qzscene_debugmarker::Begin("qzscene render clouds begin");
    const bool composed = drawCumulus && mainView == 1 && cloud_image_ready && cloud_image != nullptr;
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
            renderer->gl_StencilWrite(ctx, kDrawnStencil);
        }
        qzscene_debugmarker::End("qzscene render clouds end");
        return;
    }
    if (drawCirrus)
    {
        cloud_cirrus->Draw(ctx, camera, ComputeCirrusColour(sky->horizon_toward, sky->tonemap_a, sky->tonemap_b));
        ++cirrus_draws;
    }
    if (drawCumulus)
    {
        // Over the cirrus: the cumulus layer is the lower one.
        cumulus_holder->field->Draw(ctx, camera, mainView);
    }
    qzscene_debugmarker::End("qzscene render clouds end");
}

double qzscene::GetHighestOpaquePoint() const
{
    double highest = std::numeric_limits<double>::lowest();
    for (const qzscenemodel* model : models)
    {
        if (model != nullptr)
        {
            highest = std::max(highest, model->state.position.z + model->radius);
        }
    }
    for (uint64_t i = 0; i < cell_count && i < kMaxCells; ++i)
    {
        const qzscene_corners& corners = cells[i].corners;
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
    cloud_image_ready = false;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // The field the sky impostor holds needs no image of its own.
    const bool inImpostor = sky_impostor_ready && sky_impostor != nullptr && sky_impostor->GetFrontContent().cumulus;
    if ((passMask & qzscene_passmask::kClouds) == 0 || cumulus_holder == nullptr || cumulus_holder->field == nullptr ||
        renderer == nullptr || ctx == nullptr || inImpostor ||
        !qzscene_cloudimage::IsBehindEverything(cumulus_holder->field->altitude, camera.position.z,
                                                GetHighestOpaquePoint()))
    {
        return;
    }
    if (cloud_image == nullptr)
    {
        cloud_image = new qzscene_cloudimage();
    }
    if (!cloud_image->Prepare(nullptr, viewWidth, viewHeight) || !cloud_image->BeginPass(ctx))
    {
        return;
    }
    qzscene_debugmarker::Begin("qzscene render cloud image begin");
    SetViewRenderState(ctx, camera, ambient_colour, lights);
    renderer->SetProjectionMatrix(ctx, camera.projection);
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
    cloud_image_ready = true;
}

double qzscene::GetNearestCloudDistance(const qzvector3d& position, bool cirrus, bool cumulus) const
{
    double nearest = qzscene_sphere::kDomeRadius;
    if (cirrus && cloud_cirrus != nullptr)
    {
        nearest = std::min(nearest, std::fabs(cloud_cirrus->height - position.z));
    }
    const qzscene_cloud_cumulus* field = cumulus_holder != nullptr ? cumulus_holder->field : nullptr;
    if (cumulus && field != nullptr)
    {
        // Before the field's first draw has filled its tiles no cloud is known: any could be near.
        if (field->active_tiles.count == 0)
        {
            return 0.0;
        }
        for (const qzcumulus_tile* tile : field->active_tiles)
        {
            for (const qzcumulus_instance& cloud : tile->instances)
            {
                const double dx = cloud.position_x - position.x;
                const double dy = cloud.position_y - position.y;
                const double dz = cloud.position_z - position.z;
                // A puff's sprite reaches half a voxel times the puff size beyond its centre, which the sphere
                // around the centres need not hold.
                const double puff = cloud.shape != nullptr ? cloud.shape->puff_size : 1.0;
                const double reach = std::max(cloud.bounding_radius, 0.0) + 0.5 * cloud.voxel_size * puff;
                nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz) - reach);
            }
        }
    }
    return nearest;
}

void qzscene::RenderSkyImpostor(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask, int32_t viewHeight)
{
    sky_impostor_ready = false;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const bool photo = photo_spheres.count != 0 && (passMask & qzscene_passmask::kPhotoSpheres) != 0;
    if ((passMask & qzscene_passmask::kSkyDome) == 0 || photo || sky == nullptr || sky_dome == nullptr ||
        !(sky_impostor_density > 0.0) || renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    if (sky_impostor == nullptr)
    {
        sky_impostor = new qzscene_skyimpostor();
    }
    if (!sky_impostor->Prepare(
            nullptr, qzscene_skyimpostor::ComputeFaceSize(sky_impostor_density, viewHeight, camera.window_height)))
    {
        return;
    }
    // The values the view's pass will see.
    sky->UpdateLighting(camera.position);
    const qzscene_skyimpostor::snapshot values = TakeSkySnapshot(*sky, lights);
    const qzscene_skyimpostor::content wanted = WantedContent(cloud_cirrus, cumulus_holder, sky_generation, passMask,
                                                              camera.position.z, GetHighestOpaquePoint());
    if (sky_impostor->NeedsRefresh(camera, wanted, values))
    {
        sky_impostor->BeginRefresh(camera, wanted, values,
                                   GetNearestCloudDistance(camera.position, wanted.cirrus, wanted.cumulus));
    }
    const int32_t face = sky_impostor->GetNextFace();
    if (face >= 0)
    {
        qzrenderer_framebuffer& cube = sky_impostor->GetBack();
        const qzscene_skyimpostor::content& held = sky_impostor->GetBackContent();
        // Exactly a quarter turn each: the cube map's lookup takes each face as that.
        qzcamera faceCamera = BuildCubeFaceCamera(sky_impostor->GetBackPosition(), face, 0);
        if (renderer->gl_RenderPassBegin(ctx, &cube, face, true, true, true, kImpostorClear, cube.viewport,
                                         "sky_impostor"))
        {
            qzscene_debugmarker::Begin("qzscene render sky impostor begin");
            renderer->SetProjectionMatrix(ctx, faceCamera.projection);
            SetViewRenderState(ctx, faceCamera, ambient_colour, lights);
            // The clouds are culled by spheres around their puffs' centres, but a puff's sprite reaches well beyond
            // its centre: a face culls with a frustum three times as wide, or a cloud across the face's edge would
            // be cut off there.
            qzcamera cullCamera =
                BuildCubeFaceCamera(sky_impostor->GetBackPosition(), face, cube.width, kImpostorCullSpread);
            qzscene_bounds::RefreshFrustum(cullCamera);
            faceCamera.frustum = cullCamera.frustum;
            faceCamera.changed = false;
            DrawSkydome(ctx, faceCamera, passMask);
            if (held.cirrus && cloud_cirrus != nullptr)
            {
                cloud_cirrus->Draw(ctx, faceCamera,
                                   ComputeCirrusColour(sky->horizon_toward, sky->tonemap_a, sky->tonemap_b));
                ++cirrus_draws;
            }
            if (held.cumulus && cumulus_holder != nullptr && cumulus_holder->field != nullptr)
            {
                qzscene_cloud_cumulus& field = *cumulus_holder->field;
                field.sprite_right = sky_impostor->GetBackRight();
                field.sprite_up = sky_impostor->GetBackUp();
                field.Draw(ctx, faceCamera, qzscene_cloud_cumulus::kImpostorPass);
            }
            qzscene_debugmarker::End("qzscene render sky impostor end");
            renderer->gl_RenderPassEnd(ctx);
        }
        sky_impostor->FinishFace();
    }
    sky_impostor_ready = sky_impostor->IsUsable(wanted);
}

void qzscene::ReleaseClouds()
{
    ++sky_generation;
    delete cloud_image;
    cloud_image = nullptr;
    cloud_image_ready = false;
    qzscene_cloud_cirrus::Destroy(cloud_cirrus);
    delete cumulus_holder;
    cumulus_holder = nullptr;
}
