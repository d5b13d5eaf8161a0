/*
 * Describes the plain textured shader: three-component positions, two-component texture
 * coordinates, one sampler at index 0 and an empty uniform list.
 */
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_simple_tex0::qzxglshader_simple_tex0()
    : qzxglshader("simple_tex0", "")
{
}

qzxglshader_description& qzxglshader_simple_tex0::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
