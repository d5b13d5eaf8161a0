/*
 * Declares the terrain_rf program, which has two uniforms, one vertex input and one sampler.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_rf.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_rf::qzxglshader_terrain_rf()
    : qzxglshader("terrain_rf", "")
{
}

qzxglshader_description& qzxglshader_terrain_rf::DescribeInterface(qzxglshader_description& description)
{
    // The colour is declared for the vertex stage only, so the fragment stage has to receive it as
    // an output of that stage.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"uni_mixing_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"uni_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
