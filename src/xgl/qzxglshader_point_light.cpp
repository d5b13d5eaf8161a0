/*
 * Names the point_light shader and describes its interface: colour and size as vertex-stage
 * uniforms, one vertex input with two components and one sampler. The tables are static, so they
 * outlive the call that passes them on.
 */
#include "xgl/qzxglshader_point_light.h"

#include "xgl/qzxglshader_interface.h"

qzxglshader_point_light::qzxglshader_point_light()
    : qzxglshader("point_light", "")
{
}

qzxglshader_description& qzxglshader_point_light::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"pointlight_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"pointlight_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
