/*
 * Describes the object_cddd program, which has no uniforms of its own, takes three two-component
 * inputs at 4, 5 and 6, and samples 21 to 25 but not 13.
 */
#include "xgl/shaders/object/qzxglshader_object_cddd.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_object_cddd::qzxglshader_object_cddd()
    : qzxglshader("object_cddd", "")
{
}

qzxglshader_description& qzxglshader_object_cddd::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {21}, {22}, {23}, {24}, {25}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
