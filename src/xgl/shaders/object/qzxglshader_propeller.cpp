/*
 * Declares the propeller disc's interface and passes the draw callback to the base. No method here
 * writes the uniforms, so whoever draws the disc has to supply their values.
 */
#include "xgl/shaders/object/qzxglshader_propeller.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

qzxglshader_propeller::qzxglshader_propeller(drawcallback callback)
    : qzxglshader_withcallback("propeller", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_propeller::DescribeInterface(qzxglshader_description& description)
{
    // The position in this table is the uniform's index, from 0 for center_and_scaling to 5 for
    // uni_propeller_BladeFade. Only the fade is a fragment-stage value; a new entry in the middle
    // shifts the later indices.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"uni_propeller_Center", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_propeller_Radius", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"uni_propeller_Axis", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_propeller_BladePitch", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"uni_propeller_BladeFade", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
