/*
 * Sets up the "photosphere_am" shader, which declares one fragment-stage float, two inputs and one
 * sampler.
 */
#include "xgl/shaders/sky/qzxglshader_photosphere_am.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_photosphere_am::qzxglshader_photosphere_am()
    : qzxglshader("photosphere_am", "")
{
}

qzxglshader_description& qzxglshader_photosphere_am::DescribeInterface(qzxglshader_description& description)
{
    // The alpha threshold is index 0 for a uniform writer. It is a float, so it is written with
    // Float, not Int.
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"photosphere_am_alpha_min", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{kUniforms, kInputs, kSamplers}.Describe(description);
}
