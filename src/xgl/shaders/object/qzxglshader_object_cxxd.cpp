/*
 * Describes the object_cxxd program, which has no uniforms of its own and differs from object_cxdd
 * by leaving out input 6 and sampler 25.
 */
#include "xgl/shaders/object/qzxglshader_object_cxxd.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_object_cxxd::qzxglshader_object_cxxd()
    : qzxglshader("object_cxxd", "")
{
}

qzxglshader_description& qzxglshader_object_cxxd::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {13}, {14}, {21}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
