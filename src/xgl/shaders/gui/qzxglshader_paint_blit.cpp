/*
 * Describes the painter's copy shader, with the same vertex inputs as the paint shader so the same
 * vertices fit both.
 */
#include "xgl/shaders/gui/qzxglshader_paint_blit.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_paint_blit::qzxglshader_paint_blit()
    : qzxglshader("paint_blit", "")
{
}

qzxglshader_description& qzxglshader_paint_blit::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 4}, {5, 2}};
    // Index 1 is skipped rather than reused, so the gradient stays at index 2.
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}, {2}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
