#include "scene/draw/qzscene_renderpatchlist.h"

#include "core/strings/qzstringhash.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
// The texture index through which a shader asks for the pass's shadow maps.
uint32_t ShadowMapArrayIndex()
{
    static const int32_t index = qzrenderer::GetTextureIndex(qzstringhash("shadowmap_map_array"));
    return uint32_t(index);
}

// The material's textures the shader samples, then, when it samples the shadow maps, the pass set's; sorted by
// index with equal indices in arrival order, and nothing beyond the sixteenth.
bool Holds(const qzxgltexture_set& textures, uint32_t index)
{
    for (uint32_t i = 0; i < textures.GetCount(); ++i)
    {
        if (textures.GetBinding(i).index == index)
        {
            return true;
        }
    }
    return false;
}

void GatherTextures(const qzxglpatch& patch, const qzxglshader& shader, const qzxgltexture_set& passTextures,
                    qzxgltexture_set& textures)
{
    if (patch.material != nullptr)
    {
        for (const qz_qztexture_index_pair& pair : patch.material->texture_list)
        {
            if (pair.texture.Get() != nullptr && shader.SamplesIndex(pair.index))
            {
                textures.Add(pair.index, pair.texture.Get());
            }
        }
    }
    if (shader.SamplesIndex(ShadowMapArrayIndex()))
    {
        for (uint32_t i = 0; i < passTextures.GetCount(); ++i)
        {
            textures.Insert(passTextures.GetBinding(i));
        }
        // The renderer binds the set by position, one entry a sampler in index order: an empty entry for each
        // sampled index without a texture keeps the shadow map and lookup on their own units when the material
        // lacks one of the shader's maps.
        for (uint32_t index = 0; index < qzxglshader::kSampledIndices; ++index)
        {
            if (shader.SamplesIndex(index) && !Holds(textures, index))
            {
                textures.Add(index, nullptr);
            }
        }
    }
}

void SetMatrices(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& transform)
{
    if (ctx != nullptr)
    {
        ctx->SetModelviewAndModelMatrix(transform, qzscene::ComputeModelview(camera, transform));
    }
}

} // namespace

void helper_RenderPatchList(qzrenderer_state* ctx, qzscene_drawlist& list, qzcamera& camera, int32_t passIndex,
                            const qzxgltexture_set& passTextures, const qzrenderer_pipelinestate& drawState)
{
    if (passIndex < 0 || passIndex >= qzxglpatch::kShaderSlots)
    {
        return;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const bool debugOutput = qzscene_debugmarker::IsOutputOn();
    qzscene_debugmarker::Begin("helper_RenderPatchList begin");
    for (qzscene_drawentry* entry : list.index)
    {
        qzrenderer_pipelinestate state = drawState;
        qzscene_object* object = entry->object;
        if (object == nullptr || !object->PrepareDraw(ctx, entry->patch, camera, passIndex))
        {
            continue;
        }
        if (object->HasCustomDraw())
        {
            SetMatrices(ctx, camera, entry->transform);
            if (renderer != nullptr)
            {
                renderer->gl_PipelineStateSet(ctx, state);
            }
            object->DrawCustom(ctx, camera, entry->transform, entry->patch, passIndex, state, passTextures);
            continue;
        }
        qzxglshader* shader = entry->patch != nullptr ? entry->patch->shaders[passIndex] : nullptr;
        if (shader == nullptr)
        {
            continue;
        }
        // The view passes honour a shader that blends its own way; depth and reflection passes keep the list's.
        if ((passIndex == 0 || passIndex == 1) && shader->blend_override != 0)
        {
            state.blend.blend_enabled = shader->blend_state[0];
            state.blend.alpha_to_coverage = shader->blend_state[1];
            state.blend.source_color = shader->blend_state[2];
            state.blend.destination_color = shader->blend_state[3];
            state.blend.source_alpha = shader->blend_state[4];
            state.blend.destination_alpha = shader->blend_state[5];
        }
        state.cull_mode = shader->cull_mode;
        if (debugOutput)
        {
            qzscene_debugmarker text;
            text.Append("render patch begin '").Append(object->name.GetData(), object->name.GetLength()).Append("'");
            qzscene_debugmarker::Begin(text.GetText());
        }
        qzxgltexture_set textures;
        GatherTextures(*entry->patch, *shader, passTextures, textures);
        shader->ApplyTextures(&camera, textures);
        SetMatrices(ctx, camera, entry->transform);
        if (renderer != nullptr)
        {
            renderer->gl_PipelineStateSet(ctx, state);
            qzxglpatch_DrawRange(*renderer, ctx, *shader, *entry->patch);
        }
        if (debugOutput)
        {
            qzscene_debugmarker::End("render patch end");
        }
    }
    qzscene_debugmarker::End("helper_RenderPatchList end");
}
