/*
 * Swaps in a fresh set of shaders for slots 0 to 4 of one patch. Each shader is loaded as it is
 * placed, so the patch is ready to draw when the call returns.
 */
#include "scene/materials/qzscene_assignatcshaders.h"

#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_atc.h"

namespace
{
void PutShader(qzxglpatch& patch, int slot, qzxglshader* shader)
{
    delete patch.shaders[slot];
    patch.shaders[slot] = shader;
    // The program id is read only after Load, so that it belongs to the shader now in the slot.
    shader->Load();
    patch.shader_ids[slot] = shader->GetBoundProgramId();
}
} // namespace

void qzscene_AssignAtcShaders(qzxglpatch& patch)
{
    // Asked once, so the depth shader and the blend byte cannot disagree.
    const bool alpha = qzxgl_HasAlphaTexture(patch);
    for (int slot : {1, 0, 3, 4})
    {
        PutShader(patch, slot, new qzxglshader_terrain_atc());
    }
    if (alpha)
    {
        PutShader(patch, 2, new qzxglshader_depth_onlytex());
    }
    else
    {
        PutShader(patch, 2, new qzxglshader_depth_onlynotex());
    }
    patch.transparent = alpha ? 1 : 0;
}
