/*
 * Describes a depth program that has no uniforms and no samplers, with the three-component input 0
 * as its only vertex data.
 */
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_depth_onlynotex::qzxglshader_depth_onlynotex()
    : qzxglshader("depth_onlynotex", "")
{
}

qzxglshader_description& qzxglshader_depth_onlynotex::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    return qzxglshader_interface{{}, kInputs, {}}.Describe(description);
}
