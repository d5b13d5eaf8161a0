/*
 * Declares the plain ocean program, which takes the shorter uniform table of five entries because
 * it has no splash area, and leaves writing the values to its user.
 */
#include "xgl/shaders/water/qzxglshader_water_ocean.h"

#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/water/qzxglshader_water.h"

qzxglshader_water_ocean::qzxglshader_water_ocean()
    : qzxglshader("water_ocean", "")
{
}

qzxglshader_description& qzxglshader_water_ocean::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{3}, {4}, {5}, {6}, {7}, {43}, {44}};
    return qzxglshader_interface{qzxglshader_kOceanUniforms, kInputs, kSamplers}.Describe(description);
}
