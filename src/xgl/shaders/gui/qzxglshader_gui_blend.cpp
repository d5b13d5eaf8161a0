/*
 * Declares the interface of a textured screen blend: two-component positions, two-component
 * texture coordinates, one sampler at index 12 and an empty uniform list.
 */
#include "xgl/shaders/gui/qzxglshader_gui_blend.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_gui_blend::qzxglshader_gui_blend()
    : qzxglshader("gui_blend", "")
{
}

qzxglshader_description& qzxglshader_gui_blend::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
