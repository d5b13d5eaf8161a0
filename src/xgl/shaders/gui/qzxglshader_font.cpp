/*
 * Names the font shader and describes its interface through static tables: three vertex inputs and
 * one sampler, with an empty list in place of uniforms.
 */
#include "xgl/shaders/gui/qzxglshader_font.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_font::qzxglshader_font()
    : qzxglshader("font", "")
{
}

qzxglshader_description& qzxglshader_font::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
