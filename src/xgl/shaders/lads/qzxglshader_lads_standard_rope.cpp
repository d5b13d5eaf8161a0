/*
 * Describes the rope form of the standard surface, leaving the common part of the interface to the
 * shared helper.
 */
#include "xgl/shaders/lads/qzxglshader_lads_standard_rope.h"

#include "xgl/shaders/lads/qzxglshader_surface.h"

#include <utility>

// The rope define has to stay matched with the rope uniform table passed in DescribeInterface.
qzxglshader_lads_standard_rope::qzxglshader_lads_standard_rope(drawcallback callback)
    : qzxglshader_withcallback("lads_standard_rope", "lads_standard", std::move(callback),
                               applykind::TexturesAndCallback, "QZ_SHADERDEFINE_ROPE")
{
}

qzxglshader_description& qzxglshader_lads_standard_rope::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_DescribeSurface(description, qzxglshader_kRopeUniforms, false);
}
