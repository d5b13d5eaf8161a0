/*
 * Picks shader names, defines and sampler lists for terrain, building and tree shaders, and
 * applies the textures and uniforms of a tree tile draw. The building choices and
 * qzxglshader_TerrainBldgSamplers read the same variant numbers, so a change to what a variant
 * means has to be made in both. Nothing is cached here: the normal-map decisions ask
 * IsTextureIndexUsable at each call.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

namespace
{
constexpr uint32_t kNormalIndex = 13;
constexpr uint32_t kDetailNormalIndex = 23;

constexpr qzxglshader_samplerdecl kTreeSamplers[] = {{28, qzxglshader_description::kStageBoth},
                                                     {29, qzxglshader_description::kStageBoth},
                                                     {32, qzxglshader_description::kStageBoth}};
constexpr qzxglshader_samplerdecl kTree2DSamplers[] = {{30, qzxglshader_description::kStageBoth},
                                                       {31, qzxglshader_description::kStageBoth},
                                                       {32, qzxglshader_description::kStageBoth}};

// Maps variants 1 to 3 to a name and its defines. Any other number, such as 0 or a negative one,
// gives the plain name with all defines left empty.
qzxglshader_variantchoice SpecularReflectionChoice(int32_t variant, const char* sm, const char* rm, const char* rmSm,
                                                   const char* plain)
{
    switch (variant)
    {
    case 1:
        return {sm, "QZ_SHADERDEFINE_SPECULAR"};
    case 2:
        return {rm, "QZ_SHADERDEFINE_REFLECTION"};
    case 3:
        return {rmSm, "QZ_SHADERDEFINE_SPECULAR", "QZ_SHADERDEFINE_REFLECTION"};
    default:
        return {plain};
    }
}
} // namespace

bool qzxglshader_EffectiveNormalMap(bool normalMap)
{
    return normalMap && qzxglshader_description::IsTextureIndexUsable(kNormalIndex);
}

qzxglshader_variantchoice qzxglshader_TerrainBldgChoice(int32_t variant)
{
    // Variant 4 is handled first because the shared helper does not know it and would return the
    // plain "terrain_bldg".
    if (variant == 4)
    {
        // Without a normal texture the variant falls back to variant 3's program.
        if (qzxglshader_description::IsTextureIndexUsable(kNormalIndex))
        {
            return {"terrain_bldg_rm_sm_nm", "QZ_SHADERDEFINE_SPECULAR", "QZ_SHADERDEFINE_REFLECTION",
                    "QZ_SHADERDEFINE_NORMAL"};
        }
        return {"terrain_bldg_rm_sm", "QZ_SHADERDEFINE_SPECULAR", "QZ_SHADERDEFINE_REFLECTION"};
    }
    return SpecularReflectionChoice(variant, "terrain_bldg_sm", "terrain_bldg_rm", "terrain_bldg_rm_sm",
                                    "terrain_bldg");
}

qzxglshader_variantchoice qzxglshader_TerrainBldgBaChoice(int32_t variant)
{
    return SpecularReflectionChoice(variant, "terrain_bldg_ba_sm", "terrain_bldg_ba_rm", "terrain_bldg_ba_rm_sm",
                                    "terrain_bldg_ba");
}

qzxglshader_variantchoice qzxglshader_TerrainObjCdddChoice()
{
    // Both results carry the same name, so only the second define tells whether the detail normal
    // texture is in use.
    if (qzxglshader_description::IsTextureIndexUsable(kDetailNormalIndex))
    {
        return {"terrain_obj_cddd_sm", "QZ_SHADERDEFINE_SPECULAR", "QZ_SHADERDEFINE_NORMAL"};
    }
    return {"terrain_obj_cddd_sm", "QZ_SHADERDEFINE_SPECULAR"};
}

std::span<const qzxglshader_samplerdecl> qzxglshader_TerrainBldgSamplers(int32_t variant, bool withNormalMap,
                                                                         std::span<qzxglshader_samplerdecl, 8> out)
{
    // A variant outside 1 to last is treated as plain. Without the normal map last is 3, so
    // variant 4 gets just 12, 19, 43 and 44, in line with the plain name SpecularReflectionChoice
    // gives it.
    const int32_t last = withNormalMap ? 4 : 3;
    const bool known = variant >= 1 && variant <= last;
    const bool normal = withNormalMap && variant == 4;
    const bool specular = known && (variant == 1 || variant == 3 || variant == 4);
    const bool reflection = known && (variant == 2 || variant == 3 || variant == 4);
    const bool environment = known;
    // Indices are added in ascending order. Variant 1 yields 12, 14, 17, 19, 43, 44, and variant 3
    // adds 16. Variant 4 with the normal map yields 12, 13, 14, 16, 17, 19, 43, 44, which fills
    // all eight slots, so one more sampler needs a larger out.
    size_t count = 0;
    out[count++] = {12};
    if (normal)
    {
        out[count++] = {13};
    }
    if (specular)
    {
        out[count++] = {14};
    }
    if (reflection)
    {
        out[count++] = {16};
    }
    if (environment)
    {
        out[count++] = {17};
    }
    out[count++] = {19};
    out[count++] = {43};
    out[count++] = {44};
    // The result is a view into the caller's array and must not outlive it.
    return out.first(count);
}

std::span<const qzxglshader_samplerdecl> qzxglshader_TreeSamplers(bool treeData2D)
{
    return treeData2D ? std::span<const qzxglshader_samplerdecl>(kTree2DSamplers) : kTreeSamplers;
}

void qzxglshader_WriteTreeDraw(qzxglshader& shader, qztexture* position, qztexture* other, qztexture* images,
                               const qzmatrix4d& tileWorldMatrix, const qzvector3d& tileCenterGlobalUp,
                               int32_t tileDataBase, bool withVisibility)
{
    qzxgltexture_set textures;
    textures.Add(0, position);
    textures.Add(1, other);
    textures.Add(2, images);
    shader.ApplyTextures(nullptr, textures);
    qzxglshader_uniformwriter writer(shader);
    uint32_t index = 0;
    writer.Mat4(index++, tileWorldMatrix);
    writer.Vec3(index++, tileCenterGlobalUp);
    // The running index keeps the last write in step with the shader's table: tree_tile_data_base
    // is at 3 in qzxglshader_kTreeUniforms and at 2 in qzxglshader_kTreeDepthUniforms.
    // withVisibility therefore has to match the table the shader declared, or the integer goes to
    // the wrong index.
    if (withVisibility)
    {
        writer.Float(index++, qzxglshader_kTreeMaximumVisibility);
    }
    writer.Int(index, tileDataBase);
}
