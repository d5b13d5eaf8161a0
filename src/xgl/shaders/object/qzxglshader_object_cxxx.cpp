#include "xgl/shaders/object/qzxglshader_object_cxxx.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_object_cxxx::qzxglshader_object_cxxx(bool normalMap)
    : qzxglshader(normalMap ? qzstring_u8("object_cxxx_nm") : qzstring_u8("object_cxxx"), "object_cxxx",
                  normalMap ? qzxglshader_literal("QZ_SHADERDEFINE_NORMAL") : qzxglshader_literal(""))
    , m_NormalMap(normalMap)
{
}

qzxglshader_description& qzxglshader_object_cxxx::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {43}, {44}};
    static constexpr qzxglshader_samplerdecl kNormalMapSamplers[] = {{12}, {13}, {14}, {43}, {44}};
    return qzxglshader_interface{
        {}, kInputs, m_NormalMap ? std::span<const qzxglshader_samplerdecl>(kNormalMapSamplers) : kSamplers}
        .Describe(description);
}
