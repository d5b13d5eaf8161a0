/*
 * Names the ground_general_refr shader and describes its interface: one vertex-stage matrix, four
 * vertex inputs and eleven samplers whose numbers have gaps. The draw callback is moved into the
 * base class, which is told to apply both textures and callback.
 */
#include "xgl/qzxglshader_ground_general_refr.h"

#include "xgl/qzxglshader_interface.h"

#include <utility>

namespace
{
constexpr qzxglshader_uniformdecl kUniforms[] = {
    {"world_matrix", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
};
constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
constexpr qzxglshader_samplerdecl kSamplers[] = {{2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {12}, {18}};
} // namespace

qzxglshader_ground_general_refr::qzxglshader_ground_general_refr(drawcallback callback)
    : qzxglshader_withcallback("ground_general_refr", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_ground_general_refr::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
