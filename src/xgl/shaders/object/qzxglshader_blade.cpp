/*
 * Describes the blade program and writes its four per-draw uniforms. DescribeInterface lists them
 * in one order and WriteDrawUniforms repeats that order as bare indices, so both must be edited
 * together. The callback handed to the constructor is moved on to the base class, which is set to
 * apply textures and the callback.
 */
#include "xgl/shaders/object/qzxglshader_blade.h"

#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

qzxglshader_blade::qzxglshader_blade(drawcallback callback)
    : qzxglshader_withcallback("blade", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_blade::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"uni_blade_center", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_blade_radius", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
        {"uni_blade_fade", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {13}, {16}, {17}, {43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_blade::WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzvector3d& bladeCenter,
                                          double bladeRadius, double bladeFade)
{
    // Each call must match the declared type at its index: vec4 at 0, vec3 at 1 and floats at 2
    // and 3. Swapping the last two would still compile, since radius and fade are both doubles,
    // but would exchange their meaning.
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, centerAndScaling);
    writer.Vec3(1, bladeCenter);
    writer.Float(2, bladeRadius);
    writer.Float(3, bladeFade);
}
