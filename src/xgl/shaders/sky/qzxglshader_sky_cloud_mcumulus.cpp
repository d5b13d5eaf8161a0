/*
 * Sets up the "sky_cloud_mcumulus" shader, which declares two vertex-stage matrices, four inputs
 * and two samplers.
 */
#include "xgl/shaders/sky/qzxglshader_sky_cloud_mcumulus.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_sky_cloud_mcumulus::qzxglshader_sky_cloud_mcumulus()
    : qzxglshader("sky_cloud_mcumulus", "")
{
}

qzxglshader_description& qzxglshader_sky_cloud_mcumulus::DescribeInterface(qzxglshader_description& description)
{
    // Only values shared by the whole draw are uniforms here. cloud_sprite_axes is index 1, but 7
    // in the scumulus shader, so writer indices cannot be shared between the two.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"global_orientation", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
        {"cloud_sprite_axes", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 4}, {5, 4}};
    // Both samplers name both stages explicitly instead of leaving the stage to the declaration's
    // default.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{28, qzxglshader_description::kStageBoth},
                                                            {33, qzxglshader_description::kStageBoth}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
