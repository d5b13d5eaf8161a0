/*
 * Declares the depth pass of the pilot figure to the shader base: the constructor hands over the
 * name and the draw callback, and DescribeInterface lists no uniforms, three inputs and one
 * vertex-stage sampler.
 */
#include "xgl/shaders/object/qzxglshader_pilot_depth.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_pilot_depth::qzxglshader_pilot_depth(drawcallback callback)
    : qzxglshader_withcallback("pilot_depth", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_pilot_depth::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {3, 4}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{27, qzxglshader_description::kStageVertex}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
