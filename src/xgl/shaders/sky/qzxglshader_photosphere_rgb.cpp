/*
 * Sets up the "photosphere_rgb" shader, with the same inputs and sampler as photosphere_am.
 */
#include "xgl/shaders/sky/qzxglshader_photosphere_rgb.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_photosphere_rgb::qzxglshader_photosphere_rgb()
    : qzxglshader("photosphere_rgb", "")
{
}

qzxglshader_description& qzxglshader_photosphere_rgb::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    // No custom uniforms are declared, as there is no alpha threshold here to set.
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
