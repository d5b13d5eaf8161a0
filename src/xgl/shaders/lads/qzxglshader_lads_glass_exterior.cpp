/*
 * Describes the exterior glass shader from tables at file scope. DescribeInterface only forwards
 * to the static DescribeExterior, so that the bending variant can start from the same interface.
 */
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior.h"

#include "xgl/shaders/qzxglshader_interface.h"

#include <utility>

namespace
{
// The bending variant appends its own uniforms after this table, so an entry added here shifts the
// position of those.
constexpr qzxglshader_uniformdecl kUniforms[] = {
    {"center_and_scaling", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
};
constexpr qzxglshader_inputdecl kGlassExteriorInputs[] = {{0, 3}, {1, 3}, {4, 2}};
constexpr qzxglshader_samplerdecl kGlassExteriorSamplers[] = {{12}, {17}};
} // namespace

qzxglshader_lads_glass_exterior::qzxglshader_lads_glass_exterior(drawcallback callback)
    : qzxglshader_withcallback("lads_glass_exterior", "", std::move(callback), applykind::TexturesAndCallback)
{
}

qzxglshader_description& qzxglshader_lads_glass_exterior::DescribeInterface(qzxglshader_description& description)
{
    return DescribeExterior(description);
}

// Static because the bending variant does not derive from this class and has no instance of it to
// call.
qzxglshader_description& qzxglshader_lads_glass_exterior::DescribeExterior(qzxglshader_description& description)
{
    return qzxglshader_interface{kUniforms, kGlassExteriorInputs, kGlassExteriorSamplers}.Describe(description);
}
