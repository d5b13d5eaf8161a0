/*
 * Sets up the runway shader in a plain and a normal-mapped form, both from the same program name,
 * and declares the samplers to suit.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d0d0d0.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <utility>

// The request is turned into the effective flag once, so the name, the define and m_NormalMap
// cannot disagree.
qzxglshader_terrain_rwy_t1g1d0d0d0::qzxglshader_terrain_rwy_t1g1d0d0d0(bool normalMap, drawcallback callback)
    : qzxglshader_terrain_rwy_t1g1d0d0d0(std::move(callback), qzxglshader_EffectiveNormalMap(normalMap))
{
}

qzxglshader_terrain_rwy_t1g1d0d0d0::qzxglshader_terrain_rwy_t1g1d0d0d0(drawcallback callback, bool effectiveNormalMap)
    : qzxglshader_withcallback(
          effectiveNormalMap ? qzstring_u8("terrain_rwy_t1g1d0d0d0_nm") : qzstring_u8("terrain_rwy_t1g1d0d0d0"),
          "terrain_rwy_t1g1d0d0d0", std::move(callback), applykind::CallbackOnly,
          effectiveNormalMap ? qzxglshader_literal("QZ_SHADERDEFINE_NORMAL") : qzxglshader_literal(""))
    , m_NormalMap(effectiveNormalMap)
{
}

qzxglshader_description& qzxglshader_terrain_rwy_t1g1d0d0d0::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {3, 1}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {40}, {41}, {43}, {44}};
    // The same list with 13 added, seven entries instead of six.
    static constexpr qzxglshader_samplerdecl kNormalMapSamplers[] = {{12}, {13}, {14}, {40}, {41}, {43}, {44}};
    // Arrays of six and seven entries are different types, so one branch is made a span to give
    // the conditional a common type.
    return qzxglshader_interface{qzxglshader_kRunwayUniforms, kInputs,
                                 m_NormalMap ? std::span<const qzxglshader_samplerdecl>(kNormalMapSamplers) : kSamplers}
        .Describe(description);
}
