#pragma once
#include "xgl/shaders/qzxglshader_interface.h"

#include <cstdint>
#include <span>

class qzxglshader;
class qztexture;
struct qzmatrix4d;
struct qzvector3d;

// What the terrain shader classes share: the runway and tree uniform tables, the variant choices (shader name and
// defines; the OpenGL file stays the base name) and the tree writer.

// The runway uniforms in declaration order.
inline constexpr qzxglshader_uniformdecl qzxglshader_kRunwayUniforms[] = {
    {"qz_terrain_object_global_east", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
    {"qz_terrain_object_global_north", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
    {"qz_terrain_object_wg_position_scale", qzxglshader_description::kTypeVec4, 1,
     qzxglshader_description::kStageVertex},
    {"qz_terrain_texture_wg_base_and_size", qzxglshader_description::kTypeVec4, 1,
     qzxglshader_description::kStageVertex},
    {"world_matrix_orientation", qzxglshader_description::kTypeMat3, 1, qzxglshader_description::kStageVertex},
    {"base_color", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageFragment},
    {"terrain_texture_info", qzxglshader_description::kTypeVec4, 128, qzxglshader_description::kStageFragment},
};

// The runway without texture coordinates has no base colour.
inline constexpr qzxglshader_uniformdecl qzxglshader_kRunwayUniformsNoBaseColor[] = {
    qzxglshader_kRunwayUniforms[0], qzxglshader_kRunwayUniforms[1], qzxglshader_kRunwayUniforms[2],
    qzxglshader_kRunwayUniforms[3], qzxglshader_kRunwayUniforms[4], qzxglshader_kRunwayUniforms[6],
};

// The tree tile uniforms; the depth form has no maximum visibility.
inline constexpr qzxglshader_uniformdecl qzxglshader_kTreeUniforms[] = {
    {"tree_tile_world_matrix", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
    {"tree_tile_center_global_up", qzxglshader_description::kTypeVec3, 1, qzxglshader_description::kStageVertex},
    {"tree_maximum_visibility", qzxglshader_description::kTypeFloat, 1, qzxglshader_description::kStageVertex},
    {"tree_tile_data_base", qzxglshader_description::kTypeInt, 1, qzxglshader_description::kStageVertex},
};

inline constexpr qzxglshader_uniformdecl qzxglshader_kTreeDepthUniforms[] = {
    qzxglshader_kTreeUniforms[0],
    qzxglshader_kTreeUniforms[1],
    qzxglshader_kTreeUniforms[3],
};

inline constexpr qzxglshader_inputdecl qzxglshader_kTreeInputs[] = {{0, 3}, {4, 2}};

// Every tree view reads its trees at most this far (metres).
inline constexpr double qzxglshader_kTreeMaximumVisibility = 5000.0;

// A variant's shader name and defines, in order; unused defines empty.
struct qzxglshader_variantchoice
{
    const char* name = "";
    qzxglshader_literal define1 = "";
    qzxglshader_literal define2 = "";
    qzxglshader_literal define3 = "";
};

// The requested normal-map flag when the renderer can sample the normal texture (13), else false.
bool qzxglshader_EffectiveNormalMap(bool normalMap);

qzxglshader_variantchoice qzxglshader_TerrainBldgChoice(int32_t variant);
qzxglshader_variantchoice qzxglshader_TerrainBldgBaChoice(int32_t variant);
qzxglshader_variantchoice qzxglshader_TerrainObjCdddChoice();

// The building samplers of a variant (the ba form has no normal map); fills out and returns the used part.
std::span<const qzxglshader_samplerdecl> qzxglshader_TerrainBldgSamplers(int32_t variant, bool withNormalMap,
                                                                         std::span<qzxglshader_samplerdecl, 8> out);

// 28 and 29 (tree data buffers) or 30 and 31 (2D tree data), then the tree images 32; all read in both stages.
std::span<const qzxglshader_samplerdecl> qzxglshader_TreeSamplers(bool treeData2D);

// The tree writers: a fresh set of three bindings by position (0, 1, 2: the back end feeds them to the samplers in
// index order), then the tile uniforms; the visibility, at index 2, only when withVisibility.
void qzxglshader_WriteTreeDraw(qzxglshader& shader, qztexture* position, qztexture* other, qztexture* images,
                               const qzmatrix4d& tileWorldMatrix, const qzvector3d& tileCenterGlobalUp,
                               int32_t tileDataBase, bool withVisibility);
