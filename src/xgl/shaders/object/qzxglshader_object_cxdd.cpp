/*
 * Describes the object_cxdd program, which has no uniforms of its own and keeps the five inputs of
 * object_cddd, but samples 13 in place of 22, 23 and 24.
 */
#include "xgl/shaders/object/qzxglshader_object_cxdd.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_object_cxdd::qzxglshader_object_cxdd()
    : qzxglshader("object_cxdd", "")
{
}

qzxglshader_description& qzxglshader_object_cxdd::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {13}, {14}, {21}, {25}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
