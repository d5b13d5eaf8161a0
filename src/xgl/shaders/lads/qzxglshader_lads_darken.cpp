/*
 * Describes the darkening shader and passes its draw callback to the base class. It declares two
 * vertex stage uniforms and three samplers.
 */
#include "xgl/shaders/lads/qzxglshader_lads_darken.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_lads_darken::qzxglshader_lads_darken(drawcallback callback)
    : qzxglshader_withcallback("lads_darken", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_lads_darken::DescribeInterface(qzxglshader_description& description)
{
    // use_dimout is declared as a float, so the switch has to be written as a float value too.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"use_dimout", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    // The indices are explicit and not consecutive; textures have to be bound at these numbers,
    // not at 0 to 2.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
