/*
 * Draws a textured marker at a world position, scaled by camera distance so that it looks equally
 * large from near and far. The constructor sets the bounds and creates a unit quad; Cull decides
 * on visibility from alpha, photo sphere and bounds and adds a draw entry without a patch.
 * DrawCustom then computes the size, writes the uniforms and draws the quad. SetTransform derives
 * world_bounds, which the getters, Cull and DrawCustom read.
 */
#include "scene/objects/qzscene_object_billboard.h"

#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/qzscene.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Equal to kKindMasks[8], the mask bit of kind list 8.
constexpr uint64_t kMarkerKindFlags = 64;
constexpr uint8_t kMarkerStrip = 2;

// Uniform order of the billboard shader.
constexpr uint32_t kMarkerPosition = 0;
constexpr uint32_t kMarkerSize = 1;
constexpr uint32_t kMarkerColor = 2;
// The billboard shaders sample the diffuse texture index.
constexpr uint32_t kMarkerDiffuse = 12;

// Corner x, corner y, u, v of the strip.
constexpr float kMarkerQuad[16] = {0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1};

// Signed distance along the view direction, negative behind the camera, not the straight-line
// distance. With the camera at the origin looking along (0, 0, -1), a centre at (3, 0, -10) gives
// 10, not 10.44.
double MarkerDepthAlong(const qzvector3d& centre, const qzcamera& camera)
{
    return (centre.x - camera.position.x) * camera.direction.x + (centre.y - camera.position.y) * camera.direction.y +
           (centre.z - camera.position.z) * camera.direction.z;
}

qzmatrix4d MarkerTransform(const qzvector3d& position)
{
    qzmatrix4d matrix;
    matrix.m[12] = position.x;
    matrix.m[13] = position.y;
    matrix.m[14] = position.z;
    return matrix;
}
} // namespace

qzscene_object_billboard::qzscene_object_billboard(qzscene* ownerScene, const qztexture_ref& textureRef,
                                                   const qzvector3d& position, const qzvector3d& sizeFactors,
                                                   int32_t photoSphereIndex)
    : qzscene_object(nullptr, MarkerTransform(position), qzstring_u8("billboard"), kMarkerKindFlags, false,
                     kPartsBlended)
    , scene(ownerScene)
    , texture(textureRef)
    , size(sizeFactors)
    , photo_sphere_index(photoSphereIndex)
{
    kind_flags |= kSelfDrawnBlended;
    // The base constructor stored the matrix, but the bounds also need size, which is set only
    // after the base is built. Within a constructor the call reaches this class's version, not
    // that of a class derived from it.
    SetTransform(transform);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        qzlist<uint8_t> bytes;
        bytes.Resize(sizeof(kMarkerQuad));
        std::memcpy(bytes.data, kMarkerQuad, sizeof(kMarkerQuad));
        qzxglvertexformat format;
        // The two attributes follow the layout of kMarkerQuad: two floats each, 16 bytes a vertex,
        // four vertices in the 64 bytes.
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // corner
        format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
        format.Finish();
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8("so_bb"), quad, bytes, format,
                                          kMarkerStrip);
    }
}

qzscene_object_billboard::~qzscene_object_billboard()
{
    quad.Reset();
    texture.Release();
}

void qzscene_object_billboard::GetCorners(qzscene_corners& corners)
{
    // The box is already in world space; passing transform would add the position again.
    qzscene_bounds::TransformBoxCorners(world_bounds.box_min, world_bounds.box_max, qzmatrix4d(), corners);
}

void qzscene_object_billboard::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    boxMin = world_bounds.box_min;
    boxMax = world_bounds.box_max;
}

void qzscene_object_billboard::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_bounds.centre;
    sphereRadius = world_bounds.radius;
}

void qzscene_object_billboard::SetTransform(const qzmatrix4d& matrix)
{
    qzscene_object::SetTransform(matrix);
    // Only the translation counts. Position (100, 0, 50) with size (2, 3, 1) gives radius 3 and a
    // box from there to (102, 3, 51).
    const qzvector3d at{transform.m[12], transform.m[13], transform.m[14]};
    world_bounds.centre = at;
    world_bounds.radius = std::max({size.x, size.y, size.z});
    world_bounds.box_min = at;
    world_bounds.box_max = {at.x + size.x, at.y + size.y, at.z + size.z};
}

bool qzscene_object_billboard::Cull(qzcamera& cullCamera, const qzcamera&, bool inside, bool, double,
                                    qzscene_drawlists* drawLists, int32_t kindList)
{
    // Written as a negated >= so that a NaN alpha hides the billboard as well.
    if (!(color.w >= kMinAlpha))
    {
        return false;
    }
    if (photo_sphere_index >= 0 && scene != nullptr && scene->current_view_id == photo_sphere_index)
    {
        return false;
    }
    if (!inside && !qzscene_bounds::IsVisible(world_bounds, cullCamera))
    {
        return false;
    }
    if (drawLists != nullptr)
    {
        // The depth is measured from the cull camera. A billboard has no patch to hand over, and
        // DrawCustom ignores its patch argument.
        drawLists->AddDrawEntry(kindList, 1, this, transform, MarkerDepthAlong(world_bounds.centre, cullCamera),
                                nullptr, nullptr, int32_t(sort_group));
    }
    return true;
}

void qzscene_object_billboard::DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d&, qzxglpatch*,
                                          int32_t, const qzrenderer_pipelinestate&, const qzxgltexture_set&)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (ctx == nullptr)
    {
        return;
    }
    const qzvector3d& at = world_bounds.centre;
    const double dx = at.x - camera.position.x;
    const double dy = at.y - camera.position.y;
    const double dz = at.z - camera.position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double k = std::tan(camera.window_width * 0.25);
    // The uniform layout comes with the program: build it before the first values are written.
    if (shader.GetProgram().GetRecord() == nullptr)
    {
        shader.Load();
    }
    qzxgltexture_set textures;
    textures.Add(kMarkerDiffuse, texture.Get());
    shader.ApplyTextures(nullptr, textures);
    qzxglshader_uniformwriter writer(shader);
    writer.Vec3(kMarkerPosition, at);
    // Perspective shrinks the sprite with distance, and the distance factor cancels that. For
    // window_width 1.0, k is tan(0.25), about 0.255; a size of 0.1 then gives about 5.1 at
    // distance 200 and 10.2 at 400.
    writer.Vec2(kMarkerSize, {distance * size.x * k, distance * size.y * k});
    writer.Vec4(kMarkerColor, color);
    // SetModelviewMatrix counts and flags a change only when the view moved.
    ctx->SetModelviewMatrix(camera.view);
    // Without its texture (a missing file) the marker is simply not drawn.
    if (renderer != nullptr && texture)
    {
        renderer->gl_DrawMesh(ctx, shader, quad, 0, 0);
    }
}
