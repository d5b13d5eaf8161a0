/*
 * Gives every patch of one geometry the standard shaders and then completes the materials for
 * them. Each colour-pass shader carries a callback with the patch's own uniform values, which
 * writes them through the shader it is handed. Textures come last, since the shader in slot 0
 * determines which channels are filled.
 */
#include "scene/materials/qzscene_standardshaders.h"

#include "core/numerics/qzmatrix3d.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"

bool qzxglgeometry_WriteStandardUniforms(qzxglshader& shader, const qzxglgeometry_standarduniforms& values)
{
    // The cast is unchecked, so this may only be called with a standard lads shader. The callback
    // below keeps to that, as it is given to that class's constructor.
    static_cast<qzxglshader_lads_standard&>(shader).WriteDrawUniforms(
        values.texcoord_scaling, qzvector4d{0.0, 0.0, 0.0, 1.0}, qzmatrix3d{}, qzvector4d{}, values.interior_brighten);
    return true;
}

void qzxglgeometry_AssignStandardShaders(qzxglgeometry& geometry)
{
    for (qzxglpatch& patch : geometry.patch_list)
    {
        // Made anew for each patch, so a patch without a material gets the struct's defaults and
        // not the scales of the patch before it.
        qzxglgeometry_standarduniforms values;
        if (patch.material != nullptr)
        {
            const qzxglmaterial& material = *patch.material;
            values.texcoord_scaling = {material.diffuse_uv_scale, material.normal_uv_scale, material.specular_uv_scale,
                                       material.luminance_uv_scale};
        }
        // Pass 1 first: the main colour pass's program is built before the others share it.
        for (int slot : {1, 0, 3, 4})
        {
            // The callback captures the values by copy because it outlives this loop pass, in
            // which they are a local.
            patch.SetShader(
                slot, new qzxglshader_lads_standard([values](qzxglshader& shader)
                                                    { return qzxglgeometry_WriteStandardUniforms(shader, values); }));
        }
        patch.SetShader(2, new qzxglshader_depth_onlynotex());
        patch.transparent = 0;
    }
    qzlist<qzxglgeometry_base*> one;
    one.PushBack(&geometry);
    const qzscene* scene = qzscene::GetCurrent();
    qzxglscene_AddMissingShaderTextures(one, scene != nullptr ? scene->GetDefaultTextureReference()
                                                              : qztexture_ref::GetEmpty());
}
