/*
 * Builds lads_standard with QZ_SHADERDEFINE_YAWSTRING and describes it as the unweighted surface;
 * with texcoord_scaling first, its three own uniforms take positions 2 to 4 and the light 5 to 7.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

qzxglshader_lads_standard_yawstring::qzxglshader_lads_standard_yawstring(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_yawstring", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_YAWSTRING")
{
}

qzxglshader_description& qzxglshader_lads_standard_yawstring::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kYawStringUniforms, false);
}
