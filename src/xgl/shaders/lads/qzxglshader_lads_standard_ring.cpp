/*
 * Describes the ring form of the standard surface, from the shared source with the ring define.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_ring.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

qzxglshader_lads_standard_ring::qzxglshader_lads_standard_ring(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_ring", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_RING")
{
}

qzxglshader_description& qzxglshader_lads_standard_ring::DescribeInterface(qzxglshader_description& description)
{
    // The last argument is true here, while the plain, bending, bezier, lip and rope forms pass
    // false.
    return qzxglshader_DescribeSurface(description, qzxglshader_kRingUniforms, true);
}
