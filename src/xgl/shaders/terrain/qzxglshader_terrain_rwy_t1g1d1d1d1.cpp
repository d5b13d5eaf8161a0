/*
 * Sets up the runway shader that reads the most maps here, passing the per-draw callback to the
 * base.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d1d1.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <utility>

qzxglshader_terrain_rwy_t1g1d1d1d1::qzxglshader_terrain_rwy_t1g1d1d1d1(drawcallback callback)
    : qzxglshader_withcallback("terrain_rwy_t1g1d1d1d1", "", std::move(callback), applykind::CallbackOnly)
{
}

qzxglshader_description& qzxglshader_terrain_rwy_t1g1d1d1d1::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}, {3, 1}};
    // Eleven samplers: 40, 41, 43 and 44 also appear in the simplest runway form, and the other
    // seven are added for this one.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {21}, {22}, {23}, {24},
                                                            {25}, {40}, {41}, {43}, {44}};
    return qzxglshader_interface{qzxglshader_kRunwayUniforms, kInputs, kSamplers}.Describe(description);
}
