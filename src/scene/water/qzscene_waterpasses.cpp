/*
 * Manages the scene's body of water and renders what its surface needs. AddOcean and AddLake go
 * through AddWaterObject, which admits one body at a time and records it both in water and in the
 * waters list that the other methods walk. For a frame, PrepareWater settles height and body
 * colour, RenderWaterReflectionRefraction then fills the maps, and DrawWater draws the surface
 * that samples them. Both map passes share one set of draw lists and follow the same steps: set a
 * clip plane, open the pass, draw the scene, close it and rebuild the mip levels.
 */
#include "core/numerics/qzvector2d.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/water/qzscene_water.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>
#include <mutex>
#include <new>

namespace
{
constexpr int32_t kWaterReflectionPassIndex = 3;
constexpr int32_t kWaterRefractionPassIndex = 4;
constexpr int32_t kWaterShadowMatrices = 12;
constexpr double kWaterNoShadowBias = -1.0e10;
constexpr double kWaterClipShare = 0.01;                            // of the camera's height over the water
constexpr double kWaterColourScale[3] = {0.00525, 0.0077, 0.00945}; // sky light to water body colour
constexpr double kReflectionClearScale[3] = {0.7, 0.72, 0.75};

// A pass that did not open would leave its clip plane to the next one, the view itself.
void EndWaterClipPlane(qzrenderer_state* ctx)
{
    if (ctx != nullptr)
    {
        ctx->EndClipPlanePass();
    }
}
} // namespace

// Without a sky (a lake in a photo scenery) the water takes the colours of a clear midday sky.
const qzvector3d qzscene::kWaterFallbackHorizon{0.733, 0.753, 0.757};
const qzvector3d qzscene::kWaterFallbackColour{0.12, 0.16, 0.18};

// A null geometry asks for an ocean; with a geometry the matrix must be given too, as it is
// dereferenced. Returns the new ID, or -1 when water already exists, memory runs out or no ID is
// left, and in those cases the scene is unchanged.
int32_t qzscene::AddWaterObject(qzxglgeometry* geometry, const qzmatrix4d* matrix)
{
    if (water != nullptr)
    {
        qzsysdebug::Debug(false, "qzscene", "(a second body of water is refused; the first stays)\n");
        return -1;
    }
    qzscene_water* made = new (std::nothrow) qzscene_water();
    if (made == nullptr)
    {
        return -1;
    }
    int32_t id = 0;
    {
        // The inner block ends the lock as soon as the ID is drawn, so it is not held while
        // textures and shaders load.
        std::lock_guard<std::mutex> lock(object_ids.GetMutex());
        id = object_ids.GetID();
    }
    if (id <= 0)
    {
        // The body is not yet in any list, so it has to be deleted here or it would leak.
        delete made;
        qzsysdebug::Debug(true, "qzscene", "(water refused: no object ID left)\n");
        return -1;
    }
    // The three quality entries decide, in this order, on the refraction map, the reflection map
    // and the splash texture; they are read as the body is made.
    const bool refraction = water_quality[0] != 0;
    const bool reflection = water_quality[1] != 0;
    const bool splash = water_quality[2] != 0;
    if (geometry == nullptr)
    {
        made->InitOcean(id, refraction, reflection, splash);
    }
    else
    {
        made->InitLake(id, geometry, *matrix, refraction, reflection, splash);
    }
    // Published only after its Init call, so nothing walking the list meets water without
    // resources.
    water = made;
    waters.PushBack(made);
    return id;
}

int32_t qzscene::AddOcean()
{
    return AddWaterObject(nullptr, nullptr);
}

int32_t qzscene::AddLake(qzxglgeometry& geometry, const qzmatrix4d& matrix)
{
    const int32_t id = AddWaterObject(&geometry, &matrix);
    if (id > 0)
    {
        // InitLake leaves the renderer meshes of the patches to its caller, and they are wanted
        // only if the lake was accepted.
        CreateMeshes(geometry);
    }
    return id;
}

bool qzscene::RemoveWater(int32_t id)
{
    for (uint64_t i = 0; i < waters.count; ++i)
    {
        qzscene_water* found = waters.data[i];
        if (found->id != id)
        {
            continue;
        }
        // Removing an entry while looping is harmless, since the method returns before the index
        // is used again.
        waters.RemoveAt(i);
        if (water == found)
        {
            // Clearing the pointer also lets AddWaterObject accept a new body.
            water = nullptr;
        }
        delete found;
        // The ID goes back only when its body is gone, so no two bodies carry the same one.
        object_ids.ReleaseID(id);
        return true;
    }
    return false;
}

// A slow swell with a period of 4 pi, about 12.6 units of time. With base 2 and delta 0.5 it is 2
// at time 0 and peaks at 2.5 at time pi.
double qzscene::ComputeOceanLevel(double base, double delta, double time)
{
    return base + delta * std::sin(0.5 * time);
}

void qzscene::SetOceanLevel(double level)
{
    for (qzscene_water* body : waters)
    {
        body->SetLevel(level);
    }
}

// Adds the ambient light to the sunlight weighted by the sun's height, then scales each channel.
// With 10 ambient, 80 of light and the sun's z at 0.5, a channel holds 50, giving red 0.2625,
// green 0.385 and blue 0.4725.
qzvector3d qzscene::ComputeWaterColour() const
{
    if (sky == nullptr)
    {
        return kWaterFallbackColour;
    }
    // Below the horizon z is negative and would subtract light, so it is held at zero and the
    // ambient part alone remains.
    const double sunUp = std::max(0.0, sky->sun_disc_direction.z);
    const qzvector4d& a = sky->ambient_colour;
    const qzvector4d& l = sky->light_colour;
    return qzvector3d{(a.x + l.x * sunUp) * kWaterColourScale[0], (a.y + l.y * sunUp) * kWaterColourScale[1],
                      (a.z + l.z * sunUp) * kWaterColourScale[2]};
}

qzvector3d qzscene::GetWaterZenithColour() const
{
    return sky != nullptr ? sky->horizon_away : kWaterFallbackHorizon;
}

void qzscene::PrepareWater(const qzcamera& camera, double simulationTime)
{
    // IsVisible may rebuild the frustum, so it works on a copy and the caller's camera stays
    // const.
    qzcamera view = camera;
    for (qzscene_water* body : waters)
    {
        if (!body->IsVisible(view))
        {
            continue;
        }
        // Repeats the transform half of SetLevel, so a water_level written directly also reaches
        // the ocean's matrix.
        body->ocean_transform.m[14] = body->water_level;
        // The refraction pass derives its clear colour from this value, so it has to be set before
        // that pass runs.
        body->water_colour = ComputeWaterColour();
        // Splashes advance only while the water is in view; out of view this step is skipped with
        // the rest.
        StepWaterSplash(simulationTime);
        if (prepare_water)
        {
            prepare_water(camera, simulationTime);
        }
    }
}

void qzscene::DrawWater(qzrenderer_state* ctx, qzcamera& camera, qzscene_water& body, double timeValue)
{
    if (!body.IsVisible(camera))
    {
        return;
    }
    // Without a model owning splash maps the water takes its neutral texture, placed nowhere.
    qztexture* splashTexture = nullptr;
    qzvector2d splashPosition;
    double splashSize = 0.0;
    if (const qzscenemodel* splashModel = FindWaterSplashModel())
    {
        // Of the model's two splash maps the current one is taken; any non-zero index means the
        // second.
        splashTexture = splashModel->splash_maps[splashModel->splash_current_map != 0 ? 1 : 0].GetColorTexture();
        splashSize = splashModel->splash_area_size;
        // The shader gets the area's lower corner, not its centre: centre (100, 40) with size 20
        // gives (90, 30).
        splashPosition = qzvector2d{splashModel->splash_area_centre.x - 0.5 * splashSize,
                                    splashModel->splash_area_centre.y - 0.5 * splashSize};
    }
    qzxgltexture_set shadowTextures;
    GetPassTextures(1, shadowTextures);
    body.Draw(ctx, camera, timeValue, GetWaterZenithColour(), splashTexture, splashPosition, splashSize,
              shadowTextures);
}

void qzscene::RenderWaterReflectionRefraction(qzrenderer_state* ctx, qzcamera& camera, uint64_t renderFlags,
                                              int32_t photoSphereIndex)
{
    // Leaves before the marker begins, which keeps begin and end paired. Water itself must be
    // wanted as well as at least one of its two maps.
    if ((renderFlags & qzscene_passmask::kWater) == 0 ||
        (renderFlags & (qzscene_passmask::kWaterReflection | qzscene_passmask::kWaterRefraction)) == 0)
    {
        return;
    }
    MarkerBegin("qzscene render water reflection/refraction begin");
    for (qzscene_water* body : waters)
    {
        if (!body->IsVisible(camera))
        {
            continue;
        }
        // The lists are initialised once, at the first visible water, and then reused by both
        // passes, which is possible because one finishes before the other starts.
        if (!water_drawlists_made)
        {
            water_drawlists.Init();
            water_drawlists_made = true;
        }
        if ((renderFlags & qzscene_passmask::kWaterReflection) != 0 && body->reflection_map.GetObject() != nullptr)
        {
            RenderWaterReflection(ctx, photoSphereIndex, *body, camera);
        }
        if ((renderFlags & qzscene_passmask::kWaterRefraction) != 0 && body->refraction_map.GetObject() != nullptr)
        {
            RenderWaterRefraction(ctx, photoSphereIndex, *body, camera);
        }
    }
    MarkerEnd("qzscene render water reflection/refraction end");
}

// Reflects the camera in the plane z = level: at height 10 over level 2 it moves to 2 x 2 - 10 =
// -6, and the view directions change the sign of their z.
qzcamera qzscene::BuildMirroredCamera(const qzcamera& camera, double level)
{
    qzcamera mirrored = camera;
    const qzvector3d& p = camera.position;
    const qzvector3d d{camera.direction.x, camera.direction.y, -camera.direction.z};
    const qzvector3d l{camera.left.x, camera.left.y, -camera.left.z};
    // Up is the cross product of the mirrored direction and left, not the mirrored up. A level
    // camera keeps up at (0, 0, 1) instead of (0, 0, -1), so the axes stay right-handed and
    // triangles keep their winding.
    const qzvector3d up{d.y * l.z - d.z * l.y, d.z * l.x - d.x * l.z, d.x * l.y - d.y * l.x};
    mirrored.SetPose(qzvector3d{p.x, p.y, 2.0 * level - p.z}, d, up);
    // The mirror turns the picture upside down; the negated offset keeps an off-centre window in place.
    mirrored.window_center_y = -mirrored.window_center_y;
    // Has to come last, as the matrices depend on both the pose and the window offset.
    mirrored.UpdateMatrices();
    return mirrored;
}

// The last component is an offset along the upward normal, set a little under the surface so that
// no gap opens at the waterline. Level 2 and camera height 12 give 2 - 0.01 x 10 = 1.9.
qzvector4d qzscene::ComputeReflectionClipPlane(double level, double cameraHeight)
{
    return qzvector4d{0.0, 0.0, 1.0, level - kWaterClipShare * (cameraHeight - level)};
}

// The normal points down, so the offset is negated: level 2 and camera height 12 give -2.1, a
// plane just above the surface. The absolute value keeps it above when the camera is under water.
qzvector4d qzscene::ComputeRefractionClipPlane(double level, double cameraHeight)
{
    return qzvector4d{0.0, 0.0, -1.0, -(level + std::fabs(kWaterClipShare * (cameraHeight - level)))};
}

void qzscene::RenderWaterReflection(qzrenderer_state* ctx, int32_t photoSphereIndex, qzscene_water& body,
                                    const qzcamera& camera)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    const double h = body.water_level;
    qzcamera mirrored = BuildMirroredCamera(camera, h);
    if (ctx != nullptr)
    {
        // Set before the pass opens, so the exit for a pass that fails has to take it back.
        ctx->SetClipPlane(mirrored, ComputeReflectionClipPlane(h, camera.position.z), h);
    }
    // The horizon colour, slightly darkened, fills what no geometry covers. Without a sky this
    // gives about 0.513, 0.542 and 0.568.
    const qzvector3d horizon = sky != nullptr ? sky->horizon_away_tonemapped : kWaterFallbackHorizon;
    const float clear[4] = {float(horizon.x * kReflectionClearScale[0]), float(horizon.y * kReflectionClearScale[1]),
                            float(horizon.z * kReflectionClearScale[2]), 1.0f};
    qzrenderer_framebuffer& map = body.reflection_map;
    if (!renderer->gl_RenderPassBegin(ctx, &map, 0, true, true, true, clear, map.viewport, "reflection"))
    {
        EndWaterClipPlane(ctx);
        return;
    }
    // No shadows in the mirror: identity transforms and a bias that puts every point in front of its map.
    qzmatrix4d identities[kWaterShadowMatrices];
    double biases[kWaterShadowMatrices];
    for (double& bias : biases)
    {
        bias = kWaterNoShadowBias;
    }
    const int32_t mapWidth =
        shadow != nullptr && shadow->framebuffer.width > 0 ? int32_t(shadow->framebuffer.width) : shadow_map_size;
    // The width comes from the shadow framebuffer if it has one, else from the setting, and is
    // raised to 1 if neither is positive.
    renderer->SetShadowMaps(ctx, identities, kWaterShadowMatrices, 0.0, 0.0, 1.0, biases, mapWidth > 0 ? mapWidth : 1);
    DrawScene(ctx, mirrored, ambient_colour, lights, qzscene_viewinfo{0, photoSphereIndex},
              qzscene_passmask::kWaterReflectionPass, 0.0, kWaterReflectionPassIndex, water_drawlists);
    renderer->gl_RenderPassEnd(ctx);
    // The water reads blurred levels of this map, so they are rebuilt after each pass or they
    // would still show an earlier picture.
    if (qztexture* texture = map.GetColorTexture())
    {
        renderer->gl_TextureGenerateMipmaps(ctx, *texture);
    }
}

void qzscene::RenderWaterRefraction(qzrenderer_state* ctx, int32_t photoSphereIndex, qzscene_water& body,
                                    const qzcamera& camera)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    const double h = body.water_level;
    qzcamera view = camera;
    view.changed = true; // its frustum is rebuilt before the first test
    // The list is refilled at each pass with at most the scene's first light, copied so that
    // removing its specular part leaves the original untouched.
    water_lights.Clear();
    if (lights.count != 0)
    {
        qzscene_light light = lights[0];
        light.specular = qzvector4d{0.0, 0.0, 0.0, 1.0};
        water_lights.PushBack(light);
    }
    if (ctx != nullptr)
    {
        ctx->SetClipPlane(view, ComputeRefractionClipPlane(h, camera.position.z), h);
    }
    const qzvector3d& c = body.water_colour;
    // The curve 4c / (3c + 1) keeps 0 and 1 in place and lifts what lies between: 0.2 becomes 0.8
    // / 1.6 = 0.5. For colours from 0 up the divisor is at least 1.
    const float clear[4] = {float(4.0 * c.x / (3.0 * c.x + 1.0)), float(4.0 * c.y / (3.0 * c.y + 1.0)),
                            float(4.0 * c.z / (3.0 * c.z + 1.0)), 1.0f};
    qzrenderer_framebuffer& map = body.refraction_map;
    if (!renderer->gl_RenderPassBegin(ctx, &map, 0, true, true, true, clear, map.viewport, "refraction"))
    {
        EndWaterClipPlane(ctx);
        return;
    }
    // Draws from the viewer's own position, unlike the reflection, and with the reduced light
    // list.
    DrawScene(ctx, view, ambient_colour, water_lights, qzscene_viewinfo{0, photoSphereIndex},
              qzscene_passmask::kWaterRefractionPass, 0.0, kWaterRefractionPassIndex, water_drawlists);
    renderer->gl_RenderPassEnd(ctx);
    if (qztexture* texture = map.GetColorTexture())
    {
        renderer->gl_TextureGenerateMipmaps(ctx, *texture);
    }
}
