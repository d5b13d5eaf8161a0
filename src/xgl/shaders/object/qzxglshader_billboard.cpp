/*
 * Describes the billboard program: position and size go to the vertex stage as uniforms 0 and 1,
 * and the colour goes to the fragment stage as uniform 2.
 */
#include "xgl/shaders/object/qzxglshader_billboard.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_billboard::qzxglshader_billboard()
    : qzxglshader("billboard", "")
{
}

qzxglshader_description& qzxglshader_billboard::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"billboard_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"billboard_size", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageVertex},
        {"billboard_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    // There is no normal among the inputs, just three components at 0 and two at 4.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
