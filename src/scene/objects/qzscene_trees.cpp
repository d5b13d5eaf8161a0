/*
 * Draws the scenery's plants as crossed quads, tile by tile, from data kept in textures.
 * LoadPlantTextures packs the plant pictures into one texture array; BuildTreeData groups the
 * plants into tiles, writes each plant's position and values as texels and builds one mesh large
 * enough for the fullest tile. For each view CollectVisibleTiles picks the tiles in the frustum,
 * and Draw then draws these, telling the shader where the tile's first plant stands in the data
 * textures. The order of tiles and plants must therefore stay as it was when the texels were
 * filled.
 */
#include "scene/objects/qzscene_trees.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/qzscene_bounds.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace
{
constexpr int32_t kTreeTypeRg32f = 4;
constexpr int32_t kTreeTypeRgba16f = 9;
constexpr int32_t kTreeTarget2d = 0;
constexpr int32_t kTreeTarget2dArray = 3;
constexpr float kTreeArrayAnisotropy = 16.0f;
constexpr uint8_t kTreeStrips = 2;
constexpr uint8_t kTreeTriangles = 1;
constexpr uint32_t kTreeRestart = 0xFFFFFFFFu;
constexpr int32_t kTreeDepthPass = 2;
constexpr float kTreeOffset = -2.0f;

// Plant textures are read from memory into the array and never uploaded on their own.
qztexture_loadoptions TreeSourceOptions()
{
    qztexture_loadoptions options = qztexture_loadoptions::KeepPixels();
    options.mipmapped = false;
    return options;
}

std::string TreeText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

qzstring TreeString(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Levels the array's layer size has down to 1 x 1, two fewer for the ETC types.
int32_t TreeLevelCount(int32_t width, int32_t height, int32_t type)
{
    // A 512 x 256 layer halves nine times to reach 1 x 1, which makes 10 levels, or 8 for types 20
    // to 22. The shorter side stays at 1 once it gets there.
    int32_t levels = 1;
    while (width > 1 || height > 1)
    {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    if (type >= 20 && type <= 22)
    {
        levels = std::max(levels - 2, 1);
    }
    return levels;
}

// Level by level, each texture's level of the layer size (or the first one not larger) in list order. A
// texture's walk never leaves its own data: a level it lacks is left zero.
qzlist<uint8_t> PackPlantLevels(const qzlist<qztexture_ref>& sources, int32_t width, int32_t height, int32_t type,
                                int32_t levels)
{
    qzlist<uint8_t> packed;
    for (int32_t level = 0; level < levels; ++level)
    {
        const int32_t levelWidth = std::max(1, width >> level);
        const int32_t levelHeight = std::max(1, height >> level);
        const uint64_t size = qztexture_GetImageSize64(levelWidth, levelHeight, type);
        for (const qztexture_ref& source : sources)
        {
            const qztexture& texture = *source.Get();
            int32_t w = texture.width;
            int32_t h = texture.height;
            uint64_t offset = 0;
            // Adds up the bytes of the levels that are too large for this layer. A 2048 x 1024
            // source for a 512 x 256 layer skips two levels, so its data is taken from the third.
            while (w > levelWidth || h > levelHeight)
            {
                offset += qztexture_GetImageSize64(w, h, texture.type);
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
            const uint64_t start = packed.count;
            packed.Resize(start + size, 0);
            // The copy is cut to what the source still has, while the room made for it stays full
            // size, so later textures keep their place in the level.
            const uint64_t available = offset < texture.pixel_data.count ? texture.pixel_data.count - offset : 0;
            const uint64_t copied = std::min(size, available);
            if (copied != 0)
            {
                std::memcpy(packed.data + start, texture.pixel_data.data + offset, copied);
            }
        }
    }
    return packed;
}

// The trunc of a division, as a whole number of grid cells from the origin; never a negative zero.
double TreeCell(double value, double grid)
{
    return std::trunc(value / grid) + 0.0;
}
} // namespace

qzscene_trees::qzscene_trees()
    : colour_shader(std::make_unique<qzxglshader_object_tree>(true))
    , depth_shader(std::make_unique<qzxglshader_object_tree_depth>(true))
    , commands(std::make_unique<qzrenderer_commandbuffer>(qzstring_u8("cb_temp")))
{
}

qzscene_trees::~qzscene_trees()
{
    Release();
}

// Also drops the shaders, which are made only in the constructor: after this BuildTreeData returns
// -3 and Draw returns at once, so the object cannot be filled again.
void qzscene_trees::Release()
{
    plant_types.FreeAll();
    tree_data_position.Release();
    tree_data_other.Release();
    commands.reset();
    colour_shader.reset();
    depth_shader.reset();
    tree_mesh.Reset();
    plant_texture_array.Release();
    visible_tiles.FreeAll();
    tiles.FreeAll();
}

// Searches by hash alone. The pointer leads into plant_types and holds only until that list
// changes; null means no such type.
const qzplant_type* qzscene_trees::FindType(uint64_t nameHash) const
{
    for (const qzplant_type& type : plant_types)
    {
        if (type.name_hash == nameHash)
        {
            return &type;
        }
    }
    return nullptr;
}

// Cuts the type name from between the first two underscores and reads the rest by its distance
// from the last one. plant_birch_07_1250_color.ttx gives birch, a size of 12.5 from the digits
// 1250, and a mass flag of 1, because the character seven places before the last underscore is 0.
// False means there is no type name; a size that cannot be read is no failure.
bool qzscene_trees::ParseFileName(const std::string& fileName, std::string& typeName, float& size, uint32_t& massFlag)
{
    const size_t first = fileName.find('_');
    if (first == std::string::npos)
    {
        return false;
    }
    const size_t second = fileName.find('_', first + 1);
    if (second == std::string::npos || second == first + 1)
    {
        return false;
    }
    typeName = fileName.substr(first + 1, second - first - 1);
    const size_t last = fileName.rfind('_');
    // The four size digits stand right before the last '_', the mass character seven places before it.
    double value = 0.0;
    bool number = last >= 4;
    if (number)
    {
        int digits = 0;
        for (size_t i = last - 4; i < last; ++i)
        {
            const char c = fileName[i];
            if (c < '0' || c > '9')
            {
                number = false;
                break;
            }
            value = value * 10.0 + double(c - '0');
            ++digits;
        }
        number = number && digits == 4;
    }
    // The digits are hundredths: 9999 gives 99.99. Unreadable digits and 0000 both end up at the
    // lower limit of 0.1.
    size = number ? std::clamp(float(value * 0.01), 0.1f, 100.0f) : 0.1f;
    massFlag = last >= 7 && fileName[last - 7] == '0' ? 1u : 0u;
    return true;
}

// Reads the plant textures of a folder, groups them into types and packs them into the array. An
// unsuitable file is skipped, and only accepted ones get a layer number, so the layers have no
// gaps. With no matching file the existing types stay as they are; otherwise they are cleared
// before loading starts.
bool qzscene_trees::LoadPlantTextures(const qzstring_path& folder)
{
    qzlist<qzstring_u8> names;
    qzsysfile_ListFiles(names, folder, qzstring_path("plant_*_??_????_color.ttx"), true, true);
    if (names.count == 0)
    {
        return false;
    }
    plant_types.Clear();
    qzlist<qztexture_ref> sources;
    sources.Reserve(kMaxTextures);
    int32_t smallestWidth = 2048;
    int32_t smallestHeight = 1024;
    int32_t arrayType = -1;
    for (const qzstring_u8& name : names)
    {
        const std::string fileName = TreeText(name);
        std::string typeName;
        float size = 0.1f;
        uint32_t massFlag = 0;
        if (!ParseFileName(fileName, typeName, size, massFlag))
        {
            continue;
        }
        if (sources.count >= kMaxTextures)
        {
            qzsysdebug::Debug(true, "qzscene_trees", "(plant texture '%s' left out: more than %u plant textures)\n",
                              name, uint32_t(kMaxTextures));
            continue;
        }
        qztexture_ref texture = qztexturecache::LoadTexture(folder.ConcatBytes(name), TreeSourceOptions());
        if (!texture)
        {
            continue;
        }
        const qztexture& t = *texture.Get();
        // Each picture holds two square halves side by side, one for each of a plant's crossed
        // quads, hence twice as wide as high.
        if (t.width != 2 * t.height || t.height < 1)
        {
            qzsysdebug::Debug(true, "qzscene_trees", "(plant texture '%s' has wrong size(%ux%u) or type(%u))\n", name,
                              uint32_t(t.width), uint32_t(t.height), uint32_t(t.type));
            continue;
        }
        // One array holds one pixel format, and each source gives every level the array takes.
        if (arrayType >= 0 && t.type != arrayType)
        {
            qzsysdebug::Debug(true, "qzscene_trees", "(plant texture '%s' has type %u, not the type %u of the first)\n",
                              name, uint32_t(t.type), uint32_t(arrayType));
            continue;
        }
        if (t.pixel_data.count < qztexture_GetDataSize64(t.width, t.height, t.type, true))
        {
            qzsysdebug::Debug(true, "qzscene_trees", "(plant texture '%s' lacks mip levels)\n", name);
            continue;
        }
        arrayType = t.type;
        smallestWidth = std::min(smallestWidth, t.width);
        smallestHeight = std::min(smallestHeight, t.height);
        sources.PushBack(texture);
        const int32_t layer = int32_t(sources.count) - 1;
        qzplant_type* found = nullptr;
        for (qzplant_type& type : plant_types)
        {
            if (TreeText(qzstring_u8::ConstructFromString(type.name)) == typeName)
            {
                found = &type;
                break;
            }
        }
        if (found != nullptr)
        {
            // FindPlantType reports a type as its first layer and a count, so the layers of one
            // type must be adjacent. That needs its files to follow one another in the list.
            found->sizes.PushBack(size);
            continue;
        }
        qzplant_type type;
        type.name_hash = qzstringhash::FromBytes(typeName.data(), typeName.size()).value;
        type.name = TreeString(typeName);
        type.first_layer = layer;
        type.sizes.PushBack(size);
        // Comes from the type's first file; later variations add only their size.
        type.mass_flag = massFlag;
        plant_types.PushBack(std::move(type));
    }
    if (plant_types.count == 0)
    {
        qzsysdebug::Debug(true, "qzscene_trees", "WARNING:  no plant types found\n");
        return false;
    }
    for (const qzplant_type& type : plant_types)
    {
        qzsysdebug::Debug(false, "qzscene_trees", "plant type = '%s'  variations=%u  fi=%u  masstypes=%u  size=",
                          qzstring_u8::ConstructFromString(type.name), uint32_t(type.sizes.count),
                          uint32_t(type.first_layer), type.mass_flag);
        for (const float size : type.sizes)
        {
            qzsysdebug::Debug(false, "qzscene_trees", "(%.2f)  ", double(size));
        }
        qzsysdebug::Debug(false, "qzscene_trees", "\n");
    }
    // Since all accepted textures are twice as wide as high, the smallest width and height belong
    // together. If the smallest is 1024 wide or more the layers are 512 x 256; a single 256 x 128
    // file brings every layer down to its size.
    const int32_t width = smallestWidth >= 1024 ? 512 : smallestWidth;
    const int32_t height = smallestWidth >= 1024 ? 256 : smallestHeight;
    const int32_t levels = TreeLevelCount(width, height, arrayType);
    const qzlist<uint8_t> packed = PackPlantLevels(sources, width, height, arrayType, levels);
    plant_texture_array = qztexturecache::CreateTexture(qzstring_path("qzterrain::plant_texture_array"), arrayType,
                                                        kTreeTarget2dArray, width, height, int32_t(sources.count),
                                                        &packed, false, 1, 1, 0, kTreeArrayAnisotropy, true, false);
    sources.FreeAll();
    return bool(plant_texture_array);
}

// Converts to a 16-bit float by moving the exponent to its new bias and cutting the mantissa to
// ten bits without rounding. 1.0 has exponent 127, which becomes 15 and gives 0x3C00.
uint16_t qzscene_trees::ToHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    if (std::isnan(value))
    {
        return uint16_t(sign | 0x7E00u);
    }
    // Beyond the largest half the exponent would wrap: clamp to it.
    if (std::fabs(value) >= 65504.0f)
    {
        return uint16_t(sign | 0x7BFFu);
    }
    const int32_t exponent = int32_t((bits >> 23) & 0xFFu);
    if (exponent <= 112)
    {
        // Anything smaller than 1/16384 has no normal half and becomes a zero that keeps its sign.
        return sign;
    }
    return uint16_t(sign | uint16_t((exponent - 112) << 10) | uint16_t((bits >> 13) & 0x3FFu));
}

// Sorts the plants into square cells of gridSize and appends one tile for each cell that has
// plants, with a box drawn tightly round them. Plants whose position is not finite are counted and
// left out, since they would spoil the extent and the cell numbers.
void qzscene_trees::SubdivideIntoTiles(const qzlist<qzscenery_plantinstance>& plants, int32_t gridSize,
                                       const char* name, qzlist<qztree_tile>& out)
{
    qzlist<qzscenery_plantinstance> kept;
    kept.Reserve(plants.count);
    uint32_t skipped = 0;
    for (const qzscenery_plantinstance& p : plants)
    {
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            kept.PushBack(p);
        }
        else
        {
            ++skipped;
        }
    }
    if (skipped != 0)
    {
        qzsysdebug::Debug(true, "qzscene_trees", "(%u %s left out: position not finite)\n", skipped, name);
    }
    if (kept.count == 0)
    {
        return;
    }
    qzvector3d low{kept[0].x, kept[0].y, kept[0].z};
    qzvector3d high = low;
    for (const qzscenery_plantinstance& p : kept)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const double g = double(gridSize);
    // Plants that fit into one cell's size stay together, whereas the grid lines could have cut
    // them into as many as four tiles.
    if (high.x - low.x <= g && high.y - low.y <= g)
    {
        qztree_tile tile;
        tile.box_min = low;
        tile.box_max = high;
        tile.plants.Assign(kept);
        tile.plant_count = uint32_t(kept.count);
        out.PushBack(std::move(tile));
        return;
    }
    // One cell is taken off before cutting toward zero, so the origin never lies above the lowest
    // plant and no cell number is negative. With g = 1000 and a lowest x of -300, -1.3 is cut to
    // -1 and x0 is -1000; that plant is 700 from the origin and falls into cell 0.
    const double x0 = g * TreeCell(low.x - g, g);
    const double x1 = g * TreeCell(high.x + g, g);
    const double y0 = g * TreeCell(low.y - g, g);
    const double y1 = g * TreeCell(high.y + g, g);
    const double nx = (x1 - x0) / g + 1.0;
    const double ny = (y1 - y0) / g + 1.0;
    qzsysdebug::Debug(false, "qzscene_trees",
                      "  subdividing %u %s with coverage (%.0f-%.0f) (%.0f-%.0f) -> num_tiles=%.0fx%.0f  gridsize=%u",
                      uint32_t(kept.count), name, x0, x1, y0, y1, nx, ny, uint32_t(gridSize));
    // Only the cells that hold plants exist, keyed (row, column): the map's order is the grid's order.
    std::map<std::pair<int64_t, int64_t>, qztree_tile> cells;
    for (const qzscenery_plantinstance& p : kept)
    {
        const std::pair<int64_t, int64_t> key{int64_t(TreeCell(p.y - y0, g)), int64_t(TreeCell(p.x - x0, g))};
        auto [it, added] = cells.try_emplace(key);
        qztree_tile& tile = it->second;
        if (added)
        {
            tile.box_min = {p.x, p.y, p.z};
            tile.box_max = tile.box_min;
        }
        tile.box_min = {std::min(tile.box_min.x, p.x), std::min(tile.box_min.y, p.y), std::min(tile.box_min.z, p.z)};
        tile.box_max = {std::max(tile.box_max.x, p.x), std::max(tile.box_max.y, p.y), std::max(tile.box_max.z, p.z)};
        tile.plants.PushBack(p);
        ++tile.plant_count;
    }
    for (auto& cell : cells)
    {
        out.PushBack(std::move(cell.second));
    }
    qzsysdebug::Debug(false, "qzscene_trees", " -> %u objects in a total of %u tiles\n", uint32_t(kept.count),
                      uint32_t(cells.size()));
}

// Writes the plants tile after tile, so that each tile owns one run of texels. Tiles of 3 and 5
// plants begin at 0 and 3 and set largest_tile to 5. Positions are stored relative to the tile's
// centre, which keeps them small; whole scenery coordinates would lose precision as float and half
// values.
void qzscene_trees::FillTreeData(qzlist<qztree_tile>& tileList, qztree_texels& texels)
{
    texels.position.Clear();
    texels.other.Clear();
    texels.plants = 0;
    texels.largest_tile = 0;
    for (qztree_tile& tile : tileList)
    {
        tile.centre = {(tile.box_min.x + tile.box_max.x) * 0.5, (tile.box_min.y + tile.box_max.y) * 0.5,
                       (tile.box_min.z + tile.box_max.z) * 0.5};
        tile.up = {0.0, 0.0, 1.0};
        const double dx = tile.box_max.x - tile.box_min.x;
        const double dy = tile.box_max.y - tile.box_min.y;
        const double dz = tile.box_max.z - tile.box_min.z;
        tile.radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
        tile.first_tree_index = int32_t(texels.plants);
        tile.plant_count = uint32_t(tile.plants.count);
        for (const qzscenery_plantinstance& p : tile.plants)
        {
            texels.position.PushBack(float(p.x - tile.centre.x));
            texels.position.PushBack(float(p.y - tile.centre.y));
            texels.other.PushBack(ToHalf(float(p.z - tile.centre.z)));
            texels.other.PushBack(ToHalf(p.height));
            texels.other.PushBack(ToHalf(p.rotation));
            texels.other.PushBack(ToHalf(float(p.variation)));
            ++texels.plants;
        }
        texels.largest_tile = std::max(texels.largest_tile, tile.plant_count);
    }
}

// Numbers eight vertices for each plant, four for each of its two quads. As strips a plant takes 4
// + 4 indices with a restart between them, and one more restart goes before every plant but the
// first; as triangles it takes 12. Two plants give 19 or 24 indices.
qzlist<uint32_t> qzscene_trees::BuildIndices(uint32_t plants, bool strips)
{
    qzlist<uint32_t> indices;
    indices.Reserve(uint64_t(plants) * 12);
    for (uint32_t t = 0; t < plants; ++t)
    {
        const uint32_t v = 8 * t;
        if (strips)
        {
            if (t != 0)
            {
                indices.PushBack(kTreeRestart);
            }
            for (const uint32_t i : {0u, 1u, 2u, 3u})
            {
                indices.PushBack(v + i);
            }
            indices.PushBack(kTreeRestart);
            for (const uint32_t i : {4u, 5u, 6u, 7u})
            {
                indices.PushBack(v + i);
            }
        }
        else
        {
            for (const uint32_t i : {0u, 1u, 2u, 1u, 2u, 3u, 4u, 5u, 6u, 5u, 6u, 7u})
            {
                indices.PushBack(v + i);
            }
        }
    }
    return indices;
}

// Counts the indices of the first plants in the shared mesh. Strips have no restart after the last
// plant, hence one less: 3 plants take 10 * 3 - 1 = 29 indices, against 36 as triangles. The test
// for 0 keeps the subtraction from wrapping round.
uint32_t qzscene_trees::GetTileIndexCount(uint32_t plants) const
{
    const uint32_t count = uint32_t(indices_per_tree) * plants;
    return primitive_mode == kTreeStrips && count != 0 ? count - 1 : count;
}

// Makes the tiles, data textures and mesh for a plant list. Returns -3 when a shader is gone or
// fails to load, and 1 otherwise; without a renderer it stops after the tiles and texels and still
// returns 1.
int32_t qzscene_trees::BuildTreeData(const qzlist<qzscenery_plantinstance>& plants)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const bool restart = renderer != nullptr && renderer->gl_HasPrimitiveRestart();
    // Both values are kept for Draw, since GetTileIndexCount must count in the same form that
    // BuildIndices wrote.
    primitive_mode = restart ? kTreeStrips : kTreeTriangles;
    indices_per_tree = restart ? 10 : 12;
    if (colour_shader == nullptr || depth_shader == nullptr)
    {
        return -3;
    }
    if (colour_shader->GetProgram().GetId() < 0)
    {
        colour_shader->Load();
        depth_shader->Load();
    }
    if (colour_shader->GetProgram().GetId() < 0 || depth_shader->GetProgram().GetId() < 0)
    {
        return -3;
    }
    grid_size = kGridSize;
    SubdivideIntoTiles(plants, grid_size, "tree", tiles);
    qztree_texels texels;
    FillTreeData(tiles, texels);
    if (renderer == nullptr)
    {
        return 1;
    }
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), commands.get(), true);
    // If the width were 1000, 2500 plants would take 3 rows of 1000 with the last 500 texels zero,
    // while 300 plants would take a single row with 300 used. The + 1 gives at least one row, and
    // a spare one when the plants fill their rows exactly.
    const uint32_t rows = texels.plants / kDataWidth + 1;
    const uint32_t used = std::min(texels.plants, kDataWidth);
    tree_data_position =
        qztexturecache::CreateTexture(qzstring_path("tree_data_2d_position"), kTreeTypeRg32f, kTreeTarget2d,
                                      int32_t(kDataWidth), int32_t(rows), 1, nullptr, true, 1, 1, 1, 0.0f, true, true);
    tree_data_other =
        qztexturecache::CreateTexture(qzstring_path("tree_data_2d_other"), kTreeTypeRgba16f, kTreeTarget2d,
                                      int32_t(kDataWidth), int32_t(rows), 1, nullptr, true, 1, 1, 1, 0.0f, true, true);
    renderer->ProcessPendingTextures(renderer->GetSharedObject(), ctx);
    const uint64_t texelCount = uint64_t(used) * rows;
    texels.position.Resize(texelCount * 2, 0.0f);
    texels.other.Resize(texelCount * 4, 0);
    if (tree_data_position && tree_data_other)
    {
        renderer->gl_TextureUpdateRegion(ctx, *tree_data_position.Get(), texels.position.data, 0, 0, int32_t(used),
                                         int32_t(rows));
        renderer->gl_TextureUpdateRegion(ctx, *tree_data_other.Get(), texels.other.data, 0, 0, int32_t(used),
                                         int32_t(rows));
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    // A texel takes 8 bytes in each of the two textures, so 65536 texels make one megabyte.
    qzsysdebug::Debug(false, "qzscene_trees", "  tex2dmem=%uMB\n", uint32_t(uint64_t(kDataWidth) * rows / 65536));

    // x, y, z, u and v of one plant: four corners in the plane y = 0 with the left half of the
    // picture, then four in the plane x = 0 with the right half. The plant is one unit wide and
    // high, and v runs from 1 at the foot to 0 at the top.
    static const float kCorners[8][5] = {{-0.5f, 0.0f, 0.0f, 0.0f, 1.0f}, {-0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
                                         {0.5f, 0.0f, 0.0f, 0.5f, 1.0f},  {0.5f, 0.0f, 1.0f, 0.5f, 0.0f},
                                         {0.0f, -0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, -0.5f, 1.0f, 0.5f, 0.0f},
                                         {0.0f, 0.5f, 0.0f, 1.0f, 1.0f},  {0.0f, 0.5f, 1.0f, 1.0f, 0.0f}};
    qzlist<uint8_t> vertices;
    // Every plant gets the same eight corners, so only its vertex numbers, from 8 * t, set it
    // apart. One mesh for the fullest tile serves all tiles, as a smaller tile draws just its
    // beginning.
    vertices.Resize(uint64_t(texels.largest_tile) * sizeof(kCorners));
    for (uint32_t t = 0; t < texels.largest_tile; ++t)
    {
        std::memcpy(vertices.data + uint64_t(t) * sizeof(kCorners), kCorners, sizeof(kCorners));
    }
    const qzlist<uint32_t> indices = BuildIndices(texels.largest_tile, restart);
    const uint32_t vertexCount = texels.largest_tile * 8;
    qzsysdebug::Debug(false, "qzscene_trees", "  numtiles=%u  treenv=%d  treevbsize=%dkB\n", uint32_t(tiles.count),
                      int32_t(vertexCount), int32_t(vertices.count / 1024));
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // qz_Vertex
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // qz_TexCoord0
    format.Finish();
    if (vertexCount != 0)
    {
        renderer->gl_MeshCreateIndexed(renderer->GetSharedObject(), qzstring_u8("vb_trees"), tree_mesh, vertices,
                                       format, primitive_mode, indices);
    }
    return 1;
}

// Fills visible_tiles with positions in tiles and returns whether there are any. The list must be
// collected again for another camera or after the tiles change.
bool qzscene_trees::CollectVisibleTiles(qzcamera& camera)
{
    visible_tiles.Clear();
    qzscene_bounds::RefreshFrustum(camera);
    for (uint64_t i = 0; i < tiles.count; ++i)
    {
        if (camera.frustum.IsSphereInside(tiles[i].centre, tiles[i].radius))
        {
            visible_tiles.PushBack(uint32_t(i));
        }
    }
    return visible_tiles.count != 0;
}

// Draws the tiles of the last CollectVisibleTiles call without testing them again, so camera
// should be the one they were collected for. Both counts are zeroed before the early return, so a
// caller never reads old values.
void qzscene_trees::Draw(qzrenderer_state* ctx, const qzcamera& camera, int32_t pass, int32_t& tilesDrawn,
                         uint32_t& plantsDrawn)
{
    tilesDrawn = 0;
    plantsDrawn = 0;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || ctx == nullptr || colour_shader == nullptr || depth_shader == nullptr)
    {
        return;
    }
    // Both the view and the shadow depth passes draw between these markers.
    qzscene_debugmarker::Begin("qzscene drawtrees begin");
    // Tiles are drawn relative to the camera, so the view keeps its rotation only.
    qzmatrix4d view = camera.view;
    view.m[12] = 0.0;
    view.m[13] = 0.0;
    view.m[14] = 0.0;
    ctx->SetModelviewMatrix(view);
    const bool depthPass = pass == kTreeDepthPass;
    qzrenderer_blendstate blend;
    // Alpha to coverage works in any draw order, so the tiles need no sorting by distance. The
    // depth pass goes without it.
    blend.blend_enabled = 0;
    blend.alpha_to_coverage = depthPass ? 0 : 1;
    renderer->gl_PipelineStateSetParts(ctx, blend, 0, false, false, 0);
    // A negative offset pulls toward the viewer only where a smaller depth is nearer; with
    // reversed depth it would push away.
    const bool offset = !depthPass && !renderer->IsDepthReversed();
    if (offset)
    {
        renderer->gl_PolygonOffsetEnable(ctx, kTreeOffset, kTreeOffset);
    }
    for (const uint32_t index : visible_tiles)
    {
        const qztree_tile& tile = tiles[index];
        // The difference is taken in double precision, so that large world coordinates cancel out
        // before the shader gets them.
        const double dx = tile.centre.x - camera.position.x;
        const double dy = tile.centre.y - camera.position.y;
        const double dz = tile.centre.z - camera.position.z;
        // Written row by row: the last column and the last row both carry the offset; the shaders take the
        // translation from the last column.
        qzmatrix4d matrix;
        const double rows[16] = {1.0, 0.0, 0.0, dx, 0.0, 1.0, 0.0, dy, 0.0, 0.0, 1.0, 0.0, dx, dy, dz, 1.0};
        std::memcpy(matrix.m, rows, sizeof(rows));
        if (depthPass)
        {
            // The uniforms are written anew before each tile's draw: the mesh is the same for all,
            // and the matrix and first_tree_index say which plants it shows and where.
            depth_shader->WriteDrawUniforms(tree_data_position.Get(), tree_data_other.Get(), plant_texture_array.Get(),
                                            matrix, tile.up, tile.first_tree_index);
            renderer->gl_DrawMesh(ctx, *depth_shader, tree_mesh, GetTileIndexCount(tile.plant_count), 0);
        }
        else
        {
            colour_shader->WriteDrawUniforms(tree_data_position.Get(), tree_data_other.Get(), plant_texture_array.Get(),
                                             matrix, tile.up, tile.first_tree_index);
            renderer->gl_DrawMesh(ctx, *colour_shader, tree_mesh, GetTileIndexCount(tile.plant_count), 0);
        }
        plantsDrawn += tile.plant_count;
    }
    if (!depthPass)
    {
        renderer->gl_PolygonOffsetDisable(ctx);
    }
    tilesDrawn = int32_t(visible_tiles.count);
    qzscene_debugmarker::End("qzscene drawtrees end");
}
