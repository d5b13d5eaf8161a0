/*
 * Builds the ground decal shader in a plain or a normal-map form. The constructor picks name and
 * define from the flag and stores it, so that DescribeInterface later lists the samplers of the
 * same form.
 */
#include "xgl/shaders/terrain/qzxglshader_ground_decal.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_ground_decal::qzxglshader_ground_decal(bool normalMap)
    : qzxglshader(normalMap ? qzstring_u8("ground_decal_nm") : qzstring_u8("ground_decal"), "ground_decal",
                  normalMap ? qzxglshader_literal("QZ_SHADERDEFINE_NORMAL") : qzxglshader_literal(""))
    , m_NormalMap(normalMap)
{
}

qzxglshader_description& qzxglshader_ground_decal::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {43}, {44}};
    // The plain list plus 13. The two arrays differ in length and so in type, hence the explicit
    // span in the conditional below.
    static constexpr qzxglshader_samplerdecl kNormalMapSamplers[] = {{12}, {13}, {14}, {43}, {44}};
    return qzxglshader_interface{
        {}, kInputs, m_NormalMap ? std::span<const qzxglshader_samplerdecl>(kNormalMapSamplers) : kSamplers}
        .Describe(description);
}
