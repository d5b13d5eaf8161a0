#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "scene/sky/qzscene_sphere.h"
#include "scene/sky/qzscene_startable.h"
#include "scene/sky/qzscene_sunblend.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The sky resources of the scene and the pass that draws them; the rest of the scene lives in qzscene.cpp.

namespace
{
constexpr double kStarEpochYears = 950.0; // the table's drift is applied this many times
constexpr double kFaintestStar = 5.0;     // magnitude
constexpr double kEndOfTable = 9999.0;
constexpr double kRadiansPerHour = 0.2617993877991494; // the sky turns 15 degrees an hour
constexpr double kStarThreshold = 0.001;               // star brightness at which the stars are worth drawing
constexpr double kSpriteDistance = 100.0;              // sprite quads stand this far along their direction
constexpr uint8_t kPrimitiveTriangles = 1;
// The dome (seen from inside), the star quads and the disc quads are drawn from both sides: the viewer never sees
// their backs, and the same vertices then show whichever way a back end orients its window.
constexpr uint8_t kDomeCullNone = 0;
constexpr uint8_t kDomeDepthLess = 0;
constexpr int32_t kCubeMapSize = 128;
constexpr int32_t kGroundKindList = 0; // the terrain and the scenery's ground pieces

qzvector3d Scaled(const qzvector3d& v, double s)
{
    return qzvector3d{v.x * s, v.y * s, v.z * s};
}

qzvector3d Sum(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

// The camera's view without its translation: what a model matrix that moves an object to the camera leaves of the
// view, computed without the cancellation that subtracting two large translations would bring.
qzmatrix4d ViewRotation(const qzcamera& camera)
{
    qzmatrix4d rotation = camera.view;
    rotation.m[12] = 0.0;
    rotation.m[13] = 0.0;
    rotation.m[14] = 0.0;
    return rotation;
}

// The dome's opaque state, and its matrices with the dome centred on the camera.
void SetDomeState(qzrenderer& renderer, qzrenderer_state* ctx, const qzcamera& camera)
{
    qzrenderer_blendstate opaque;
    renderer.gl_PipelineStateSetParts(ctx, opaque, kDomeCullNone, false, true, kDomeDepthLess);
    qzmatrix4d model;
    model.m[12] = camera.position.x;
    model.m[13] = camera.position.y;
    model.m[14] = camera.position.z;
    ctx->SetModelviewAndModelMatrix(model, ViewRotation(camera));
}

void SetAdditive(qzrenderer& renderer, qzrenderer_state* ctx)
{
    renderer.gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Additive(), kDomeCullNone, false, true,
                                      kDomeDepthLess);
}

void DrawSprite(qzrenderer& renderer, qzrenderer_state* ctx, const qzcamera& camera, const qzvector3d& direction,
                qztexture* texture, qzxglshader_sky_sun_and_moon& shader, qzrenderer_mesh& mesh)
{
    // Rotation after a translation along the direction: the quad sits on the direction, relative to the camera.
    qzmatrix4d modelview = ViewRotation(camera);
    const qzvector3d at = Scaled(direction, kSpriteDistance);
    const double* r = camera.view.m;
    modelview.m[12] = r[0] * at.x + r[4] * at.y + r[8] * at.z;
    modelview.m[13] = r[1] * at.x + r[5] * at.y + r[9] * at.z;
    modelview.m[14] = r[2] * at.x + r[6] * at.y + r[10] * at.z;
    ctx->SetModelviewMatrix(modelview);
    SetAdditive(renderer, ctx);
    shader.SetTexture(texture);
    renderer.gl_DrawMesh(ctx, shader, mesh, 0, 0);
}
} // namespace

qztexture_ref qzscene::LoadSkyTexture(const qzstring_path& name)
{
    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.anisotropy = 16.0f;
    options.defer_creation = false;
    return qztexturecache::LoadTexture(name, options);
}

void qzscene::InitSky(qzrenderer_state* ctx)
{
    shader_tex0.Load();
    BuildStars(ctx);
    // Every model without a cube map of its own takes this one as its environment: without it their materials
    // lack the channel their shader samples and none of their patches is drawn. Only the sphere needs the file.
    qzrenderer* renderer = qzrenderer::GetCurrent();
    void* handle = renderer != nullptr ? renderer->GetSharedObject() : nullptr;
    global_cube_map.CreateCubemap(handle, qzstring_u8("global_cube_map"), kCubeMapSize, kCubeMapSize);
    qzstring_path found;
    if (qztexture_ResolveFileName(qzstring_path("texture/cm_color"), found))
    {
        delete global_cube_sphere;
        global_cube_sphere = new qzscene_sphere();
        qzlist<qztexture_ref> textures;
        textures.PushBack(LoadSkyTexture(qzstring_path("texture/cm_color")));
        global_cube_sphere->BuildTiles(qzscene_sphere::kDomeRadius, 1, 1, qzmatrix4d(), textures);
    }
    // A point-light renderer that cannot draw is dropped at once: the scene then adds no light entries.
    qzscene_pointlightrenderer* lightRenderer = qzscene_pointlightrenderer::Create(*this);
    if (!lightRenderer->Init(qzrenderer::GetCurrent()))
    {
        delete point_light_renderer;
        point_light_renderer = nullptr;
    }
    // A flare that cannot be used is dropped at once, so the views skip it.
    delete sunblend;
    sunblend = new qzscene_sunblend();
    if (!sunblend->Init(ctx))
    {
        delete sunblend;
        sunblend = nullptr;
    }
}

void qzscene::BuildStars(qzrenderer_state*)
{
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    vertices.Reserve(73728);
    indices.Reserve(12288);
    // clang-format off
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    // clang-format on
    int32_t stars = 0;
    for (int32_t row = 0; row < qzscene_kStarTableRows && qzscene_startable[row].magnitude != kEndOfTable; ++row)
    {
        const qzscene_star& star = qzscene_startable[row];
        if (star.magnitude > kFaintestStar)
        {
            continue;
        }
        const double ra = star.right_ascension + kStarEpochYears * star.right_ascension_rate;
        const double de = star.declination + kStarEpochYears * star.declination_rate;
        const float direction[3] = {float(std::cos(de) * std::cos(ra)), float(std::cos(de) * std::sin(ra)),
                                    float(std::sin(de))};
        const float colour[4] = {float(star.red / 255.0), float(star.green / 255.0), float(star.blue / 255.0),
                                 float(star.magnitude)};
        const uint32_t first = uint32_t(vertices.count / 9);
        for (const auto& corner : corners)
        {
            for (float value : direction)
            {
                vertices.PushBack(value);
            }
            for (float value : colour)
            {
                vertices.PushBack(value);
            }
            vertices.PushBack(corner[0]);
            vertices.PushBack(corner[1]);
        }
        for (uint32_t offset : {0u, 1u, 3u, 0u, 3u, 2u})
        {
            indices.PushBack(first + offset);
        }
        ++stars;
    }
    qzsysdebug::Debug(false, "qzscene", "number of stars = %d\n", stars);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzxglvertexformat format;
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 3); // qz_TexCoord0: direction
    format.AddAttribute(2, qzxglvertexformat::kTypeFloat, 4); // qz_Color: colour and magnitude
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex: corner
    format.Finish();
    qzlist<uint8_t> bytes;
    bytes.Resize(vertices.count * sizeof(float));
    std::memcpy(bytes.data, vertices.data, bytes.count);
    renderer->gl_MeshCreateIndexed(renderer->GetSharedObject(), qzstring_u8("stars_vb"), star_mesh, bytes, format,
                                   kPrimitiveTriangles, indices);
}

void qzscene::DrawSkydome(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (sky_dome == nullptr || renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    SetDomeState(*renderer, ctx, camera);
    if (sky != nullptr)
    {
        const double e = sky->exposure;
        sky->shader_sky.SetSkyUniforms(sky->sun_disc_direction, sky->moon_disc_direction, qzvector3d{0.0, 0.0, 1.0},
                                       Scaled(sky->dimmed[0], 1.0 / e),
                                       Scaled(Sum(sky->dimmed[0], sky->dimmed[1]), 1.0 / e),
                                       Scaled(sky->dimmed[2], 1.0 / e), Scaled(sky->dimmed[3], 1.0 / e),
                                       Scaled(sky->terms[9], 1.0 / e), qzmatrix3d());
        renderer->gl_DrawMesh(ctx, sky->shader_sky, sky_dome->mesh, 0, 0);
        if ((passMask & kPassStars) != 0 && sky->star_brightness > kStarThreshold)
        {
            const double hours = sky->current_date.time_hours;
            const qzmatrix3d turn = qzmatrix3d::FromAxisAngle(-hours * kRadiansPerHour, qzvector3d{0.0, 0.0, 1.0});
            qzxglshader_uniformwriter(sky->shader_stars).Mat3(0, turn);
            SetAdditive(*renderer, ctx);
            renderer->gl_DrawMesh(ctx, sky->shader_stars, star_mesh, 0, 0);
        }
    }
    if (moon_texture && sky != nullptr)
    {
        DrawSprite(*renderer, ctx, camera, sky->moon_disc_direction, moon_texture.Get(), shader_sun_and_moon,
                   sprite_mesh);
    }
    if (sun_texture && sky != nullptr)
    {
        DrawSprite(*renderer, ctx, camera, sky->sun_disc_direction, sun_texture.Get(), shader_sun_and_moon,
                   sprite_mesh);
    }
}

void qzscene::DrawSkyImpostor(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qztexture* cube = sky_impostor != nullptr ? sky_impostor->GetFrontTexture() : nullptr;
    if (renderer == nullptr || ctx == nullptr || cube == nullptr)
    {
        return;
    }
    // The dome's matrices: the picture goes where the dome would, behind everything. The stencil alone keeps it
    // off what was drawn before it, so the depth test, which would only repeat that, is off: a software rasteriser
    // pays for it on every sample.
    SetDomeState(*renderer, ctx, camera);
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate(), kDomeCullNone, true, true, kDomeDepthLess);
    qzxglshader_sky_impostor& shader = sky_impostor->GetShader();
    // Both back ends store and sample a cube's faces alike (the Vulkan one draws its targets upright).
    shader.SetImpostor(cube, qzscene_skyimpostor::GetAxes());
    // Where the ground surely hides the band below the horizon the shallow box saves the rasteriser that band.
    thread_local qzlist<qzscene_bounds> ground; // render thread; kept to spare an allocation a frame
    ground.Clear();
    // Only a pass that draws the ground can leave the band to it.
    const bool drawsGround = (passMask & qzscene_object::kKindMasks[kGroundKindList]) != 0;
    for (qzscene_object* object : kind_lists[kGroundKindList])
    {
        if (!drawsGround || object == nullptr || object->enabled == 0)
        {
            continue;
        }
        qzscene_bounds piece;
        object->GetWorldBox(piece.box_min, piece.box_max);
        if (!piece.IsBoxEmpty())
        {
            ground.PushBack(piece);
        }
    }
    const double reach =
        camera.far_distance > 0.0 ? std::min(camera.far_distance, kViewCullDistance) : kViewCullDistance;
    const bool shallow =
        qzscene_skyimpostor::GroundHidesBelow(camera.position, ground, qzscene_skyimpostor::kGroundHides, reach);
    renderer->gl_DrawMesh(ctx, shader, sky_impostor->GetBox(shallow), 0, 0);
}

void qzscene::DrawGlobalCubeSphere(qzrenderer_state* ctx, const qzcamera& camera)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (global_cube_sphere == nullptr || global_cube_sphere->tiles.count == 0 || renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    qzxgltexture_set textures;
    textures.Add(0, global_cube_sphere->tiles[0].texture.Get());
    shader_tex0.ApplyTextures(nullptr, textures);
    // Centred on the camera, the sphere keeps its place in the sky however far the viewer goes.
    qzmatrix4d model;
    model.m[12] = camera.position.x;
    model.m[13] = camera.position.y;
    model.m[14] = camera.position.z;
    ctx->SetModelviewAndModelMatrix(model, ViewRotation(camera));
    renderer->gl_PipelineStateSet(ctx, qzscene_drawstates::kBlended);
    renderer->gl_DrawMesh(ctx, shader_tex0, global_cube_sphere->mesh, 0, 0);
}
