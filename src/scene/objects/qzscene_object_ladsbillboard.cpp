#include "scene/objects/qzscene_object_ladsbillboard.h"

#include "graphics/procedural/smokegraphics.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/qzscene.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <numbers>

namespace
{
constexpr uint64_t kLadsKindFlags = 32;

// Uniform order of the lads billboard shader.
constexpr uint32_t kLadsPosition = 0;
constexpr uint32_t kLadsSizeAndAngle = 1;
constexpr uint32_t kLadsMixColor = 2;
constexpr uint32_t kLadsColor = 3;
// The billboard shaders sample the diffuse texture index.
constexpr uint32_t kLadsDiffuse = 12;

double LadsDepthAlong(const qzvector3d& centre, const qzcamera& camera)
{
    return (centre.x - camera.position.x) * camera.direction.x + (centre.y - camera.position.y) * camera.direction.y +
           (centre.z - camera.position.z) * camera.direction.z;
}

// The smoke node's particles onto the billboards the scene made for its kind-2 entries (all of this class).
class qzscene_ladssmokebillboards : public smokegraphics_billboards
{
public:
    void Apply(qzscene_object* billboard, const smokegraphics_particle& particle, bool moved) const override
    {
        auto* object = static_cast<qzscene_object_ladsbillboard*>(billboard);
        if (moved)
        {
            // The size first: the bounds follow it when the transform is set.
            object->size = {particle.width, particle.height, 0.0};
            qzmatrix4d at;
            at.m[12] = particle.position.x;
            at.m[13] = particle.position.y;
            at.m[14] = particle.position.z;
            object->SetTransform(at);
        }
        object->angle = particle.angle;
        object->color = {particle.tint.x, particle.tint.y, particle.tint.z};
        object->intensity = particle.tint.w;
        object->mix_color = particle.colour;
        object->enabled = particle.shown ? 1 : 0;
    }
};

const qzscene_ladssmokebillboards s_LadsSmokeBillboards;
// Installed with the class that the scene makes for billboard entries, so that a program that can make them can
// also move them.
[[maybe_unused]] const bool kLadsSmokeInstalled = (smokegraphics_billboards::Set(&s_LadsSmokeBillboards), true);
} // namespace

qzscene_object_ladsbillboard::qzscene_object_ladsbillboard(const qzstring_u8& objectName, qzgraphics* ownerNode,
                                                           qztexture_ref* textureRef, const qzvector3d& billboardSize)
    : qzscene_object(nullptr, qzmatrix4d(), objectName, kLadsKindFlags, false, kPartsBlended)
    , node(ownerNode)
    , texture(textureRef)
    , size(billboardSize)
{
    enabled = 1;
    kind_flags |= kSelfDrawnBlended;
    SetTransform(transform);
}

void qzscene_object_ladsbillboard::GetCorners(qzscene_corners& corners)
{
    qzscene_bounds::TransformBoxCorners(world_bounds.box_min, world_bounds.box_max, qzmatrix4d(), corners);
}

void qzscene_object_ladsbillboard::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    boxMin = world_bounds.box_min;
    boxMax = world_bounds.box_max;
}

void qzscene_object_ladsbillboard::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_bounds.centre;
    sphereRadius = world_bounds.radius;
}

void qzscene_object_ladsbillboard::SetTransform(const qzmatrix4d& matrix)
{
    qzscene_object::SetTransform(matrix);
    const qzvector3d at{transform.m[12], transform.m[13], transform.m[14]};
    world_bounds.centre = at;
    world_bounds.radius = std::max({size.x, size.y, size.z});
    world_bounds.box_min = at;
    world_bounds.box_max = {at.x + size.x, at.y + size.y, at.z + size.z};
}

bool qzscene_object_ladsbillboard::Cull(qzcamera& cullCamera, const qzcamera&, bool inside, bool, double,
                                        qzscene_drawlists* drawLists, int32_t kindList)
{
    if (enabled == 0 || !(intensity >= kMinIntensity))
    {
        return false;
    }
    if (!inside && !qzscene_bounds::IsVisible(world_bounds, cullCamera))
    {
        return false;
    }
    if (drawLists != nullptr)
    {
        drawLists->AddDrawEntry(kindList, 1, this, transform, LadsDepthAlong(world_bounds.centre, cullCamera), nullptr,
                                nullptr, int32_t(sort_group));
    }
    return true;
}

bool qzscene_object_ladsbillboard::PrepareDraw(qzrenderer_state*, qzxglpatch*, const qzcamera&, int32_t passIndex)
{
    return passIndex != 2 && passIndex != 3 && passIndex != 4;
}

void qzscene_object_ladsbillboard::Update(const qzcamera& camera, double)
{
    // The node's per-frame entry point; the smoke node moves its billboards from there.
    if (node != nullptr)
    {
        node->PrepareView(camera);
    }
}

void qzscene_object_ladsbillboard::DrawCustom(qzrenderer_state* ctx, const qzcamera& camera,
                                              const qzmatrix4d& entryTransform, qzxglpatch*, int32_t,
                                              const qzrenderer_pipelinestate&, const qzxgltexture_set&)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzrenderer_mesh* mesh = node != nullptr ? node->GetBillboardMesh() : nullptr;
    if (ctx == nullptr)
    {
        return;
    }
    // The shader places the quad at billboard_position itself: the model-view is the view alone, or the position
    // would count twice.
    const qzmatrix4d world;
    ctx->SetModelviewAndModelMatrix(world, qzscene::ComputeModelview(camera, world));
    // The uniform layout comes with the program: build it before the first values are written.
    if (shader.GetProgram().GetRecord() == nullptr)
    {
        shader.Load();
    }
    qzxgltexture_set textures;
    textures.Add(kLadsDiffuse, texture != nullptr ? texture->Get() : nullptr);
    shader.ApplyTextures(nullptr, textures);
    qzxglshader_uniformwriter writer(shader);
    writer.Vec3(kLadsPosition, {entryTransform.m[12], entryTransform.m[13], entryTransform.m[14]});
    writer.Vec3(kLadsSizeAndAngle, {size.x * 0.5, size.y * 0.5, angle * std::numbers::pi / 180.0});
    writer.Vec4(kLadsMixColor, mix_color);
    writer.Vec4(kLadsColor, {color.x, color.y, color.z, 1.0 - intensity});
    // A node without a billboard mesh has nothing to draw.
    if (renderer != nullptr && mesh != nullptr)
    {
        renderer->gl_DrawMesh(ctx, shader, *mesh, 0, 0);
    }
}
