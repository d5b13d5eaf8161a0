/*
 * Sets up the traffic shader, whose per-draw work is left to the callback handed to the base, and
 * declares its interface.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_terrain_traffic::qzxglshader_terrain_traffic(drawcallback callback)
    : qzxglshader_withcallback("terrain_traffic", "", std::move(callback), applykind::CallbackOnly)
{
}

qzxglshader_description& qzxglshader_terrain_traffic::DescribeInterface(qzxglshader_description& description)
{
    // alpha is the only uniform declared here, and it goes to the fragment stage; the vertex stage
    // gets none from this table.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"alpha", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
