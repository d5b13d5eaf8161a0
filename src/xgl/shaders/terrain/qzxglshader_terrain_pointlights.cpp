/*
 * Declares the point-light program: four uniforms, one vertex input and two samplers, with no
 * per-draw callback.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_pointlights.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_pointlights::qzxglshader_terrain_pointlights()
    : qzxglshader("terrain_pointlights", "")
{
}

qzxglshader_description& qzxglshader_terrain_pointlights::DescribeInterface(qzxglshader_description& description)
{
    // All four uniforms belong to the vertex stage. group_data is an array of 16 vec4 values, 64
    // floats in all, so an index into it must stay within 0 to 15.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"pointlights_world_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"view_fov", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"time_in_seconds", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"group_data", qzxglshader_description::kTypeVec4, 16, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    // Both stages are named here because the vertex stage is given these textures as well.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12, qzxglshader_description::kStageBoth},
                                                            {26, qzxglshader_description::kStageBoth}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
