/*
 * Draws the patches of a grid geometry with one texture each. The constructor looks through the
 * parts once and takes the fallback texture if some patch has none, so that GetPatchTexture can
 * later choose without loading anything. DrawCustom then binds that texture through the object's
 * own shader and draws the patch's range with the current renderer.
 */
#include "scene/objects/qzscene_object_visualfeature.h"

#include "renderer/qzrenderer.h"
#include "scene/materials/qzscene_defaulttextures.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
// The texture index that "simple_tex0" samples.
constexpr uint32_t kFeatureTextureIndex = 0;

// Only the list's first entry counts: if it holds no texture the patch is untextured, even when
// later entries have one.
qztexture* FirstMaterialTexture(const qzxglpatch& patch)
{
    if (patch.material == nullptr || patch.material->texture_list.count == 0)
    {
        return nullptr;
    }
    return patch.material->texture_list[0].texture.Get();
}
} // namespace

qzscene_object_visualfeature::qzscene_object_visualfeature(qzxglgeometry* featureGeometry,
                                                           const qzmatrix4d& featureTransform, int32_t partMode)
    : qzscene_object_extras(featureGeometry, featureTransform, partMode)
{
    for (const qzscene_object_part& part : parts)
    {
        if (part.patch != nullptr && FirstMaterialTexture(*part.patch) == nullptr)
        {
            m_Fallback = qzscene_GetDefaultAmbientTexture();
            // One fallback serves all patches, so the first untextured one settles it.
            break;
        }
    }
}

qzscene_object_visualfeature::~qzscene_object_visualfeature() = default;

qztexture* qzscene_object_visualfeature::GetPatchTexture(const qzxglpatch& patch) const
{
    // The patch is looked at again on each draw, so a texture set in the material after
    // construction is used.
    qztexture* texture = FirstMaterialTexture(patch);
    return texture != nullptr ? texture : m_Fallback.Get();
}

void qzscene_object_visualfeature::DrawCustom(qzrenderer_state* ctx, const qzcamera&, const qzmatrix4d&,
                                              qzxglpatch* patch, int32_t passIndex, const qzrenderer_pipelinestate&,
                                              const qzxgltexture_set&)
{
    // Shadow maps (2) and the water's reflection (3) and refraction (4) never show a grid.
    if ((passIndex != 0 && passIndex != 1) || patch == nullptr)
    {
        return;
    }
    // A fresh set's key is not computed, which makes the renderer apply the binding.
    qzxgltexture_set textures;
    textures.Add(kFeatureTextureIndex, GetPatchTexture(*patch));
    shader.ApplyTextures(nullptr, textures);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        qzxglpatch_DrawRange(*renderer, ctx, shader, *patch);
    }
}
