/*
 * Sets up the "pp_hdr0" shader, whose interface has two inputs and one sampler.
 */
#include "xgl/shaders/screen/qzxglshader_pp_hdr0.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_pp_hdr0::qzxglshader_pp_hdr0()
    : qzxglshader("pp_hdr0", "")
{
}

qzxglshader_description& qzxglshader_pp_hdr0::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 4}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    // The empty first list means this pass declares no custom uniforms of its own.
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
