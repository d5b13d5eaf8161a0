/*
 * Describes the bending form of the standard surface and writes its uniforms for one draw. It
 * shares the surface helper with the plain form and adds the bending table to it.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/lads/qzxglshader_surface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

// Uses the lads_standard source with the bend define, which goes together with the bending table
// passed in DescribeInterface.
qzxglshader_lads_standard_bending::qzxglshader_lads_standard_bending(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_bending", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_BEND")
{
}

qzxglshader_description& qzxglshader_lads_standard_bending::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kBendingUniforms, false);
}

// The parameters list the bending values last, but their uniforms sit in the middle: they take
// indices 2 to 5, between center_and_scaling at 1 and the light matrix at 6. The light luminance
// thus moves from 3 to 7 and the interior brightening from 4 to 8.
void qzxglshader_lads_standard_bending::WriteDrawUniforms(
    const qzvector4d& texcoordScaling, const qzvector4d& centerAndScaling, const qzmatrix3d& lightIllumination,
    const qzvector4d& lightLuminance, double interiorBrighten, const qzmatrix4d& bendingRotation,
    const qzvector4d& bending, const qzvector4d& bendingNormal, const qzvector4d& bendingDirection)
{
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, texcoordScaling);
    writer.Vec4(1, centerAndScaling);
    writer.Mat4(2, bendingRotation);
    writer.Vec4(3, bending);
    writer.Vec4(4, bendingNormal);
    writer.Vec4(5, bendingDirection);
    writer.Mat3(6, lightIllumination);
    writer.Vec4(7, lightLuminance);
    writer.Float(8, interiorBrighten);
}
