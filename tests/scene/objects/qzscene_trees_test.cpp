/*
 * Checks the path from plant texture files to a texture array with plant types, and from plant
 * positions to tiles, data textures, indices and draw calls. The texture tests write small files
 * into a temporary folder, load them and compare types, layers and log lines. The plant tests call
 * the tiling and packing steps one by one, then BuildTreeData and Draw as a whole against
 * recording renderers. A plant's layer comes from the sorted file order and its texel from the
 * tile order, so much of what is checked here is order.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/qzscene_treestesting.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturevalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A plant texture file of the type text and size; with fullChain its data holds every level, else the top one.
void WritePlantTexture(const std::filesystem::path& folder, const std::string& name, const char* typeText, int32_t type,
                       int32_t width, int32_t height, bool fullChain)
{
    qztexturevalue value;
    value.type = qzstring_u8::ConstructFromCString(typeText);
    value.width = width;
    value.height = height;
    value.depth = 1;
    // The level count follows the data: without the full chain the file honestly declares one
    // level, which the loader must then refuse.
    value.nummipmap = fullChain ? qztexture_GetLevelCount(width, height, type) : 1;
    const uint64_t bytes = qztexture_GetDataSize64(width, height, type, fullChain);
    value.data.Resize(bytes, 0);
    // Each level filled with its own byte, so a layer's level can be told from its source's.
    uint64_t offset = 0;
    // Walks the levels the way a mip chain shrinks, halving each side and stopping at 1, so 64x32
    // goes on to 2x1 and 1x1. Level 0 is filled with 1, level 1 with 2 and so on. When only the
    // top level is stored the loop ends after one turn.
    int32_t w = width;
    int32_t h = height;
    for (uint8_t level = 0; offset < bytes; ++level)
    {
        const uint64_t size = qztexture_GetImageSize64(w, h, type);
        // The second condition keeps the fill inside the buffer even if the level sizes did not
        // add up to the total.
        for (uint64_t i = 0; i < size && offset + i < bytes; ++i)
        {
            value.data[offset + i] = uint8_t(level + 1);
        }
        offset += size;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    qzlist<uint8_t> file;
    qz2file::WriteBinary(file, qztyped_pointer{&qztype::Get<qztexturevalue>(), &value});
    const std::string path = (folder / name).string();
    // A failed write is recorded as fatal but leaves only this helper, so the calling test goes on
    // to its own checks.
    ASSERT_TRUE(qzsysfile_WriteFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), file));
}

void WriteDxt5(const std::filesystem::path& folder, const std::string& name, int32_t width, int32_t height)
{
    WritePlantTexture(folder, name, "type_rgba_s3tc_dxt5", qztexture::kTypeRgbaS3tcDxt5, width, height, true);
}

// Adds the closing slash, so that a file name can be appended directly to the result.
qzstring_path FolderPath(const std::filesystem::path& folder)
{
    const std::string text = folder.string() + "/";
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

std::string TypeName(const qzplant_type& type)
{
    const qzstring_u8 name = qzstring_u8::ConstructFromString(type.name);
    return std::string(name.GetData(), name.GetLength());
}

// The fixed height 6, rotation 1 and variation 2 come back as the last three half floats of a
// plant in the tree data test. Changing them here means changing the values expected there.
qzscenery_plantinstance Plant(double x, double y, double z = 0.0)
{
    qzscenery_plantinstance plant;
    plant.x = x;
    plant.y = y;
    plant.z = z;
    plant.height = 6.0f;
    plant.rotation = 1.0f;
    plant.variation = 2;
    return plant;
}

// The renderer made current for the test's lifetime.
struct treerenderer : qztest_recordingrenderer
{
    // Tests declare the renderer before their qzscene_trees. Locals are destroyed in reverse
    // order, so the trees go while the renderer is still current.
    treerenderer() { qzrenderer::SetCurrent(this); }

    ~treerenderer() override { qzrenderer::SetCurrent(nullptr); }
};
} // namespace

// The four digits are hundredths: 0750 gives 7.5 and 9999 gives 99.99. The result never falls
// below 0.1, which catches both 0005, worth 0.05, and the unreadable ab12. A name with an empty
// type or too few parts is refused.
TEST(qzscene_trees, FileNamesGiveTypeSizeAndMassFlag)
{
    const struct
    {
        const char* file;
        bool parsed;
        const char* type;
        float size;
        uint32_t mass;
    } cases[] = {
        {"plant_oak_01_0500_color.ttx", true, "oak", 5.0f, 1},    {"plant_oak_01_0750_color.ttx", true, "oak", 7.5f, 1},
        {"plant_pine_10_1200_color.ttx", true, "pine", 12.0f, 0}, {"plant_oak_01_0005_color.ttx", true, "oak", 0.1f, 1},
        {"plant_oak_01_9999_color.ttx", true, "oak", 99.99f, 1},  {"plant_oak_01_ab12_color.ttx", true, "oak", 0.1f, 1},
        {"plant__01_0500_color.ttx", false, "", 0.0f, 0},         {"plant_oak", false, "", 0.0f, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string type;
        float size = 0.0f;
        // Starts at 7, which no case expects, so a parser that left the flag unwritten would fail.
        uint32_t mass = 7;
        ASSERT_EQ(qzscene_trees::ParseFileName(c.file, type, size, mass), c.parsed);
        if (c.parsed)
        {
            EXPECT_EQ(type, c.type);
            EXPECT_FLOAT_EQ(size, c.size);
            EXPECT_EQ(mass, c.mass);
        }
    }
}

// The closing zero byte is hashed even at length 0, so the first value is one FNV-1a step past the
// offset basis. A hash made without that byte would never match a stored type name.
TEST(qzscene_trees, NameHashIsFnv1aWithAClosingZeroByte)
{
    EXPECT_EQ(qzstringhash::FromBytes("", 0).value, 0xaf63bd4c8601b7dfull);
    EXPECT_EQ(qzstringhash::FromBytes("oak", 3).value, 0x88db24b4b450c376ull);
}

// The files are written in reverse order but must be read sorted. Oak gets layers 0 and 1 with
// sizes 5.0 and 7.5, and pine starts at layer 2, which makes three layers in all. Types found in
// folder order could change their layers from one machine to another.
TEST(qzscene_trees, OakAndPineFilesGiveTwoTypesInSortedOrder)
{
    qztest_tempfolder folder("plants");
    WriteDxt5(folder.GetPath(), "plant_pine_10_1200_color.ttx", 64, 32);
    WriteDxt5(folder.GetPath(), "plant_oak_01_0750_color.ttx", 64, 32);
    WriteDxt5(folder.GetPath(), "plant_oak_01_0500_color.ttx", 64, 32);
    qztest_logcapture log;
    qzscene_trees trees;
    ASSERT_TRUE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
    ASSERT_EQ(trees.plant_types.count, 2u);
    const qzplant_type& oak = trees.plant_types[0];
    EXPECT_EQ(TypeName(oak), "oak");
    EXPECT_EQ(oak.name_hash, 0x88db24b4b450c376ull);
    EXPECT_EQ(oak.first_layer, 0);
    ASSERT_EQ(oak.sizes.count, 2u);
    EXPECT_FLOAT_EQ(oak.sizes[0], 5.0f);
    EXPECT_FLOAT_EQ(oak.sizes[1], 7.5f);
    EXPECT_EQ(oak.mass_flag, 1u);
    const qzplant_type& pine = trees.plant_types[1];
    EXPECT_EQ(TypeName(pine), "pine");
    EXPECT_EQ(pine.first_layer, 2);
    ASSERT_EQ(pine.sizes.count, 1u);
    EXPECT_FLOAT_EQ(pine.sizes[0], 12.0f);
    EXPECT_EQ(pine.mass_flag, 0u);
    EXPECT_TRUE(log.Contains("plant type = 'oak'  variations=2  fi=0  masstypes=1  size=(5.00)  (7.50)  \n"));
    EXPECT_TRUE(log.Contains("plant type = 'pine'  variations=1  fi=2  masstypes=0  size=(12.00)  \n"));
    // The lookup goes by name hash and gives a pointer into plant_types, or null for a type that
    // has no texture.
    EXPECT_EQ(trees.FindType(qzstringhash::FromBytes("pine", 4).value), &trees.plant_types[1]);
    EXPECT_EQ(trees.FindType(qzstringhash::FromBytes("elm", 3).value), nullptr);
    const qztexture* array = trees.plant_texture_array.Get();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->target, 3);
    EXPECT_EQ(array->depth, 3);
}

// The smallest texture sets the layer size, with 512 as the widest result here: 2048 and 1024 wide
// sources give 512x256, while a lone 256x128 keeps its size. Every source must be able to supply
// the chosen size from its own levels, so nothing is scaled up.
TEST(qzscene_trees, LayerSizeAndLevelsFollowTheSmallestTexture)
{
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> sizes;
        int32_t width;
        int32_t height;
        int32_t levels;
    } cases[] = {
        {{{2048, 1024}, {1024, 512}}, 512, 256, 10},
        {{{256, 128}}, 256, 128, 9},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        qztest_tempfolder folder("plantsizes");
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            WriteDxt5(folder.GetPath(), "plant_elm_0" + std::to_string(i) + "_0500_color.ttx", c.sizes[i].first,
                      c.sizes[i].second);
        }
        qzscene_trees trees;
        ASSERT_TRUE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
        const qztexture* array = trees.plant_texture_array.Get();
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->width, c.width);
        EXPECT_EQ(array->height, c.height);
        EXPECT_EQ(array->depth, int32_t(c.sizes.size()));
        // The data holds the full chain down to 1x1 for each layer, hence the chain size times the
        // number of files.
        EXPECT_EQ(array->pixel_data.count,
                  qztexture_GetDataSize64(c.width, c.height, qztexture::kTypeRgbaS3tcDxt5, true) * c.sizes.size());
    }
}

// Each layer of each level is its source's level of that size: the sources mark their levels 1, 2, 3...
TEST(qzscene_trees, ArrayLayersHoldTheirSourcesLevels)
{
    qztest_tempfolder folder("plantlevels");
    // Size 0500 sorts before 0600, so the 2048 wide source is layer 0 and the 1024 wide one is
    // layer 1.
    WriteDxt5(folder.GetPath(), "plant_elm_01_0500_color.ttx", 2048, 1024);
    WriteDxt5(folder.GetPath(), "plant_elm_01_0600_color.ttx", 1024, 512);
    qzscene_trees trees;
    ASSERT_TRUE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
    const qztexture& array = *trees.plant_texture_array.Get();
    uint64_t offset = 0;
    for (int32_t level = 0; level < 10; ++level)
    {
        // The shift would reach 0 for the height at level 9, as 256 >> 9 is 0, so both sides are
        // held at 1.
        const uint64_t size = qztexture_GetImageSize64(std::max(1, 512 >> level), std::max(1, 256 >> level),
                                                       qztexture::kTypeRgbaS3tcDxt5);
        // 512 x 256 is level 2 of the 2048-wide source and level 1 of the 1024-wide one.
        EXPECT_EQ(array.pixel_data[offset], uint8_t(level + 3)) << level;
        // The first and last byte of layer 0 together show that the copy covers the level exactly,
        // and the byte after it must already belong to layer 1.
        EXPECT_EQ(array.pixel_data[offset + size - 1], uint8_t(level + 3)) << level;
        EXPECT_EQ(array.pixel_data[offset + size], uint8_t(level + 2)) << level;
        // The data runs level by level with both layers side by side in each, not layer by layer,
        // so one step skips two images.
        offset += 2 * size;
    }
    EXPECT_EQ(offset, array.pixel_data.count);
}

// Each file breaks one rule: box is square, cut has only its top level, and dif has another type.
// Ash sorts first and is fit, so it sets the type that the later files are measured against. A
// refused file takes no layer, which leaves a depth of 1.
TEST(qzscene_trees, UnfitTexturesAreLeftOutWithALogLine)
{
    qztest_tempfolder folder("plantsbad");
    WriteDxt5(folder.GetPath(), "plant_ash_01_0500_color.ttx", 64, 32);
    WriteDxt5(folder.GetPath(), "plant_box_01_0500_color.ttx", 512, 512);
    WritePlantTexture(folder.GetPath(), "plant_cut_01_0500_color.ttx", "type_rgba_s3tc_dxt5",
                      qztexture::kTypeRgbaS3tcDxt5, 64, 32, false);
    WritePlantTexture(folder.GetPath(), "plant_dif_01_0500_color.ttx", "type_rgba", qztexture::kTypeRgba, 64, 32, true);
    qztest_logcapture log;
    qzscene_trees trees;
    ASSERT_TRUE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
    ASSERT_EQ(trees.plant_types.count, 1u);
    EXPECT_EQ(TypeName(trees.plant_types[0]), "ash");
    EXPECT_TRUE(log.Contains("(plant texture 'plant_box_01_0500_color.ttx' has wrong size(512x512) or type(12))\n"));
    EXPECT_TRUE(log.Contains("(plant texture 'plant_cut_01_0500_color.ttx' lacks mip levels)\n"));
    EXPECT_TRUE(
        log.Contains("(plant texture 'plant_dif_01_0500_color.ttx' has type 2, not the type 12 of the first)\n"));
    EXPECT_EQ(trees.plant_texture_array->depth, 1);
}

TEST(qzscene_trees, MissingOrUnusableTexturesGiveNoArray)
{
    qztest_tempfolder empty("plantsnone");
    qztest_logcapture quiet;
    qzscene_trees trees;
    // An empty folder is an ordinary case: the load gives false without writing to the log.
    EXPECT_FALSE(trees.LoadPlantTextures(FolderPath(empty.GetPath())));
    EXPECT_EQ(quiet.GetText(), "");

    qztest_tempfolder folder("plantssquare");
    WriteDxt5(folder.GetPath(), "plant_box_01_0500_color.ttx", 32, 32);
    qztest_logcapture log;
    EXPECT_FALSE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
    // Here a file was found but refused, so the result is the same false, this time with a
    // warning.
    EXPECT_TRUE(log.Contains("WARNING:  no plant types found\n"));
    EXPECT_FALSE(trees.plant_texture_array);
}

// Two files more than the limit of 128 give two log lines, one for each file left out, and the
// load still succeeds.
TEST(qzscene_trees, TexturesBeyondTheLimitAreLeftOut)
{
    qztest_tempfolder folder("plantsmany");
    for (int i = 0; i < 130; ++i)
    {
        char name[64];
        // Three digits with leading zeros keep the names in numeric order when sorted. Each name
        // has its own type, so the number of types equals the number of layers.
        std::snprintf(name, sizeof(name), "plant_t%03d_01_0500_color.ttx", i);
        WriteDxt5(folder.GetPath(), name, 8, 4);
    }
    qztest_logcapture log;
    qzscene_trees trees;
    ASSERT_TRUE(trees.LoadPlantTextures(FolderPath(folder.GetPath())));
    EXPECT_EQ(trees.plant_types.count, 128u);
    EXPECT_EQ(trees.plant_texture_array->depth, 128);
    EXPECT_EQ(log.Count("more than 128 plant textures"), 2);
}

// At 1.0 a half float moves in steps of 1/1024, so 1 + 3/2048 lies one and a half steps up and is
// cut to 0x3C01 where rounding to even would give 0x3C02. Values too large stop at the greatest
// finite half, 0x7BFF or 0xFBFF, and do not become infinite. The tiny 1e-6 goes to zero, although
// a denormal half could hold it.
TEST(qzscene_trees, HalfFloatsTruncateAndClamp)
{
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {1.0f + 3.0f / 2048.0f, 0x3C01},
        {0.0f, 0x0000}, {1e-6f, 0x0000}, {65536.0f, 0x7BFF}, {-1e9f, 0xFBFF},
        {0.5f, 0x3800},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzscene_trees::ToHalf(c.value), c.half) << c.value;
    }
}

// Plants that fit into one tile size are not divided and log nothing. Otherwise the coverage is
// widened to multiples of 400, and the count per axis is the span divided by 400 plus one: 0 to
// 1200 gives 4, and -400 to 400 gives 3.
TEST(qzscene_trees, PlantsAreTiledRowByRowInNonEmptyTiles)
{
    const struct
    {
        std::vector<std::pair<double, double>> positions;
        uint64_t tiles;
        bool subdivided;
        const char* line;
    } cases[] = {
        {{{10.0, 10.0}, {400.0, 395.0}, {200.0, 0.0}}, 1, false, ""},
        {{{50.0, 0.0}, {1050.0, 0.0}}, 2, true, "coverage (0-1200) (-400-400) -> num_tiles=4x3  gridsize=400"},
        {{{-950.0, -20.0}, {-10.0, -900.0}}, 2, true, "coverage (-1200-0) (-1200-0) -> num_tiles=4x4"},
        {{{0.0, 0.0}, {1e9, 1e9}}, 2, true, " -> 2 objects in a total of 2 tiles\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tiles);
        qzlist<qzscenery_plantinstance> plants;
        for (const auto& p : c.positions)
        {
            plants.PushBack(Plant(p.first, p.second));
        }
        qztest_logcapture log;
        qzlist<qztree_tile> tiles;
        qzscene_trees::SubdivideIntoTiles(plants, 400, "tree", tiles);
        EXPECT_EQ(tiles.count, c.tiles);
        EXPECT_EQ(log.Contains("subdividing"), c.subdivided);
        // An empty line matches any log, so for the undivided case the check above is the one that
        // counts.
        EXPECT_TRUE(log.Contains(c.line)) << log.GetText();
    }
}

// The plants are pushed in the reverse of the expected order. Tiles come with rising y and, within
// a row, rising x. Each holds one plant, and box_min equals its position because the box is drawn
// round the plants and not round the grid cell.
TEST(qzscene_trees, TilesComeInRowThenColumnOrder)
{
    qzlist<qzscenery_plantinstance> plants;
    for (const auto& p : std::vector<std::pair<double, double>>{{900, 900}, {100, 900}, {900, 100}, {100, 100}})
    {
        plants.PushBack(Plant(p.first, p.second));
    }
    qzlist<qztree_tile> tiles;
    qzscene_trees::SubdivideIntoTiles(plants, 400, "tree", tiles);
    ASSERT_EQ(tiles.count, 4u);
    const double expected[4][2] = {{100, 100}, {900, 100}, {100, 900}, {900, 900}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tiles[i].box_min.x, expected[i][0]) << i;
        EXPECT_EQ(tiles[i].box_min.y, expected[i][1]) << i;
    }
}

// A NaN or infinite coordinate would spoil the coverage and the tile index, so such plants are
// left out and counted in one log line. The remaining plant still gets its tile.
TEST(qzscene_trees, NonFinitePlantsAreLeftOut)
{
    qzlist<qzscenery_plantinstance> plants;
    plants.PushBack(Plant(std::numeric_limits<double>::quiet_NaN(), 0.0));
    plants.PushBack(Plant(5.0, std::numeric_limits<double>::infinity()));
    plants.PushBack(Plant(5.0, 6.0));
    qztest_logcapture log;
    qzlist<qztree_tile> tiles;
    qzscene_trees::SubdivideIntoTiles(plants, 400, "tree", tiles);
    ASSERT_EQ(tiles.count, 1u);
    EXPECT_EQ(tiles[0].plant_count, 1u);
    EXPECT_TRUE(log.Contains("(2 tree left out: position not finite)\n"));
}

TEST(qzscene_trees, TreeDataIsRelativeToTheTileCentre)
{
    qzlist<qztree_tile> tiles;
    qzlist<qzscenery_plantinstance> plants;
    plants.PushBack(Plant(100.0, 200.0, 10.0));
    plants.PushBack(Plant(110.0, 220.0, 14.0));
    plants.PushBack(Plant(1500.0, 200.0, 0.0));
    qzscene_trees::SubdivideIntoTiles(plants, 400, "tree", tiles);
    qztree_texels texels;
    qzscene_trees::FillTreeData(tiles, texels);
    ASSERT_EQ(tiles.count, 2u);
    EXPECT_EQ(texels.plants, 3u);
    EXPECT_EQ(texels.largest_tile, 2u);
    EXPECT_EQ(tiles[0].centre.x, 105.0);
    EXPECT_EQ(tiles[0].centre.y, 210.0);
    EXPECT_EQ(tiles[0].centre.z, 12.0);
    EXPECT_DOUBLE_EQ(tiles[0].radius, 0.5 * std::sqrt(100.0 + 400.0 + 16.0));
    // The first tile holds texels 0 and 1, so the second starts at 2. The index counts plants, not
    // floats.
    EXPECT_EQ(tiles[1].first_tree_index, 2);
    // Two floats per plant here and four half floats in the other list: z offset, height, rotation
    // and variation.
    ASSERT_EQ(texels.position.count, 6u);
    EXPECT_EQ(texels.position[0], -5.0f);
    EXPECT_EQ(texels.position[1], -10.0f);
    EXPECT_EQ(texels.position[2], 5.0f);
    EXPECT_EQ(texels.position[3], 10.0f);
    ASSERT_EQ(texels.other.count, 12u);
    EXPECT_EQ(texels.other[0], qzscene_trees::ToHalf(-2.0f));
    EXPECT_EQ(texels.other[1], qzscene_trees::ToHalf(6.0f));
    EXPECT_EQ(texels.other[2], qzscene_trees::ToHalf(1.0f));
    EXPECT_EQ(texels.other[3], qzscene_trees::ToHalf(2.0f));
}

// A plant has 8 vertices in two quads. As strips they take 4 indices each with a restart index
// between them, 10 per plant, but the very last restart is left out: two plants give 19 indices,
// and seven give 7 * 10 - 1 = 69. As triangles they take 12 per plant with nothing to subtract, so
// seven give 84.
TEST(qzscene_trees, IndicesPerPlantFollowThePrimitiveMode)
{
    const qzlist<uint32_t> strips = qzscene_trees::BuildIndices(2, true);
    const std::vector<uint32_t> expected = {0, 1, 2,  3,  0xFFFFFFFFu, 4,  5,  6,  7, 0xFFFFFFFFu,
                                            8, 9, 10, 11, 0xFFFFFFFFu, 12, 13, 14, 15};
    EXPECT_EQ(std::vector<uint32_t>(strips.begin(), strips.end()), expected);
    const qzlist<uint32_t> triangles = qzscene_trees::BuildIndices(1, false);
    const std::vector<uint32_t> list = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()), list);

    qzscene_trees trees;
    trees.primitive_mode = 2;
    trees.indices_per_tree = 10;
    EXPECT_EQ(trees.GetTileIndexCount(7), 69u);
    trees.primitive_mode = 1;
    trees.indices_per_tree = 12;
    EXPECT_EQ(trees.GetTileIndexCount(7), 84u);
}

// The build must stop before it stores anything: it reports -3 and the tile list stays empty, so a
// later draw finds nothing to draw.
TEST(qzscene_trees, ShadersThatDoNotLoadStopTheBuild)
{
    treerenderer renderer; // its programs never build
    qzscene_trees trees;
    qzlist<qzscenery_plantinstance> plants;
    plants.PushBack(Plant(1.0, 2.0));
    EXPECT_EQ(trees.BuildTreeData(plants), -3);
    EXPECT_EQ(trees.tiles.count, 0u);
}

// Both colour passes use alpha to coverage with blending off, while the depth pass uses neither.
// The polygon offset is expected only in pass 1 with normal depth. Culling is off throughout, so
// the flat plant quads show from both sides.
TEST(qzscene_trees, PassesSetTheirRenderStates)
{
    const struct
    {
        int32_t pass;
        bool reversed;
        uint8_t coverage;
        bool offset;
    } cases[] = {{2, false, 0, false}, {1, false, 1, true}, {0, true, 1, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pass);
        treerenderer renderer;
        renderer.SetDepthReversed(c.reversed);
        qzscene_trees trees;
        qztree_tile tile;
        tile.centre = {10.0, 20.0, 3.0};
        tile.plant_count = 4;
        trees.tiles.PushBack(tile);
        trees.tiles.PushBack(tile);
        // Holds indices into tiles, not tiles. Draw works from this list, so both tiles must be
        // named here to be drawn.
        trees.visible_tiles.PushBack(0);
        trees.visible_tiles.PushBack(1);
        qzrenderer_state ctx{qzstring_u8("trees")};
        qzcamera camera;
        int32_t tiles = -1;
        uint32_t plants = 0;
        trees.Draw(&ctx, camera, c.pass, tiles, plants);
        // Two visible tiles with 4 plants each give 8. The count starts at -1, so Draw has to
        // write it.
        EXPECT_EQ(tiles, 2);
        EXPECT_EQ(plants, 8u);
        // One state serves both tile draws, as it is set once for the pass and not for each tile.
        ASSERT_EQ(renderer.render_states.size(), 1u);
        const qzrenderer_pipelinestate& state = renderer.render_states[0];
        EXPECT_EQ(state.blend.blend_enabled, 0);
        EXPECT_EQ(state.blend.alpha_to_coverage, c.coverage);
        EXPECT_EQ(state.cull_mode, 0);
        EXPECT_EQ(state.depth_test_disabled, 0);
        EXPECT_EQ(state.depth_write_disabled, 0);
        EXPECT_EQ(renderer.polygon_offsets.size(), c.offset ? 1u : 0u);
        if (c.offset)
        {
            EXPECT_EQ(renderer.polygon_offsets[0], std::make_pair(-2.0f, -2.0f));
        }
        ASSERT_EQ(renderer.draws.size(), 2u);
        EXPECT_EQ(renderer.draws[0].shader_name, c.pass == 2 ? "object_tree_depth_td2d" : "object_tree_td2d");
    }
}

// The row count is plants / 2048 + 1, so 2047 plants fit in one row while exactly 2048 already get
// a second one. A single row is uploaded only as wide as its plants, but with two rows the full
// width of 2048 is written.
TEST(qzscene_trees, DataTexturesHoldOneTexelAPlantInRowsOf2048)
{
    const struct
    {
        uint32_t plants;
        int32_t rows;
        int32_t written;
    } cases[] = {{2047, 1, 2047}, {2048, 2, 2048}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.plants);
        qzscene_treesrenderer renderer;
        qzlist<qzscenery_plantinstance> plants;
        for (uint32_t i = 0; i < c.plants; ++i)
        {
            // Rows of 300 plants one unit apart stay within 300 by 7 units. That is less than a
            // tile, which the log line with numtiles=1 relies on.
            plants.PushBack(Plant(double(i % 300), double(i / 300)));
        }
        qztest_logcapture log;
        qzscene_trees trees;
        ASSERT_EQ(trees.BuildTreeData(plants), 1);
        ASSERT_EQ(renderer.uploads.size(), 2u);
        const char* names[2] = {"tree_data_2d_position", "tree_data_2d_other"};
        for (int i = 0; i < 2; ++i)
        {
            const qzscene_treesrenderer::region_upload& upload = renderer.uploads[i];
            EXPECT_EQ(upload.texture, names[i]);
            EXPECT_EQ(upload.texture_width, 2048);
            EXPECT_EQ(upload.texture_height, c.rows);
            EXPECT_EQ(upload.width, c.written);
            EXPECT_EQ(upload.height, c.rows);
        }
        // Texel 2048 starts the second row: with 2048 plants it is padding.
        if (c.rows == 2)
        {
            const std::vector<uint8_t>& other = renderer.uploads[1].bytes;
            // Two rows of 2048 texels with 8 bytes each, four half floats to a plant.
            ASSERT_EQ(other.size(), 2048u * 2u * 8u);
            // Starts at byte 16384, the first of the second row. The padding has to be written as
            // zeros, since the upload covers the whole row and would otherwise carry stray data.
            for (size_t i = 2048 * 8; i < other.size(); ++i)
            {
                ASSERT_EQ(other[i], 0) << i;
            }
        }
        // Eight vertices for each plant, so 2048 plants report 16384.
        EXPECT_TRUE(log.Contains("numtiles=1  treenv=" + std::to_string(8 * c.plants) + "  "));
        EXPECT_EQ(renderer.meshes_created, std::vector<std::string>{"vb_trees"});
    }
}

// With primitive restart the build picks mode 2 and 10 indices per plant, without it mode 1 and
// 12. These are the pairs GetTileIndexCount works with, so the two fields have to change together.
TEST(qzscene_trees, PrimitiveModeFollowsTheRenderersRestart)
{
    for (const bool restart : {true, false})
    {
        SCOPED_TRACE(restart);
        qzscene_treesrenderer renderer(restart);
        qzlist<qzscenery_plantinstance> plants;
        plants.PushBack(Plant(1.0, 2.0));
        qztest_logcapture log;
        qzscene_trees trees;
        ASSERT_EQ(trees.BuildTreeData(plants), 1);
        EXPECT_EQ(trees.primitive_mode, restart ? 2 : 1);
        EXPECT_EQ(trees.indices_per_tree, restart ? 10 : 12);
        // With one plant both sizes lie below a full unit and are printed as 0.
        EXPECT_TRUE(log.Contains("  tex2dmem=0MB\n"));
        EXPECT_TRUE(log.Contains("  numtiles=1  treenv=8  treevbsize=0kB\n"));
    }
}
