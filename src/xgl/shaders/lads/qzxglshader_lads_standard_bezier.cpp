/*
 * Describes the bezier form of the standard surface; it has no uniform writer of its own.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_bezier.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

// The define selects the bezier path in the lads_standard source and must stay paired with the
// bezier uniform table below.
qzxglshader_lads_standard_bezier::qzxglshader_lads_standard_bezier(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_bezier", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_BEZIER")
{
}

qzxglshader_description& qzxglshader_lads_standard_bezier::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kBezierUniforms, false);
}
