/*
 * Names the water_ocean shader and describes its interface: one vertex input with two components,
 * seven samplers, and the uniforms of the table qzxglshader_kOceanUniforms instead of its own.
 */
#include "xgl/qzxglshader_water_ocean.h"

#include "xgl/qzxglshader_interface.h"
#include "xgl/qzxglshader_water.h"

namespace
{
constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
constexpr qzxglshader_samplerdecl kSamplers[] = {{3}, {4}, {5}, {6}, {7}, {43}, {44}};
} // namespace

qzxglshader_water_ocean::qzxglshader_water_ocean()
    : qzxglshader("water_ocean", "")
{
}

qzxglshader_description& qzxglshader_water_ocean::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{qzxglshader_kOceanUniforms, kInputs, kSamplers}.Describe(description);
}
