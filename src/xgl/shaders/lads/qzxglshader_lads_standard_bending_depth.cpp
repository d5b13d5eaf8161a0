/*
 * Describes the depth form of the bending surface and writes its uniforms for one draw. It uses
 * the same bending table as the colour form, so both passes take the same bending values.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending_depth.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/lads/qzxglshader_surface.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <utility>

// CallbackOnly differs from the colour form's TexturesAndCallback; a depth-only draw here goes
// without the texture step.
qzxglshader_lads_standard_bending_depth::qzxglshader_lads_standard_bending_depth(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_bending_depth", "", std::move(callback), applykind::CallbackOnly)
{
}

qzxglshader_description&
qzxglshader_lads_standard_bending_depth::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurfaceDepth(description, qzxglshader_kBendingUniforms, false);
}

// There is no texture coordinate scaling or light in this pass, so center_and_scaling is at index
// 0 and the bending values at 1 to 4, one lower than in the colour form. Index numbers cannot be
// copied between the two.
void qzxglshader_lads_standard_bending_depth::WriteDrawUniforms(const qzvector4d& centerAndScaling,
                                                                const qzmatrix4d& bendingRotation,
                                                                const qzvector4d& bending,
                                                                const qzvector4d& bendingNormal,
                                                                const qzvector4d& bendingDirection)
{
    qzxglshader_uniformwriter writer(*this);
    writer.Vec4(0, centerAndScaling);
    writer.Mat4(1, bendingRotation);
    writer.Vec4(2, bending);
    writer.Vec4(3, bendingNormal);
    writer.Vec4(4, bendingDirection);
}
