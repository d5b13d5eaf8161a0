/*
 * Describes the untextured shader: three-component positions and a four-component colour per
 * vertex, with both the uniform and the sampler list left empty.
 */
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_simple_vcolor::qzxglshader_simple_vcolor()
    : qzxglshader("simple_vcolor", "")
{
}

qzxglshader_description& qzxglshader_simple_vcolor::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}};
    return qzxglshader_interface{{}, kInputs, {}}.Describe(description);
}
