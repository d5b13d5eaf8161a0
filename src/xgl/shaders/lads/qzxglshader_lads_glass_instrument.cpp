/*
 * Describes the instrument glass shader and passes its draw callback to the base class. It shares
 * the center_and_scaling uniform with the exterior glass.
 */
#include "xgl/shaders/lads/qzxglshader_lads_glass_instrument.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_lads_glass_instrument::qzxglshader_lads_glass_instrument(drawcallback callback)
    : qzxglshader_withcallback("lads_glass_instrument", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_lads_glass_instrument::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    };
    // No texture coordinates here, so the exterior glass's sampler at 12 is absent too and just
    // the one at 17 remains.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{17}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
