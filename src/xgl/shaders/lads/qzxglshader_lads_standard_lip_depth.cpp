/*
 * Describes the depth form of the lip surface, with the same lip uniform table as the colour form.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip_depth.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

// Unlike the bending depth shader, this one keeps TexturesAndCallback.
qzxglshader_lads_standard_lip_depth::qzxglshader_lads_standard_lip_depth(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_lip_depth", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_lads_standard_lip_depth::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurfaceDepth(description, qzxglshader_kLipUniforms, false);
}
