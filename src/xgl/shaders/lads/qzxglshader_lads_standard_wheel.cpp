/*
 * Builds lads_standard with QZ_SHADERDEFINE_WHEEL, describes its interface and writes its per-draw
 * uniforms. DescribeInterface fixes the uniform order, and WriteDrawUniforms addresses the same
 * uniforms by position, so the two must change together.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/lads/qzxglshader_surface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

qzxglshader_lads_standard_wheel::qzxglshader_lads_standard_wheel(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_wheel", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_WHEEL")
{
}

qzxglshader_description& qzxglshader_lads_standard_wheel::DescribeInterface(qzxglshader_description& description)
{
    // The last argument puts center_and_scaling ahead of texcoord_scaling, the reverse of the skin
    // and yaw string variants; without it positions 0 and 1 would receive each other's vectors.
    return qzxglshader_DescribeSurface(description, qzxglshader_kWheelUniforms, false, true);
}

void qzxglshader_lads_standard_wheel::WriteDrawUniforms(const qzvector4d& centerAndScaling,
                                                        const qzvector4d& texcoordScaling,
                                                        const qzvector4d& wheelDirection, const qzvector4d& wheelCenter,
                                                        const qzvector4d& wheelDeformation,
                                                        const qzmatrix3d& lightIllumination,
                                                        const qzvector4d& lightLuminance, double interiorBrighten)
{
    // Positions 0 and 1 are the scalings, 2 to 4 come from qzxglshader_kWheelUniforms and 5 to 7
    // are the light uniforms; a fourth wheel uniform would move the light to 6 to 8.
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, centerAndScaling);
    writer.Vec4(1, texcoordScaling);
    writer.Vec4(2, wheelDirection);
    writer.Vec4(3, wheelCenter);
    writer.Vec4(4, wheelDeformation);
    writer.Mat3(5, lightIllumination);
    writer.Vec4(6, lightLuminance);
    writer.Float(7, interiorBrighten);
}
