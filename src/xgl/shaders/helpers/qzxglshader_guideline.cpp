/*
 * Describes the guide line shader and hands its draw callback to the base class, which takes it
 * together with the apply kind.
 */
#include "xgl/shaders/helpers/qzxglshader_guideline.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_guideline::qzxglshader_guideline(drawcallback callback)
    : qzxglshader_withcallback("guideline", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_guideline::DescribeInterface(qzxglshader_description& description)
{
    // Declared for the fragment stage, unlike the label shader's uniform of the same name, which
    // belongs to the vertex stage.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"guideline_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
