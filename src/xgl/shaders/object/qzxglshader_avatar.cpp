/*
 * Describes the avatar program, which has two vertex-stage colours, five vertex inputs and a
 * single sampler.
 */
#include "xgl/shaders/object/qzxglshader_avatar.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_avatar::qzxglshader_avatar()
    : qzxglshader("avatar", "")
{
}

qzxglshader_description& qzxglshader_avatar::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"left_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"right_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {1, 3}, {4, 2}, {3, 4}};
    // The stage is spelled out because this sampler belongs to the vertex stage; a bare {27} would
    // leave it to the declaration's default.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{27, qzxglshader_description::kStageVertex}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
