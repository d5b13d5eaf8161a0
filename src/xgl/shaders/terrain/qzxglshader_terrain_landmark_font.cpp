/*
 * Declares the interface of the "terrain_landmark_font" shader: four uniforms, three vertex inputs
 * and one sampler at index 0.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_landmark_font.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_terrain_landmark_font::qzxglshader_terrain_landmark_font()
    : qzxglshader("terrain_landmark_font", "")
{
}

qzxglshader_description& qzxglshader_terrain_landmark_font::DescribeInterface(qzxglshader_description& description)
{
    // The colour table is one entry holding an array of five vec4. All four uniforms belong to the
    // vertex stage, so the fragment stage can use them only through what the vertex stage passes
    // on.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"landmark_color_table", qzxglshader_description::kTypeVec4, 5, qzxglshader_description::kStageVertex},
        {"landmark_size_factor", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"landmark_shadow", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"landmark_transform", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 3}, {5, 4}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
