/*
 * Names the pp_hdr0 shader and describes its interface: two vertex inputs and one sampler, with an
 * empty list in place of uniforms.
 */
#include "xgl/qzxglshader_pp_hdr0.h"

#include "xgl/qzxglshader_interface.h"

namespace
{
constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 4}};
constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
} // namespace

qzxglshader_pp_hdr0::qzxglshader_pp_hdr0()
    : qzxglshader("pp_hdr0", "")
{
}

qzxglshader_description& qzxglshader_pp_hdr0::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
