/*
 * Sets up the "sky_cloud_cirrus" shader, whose uniforms are split between the stages.
 */
#include "xgl/shaders/sky/qzxglshader_sky_cloud_cirrus.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_sky_cloud_cirrus::qzxglshader_sky_cloud_cirrus()
    : qzxglshader("sky_cloud_cirrus", "")
{
}

qzxglshader_description& qzxglshader_sky_cloud_cirrus::DescribeInterface(qzxglshader_description& description)
{
    // The texture offset, index 0, is declared for the vertex stage, while density (1) and colour
    // (2) are for the fragment stage. A shader change that reads one in the other stage needs its
    // flag changed too.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"cloud_layer_tex_offset", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageVertex},
        {"cloud_layer_density", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
        {"cloud_layer_color", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
