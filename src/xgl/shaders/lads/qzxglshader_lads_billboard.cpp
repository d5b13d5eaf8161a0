/*
 * Describes the model billboard shader. Placement is split from colouring by stage: position, size
 * and angle go to the vertex stage, the two colours to the fragment stage.
 */
#include "xgl/shaders/lads/qzxglshader_lads_billboard.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_lads_billboard::qzxglshader_lads_billboard()
    : qzxglshader("lads_billboard", "")
{
}

qzxglshader_description& qzxglshader_lads_billboard::DescribeInterface(qzxglshader_description& description)
{
    // The second vec3 packs two half sizes and the angle. Both colours are vec4 and sit next to
    // each other, so swapping their order would not show up as a type mismatch.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"billboard_position", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"billboard_size_and_angle", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"billboard_mix_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
        {"billboard_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
