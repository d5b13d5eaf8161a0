/*
 * Loads the panoramas of a photo scenery as grids of tile textures on spheres, and draws each one
 * with the shadows that fall on its invisible scenery meshes. Loading validates the grid and the
 * name, decodes the tiles in parallel, lets the renderer work off the queued textures and only
 * then builds the sphere's tiles from the finished list. Drawing is a two-step exchange through
 * the frame buffer: the receiver meshes leave shadow values in destination alpha and a mark in the
 * stencil, and the photo is then blended with that alpha. The scene owns the sphere list, its
 * count and the three shaders used here.
 */
#include "scene/sky/qzscene_photosphere.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsysthread_parallel_for.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_phototileloader.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>
#include <utility>

namespace
{
// A tile name stays inside the scenery folder: no root, no drive, no step up.
bool IsPhotoNameInsideFolder(const qzstring& name)
{
    const uint64_t length = name.GetLength();
    if (length == 0)
    {
        return false;
    }
    const char16_t first = name[0];
    if (first == u'/' || first == u'\\')
    {
        return false;
    }
    // A colon is refused at any position, not only after a drive letter.
    for (uint64_t i = 0; i < length; ++i)
    {
        if (name[i] == u':')
        {
            return false;
        }
    }
    // Two dots in a row are refused even inside a plain name, so "a..b" fails as well as "../a".
    return name.Find(qzstring("..")) < 0;
}

// Scales x, y and z to unit length and sets w to 1 whatever came in: (0, 3, 4, 0) becomes (0, 0.6,
// 0.8, 1). A direction without a usable length becomes straight up.
qzvector4d NormalisedPhotoLight(const qzvector4d& direction)
{
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The negated test also catches a NaN length, which a plain "length <= 0" would let through;
    // the second test catches an infinite one.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return qzvector4d{0.0, 0.0, 1.0, 1.0};
    }
    return qzvector4d{direction.x / length, direction.y / length, direction.z / length, 1.0};
}
} // namespace

qzscene_photosphere::qzscene_photosphere(const qzstring& textureName, const qzmatrix4d& model,
                                         const qzvector3d& viewPosition, const qzvector4d& diffuse,
                                         const qzvector4d& specular, const qzvector4d& ambient,
                                         const qzvector4d& ambientScene, const qzvector4d& sphereAmbient,
                                         const qzvector4d& lightDirection)
    : view_position(viewPosition)
    , sphere_matrix(model)
    , texture_name(textureName)
    , diffuse_colour(diffuse)
    , specular_colour(specular)
    , ambient_colour(ambient)
    , ambient_scene_colour(ambientScene)
    , sphere_ambient_colour(sphereAmbient)
    , light_direction(NormalisedPhotoLight(lightDirection))
{
}

// Both refusals come before the first change to the scene, so false leaves the sphere list, its
// count and the shaders as they were. True means that the sphere was added; the tile jobs report
// no result of their own.
bool qzscene::LoadPhotoSphere(const qzstring& textureName, const qzstring_path& folder, const qzmatrix4d& transform,
                              int32_t tileX, int32_t tileY, double sphereRadius, const qzvector3d& spherePosition,
                              const qzvector3d& viewPosition, const qzvector4d& ambient, const qzvector4d& ambientScene,
                              const qzvector4d& diffuse, const qzvector4d& specular, const qzvector4d& sphereAmbient,
                              const qzvector4d& lightDirection)
{
    // Every tile needs a digit of its own for its column and row, and a grid of none has nothing to divide by.
    if (tileX < 1 || tileY < 1 || tileX > qzscene_phototileloader::kMaxTiles ||
        tileY > qzscene_phototileloader::kMaxTiles)
    {
        qzsysdebug::Debug(true, "qzscene", "(photo sphere '%s' refused: %dx%d tiles, 1 to 36 each way)\n", textureName,
                          tileX, tileY);
        return false;
    }
    if (!IsPhotoNameInsideFolder(textureName))
    {
        qzsysdebug::Debug(true, "qzscene", "(photo sphere '%s' refused: the name leaves the scenery folder)\n",
                          textureName);
        return false;
    }
    // Widened before multiplying. The limits above keep it between 1 and 36 x 36 = 1296.
    const uint64_t count = uint64_t(tileX) * uint64_t(tileY);
    qzlist<qztexture_ref> textures;
    // The list gets its full size before the jobs start, because each job assigns to an existing
    // slot and the list must not move while they run.
    textures.Resize(count);
    // The job only borrows the list, the folder and the name, so all three have to outlive the
    // parallel loop.
    const qzscene_phototileloader job{&textures, tileY, &folder, &textureName};
    qzsysthread_parallel_for::DoWork(count, qzsysthread_parallel_for::GetProcessorCount(),
                                     [&job](uint64_t index) { job.LoadTile(index); });
    // The jobs only queued their renderer textures, so the queue is worked off here, on the
    // calling thread, before BuildTiles receives the references.
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
    shader_photosphere_vsm.Load();
    shader_photosphere_rgb.Load();
    shader_photosphere_am.Load();

    // Keeps the rotation and scale of the transform but replaces its translation: elements 12 to
    // 14 take the sphere's position, and 3, 7, 11 and 15 are forced to 0, 0, 0, 1 so that the
    // matrix stays affine.
    qzmatrix4d model = transform;
    model.m[3] = 0.0;
    model.m[7] = 0.0;
    model.m[11] = 0.0;
    model.m[12] = spherePosition.x;
    model.m[13] = spherePosition.y;
    model.m[14] = spherePosition.z;
    model.m[15] = 1.0;

    // The pointer refers to an element inside the list, so it is used at once and not kept past
    // this call.
    qzscene_photosphere* sphere = photo_spheres.EmplaceBack(textureName, model, viewPosition, diffuse, specular,
                                                            ambient, ambientScene, sphereAmbient, lightDirection);
    sphere->BuildTiles(sphereRadius, tileX, tileY, model, textures);
    // Mirrors the list's size and has to be updated wherever the list changes, as
    // ReleasePhotoSpheres does too.
    photo_sphere_count = uint32_t(photo_spheres.count);
    qzsysdebug::Debug(false, "qzscene", "(%dx%d) (%dx%d) (r=%.2f) (sp=%.2f)", tileX, tileY, sphere->sub_x,
                      sphere->sub_y, sphereRadius, spherePosition);
    qzsysdebug::Debug(false, "qzscene", " (vp=%.2f) (ambient=%.2f) (diffuse=%.2f) (sphereambient=%.2f)\n", viewPosition,
                      ambient, diffuse, sphereAmbient);
    return true;
}

// Drops all spheres together with the three shader programs, which LoadPhotoSphere requests again
// for each panorama it adds.
void qzscene::ReleasePhotoSpheres()
{
    photo_spheres.Clear();
    photo_sphere_count = 0;
    shader_photosphere_vsm.GetProgram().Release();
    shader_photosphere_rgb.GetProgram().Release();
    shader_photosphere_am.GetProgram().Release();
}

// Runs once per variant. The opaque one takes its receivers from the opaque list of kind 1 and
// marks them with 0x40, the alpha one from the blended list of kind 2 with 0x80. The photo is
// drawn even when there are no receivers.
void qzscene::DrawPhotoSphereShadows(qzrenderer_state* ctx, qzcamera& camera, uint64_t renderFlags,
                                     qzscene_photosphere& sphere, bool alphaVariant, qzscene_drawlists& drawLists)
{
    constexpr uint8_t kOpaqueReceiverStencil = 0x40;
    constexpr uint8_t kAlphaReceiverStencil = 0x80;
    constexpr uint8_t kObjectStencil = 0x20;
    constexpr uint64_t kShadowParamFlag = 0x20000;
    // Blend factor codes: 0 zero, 1 one, 4 source alpha, 5 destination alpha, 7 one − source alpha.
    constexpr qzrenderer_pipelinestate kOpaqueReceivers{{0, 0, 4, 4, 4, 4}, 0, 0, 0, 0};
    constexpr qzrenderer_pipelinestate kAlphaReceivers{{0, 0, 4, 4, 4, 4}, 0, 0, 1, 0};
    // Both photo states use code 5, destination alpha, which is how the shadow values written by
    // the receivers reach the photo.
    constexpr qzrenderer_pipelinestate kOpaquePhoto{{1, 0, 5, 0, 1, 0}, 2, 1, 1, 0};
    constexpr qzrenderer_pipelinestate kAlphaPhoto{{1, 0, 5, 7, 4, 7}, 2, 1, 1, 0};

    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_StencilEnable(ctx, true);
    }
    qzxgltexture_set shadowTextures;
    GetPassTextures(0, shadowTextures);
    // The invisible scenery meshes write only alpha: the shadow colour where the shadow falls, and a stencil bit
    // that tells the photo pass where they are.
    qzscene_drawlist& receivers = alphaVariant ? drawLists.kinds[2].blended : drawLists.kinds[1].opaque;
    if (renderer != nullptr)
    {
        renderer->gl_ColorMaskSet(ctx, false, false, false, true);
        renderer->gl_StencilWrite(ctx, alphaVariant ? kAlphaReceiverStencil : kOpaqueReceiverStencil);
        renderer->gl_PipelineStateSet(ctx, alphaVariant ? kAlphaReceivers : kOpaqueReceivers);
    }
    if (receivers.entries.count != 0)
    {
        // Sorting comes first because the loop walks the list's index, not the entries in their
        // stored order.
        receivers.SortByDepthPassKey();
        for (qzscene_drawentry* entry : receivers.index)
        {
            shader_photosphere_vsm.ApplyTextures(&camera, shadowTextures);
            qzxglshader_uniformwriter uniforms(shader_photosphere_vsm);
            uniforms.Vec4(0, sphere.sphere_ambient_colour);
            uniforms.Float(1, PhotoShadowAlphaMin(entry->object, renderFlags & kShadowParamFlag));
            // Each receiver has its own transform, so the matrices are set again before every
            // draw.
            if (ctx != nullptr)
            {
                ctx->SetModelviewAndModelMatrix(entry->transform, ComputeModelview(camera, entry->transform));
            }
            if (renderer != nullptr && entry->patch != nullptr)
            {
                qzxglpatch_DrawRange(*renderer, ctx, shader_photosphere_vsm, *entry->patch);
            }
        }
    }
    if (renderer != nullptr)
    {
        // The mask is now reversed: the photo writes colour but not alpha, so drawing one tile
        // can't alter the shadow values that the blend still has to read.
        renderer->gl_ColorMaskSet(ctx, true, true, true, false);
        // The alpha photo tests the bit its own receivers have just written; the opaque photo
        // tests the object bit 0x20 instead, with the opposite flag.
        if (alphaVariant)
        {
            renderer->gl_StencilTest(ctx, kAlphaReceiverStencil, true);
        }
        else
        {
            renderer->gl_StencilTest(ctx, kObjectStencil, false);
        }
        renderer->gl_PipelineStateSet(ctx, alphaVariant ? kAlphaPhoto : kOpaquePhoto);
    }
    sphere.DrawTiles(ctx, camera, false, alphaVariant, shader_photosphere_rgb, shader_photosphere_am);
    // Later passes get all four channels writable and the stencil off again.
    if (renderer != nullptr)
    {
        renderer->gl_ColorMaskSet(ctx, true, true, true, true);
        renderer->gl_StencilEnable(ctx, false);
    }
}

// The mesh's own shadow parameter applies only when the flag is set and the object is a mesh; a
// null object or another type fails the cast and gives 1.
double qzscene::PhotoShadowAlphaMin(const qzscene_object* object, bool useShadowParam)
{
    const auto* mesh = dynamic_cast<const qzscene_object_mesh*>(object);
    return useShadowParam && mesh != nullptr ? double(mesh->shadow_param) : 1.0;
}
