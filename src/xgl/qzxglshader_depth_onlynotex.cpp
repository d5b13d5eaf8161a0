/*
 * Names the depth_onlynotex shader and describes its interface: a single vertex input with three
 * components, and neither uniforms nor samplers.
 */
#include "xgl/qzxglshader_depth_onlynotex.h"

#include "xgl/qzxglshader_interface.h"

namespace
{
constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
} // namespace

qzxglshader_depth_onlynotex::qzxglshader_depth_onlynotex()
    : qzxglshader("depth_onlynotex", "")
{
}

qzxglshader_description& qzxglshader_depth_onlynotex::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{{}, kInputs, {}}.Describe(description);
}
