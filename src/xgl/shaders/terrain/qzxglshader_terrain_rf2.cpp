/*
 * Declares the terrain_rf2 program, whose placement uniforms go to the vertex stage and whose
 * colour and texture table go to the fragment stage.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_rf2.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_rf2::qzxglshader_terrain_rf2()
    : qzxglshader("terrain_rf2", "")
{
}

qzxglshader_description& qzxglshader_terrain_rf2::DescribeInterface(qzxglshader_description& description)
{
    // The stage given with each uniform has to match the stage that reads it. terrain_texture_info
    // is by far the largest entry, with 128 vec4 values or 512 floats, so an index into it must
    // stay within 0 to 127.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"terrain_object_wg_position_size", qzxglshader_description::kTypeVec3, 1,
         qzxglshader_description::kStageVertex},
        {"terrain_texture_wg_base_and_size", qzxglshader_description::kTypeVec3, 1,
         qzxglshader_description::kStageVertex},
        {"terrain_orientation_angle", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"terrain_aspect_ratio", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"terrain_texture_mixing_color", qzxglshader_description::kTypeVec4, 1,
         qzxglshader_description::kStageFragment},
        {"terrain_texture_info", qzxglshader_description::kTypeVec4, 128, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{40}, {41}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
