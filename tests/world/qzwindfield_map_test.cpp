/*
 * Checks how a wind field fills its height and eddy maps from a collision world, and how it takes
 * them from a map file instead. Some tests run the whole chain through GenerateMap; others write
 * level 0 by hand and call Coarsen, RaiseAboveFiner or MarkEddies directly, so that one step can
 * be judged alone. Node heights are kept relative to the field's base height, so an expected value
 * is ground height minus base. The file test serialises one generated field with MapFile, sound or
 * altered in one respect, and tells loading from generating by the return value, the log and the
 * heights.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_chunkwriter.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using W = qztest_chunkwriter;

// The scenery water is process-wide: each test that sets it puts it back.
class water_guard
{
public:
    // Takes effect for the whole process at once, so the guard must exist before the GenerateMap
    // call that is to see the water.
    water_guard(bool has, double level) { qzsimenvironment::SetSceneryWater(has, level); }

    // Leaves no water at level 0, not the setting found at the start, so guards follow one another
    // and are not nested. As a destructor it also runs when a failed ASSERT returns from the test
    // early.
    ~water_guard() { qzsimenvironment::SetSceneryWater(false, 0.0); }
};

qzstring MapPath(const std::string& path)
{
    return qzstring::ConstructFromChars(path.size(), path.c_str());
}

// Nodes are stored row by row: in a level 17 nodes wide, column 3 of row 4 is element 3 + 4 · 17 =
// 71. The reference lets a test write heights as well as read them; the indices are not checked
// against the grid.
float& Node(qzwindfield& field, int level, int col, int row)
{
    return field.GetHeights(level)[col + row * field.m_NX[level]];
}

uint8_t Eddy(qzwindfield& field, int level, int col, int row)
{
    return field.GetEddies(level)[col + row * field.m_NX[level]];
}

// Returns a copy, so MapFile can shorten a height map without touching the field.
std::vector<float> Heights(qzwindfield& field, int level)
{
    const float* h = field.GetHeights(level);
    return std::vector<float>(h, h + field.m_NX[level] * field.m_NY[level]);
}

std::vector<uint8_t> Eddies(qzwindfield& field, int level)
{
    const uint8_t* e = field.GetEddies(level);
    return std::vector<uint8_t>(e, e + field.m_NX[level] * field.m_NY[level]);
}

// The map file of a field, written chunk by chunk with the tests' writer; change() may alter the chunks.
struct map_file_options
{
    // The round trip loads with 1000; a file that says 999 has to be turned down.
    int32_t version = 1000;
    float cellOffset = 0.0f;
    // Changes just the number in level_count. The maps still follow the field's own levels, so
    // with 1 the file announces five levels and supplies four.
    int32_t levelOffset = 0;
    int32_t nodeCountOffset = 0; // added to level 0's NX
    // Leaves out the coarsest level's eddymap, which would be the last chunk of the file.
    bool dropLastEddyMap = false;
    bool shortHeightMap = false; // level 0's heights one short
};

// The grid description comes first, then a heightmap and an eddymap chunk for each level, numbered
// from 0. Cell sizes are written for level 0 alone, node counts for every level. With default
// options the result must load into a field of the same box and resolution.
std::vector<uint8_t> MapFile(qzwindfield& field, const map_file_options& options = {})
{
    std::vector<qztest_chunk> chunks = {
        W::Chunk("int32", "version", W::Value(options.version)),
        W::Chunk("float32", "cell_size_x", W::Value(field.m_CX[0] + options.cellOffset)),
        W::Chunk("float32", "cell_size_y", W::Value(field.m_CY[0])),
        W::Chunk("int32", "level_count", W::Value(field.m_LevelCount + options.levelOffset)),
    };
    // The offset goes into copies of the counts, so the source field stays intact for the next
    // case.
    std::vector<int32_t> nx(field.m_NX, field.m_NX + field.m_LevelCount);
    std::vector<int32_t> ny(field.m_NY, field.m_NY + field.m_LevelCount);
    nx[0] += options.nodeCountOffset;
    chunks.push_back(W::Chunk("vecnint32", "node_count_x", W::Array(nx)));
    chunks.push_back(W::Chunk("vecnint32", "node_count_y", W::Array(ny)));
    for (int level = 0; level < field.m_LevelCount; ++level)
    {
        std::vector<float> heights = Heights(field, level);
        if (options.shortHeightMap && level == 0)
        {
            heights.pop_back();
        }
        chunks.push_back(W::Chunk("vecnfloat32", "heightmap" + std::to_string(level), W::Array(heights)));
        if (!(options.dropLastEddyMap && level == field.m_LevelCount - 1))
        {
            chunks.push_back(W::Chunk("vecnuint8", "eddymap" + std::to_string(level), W::Array(Eddies(field, level))));
        }
    }
    return W::Write(W::Chunk("file", "root", {}, chunks));
}

// Stays between 22 and 38 m and varies differently along x and y, so a map with its columns and
// rows mixed up would not compare equal.
double Rolling(double x, double y)
{
    return 30.0 + 8.0 * std::sin(x / 40.0) * std::cos(y / 55.0);
}
} // namespace

TEST(qzwindfield, MapFileRoundTripAndRejections)
{
    qzfile::RegisterTypes();
    ground_world ground(MakeTerrain(80, 10.0, -50.0, -50.0, Rolling));
    const map_field source(0, 0, 5, 640, 320, 50, &ground.world);
    source->GenerateMap();
    // The 320 m side at a resolution of 50 m takes 8 cells of 40 m, as 4 cells would be 80 m wide.
    // Halving 8, 4, 2, 1 gives the four levels that the level_count case builds on.
    ASSERT_EQ(source->m_LevelCount, 4);
    qztest_tempfolder folder("qzwindfield_map");

    const std::string good = folder.File("windfield0.twd");
    qztest_tempfolder::Write(good, MapFile(*source));
    {
        const qztest_logcapture log;
        const map_field loaded(0, 0, 5, 640, 320, 50); // no collision world: generating would give flat maps
        // LoadOrGenerateMap answers -1 when the maps came from the file and 1 when they were
        // generated.
        EXPECT_EQ(loaded->LoadOrGenerateMap(MapPath(good)), -1);
        EXPECT_TRUE(log.Contains("Windfield Map Load from file '" + good + "' successful\n")) << log.GetText();
        for (int level = 0; level < source->m_LevelCount; ++level)
        {
            EXPECT_EQ(Heights(*loaded, level), Heights(*source, level)) << level;
            EXPECT_EQ(Eddies(*loaded, level), Eddies(*source, level)) << level;
        }
    }

    struct Case
    {
        const char* label;
        map_file_options options;
    };

    // Each entry spoils one property of an otherwise sound file, so a failure points at the one
    // check concerned. The node count case, for example, turns level 0's 17 columns into 18.
    const Case cases[] = {
        {"version 999", {.version = 999}},
        {"cell size off by 0.002", {.cellOffset = 0.002f}},
        {"another level count", {.levelOffset = 1}},
        {"node counts beyond the grid", {.nodeCountOffset = 1}},
        {"an eddy map missing", {.dropLastEddyMap = true}},
        {"a height map one short", {.shortHeightMap = true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string bad = folder.File("bad.twd");
        qztest_tempfolder::Write(bad, MapFile(*source, c.options));
        const qztest_logcapture log;
        // A new field for each case, so heights left from an earlier pass cannot pass for
        // generated ones.
        const map_field generated(0, 0, 5, 640, 320, 50);
        EXPECT_EQ(generated->LoadOrGenerateMap(MapPath(bad)), 1);
        EXPECT_TRUE(log.Contains("Windfield Map '" + bad + "' does not exist. Generating...\n")) << log.GetText();
        EXPECT_TRUE(log.Contains("Windfield Map '" + bad + "' generated.  time=")) << log.GetText();
        EXPECT_TRUE(log.Contains("MAPgenerationtime: ")) << log.GetText();
        // A rejected file is an ordinary reason to generate and must not be logged as an error.
        EXPECT_FALSE(log.Contains("ERROR")) << log.GetText();
        // Without a collision world the ground counts as height 0, which is -5 relative to the
        // base of 5. The source has hills here, so this also shows that nothing of the rejected
        // file was kept.
        EXPECT_EQ(Node(*generated, 0, 3, 4), -5.0f) << "generated without a collision world";
    }
    const map_field missing(0, 0, 5, 640, 320, 50);
    EXPECT_EQ(missing->LoadOrGenerateMap(MapPath(folder.File("none.twd"))), 1);
}

TEST(qzwindfield, GenerationProbesTheGroundWaterAndCap)
{
    ground_world flat(MakeSquare(-100, -100, 800, 500, 12.0));

    // The expected height is the higher of ground and water, less the base of 2: water at 15 over
    // ground at 12 gives 13, water at 9 leaves 10. A cap of 11 cuts the ground to 11 and gives 9.
    // Without a world the water is not looked at either, hence -2 although water is set to 15.
    struct Case
    {
        const char* label;
        bool withWorld;
        bool water;
        double waterLevel;
        float maxGround;
        float expected; // every level-0 node, relative to the base height 2
    };

    const Case cases[] = {
        {"flat ground at 12", true, false, 0.0, 100000.0f, 10.0f},
        {"water at 15 above it", true, true, 15.0, 100000.0f, 13.0f},
        {"water at 9 below it", true, true, 9.0, 100000.0f, 10.0f},
        {"ground cut to 11", true, false, 0.0, 11.0f, 9.0f},
        {"no collision world", false, true, 15.0, 100000.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const water_guard water(c.water, c.waterLevel);
        const map_field field(0, 0, 2, 640, 320, 50, c.withWorld ? &flat.world : nullptr);
        // The cap is read during generation, so it has to be set before GenerateMap.
        field->m_MaxGroundHeight = c.maxGround;
        field->GenerateMap();
        for (const float h : Heights(*field, 0))
        {
            ASSERT_EQ(h, c.expected);
        }
    }
}

TEST(qzwindfield, MissedProbesTakeTheMeanOfTheNodesBefore)
{
    // Ground only under the first row; the rest of the field has nothing below it.
    ground_world strip(MakeSquare(-100, -100, 800, 10, 20.0));
    const map_field field(0, 0, 0, 640, 320, 50, &strip.world);
    field->GenerateMap();
    const int nx = field->m_NX[0];
    EXPECT_EQ(Node(*field, 0, 0, 0), 20.0f);
    const float* h = field->GetHeights(0);
    for (int i = nx; i < nx * field->m_NY[0]; ++i)
    {
        // A miss takes the mean of the node one row back and the node just before it in memory.
        // For column 0 that second node is the last one of the previous row, so the fill runs
        // straight through the array and depends on its order.
        ASSERT_EQ(h[i], (h[i - nx] + h[i - 1]) * 0.5f) << i;
    }
}

TEST(qzwindfield, ProbedRowsOnManyThreadsFillTheirMissesInOrder)
{
    // Ground at 20 m under the left half of every third pair of rows: the rows the probes are shared out by
    // hold hits and misses, and a miss takes nodes of the rows before it, probed or filled.
    const map_field field(0, 0, 0, 640, 640, 40);
    const int nx = field->m_NX[0];
    const int ny = field->m_NY[0];
    ASSERT_GE(ny, 12);
    const double cx = field->m_CX[0];
    const double cy = field->m_CY[0];
    // True for rows 0, 1, 6, 7, 12, 13 and so on, in the left half of the columns.
    const auto grounded = [&](int col, int row) { return (row / 2) % 3 == 0 && col < nx / 2; };
    std::vector<qzcollision_worldtriangle> triangles;
    for (int row = 0; row < ny; row += 6)
    {
        // The edges lie half a cell away from the nodes, so no probe falls on the rim of a band
        // and hit or miss is never a matter of rounding.
        const std::vector<qzcollision_worldtriangle> band =
            MakeSquare(-0.5 * cx, (row - 0.5) * cy, (nx / 2 - 0.5) * cx, (row + 1.5) * cy, 20.0);
        triangles.insert(triangles.end(), band.begin(), band.end());
    }
    ground_world ground(triangles);
    field->m_Collision = &ground.world;
    field->GenerateMap();
    const float* h = field->GetHeights(0);
    for (int row = 0; row < ny; ++row)
    {
        for (int col = 0; col < nx; ++col)
        {
            const int i = col + row * nx;
            // Misses in row 0 give 0. In row 1 the first miss follows a hit of 20 and has 0 behind
            // it, giving 10, then 5, then 2.5. Reading the expected value from h itself works
            // because the nodes it uses were checked earlier in this same order.
            const float expected = grounded(col, row) ? 20.0f : (row == 0 ? 0.0f : (h[i - nx] + h[i - 1]) * 0.5f);
            ASSERT_EQ(h[i], expected) << "column " << col << ", row " << row;
        }
    }
}

TEST(qzwindfield, CoarseningKeepsAPlaneAndTheEnvelopeClearsTheFinerGround)
{
    const float a = 0.04f;
    const float b = -0.025f;
    const map_field field(0, 0, 0, 960, 640, 30);
    ASSERT_GE(field->m_LevelCount, 4);
    for (int row = 0; row < field->m_NY[0]; ++row)
    {
        for (int col = 0; col < field->m_NX[0]; ++col)
        {
            Node(*field, 0, col, row) = 50.0f + a * float(col) * field->m_CX[0] + b * float(row) * field->m_CY[0];
        }
    }
    // Finest to coarsest, as each level is made from the one below it. An inclined plane must
    // survive this unchanged except for the level's lift; border nodes are left out of the check.
    for (int level = 1; level < field->m_LevelCount; ++level)
    {
        field->Coarsen(level);
        SCOPED_TRACE(level);
        for (int row = 1; row < field->m_NY[level] - 1; ++row)
        {
            for (int col = 1; col < field->m_NX[level] - 1; ++col)
            {
                const float plane = 50.0f + a * float(col) * field->m_CX[level] + b * float(row) * field->m_CY[level];
                ASSERT_NEAR(Node(*field, level, col, row), plane + field->m_Lift[level], 1e-4f);
            }
        }
    }

    // The fixed seed gives the same rough ground on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> rough(0.0f, 80.0f);
    float* fine = field->GetHeights(0);
    for (int i = 0; i < field->m_NX[0] * field->m_NY[0]; ++i)
    {
        fine[i] = rough(rng);
    }
    for (int level = 1; level < field->m_LevelCount; ++level)
    {
        field->Coarsen(level);
    }
    // Level 2 is compared with level 1 after that has itself been raised, so the raising must also
    // go from fine to coarse. Node (col, row) stands over node (2 · col, 2 · row) of the finer
    // level, and a finer spacing of 40 m asks for 4 m of clearance.
    for (int level = 1; level < field->m_LevelCount; ++level)
    {
        field->RaiseAboveFiner(level);
        const float clearance = 0.1f * field->m_Spacing[level - 1];
        for (int row = 1; row < field->m_NY[level] - 1; ++row)
        {
            for (int col = 1; col < field->m_NX[level] - 1; ++col)
            {
                ASSERT_GE(Node(*field, level, col, row), Node(*field, level - 1, 2 * col, 2 * row) + clearance)
                    << level << " " << col << " " << row;
            }
        }
    }
}

TEST(qzwindfield, EddyCodesMarkTheLeeOfARidge)
{
    // 320 m square at 30 m resolution: 17 x 17 nodes of 20 m on level 0, spacing 40 m.
    const map_field field(0, 0, 0, 320, 320, 30);
    ASSERT_EQ(field->m_NX[0], 17);
    ASSERT_EQ(field->m_Spacing[0], 40.0f);

    // In the expected codes a crest along x uses the low four bits and one along y the high four.
    // The crest itself carries 9 there; a marked node carries its distance in nodes, 1 or 2, with
    // 8 added on one side: lower rows for a crest along x, higher columns for one along y.
    struct Case
    {
        const char* label;
        bool alongX; // the crest runs along x (at row 8), else along y (at column 8)
        float slope; // height lost per metre away from the crest
        uint8_t crest;
        uint8_t near[2]; // one and two nodes away, on the side of lower rows (or columns)
        uint8_t far[2];  // on the other side
    };

    // A node l away lies slope · 20 · l below the crest; the lee band is 36 to 116 m below.
    const Case cases[] = {
        {"along x, gentle", true, 1.0f, 9, {0, 10}, {0, 2}},
        {"along x, steep", true, 3.0f, 9, {9, 0}, {1, 0}},
        {"along y, gentle", false, 1.0f, 0x90, {0, 0x20}, {0, 0xA0}},
        {"along y, steep", false, 3.0f, 0x90, {0x10, 0}, {0x90, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (int row = 0; row < 17; ++row)
        {
            for (int col = 0; col < 17; ++col)
            {
                const int away = c.alongX ? std::abs(row - 8) : std::abs(col - 8);
                Node(*field, 0, col, row) = 400.0f - c.slope * 20.0f * float(away);
            }
        }
        // The field is reused, so marking must also clear old codes: row 6 holds 10 after the
        // first case and has to be 0 after the second.
        field->MarkEddies();
        for (int i = 1; i < 16; ++i)
        {
            SCOPED_TRACE(i);
            auto at = [&](int across) { return c.alongX ? Eddy(*field, 0, i, across) : Eddy(*field, 0, across, i); };
            EXPECT_EQ(at(8), c.crest);
            EXPECT_EQ(at(7), c.near[0]);
            EXPECT_EQ(at(6), c.near[1]);
            EXPECT_EQ(at(9), c.far[0]);
            EXPECT_EQ(at(10), c.far[1]);
            // Five nodes from the crest. With slope 1 that is 100 m down, still within the band,
            // yet no code is expected so far out.
            EXPECT_EQ(at(3), 0);
        }
        // The outer rows and columns get no code of their own, nor do nodes beside the crest's ends.
        const int ends[] = {0, 16};
        for (const int end : ends)
        {
            EXPECT_EQ(c.alongX ? Eddy(*field, 0, end, 8) : Eddy(*field, 0, 8, end), 0);
            EXPECT_EQ(c.alongX ? Eddy(*field, 0, end, 6) : Eddy(*field, 0, 6, end), 0);
        }
    }
}

TEST(qzwindfield, OneLevelFieldGeneratesLevelZeroOnly)
{
    ground_world flat(MakeSquare(-100, -100, 200, 1200, 7.0));
    const map_field field(0, 0, 1, 50, 1000, 100, &flat.world);
    // With a single level there is nothing to coarsen or raise, and GenerateMap has to cope with
    // that. Ground at 7 over a base of 1 gives the 6 below.
    ASSERT_EQ(field->m_LevelCount, 1);
    field->GenerateMap();
    for (const float h : Heights(*field, 0))
    {
        EXPECT_EQ(h, 6.0f);
    }
    for (const uint8_t e : Eddies(*field, 0))
    {
        EXPECT_EQ(e, 0) << "a one-level grid has one cell across, so no interior node";
    }
}
