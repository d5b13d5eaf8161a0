/*
 * Fills the per-draw record from a patch's material at one moment; later changes to the material
 * do not reach a record already made.
 */
#include "graphics/qzgraphicsdrawdata.h"

#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"

qzgraphicsdrawdata qzgraphicsdrawdata::FromPatch(qzgraphics* node, const qzxglpatch& patch, double interior)
{
    qzgraphicsdrawdata data;
    data.node = node;
    data.interior = interior;
    if (patch.material != nullptr)
    {
        const qzxglmaterial& material = *patch.material;
        // The order decides which component belongs to which texture, so readers must use the same
        // one.
        data.texcoord_scaling = {material.diffuse_uv_scale, material.normal_uv_scale, material.specular_uv_scale,
                                 material.luminance_uv_scale};
    }
    return data;
}

void qzgraphicsdrawdata::Copy(const qzgraphicsdrawdata& source, bool destroy)
{
    if (destroy)
    {
        return;
    }
    *this = source;
}
