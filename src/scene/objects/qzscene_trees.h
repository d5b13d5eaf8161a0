#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "world/qzscenery_scene.h"
#include "xgl/shaders/object/qzxglshader_object_tree.h"
#include "xgl/shaders/object/qzxglshader_object_tree_depth.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzcamera;
class qzrenderer_state;

// One plant type of the scenery: its texture variations are consecutive layers of the plant texture array from
// first_layer on, one per size.
struct qzplant_type
{
    uint64_t name_hash = 0; // qzstringhash of the name
    qzstring name;
    int32_t first_layer = 0;
    qzlist<float> sizes; // m, one per variation in file order
    uint32_t mass_flag = 0;
};

// One square tile of the scenery's plants: their box, the sphere the passes cull by and where its plants start in
// the tree data.
struct qztree_tile
{
    qzvector3d box_min;
    qzvector3d box_max;
    qzvector3d centre; // the middle of the box
    qzvector3d up{0.0, 0.0, 1.0};
    double radius = 0.0; // m, half the box diagonal
    uint32_t plant_count = 0;
    int32_t first_tree_index = 0; // of its first plant in the tree data
    qzlist<qzscenery_plantinstance> plants;
};

// The tree data of all tiles, one texel per plant in tile order: rg 32-bit floats (position relative to the tile
// centre) and rgba 16-bit floats (height above the centre, height, rotation, layer).
struct qztree_texels
{
    qzlist<float> position; // two floats a plant
    qzlist<uint16_t> other; // four halves a plant
    uint32_t plants = 0;
    uint32_t largest_tile = 0; // plants of the fullest tile
};

// The scenery's plants as textured cross-quads in tiles that each pass culls and draws: the colour passes and the
// shadow depth pass ask which tiles their camera sees, then draw those. Made by the scenery load, owned by the
// scene; render thread.
class qzscene_trees
{
public:
    static constexpr int32_t kGridSize = 400;    // m, edge of a tile
    static constexpr uint32_t kDataWidth = 2048; // texels a row of the tree data
    static constexpr uint64_t kMaxTextures = 128;
    static constexpr float kMaximumVisibility = 5000.0f; // m

    qzscene_trees();
    ~qzscene_trees();
    qzscene_trees(const qzscene_trees&) = delete;
    qzscene_trees& operator=(const qzscene_trees&) = delete;

    // Frees the plant types, tiles, textures, buffers and shaders.
    void Release();

    // Groups the folder's files "plant_<type>_??_<size>_color.ttx" into plant types and packs them into the
    // plant texture array. True when the array was made.
    bool LoadPlantTextures(const qzstring_path& folder);
    // Tiles, tree data textures and the shared cross-quad buffer of the plants. 1, or -3 when the tree shaders
    // cannot be loaded.
    int32_t BuildTreeData(const qzlist<qzscenery_plantinstance>& plants);

    // Empties the visible-tile list, then appends every tile whose sphere lies in the camera's frustum (rebuilt
    // first when stale). True when any tile is visible.
    bool CollectVisibleTiles(qzcamera& camera);
    // Draws the visible tiles; pass 2 is the shadow depth pass, any other a colour pass. tilesDrawn and plantsDrawn
    // receive what was drawn.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, int32_t pass, int32_t& tilesDrawn, uint32_t& plantsDrawn);

    // The type of the name hash, or null.
    const qzplant_type* FindType(uint64_t nameHash) const;

    // The parts of a plant texture's file name: the type name and the size (m, 0.1 to 100) and mass flag. False
    // when the name has no type.
    static bool ParseFileName(const std::string& fileName, std::string& typeName, float& size, uint32_t& massFlag);
    // A float as a 16-bit float by truncation; magnitudes beyond the largest half clamp to it.
    static uint16_t ToHalf(float value);
    // Appends the plants' tiles of gridSize metres, non-empty ones only, rows of increasing y, within a row
    // increasing x. Plants with a non-finite position are left out (logged).
    static void SubdivideIntoTiles(const qzlist<qzscenery_plantinstance>& plants, int32_t gridSize, const char* name,
                                   qzlist<qztree_tile>& out);
    // Fills each tile's centre, radius and first tree index, and the texels of all plants in tile order.
    static void FillTreeData(qzlist<qztree_tile>& tileList, qztree_texels& texels);
    // Indices of plants cross-quads: strips with restarts (10 a plant, one fewer in all) or triangles (12).
    static qzlist<uint32_t> BuildIndices(uint32_t plants, bool strips);
    // Indices that draw n plants of a tile.
    uint32_t GetTileIndexCount(uint32_t plants) const;

    qzlist<qztree_tile> tiles;
    qzlist<uint32_t> visible_tiles; // indices into tiles, in tile order
    int32_t grid_size = 0;
    uint8_t primitive_mode = 2; // 2 triangle strips with restarts, 1 triangles
    int32_t indices_per_tree = 10;
    qztexture_ref plant_texture_array;
    qzrenderer_mesh tree_mesh;
    std::unique_ptr<qzxglshader_object_tree> colour_shader;
    std::unique_ptr<qzxglshader_object_tree_depth> depth_shader;
    std::unique_ptr<qzrenderer_commandbuffer> commands;
    qztexture_ref tree_data_position;
    qztexture_ref tree_data_other;
    qzlist<qzplant_type> plant_types;
};
