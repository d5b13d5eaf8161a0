/*
 * Sets up the simplest of the runway shaders, passing the per-draw callback to the base.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g0d0d0d0.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <utility>

qzxglshader_terrain_rwy_t1g0d0d0d0::qzxglshader_terrain_rwy_t1g0d0d0d0(drawcallback callback)
    : qzxglshader_withcallback("terrain_rwy_t1g0d0d0d0", "", std::move(callback), applykind::CallbackOnly)
{
}

qzxglshader_description& qzxglshader_terrain_rwy_t1g0d0d0d0::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{40}, {41}, {43}, {44}};
    // This form takes the shared runway table without the base colour, while the t1g1 forms that
    // read more maps take qzxglshader_kRunwayUniforms.
    return qzxglshader_interface{qzxglshader_kRunwayUniformsNoBaseColor, kInputs, kSamplers}.Describe(description);
}
