/*
 * Sets up the "pp_hdr1" shader, which declares one fragment-stage float, the same inputs as
 * pp_hdr0 and four samplers.
 */
#include "xgl/shaders/screen/qzxglshader_pp_hdr1.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_pp_hdr1::qzxglshader_pp_hdr1()
    : qzxglshader("pp_hdr1", "")
{
}

qzxglshader_description& qzxglshader_pp_hdr1::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"hdr_strength", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 4}};
    // Sampler numbers are texture set indices, so the set applied for this pass needs entries 0 to
    // 3.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}, {1}, {2}, {3}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
