/*
 * Describes the standard surface through the shared surface helper and writes its uniforms for one
 * draw. The helper, not this class, sets the uniform order that WriteDrawUniforms relies on.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/lads/qzxglshader_surface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

qzxglshader_lads_standard::qzxglshader_lads_standard(drawcallback callback)
    : qzxglshader_withcallback("lads_standard", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_lads_standard::DescribeInterface(qzxglshader_description& description)
{
    // The empty list means no deformation uniforms; the variants pass their own table in its
    // place.
    return qzxglshader_DescribeSurface(description, {}, false);
}

// Indices 0 to 4 hold for this variant alone: in the bending one the light values start at 6
// instead of 2.
void qzxglshader_lads_standard::WriteDrawUniforms(const qzvector4d& texcoordScaling, const qzvector4d& centerAndScaling,
                                                  const qzmatrix3d& lightIllumination, const qzvector4d& lightLuminance,
                                                  double interiorBrighten)
{
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, texcoordScaling);
    writer.Vec4(1, centerAndScaling);
    writer.Mat3(2, lightIllumination);
    writer.Vec4(3, lightLuminance);
    writer.Float(4, interiorBrighten);
}
