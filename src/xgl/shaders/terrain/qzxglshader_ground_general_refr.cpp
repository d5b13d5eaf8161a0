/*
 * Declares the "ground_general_refr" shader, which is applied with its textures and a per-draw
 * callback. Its inputs equal those of qzxglshader_ground_general; its samplers drop 43 and 44 and
 * add 18.
 */
#include "xgl/shaders/terrain/qzxglshader_ground_general_refr.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_ground_general_refr::qzxglshader_ground_general_refr(drawcallback callback)
    : qzxglshader_withcallback("ground_general_refr", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_ground_general_refr::DescribeInterface(qzxglshader_description& description)
{
    // The only uniform, so the callback writes world_matrix at index 0.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"world_matrix", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {12}, {18}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
