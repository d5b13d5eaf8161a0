/*
 * Sets up the "photosphere_vsm" shader, which declares two fragment-stage uniforms, two inputs and
 * two samplers.
 */
#include "xgl/shaders/sky/qzxglshader_photosphere_vsm.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_photosphere_vsm::qzxglshader_photosphere_vsm()
    : qzxglshader("photosphere_vsm", "")
{
}

qzxglshader_description& qzxglshader_photosphere_vsm::DescribeInterface(qzxglshader_description& description)
{
    // The shadow colour is index 0 and takes four floats through Vec4; the minimum alpha is index
    // 1 and takes one through Float.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"photosphere_virtualsm_shadow_color", qzxglshader_description::kTypeVec4, 1,
         qzxglshader_description::kStageFragment},
        {"photosphere_virtualsm_alpha_min", qzxglshader_description::kTypeFloat, 1,
         qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
