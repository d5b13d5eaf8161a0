/*
 * Fills the custom uniforms of the lighted nodes' shaders from the node's current values. The
 * dimout and darken callbacks first run the glass one for uniform 0 and then set uniform 1, so a
 * change to the glass layout reaches them as well. The standard callback instead hands its values
 * to the shader class, which does the writing.
 */
#include "graphics/graphics_lighted_callbacks.h"

#include "graphics/graphics_lighted.h"
#include "xgl/qzxglshader_lads_standard.h"
#include "xgl/qzxglshader_uniformwriter.h"

bool graphics_lighted_GlassCallback(const graphics_lighted* node, qzxglshader& shader)
{
    qzxglshader_uniformwriter(shader).Vec4(0, node->GetCentreAndScaling());
    return true;
}

bool graphics_lighted_DimoutCallback(const graphics_lighted* node, qzxglshader& shader)
{
    graphics_lighted_GlassCallback(node, shader);
    qzxglshader_uniformwriter(shader).Float(1, 1.0);
    return true;
}

bool graphics_lighted_DarkenCallback(const graphics_lighted* node, qzxglshader& shader)
{
    graphics_lighted_GlassCallback(node, shader);
    qzxglshader_uniformwriter(shader).Float(1, 0.0);
    return true;
}

bool graphics_lighted_StandardCallback(const graphics_lighted_standardcapture& capture, qzxglshader& shader)
{
    const graphics_lighted& node = *capture.node;
    const qzvector3d& luminance = node.GetLuminance();
    // The flag travels as the fourth component beside the three luminance values, so both share
    // one vector.
    const qzvector4d lightLuminance{luminance.x, luminance.y, luminance.z, node.GetLuminanceFlag()};
    // The downcast is unchecked: this callback may be attached only to a shader of that class.
    static_cast<qzxglshader_lads_standard&>(shader).WriteDrawUniforms(capture.uv_scales, node.GetCentreAndScaling(),
                                                                      node.GetIllumination(), lightLuminance,
                                                                      capture.interior_brighten);
    return true;
}
