#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_renderpatchlist.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
constexpr int32_t kModelPassIndex = 1; // the view pass with shadow maps

// The blended parts draw twice: their coverage adds up in alpha alone (one and one), then their colour blends
// by source alpha with alpha untouched, so the picture's alpha is the model's and not the shader's last value.
constexpr qzrenderer_pipelinestate kCoverageState = qzscene_MakeDrawState(1, 0, 1, 0, 1, 1, 2, 0, 1, 0);
constexpr qzrenderer_pipelinestate kColourState = qzscene_MakeDrawState(1, 0, 4, 7, 1, 0, 2, 0, 1, 0);

void SetColourMask(qzrenderer* renderer, qzrenderer_state* ctx, bool colour, bool alpha)
{
    if (renderer != nullptr)
    {
        renderer->gl_ColorMaskSet(ctx, colour, colour, colour, alpha);
    }
}

double DrawModelDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

void qzscene::DrawSceneModel(qzrenderer_state* ctx, int32_t modelId, qzcamera& camera)
{
    qzscenemodel* sceneModel = FindModel(modelId);
    if (sceneModel == nullptr)
    {
        return;
    }
    qzscene_debugmarker::Begin("qzscene drawscenemodel begin");
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (ctx != nullptr)
    {
        SetViewRenderState(ctx, camera, ambient_colour, lights);
        // No pass mask here: the shadows are always asked for (nothing happens without a map).
        if (shadow != nullptr)
        {
            shadow->SetUniforms(ctx, camera, shadow_single_map);
        }
    }
    qzxgltexture_set passTextures;
    GetPassTextures(kModelPassIndex, passTextures);

    // Every part of the model's own objects, culled or not: the caller frames the model, and a part the frustum
    // test would drop at a window's edge must still draw.
    const auto collect = [&](uint8_t blended)
    {
        m_ModelDrawList.Clear();
        for (qzscene_object* object : sceneModel->graphics_object_list)
        {
            const auto* graphicsObject = dynamic_cast<const qzscene_object_graphics*>(object);
            if (graphicsObject == nullptr || object->geometry == nullptr || graphicsObject->model_id != modelId)
            {
                continue;
            }
            for (const qzscene_object_part& part : object->parts)
            {
                qzxglpatch* patch = part.patch;
                if (patch == nullptr || patch->shaders[kModelPassIndex] == nullptr || patch->transparent != blended)
                {
                    continue;
                }
                const qzvector3d& c = part.world_bounds.centre;
                const qzvector3d offset{c.x - camera.position.x, c.y - camera.position.y, c.z - camera.position.z};
                qzscene_drawentry* entry = m_ModelDrawList.entries.EmplaceBack();
                if (entry == nullptr)
                {
                    return; // out of memory: the parts collected so far still draw
                }
                entry->object = object;
                entry->patch = patch;
                entry->pass_keys = patch->shader_ids;
                entry->transform = object->transform;
                entry->depth = DrawModelDot(offset, camera.direction);
                entry->sort_group = int32_t(object->sort_group);
            }
        }
    };

    collect(0);
    m_ModelDrawList.SortByShader(kModelPassIndex);
    helper_RenderPatchList(ctx, m_ModelDrawList, camera, kModelPassIndex, passTextures, qzscene_drawstates::kOpaque);

    collect(1);
    m_ModelDrawList.SortByDepth();
    SetColourMask(renderer, ctx, false, true);
    helper_RenderPatchList(ctx, m_ModelDrawList, camera, kModelPassIndex, passTextures, kCoverageState);
    SetColourMask(renderer, ctx, true, false);
    helper_RenderPatchList(ctx, m_ModelDrawList, camera, kModelPassIndex, passTextures, kColourState);
    SetColourMask(renderer, ctx, true, true);
    qzscene_debugmarker::End("qzscene drawscenemodel end");
}
