/*
 * Describes a depth program without uniforms that adds to the position what the alpha test needs:
 * the two-component input 4 and sampler 12.
 */
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_depth_onlytex::qzxglshader_depth_onlytex()
    : qzxglshader("depth_onlytex", "")
{
}

qzxglshader_description& qzxglshader_depth_onlytex::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
