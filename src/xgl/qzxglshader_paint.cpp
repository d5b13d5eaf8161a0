/*
 * Names the paint shader and describes its interface: four vertex inputs and three samplers, with
 * an empty list in place of uniforms.
 */
#include "xgl/qzxglshader_paint.h"

#include "xgl/qzxglshader_interface.h"

namespace
{
constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 4}, {5, 2}};
constexpr qzxglshader_samplerdecl kSamplers[] = {{0}, {1}, {2}};
} // namespace

qzxglshader_paint::qzxglshader_paint()
    : qzxglshader("paint", "")
{
}

qzxglshader_description& qzxglshader_paint::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
