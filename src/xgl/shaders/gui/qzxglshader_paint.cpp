/*
 * Describes the painter's vertex layout and its three texture slots to the shader base.
 */
#include "xgl/shaders/gui/qzxglshader_paint.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_paint::qzxglshader_paint()
    : qzxglshader("paint", "")
{
}

qzxglshader_description& qzxglshader_paint::DescribeInterface(qzxglshader_description& description)
{
    // Input 4 is four components wide because it carries two uv pairs, while input 5 holds the
    // single gradient pair.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {2, 4}, {4, 4}, {5, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}, {1}, {2}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
