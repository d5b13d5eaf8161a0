/*
 * Describes the stick shader: three vertex inputs and one sampler at index 0. The uniform list is
 * empty, so the light is not a parameter declared here.
 */
#include "xgl/shaders/helpers/qzxglshader_radio_stick.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_radio_stick::qzxglshader_radio_stick()
    : qzxglshader("radio_stick", "")
{
}

qzxglshader_description& qzxglshader_radio_stick::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
