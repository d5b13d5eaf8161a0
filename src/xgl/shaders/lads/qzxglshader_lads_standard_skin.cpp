/*
 * Builds lads_standard with QZ_SHADERDEFINE_SKIN and describes it as the shared surface with the
 * weight input 3:4 switched on and one mat4 between the scaling and light uniforms.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

qzxglshader_lads_standard_skin::qzxglshader_lads_standard_skin(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_skin", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_SKIN")
{
}

qzxglshader_description& qzxglshader_lads_standard_skin::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kSkinUniforms, true);
}
