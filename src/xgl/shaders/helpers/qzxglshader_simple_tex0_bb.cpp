/*
 * Describes the billboard shader, which takes flat two-component positions and a single sampler at
 * index 0.
 */
#include "xgl/shaders/helpers/qzxglshader_simple_tex0_bb.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_simple_tex0_bb::qzxglshader_simple_tex0_bb()
    : qzxglshader("simple_tex0_bb", "")
{
}

qzxglshader_description& qzxglshader_simple_tex0_bb::DescribeInterface(qzxglshader_description& description)
{
    // One vec2 carries both values, and kStageBoth declares it for the vertex and the fragment
    // stage together.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"size_and_fade", qzxglshader_description::kTypeVec2, 1, qzxglshader_description::kStageBoth}};
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
