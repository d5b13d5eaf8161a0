/*
 * Declares the rotor disc's interface and writes its values for a draw. DescribeInterface fixes
 * the order of the ten uniforms, and WriteDrawUniforms relies on that order, since it addresses
 * them by number and not by name.
 */
#include "xgl/shaders/object/qzxglshader_rotor.h"

#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

qzxglshader_rotor::qzxglshader_rotor(drawcallback callback)
    : qzxglshader_withcallback("rotor", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_rotor::DescribeInterface(qzxglshader_description& description)
{
    // Entries 0 to 7 go to the vertex stage, 8 and 9 to the fragment stage. The blade pitch is a
    // fragment value here, while the propeller reads its pitch in the vertex stage.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_WorldCenter", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_Center", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_Axis", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_Axis2", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_X", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_Y", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_RotorFlapping", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
        {"uni_rotor_BladePitch", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
        {"uni_rotor_BladeFade", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_rotor::WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzvector3d& worldCenter,
                                          const qzvector3d& center, const qzvector3d& axis, const qzvector3d& axis2,
                                          const qzvector3d& x, const qzvector3d& y, const qzvector3d& flapping,
                                          double bladePitch, double bladeFade)
{
    // The numbers are positions in kUniforms: flapping is entry 7, the blade pitch 8. A uniform
    // inserted after uni_rotor_Center would move axis from 3 to 4, so the table and these calls
    // have to change together. The types must agree as well, Vec4 for the first, Float for the
    // last two.
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, centerAndScaling);
    writer.Vec3(1, worldCenter);
    writer.Vec3(2, center);
    writer.Vec3(3, axis);
    writer.Vec3(4, axis2);
    writer.Vec3(5, x);
    writer.Vec3(6, y);
    writer.Vec3(7, flapping);
    writer.Float(8, bladePitch);
    writer.Float(9, bladeFade);
}
