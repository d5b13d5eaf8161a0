/*
 * Builds the scenery ground shader in two forms that differ in name and define but share one
 * interface.
 */
#include "xgl/shaders/terrain/qzxglshader_ground_general.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_ground_general::qzxglshader_ground_general(bool normalMap)
    : qzxglshader(normalMap ? qzstring_u8("ground_base_nm") : qzstring_u8("ground_general"), "ground_general",
                  normalMap ? qzxglshader_literal("QZ_SHADERDEFINE_NORMAL") : qzxglshader_literal(""))
    , m_NormalMap(normalMap)
{
}

qzxglshader_description& qzxglshader_ground_general::DescribeInterface(qzxglshader_description& description)
{
    // m_NormalMap plays no part in this description: both forms list the same four inputs and
    // twelve samplers. The stored flag only answers HasNormalMap.
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{2}, {3}, {4},  {5},  {6},  {7},
                                                            {8}, {9}, {10}, {12}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
