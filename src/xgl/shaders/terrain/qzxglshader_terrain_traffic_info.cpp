/*
 * Declares the traffic label program, with six uniforms, two vertex inputs and one sampler, and no
 * per-draw callback.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic_info.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_traffic_info::qzxglshader_terrain_traffic_info()
    : qzxglshader("terrain_traffic_info", "")
{
}

qzxglshader_description& qzxglshader_terrain_traffic_info::DescribeInterface(qzxglshader_description& description)
{
    // Every uniform is for the vertex stage, colour and visibility included, so whatever the
    // fragment stage needs of them must be passed on from there.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"ti_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"ti_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"ti_size_factor", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"ti_max_visibility", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"ti_shadow", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"ti_transform", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    // Input 4 is declared with 3 here but with 2 in terrain_traffic, so the two shaders do not
    // share a vertex layout.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
