/*
 * Describes the occlusion quad of point lights, which has a single vertex-stage uniform and no
 * samplers, and sets its size.
 */
#include "xgl/shaders/object/qzxglshader_point_light_oc.h"

#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

qzxglshader_point_light_oc::qzxglshader_point_light_oc()
    : qzxglshader("point_light_oc", "")
{
}

qzxglshader_description& qzxglshader_point_light_oc::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"pointlight_oc_size", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}};
    return qzxglshader_interface{kUniforms, kInputs, {}}.Describe(description);
}

void qzxglshader_point_light_oc::SetSize(double size)
{
    // Index 0 is the sole entry of kUniforms. SetDescription zeroes the uniform buffer, so the
    // size has to be written after it.
    qzxglshader_uniformwriter(*this).Float(0, size);
}
