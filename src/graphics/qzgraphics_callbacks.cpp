/*
 * Feeds shader uniforms from the node or draw record just before a draw. The two dimout writers
 * build on qzgraphics_WriteCenterAndScaling, which fills location 0, and add their switch at
 * location 1.
 */
#include "graphics/qzgraphics_callbacks.h"

#include "core/numerics/qzmatrix3d.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

bool qzgraphics_WriteCenterAndScaling(const graphics_body* node, qzxglshader& shader)
{
    qzxglshader_uniformwriter(shader).Vec4(0, node->GetCentreAndScaling());
    return true;
}

bool qzgraphics_WriteDimoutOn(const graphics_body* node, qzxglshader& shader)
{
    qzgraphics_WriteCenterAndScaling(node, shader);
    qzxglshader_uniformwriter(shader).Float(1, 1.0);
    return true;
}

bool qzgraphics_WriteDimoutOff(const graphics_body* node, qzxglshader& shader)
{
    qzgraphics_WriteCenterAndScaling(node, shader);
    qzxglshader_uniformwriter(shader).Float(1, 0.0);
    return true;
}

bool qzgraphics_WriteStandardUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader)
{
    const auto* body = dynamic_cast<const graphics_body*>(data.node);
    // The cast gives null for a node that is not a graphics_body, and for a null node. The
    // fallback has no offset and a scaling of 1, so the geometry keeps its place and size.
    const qzvector4d centre = body != nullptr ? body->GetCentreAndScaling() : qzvector4d{0.0, 0.0, 0.0, 1.0};
    static_cast<qzxglshader_lads_standard&>(shader).WriteDrawUniforms(data.texcoord_scaling, centre, qzmatrix3d{},
                                                                      qzvector4d{}, data.interior);
    return true;
}
