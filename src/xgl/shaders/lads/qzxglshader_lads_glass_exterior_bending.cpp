/*
 * Describes exterior glass on a bending part by building on the plain exterior glass interface.
 */
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior_bending.h"

#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior.h"
#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

// The second name selects the exterior glass source and the last argument is the define that turns
// on its bending, so the interface below has to fit that source.
qzxglshader_lads_glass_exterior_bending::qzxglshader_lads_glass_exterior_bending(drawcallback callback)
    : qzxglshader_withcallback("lads_glass_exterior_bending", "lads_glass_exterior", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_BEND")
{
}

qzxglshader_description&
qzxglshader_lads_glass_exterior_bending::DescribeInterface(qzxglshader_description& description)
{
    // The glass frame, then the bending uniforms the bending surface variant also declares.
    qzxglshader_lads_glass_exterior::DescribeExterior(description);
    // Runs after DescribeExterior, so the bending uniforms follow center_and_scaling in the order
    // of the shared table.
    for (const qzxglshader_uniformdecl& uniform : qzxglshader_kBendingUniforms)
    {
        description.AddUniform(uniform.name, uniform.type, uniform.count, uniform.stage);
    }
    return description;
}
