/*
 * Builds one of four forms of the object_cxxx source from two flags. The flags choose the program
 * name, up to two defines and the sampler list, and these three choices must agree for each form.
 * The constructor also stores the flags, because DescribeInterface needs them later to pick the
 * samplers.
 */
#include "xgl/shaders/object/qzxglshader_object_cxxx.h"

#include "xgl/shaders/qzxglshader_interface.h"

namespace
{
qzstring_u8 ObjectCxxxName(bool normalMap, bool specularMap)
{
    if (specularMap)
    {
        return normalMap ? qzstring_u8("object_cxxx_nm") : qzstring_u8("object_cxxx");
    }
    return normalMap ? qzstring_u8("object_cxxx_nm_ns") : qzstring_u8("object_cxxx_ns");
}

// The defines in the catalogue's order: the normal map's first.
qzxglshader_literal ObjectCxxxFirstDefine(bool normalMap, bool specularMap)
{
    if (normalMap)
    {
        return qzxglshader_literal("QZ_SHADERDEFINE_NORMAL");
    }
    // Without a normal map the specular define moves up to the first place, so the second define
    // stays empty.
    return specularMap ? qzxglshader_literal("") : qzxglshader_literal("QZ_SHADERDEFINE_NO_SPECULAR");
}
} // namespace

// The base arguments use the parameters, as the members are not yet initialised when the base is
// built. For (true, false) the name is object_cxxx_nm_ns, with the normal define first and the
// no-specular define second.
qzxglshader_object_cxxx::qzxglshader_object_cxxx(bool normalMap, bool specularMap)
    : qzxglshader(ObjectCxxxName(normalMap, specularMap), "object_cxxx", ObjectCxxxFirstDefine(normalMap, specularMap),
                  normalMap && !specularMap ? qzxglshader_literal("QZ_SHADERDEFINE_NO_SPECULAR")
                                            : qzxglshader_literal(""))
    , m_NormalMap(normalMap)
    , m_SpecularMap(specularMap)
{
}

qzxglshader_description& qzxglshader_object_cxxx::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {43}, {44}};
    static constexpr qzxglshader_samplerdecl kNormalMapSamplers[] = {{12}, {13}, {14}, {43}, {44}};
    static constexpr qzxglshader_samplerdecl kMatteSamplers[] = {{12}, {43}, {44}};
    static constexpr qzxglshader_samplerdecl kMatteNormalMapSamplers[] = {{12}, {13}, {43}, {44}};
    using samplerlist = std::span<const qzxglshader_samplerdecl>;
    // A normal map adds sampler 13 and a specular map adds 14; the inputs stay the same. The
    // samplerlist casts give arrays of different lengths a common type.
    const samplerlist samplers = m_SpecularMap ? (m_NormalMap ? samplerlist(kNormalMapSamplers) : kSamplers)
                                               : (m_NormalMap ? samplerlist(kMatteNormalMapSamplers) : kMatteSamplers);
    return qzxglshader_interface{{}, kInputs, samplers}.Describe(description);
}
