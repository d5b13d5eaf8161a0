/*
 * Checks the cache that spares a scenery load from generating its wind maps again. A cache file is
 * tied to its scenery by the definition's path, size and time, and to the field by its grid; a
 * mismatch or damage leads to generating and saving anew. The first test drives this through whole
 * scenery loads, the second asks the cache class directly for its status, and the third makes
 * saving fail. All three compare maps byte for byte, since a cached map must equal a generated
 * one.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"
#include "file/qzfile_writer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_testing.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"
#include "world/qzwindfield_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
qzstring Path(const std::string& path)
{
    return qzstring::ConstructFromChars(path.size(), path.c_str());
}

// Every level's heights and eddy codes, in level order.
std::vector<std::vector<uint8_t>> Maps(const qzwindfield& field)
{
    // Each level adds two entries, height bytes and then eddy codes. Heights are compared as raw
    // bytes, so even a difference that float comparison would pass over, such as 0 and -0, counts.
    std::vector<std::vector<uint8_t>> maps;
    for (int level = 0; level < field.m_LevelCount; ++level)
    {
        const auto nodes = size_t(field.m_NX[level] * field.m_NY[level]);
        const auto* heights = reinterpret_cast<const uint8_t*>(field.GetHeights(level));
        maps.emplace_back(heights, heights + nodes * sizeof(float));
        maps.emplace_back(field.GetEddies(level), field.GetEddies(level) + nodes);
    }
    return maps;
}

double Hills(double x, double y)
{
    return 20.0 + 15.0 * std::sin(x / 60.0) * std::cos(y / 45.0);
}

std::vector<std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception. The order of the entries is up to the file system, so comparing two lists is
    // sound here only because one file is expected.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
        {
            files.push_back(entry.path().string());
        }
    }
    return files;
}
} // namespace

TEST(qzwindfield_mapcache, SecondSceneryLoadReadsTheGeneratedMapFromTheUserCache)
{
    qzscenery_testing::objects_field field;
    field.coarse_wind = false;
    field.Add("", {"Ground", 0, 0, 150, 12.0});
    std::vector<std::vector<uint8_t>> generated;
    std::string definition;
    {
        // This capture ends with the block, so the lines of the first, generating load stay out of
        // the counts taken in the loop.
        const qztest_logcapture log;
        const qzscenery* scenery = field.Load();
        ASSERT_NE(scenery, nullptr);
        ASSERT_EQ(scenery->GetWindFields().count, 1u);
        EXPECT_EQ(log.Count("does not exist. Generating...\n"), 1);
        generated = Maps(*scenery->GetWindFields().fields[0]);
        // The cases below append to this file to make the cached key out of date.
        definition = std::string(field.host.user_folder) + "scenery/objects-field.tsc";
    }
    // Kept under the user folder's cache only; the scenery's data folder is left as it was.
    const std::vector<std::string> cached = FilesUnder(std::string(field.host.user_folder) + "cache/windfield");
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_TRUE(FilesUnder(field.GetDataFolder()).empty());

    // clang-format off
    const struct
    {
        const char* label;
        // Runs before the load, on the files the previous case left behind. The cases therefore
        // depend on their order: each "unchanged" entry after an edit or a repair shows that the
        // regenerated map was saved again and is now accepted.
        std::function<void()> change; // between the loads
        const char* line;              // logged by the load; empty: none
        bool generates;
    } cases[] = {
        {"unchanged", [] {}, "Windfield Map Load from cache '", false},
        {"definition edited",
         [&] { std::ofstream(definition, std::ios::app) << "\n"; },
         "was made from another '", true},
        {"unchanged after the edit", [] {}, "Windfield Map Load from cache '", false},
        {"cache cut short",
         [&] { std::filesystem::resize_file(cached[0], std::filesystem::file_size(cached[0]) / 2); },
         "WARNING: wind map cache '", true},
        {"cache overwritten with other bytes",
         [&] { std::ofstream(cached[0], std::ios::binary | std::ios::trunc) << "not a chunk file"; },
         "WARNING: wind map cache '", true},
        {"unchanged after the repair", [] {}, "Windfield Map Load from cache '", false},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.change();
        const qztest_logcapture log;
        ASSERT_EQ(qzscenery::Load(qzstring("objects-field")), 1);
        const qzscenery* scenery = qzsim::GetScenery();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
        // Counting to exactly 0 or 1 also catches a load that reads the cache and then generates
        // all the same.
        EXPECT_EQ(log.Count("does not exist. Generating...\n"), c.generates ? 1 : 0) << log.GetText();
        EXPECT_EQ(log.Count("could not be written"), 0) << log.GetText();
        // The appended line break alters the definition's size but not its ground, so the maps
        // stay the same in every case, loaded or generated.
        EXPECT_EQ(Maps(*scenery->GetWindFields().fields[0]), generated);
    }
    // The rewritten cache keeps its path, so the list from the first load still holds.
    EXPECT_EQ(FilesUnder(std::string(field.host.user_folder) + "cache/windfield"), cached) << "no temporary left";
}

TEST(qzwindfield_mapcache, KeyGridAndFolderDecideWhetherTheFileIsUsed)
{
    qzfile::RegisterTypes();
    ground_world ground(MakeTerrain(60, 10.0, -50.0, -50.0, Hills));
    const map_field source(0, 0, 5, 400, 300, 40, &ground.world);
    source->GenerateMap();
    const qztest_tempfolder folder("qzwindfield_mapcache");
    const std::string file = folder.File("cache/windfield/hills_1_0.twd");
    // The last two numbers are the definition's size and time; the cases below change one at a
    // time.
    const qzwindfield_mapcache cache(Path(file), Path("scenery/hills.tsc"), 1234, 5678);
    ASSERT_TRUE(cache.Save(*source));

    const struct
    {
        const char* label;
        qzwindfield_mapcache cache;
        // At 40 the 300 m side has 8 cells of 37.5 m, as in the saved field; at 20 it has 16. The
        // key still matches then, so the status is damaged and not stale.
        float resolution;
        qzwindfield_mapcache::status expected;
    } cases[] = {
        {"same key and grid", cache, 40, qzwindfield_mapcache::status::loaded},
        {"another size", {Path(file), Path("scenery/hills.tsc"), 1235, 5678}, 40, qzwindfield_mapcache::status::stale},
        {"another time", {Path(file), Path("scenery/hills.tsc"), 1234, 5679}, 40, qzwindfield_mapcache::status::stale},
        {"another scenery",
         {Path(file), Path("scenery/dunes.tsc"), 1234, 5678},
         40,
         qzwindfield_mapcache::status::stale},
        {"another grid", cache, 20, qzwindfield_mapcache::status::damaged},
        {"no file",
         {Path(folder.File("none.twd")), Path("scenery/hills.tsc"), 1234, 5678},
         40,
         qzwindfield_mapcache::status::missing},
        {"no cache", {}, 40, qzwindfield_mapcache::status::missing},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const map_field loaded(0, 0, 5, 400, 300, c.resolution);
        // Taken before loading, to show that any status other than loaded leaves the field's maps
        // as they were.
        const std::vector<std::vector<uint8_t>> before = Maps(*loaded);
        EXPECT_EQ(c.cache.Load(*loaded), c.expected);
        EXPECT_EQ(Maps(*loaded), c.expected == qzwindfield_mapcache::status::loaded ? Maps(*source) : before);
    }

    // Made in the user folder's cache, named by scenery and field; none without a user folder or a measured
    // definition.
    const qzwindfield_mapcache forScenery = qzwindfield_mapcache::ForScenery(
        Path("/home/pilot/.local/share/rcsim/"), Path("hills"), Path("scenery/hills.tsc"), 10, 20, 2);
    // Built from pointer and length, so it does not rely on a terminating zero.
    const std::string path(forScenery.GetPath().GetData(),
                           forScenery.GetPath().GetData() + forScenery.GetPath().GetLength());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. What stands between the scenery name and the field number is left open.
    EXPECT_EQ(path.rfind("/home/pilot/.local/share/rcsim/cache/windfield/hills_", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 6), "_2.twd") << path;
    EXPECT_FALSE(qzwindfield_mapcache::ForScenery(Path(""), Path("hills"), Path("a.tsc"), 10, 20, 0).IsEnabled());
    // A negative size stands for a definition that could not be measured; without a key the cache
    // stays switched off.
    EXPECT_FALSE(qzwindfield_mapcache::ForScenery(Path("/u/"), Path("hills"), Path("a.tsc"), -2, 20, 0).IsEnabled());
}

TEST(qzwindfield_mapcache, AnUnwritableCacheStillGivesTheGeneratedMap)
{
    qzfile::RegisterTypes();
    const qztest_tempfolder folder("qzwindfield_mapcache");
    // A plain file named cache stops the folder cache/windfield from being made, so the save fails
    // whatever rights the test runs with.
    std::ofstream(folder.File("cache")) << "a file where the cache folder would go";
    const qzwindfield_mapcache cache(Path(folder.File("cache/windfield/flat_0.twd")), Path("flat.tsc"), 1, 2);
    ground_world ground(MakeTerrain(40, 10.0, -50.0, -50.0, Hills));
    const map_field field(0, 0, 5, 200, 200, 40, &ground.world);
    const qztest_logcapture log;
    // Neither the map file nor the cache file exists, so the field generates and then tries to
    // save. The failure costs one warning and leaves the result at 1, the value for a generated
    // map.
    EXPECT_EQ(field->LoadOrGenerateMap(Path(folder.File("windfield0.twd")), &cache), 1);
    EXPECT_EQ(
        log.Count("WARNING: wind map cache '" + folder.File("cache/windfield/flat_0.twd") + "' could not be written\n"),
        1)
        << log.GetText();
    // A second field over the same ground, generated without any cache, gives the maps to compare
    // with.
    const map_field reference(0, 0, 5, 200, 200, 40, &ground.world);
    reference->GenerateMap();
    EXPECT_EQ(Maps(*field), Maps(*reference));
}
