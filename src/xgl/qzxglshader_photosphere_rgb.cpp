/*
 * Names the photosphere_rgb shader and describes its interface: two vertex inputs and one sampler,
 * with an empty list in place of uniforms.
 */
#include "xgl/qzxglshader_photosphere_rgb.h"

#include "xgl/qzxglshader_interface.h"

namespace
{
constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
} // namespace

qzxglshader_photosphere_rgb::qzxglshader_photosphere_rgb()
    : qzxglshader("photosphere_rgb", "")
{
}

qzxglshader_description& qzxglshader_photosphere_rgb::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
