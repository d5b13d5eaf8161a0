/*
 * Sets up the "sky_cloud_scumulus" shader, which describes one cloud through eight uniforms and
 * has the same four inputs as the mcumulus shader.
 */
#include "xgl/shaders/sky/qzxglshader_sky_cloud_scumulus.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_sky_cloud_scumulus::qzxglshader_sky_cloud_scumulus()
    : qzxglshader("sky_cloud_scumulus", "")
{
}

qzxglshader_description& qzxglshader_sky_cloud_scumulus::DescribeInterface(qzxglshader_description& description)
{
    // Indices run from 0 for cloud_position to 7 for cloud_sprite_axes, the one entry declared for
    // the vertex stage alone. cloud_bb_type, index 5, is an integer and must be written with the
    // writer's Int: Float would store 1 as the bits 0x3F800000, which an int uniform reads as
    // 1065353216.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"cloud_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageBoth},
        {"cloud_size", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageBoth},
        {"cloud_voxel_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageBoth},
        {"cloud_altitude", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageBoth},
        {"cloud_visibility_distance", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageBoth},
        {"cloud_bb_type", qzxglshader_description::kTypeInt, 1, qzxglshader_description::kStageBoth},
        {"cloud_orientation", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageBoth},
        {"cloud_sprite_axes", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 4}, {5, 4}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{33}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
