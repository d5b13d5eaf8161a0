/*
 * Builds the terrain decal shader with or without normal maps. The requested flag is first reduced
 * to what the renderer can sample, and that one result then sets the name, the define and the
 * sampler list, so the three cannot disagree.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_decal.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <utility>

// The private overload differs only in its parameter order; swapping the arguments here would make
// the constructor delegate to itself. A request for true becomes false when texture 13 is not
// usable, and HasNormalMap then reports false.
qzxglshader_terrain_decal::qzxglshader_terrain_decal(bool normalMap, drawcallback callback)
    : qzxglshader_terrain_decal(std::move(callback), qzxglshader_EffectiveNormalMap(normalMap))
{
}

qzxglshader_terrain_decal::qzxglshader_terrain_decal(drawcallback callback, bool effectiveNormalMap)
    : qzxglshader_withcallback(effectiveNormalMap ? qzstring_u8("terrain_decal_nm") : qzstring_u8("terrain_decal"),
                               "terrain_decal", std::move(callback), applykind::CallbackOnly,
                               effectiveNormalMap ? qzxglshader_literal("QZ_SHADERDEFINE_NORMAL")
                                                  : qzxglshader_literal(""))
    , m_NormalMap(effectiveNormalMap)
{
}

qzxglshader_description& qzxglshader_terrain_decal::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_uniformdecl kUniforms[] = {
        {"base_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    };
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {22}, {24}, {43}, {44}};
    // The plain list plus 13 and 23, which come and go together.
    static constexpr qzxglshader_samplerdecl kNormalMapSamplers[] = {{12}, {13}, {14}, {22}, {23}, {24}, {43}, {44}};
    return qzxglshader_interface{kUniforms, kInputs,
                                 m_NormalMap ? std::span<const qzxglshader_samplerdecl>(kNormalMapSamplers) : kSamplers}
        .Describe(description);
}
