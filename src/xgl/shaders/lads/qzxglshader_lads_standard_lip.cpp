/*
 * Describes the lip form of the standard surface, built from the shared source and the shared
 * surface helper.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

// The lip define and the lip uniform table below belong together; changing one alone would leave
// source and interface apart.
qzxglshader_lads_standard_lip::qzxglshader_lads_standard_lip(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_lip", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_LIP")
{
}

qzxglshader_description& qzxglshader_lads_standard_lip::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kLipUniforms, false);
}
