#include "core/memory/qzmemory.h"
#include "core/qzlistener.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "file/qzfile.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/collision/qzcollision_current.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_sceneryhost.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/tonarrow_testing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring SceneryName(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Runs a test inside a temporary working folder whose "scenery/" holds the small test scenery under the default
// name, with a user folder beside it; the previous working folder comes back afterwards.
class scenery_load : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzfile::RegisterTypes();
        m_Previous = std::filesystem::current_path(m_Error);
        ASSERT_FALSE(m_Error);
        std::filesystem::create_directories(m_Temp.GetPath() / "scenery", m_Error);
        std::filesystem::create_directories(m_Temp.GetPath() / "user", m_Error);
        std::filesystem::current_path(m_Temp.GetPath(), m_Error);
        ASSERT_FALSE(m_Error);
        AddScenery("scenery", qzscenery::kDefaultName);
        host.user_folder = "user/";
    }

    void TearDown() override
    {
        qzsim::SetScenery(nullptr);
        std::filesystem::current_path(m_Previous, m_Error);
    }

    // The small test scenery as folder/name.tsc (the folder relative to the working folder).
    void AddScenery(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(folder, m_Error);
        std::filesystem::copy_file(m_Fixture, std::filesystem::path(folder) / (name + ".tsc"),
                                   std::filesystem::copy_options::overwrite_existing, m_Error);
        ASSERT_FALSE(m_Error) << m_Error.message();
    }

    int Count(const std::string& event) const { return int(std::count(host.events.begin(), host.events.end(), event)); }

    // Position of the first event, or -1.
    int IndexOf(const std::string& event) const
    {
        const auto found = std::find(host.events.begin(), host.events.end(), event);
        return found == host.events.end() ? -1 : int(found - host.events.begin());
    }

    qztest_sceneryhost host;
    qztest_sceneryscene scene;

private:
    qztest_tempfolder m_Temp{"qzscenery_load"};
    std::filesystem::path m_Fixture = (std::filesystem::path(QZ_WORLD_TEST_DATA) / "scenery" / "small-field.tsc");
    std::filesystem::path m_Previous;
    std::error_code m_Error;
};

// Records the order in which the scenery's listener operations arrive, and what stood at the time.
class order_listener : public qztest_quietlistener
{
public:
    void OnSceneryDefinition(qztree*) override { calls.push_back("definition"); }

    void OnSceneryLoaded() override
    {
        calls.push_back("loaded");
        world_at_loaded = qzcollision_GetCurrent() != nullptr;
    }

    void OnModelChange() override
    {
        calls.push_back("change");
        host_events_at_change = host_events != nullptr ? host_events->size() : 0;
    }

    const std::vector<std::string>* host_events = nullptr;
    std::vector<std::string> calls;
    bool world_at_loaded = false;
    size_t host_events_at_change = 0;
};
} // namespace

TEST_F(scenery_load, NamesFallBackToTheDefaultScenery)
{
    struct name_case
    {
        const char* name;
        const char* loaded;
        const char* folder;
        int warnings;
    };

    AddScenery("scenery", "small-field");
    AddScenery("user/scenery", "mine");
    // clang-format off
    const name_case cases[] = {
        {"",            "default-field", "scenery/",      0},
        {"nowhere",     "default-field", "scenery/",      0},
        {"small-field", "small-field",   "scenery/",      0},
        {"mine",        "mine",          "user/scenery/", 0},
        {"../scenery/small-field", "default-field", "scenery/", 1},
        {"user/scenery/mine",      "default-field", "scenery/", 1},
        {"sub\\mine",   "default-field", "scenery/",      1},
        {"c:mine",      "default-field", "scenery/",      1},
        {"mi\x01ne",    "default-field", "scenery/",      1},
        {"..",          "default-field", "scenery/",      1},
    };
    // clang-format on
    for (const name_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_logcapture log;
        EXPECT_EQ(qzscenery::Load(SceneryName(c.name)), 1);
        const qzscenery* scenery = qzsim::GetScenery();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(ToNarrow(scenery->GetName()), c.loaded);
        EXPECT_EQ(ToNarrow(scenery->GetFolder()), c.folder);
        EXPECT_EQ(ToNarrow(scenery->GetDataFolder()), std::string(c.folder) + c.loaded + "/");
        EXPECT_EQ(host.scenery_name, c.loaded);
        EXPECT_EQ(log.Count("loading scenery '" + std::string(c.folder) + "/" + c.loaded + "'...\n"), 1);
        EXPECT_EQ(log.Count("WARNING: scenery name '" + std::string(c.name) + "'"), c.warnings);
        // The only error: the test scenery has no geometry, so nothing to build a static collision object from.
        EXPECT_EQ(log.Count("ERROR"), 1);
        EXPECT_EQ(log.Count("(error creating static collision object)\n"), 1);
    }
}

TEST_F(scenery_load, LoadsWithTheTwoLogLinesAndACurrentEmptyWorld)
{
    qztest_logcapture log;
    ASSERT_EQ(qzscenery::Load(qzstring()), 1);
    // Both lines (the second ends in an empty one), the merge's count of static geometries, the missing static
    // collision object of a scenery without geometry, and its wind field around the origin.
    EXPECT_EQ(log.Count("sim: "), 7);
    EXPECT_EQ(log.Count("WARNING: no static object to size the wind field; using 2000 m around the origin\n"), 1);
    EXPECT_EQ(
        log.Count("windfieldinfo 0: resolution=100.00  min=(-1000.00 -1000.00 0.00)  max=(1000.00 1000.00 0.00)\n"), 1);
    EXPECT_EQ(log.Count("sim:                     loading scenery 'scenery//default-field'...\n"), 1);
    EXPECT_EQ(log.Count("sim:                     done loading scenery (t=0.0"), 1);
    EXPECT_EQ(log.Count("s  objects=0)\n"), 1);

    qzscenery* scenery = qzsim::GetScenery();
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(scenery->start_positions.GetCount(), 1u);
    EXPECT_EQ(scenery->GetTreeState(), -1);
    EXPECT_TRUE(scenery->GetSunUpdateFlag());
    ASSERT_NE(scenery->GetCollision(), nullptr);
    EXPECT_EQ(qzcollision_GetCurrent(), scenery->GetCollision());
    EXPECT_EQ(scene.cell_grids, 1);
    EXPECT_EQ(scene.statistics, 1);
    // The load screen, sound off, conditions loaded and applied, helpers deleted.
    const std::vector<std::string> expected = {
        "stop", "begin:preparing to load scenery...", "load_conditions:default-field", "helpers", "end", "apply"};
    EXPECT_EQ(host.events, expected);
}

TEST_F(scenery_load, UnreadableDefinitionLeavesNoScenery)
{
    std::ofstream("scenery/broken.tsc") << "no blocks in here\n";
    host.sound_on = true;
    ASSERT_EQ(qzscenery::Load(SceneryName("small-field-missing")), 1); // something loaded before
    host.events.clear();

    EXPECT_EQ(qzscenery::Load(SceneryName("broken")), -1);
    EXPECT_EQ(qzsim::GetScenery(), nullptr);
    EXPECT_EQ(qzcollision_GetCurrent(), nullptr);
    EXPECT_EQ(Count("begin:preparing to load scenery..."), 1);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_EQ(Count("suspend"), 1);
    EXPECT_EQ(Count("resume"), 1);
    EXPECT_GT(IndexOf("resume"), IndexOf("suspend"));
    EXPECT_EQ(scene.clears, 1); // the previous scenery went before the read
    EXPECT_EQ(Count("apply"), 0);
}

TEST_F(scenery_load, SecondLoadSavesTimesAndConditionsFirst)
{
    ASSERT_EQ(qzscenery::Load(qzstring()), 1);
    EXPECT_EQ(Count("save_times:flighttime_scenery"), 0);
    host.events.clear();
    ASSERT_EQ(qzscenery::Load(qzstring()), 1);

    EXPECT_EQ(Count("save_times:flighttime_scenery"), 1);
    EXPECT_EQ(Count("save_conditions"), 1);
    EXPECT_LT(IndexOf("save_conditions"), IndexOf("load_conditions:default-field"));
    EXPECT_EQ(scene.clears, 1);
}

TEST_F(scenery_load, ListenersHearChangeDefinitionThenLoaded)
{
    order_listener listener;
    listener.host_events = &host.events;
    ASSERT_EQ(qzscenery::Load(qzstring()), 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"change", "definition", "loaded"}));
    EXPECT_EQ(listener.host_events_at_change, 1u); // only the recordings stopped: no load screen, nothing read
    EXPECT_TRUE(listener.world_at_loaded);
}

TEST_F(scenery_load, LoadAndReleaseTwiceReturnsEveryByte)
{
    // The built-in host: the fake's event list would count as growth. The log's text buffer at its full size,
    // as the program reserves it at start-up. One round first: caches of chunk names and the scenery's preset
    // list stay for the program's life.
    qzscenery_host::Set(nullptr);
    scene.recording = false;
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        qzsysdebug_GetBuffer().Reserve(65536);
    }
    ASSERT_EQ(qzscenery::Load(qzstring()), 1);
    qzsim::ReleaseScenery();
    const int64_t bytes = qzmemory_GetLiveBytes();
    const int64_t blocks = qzmemory_GetLiveBlocks();

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_EQ(qzscenery::Load(qzstring()), 1);
        ASSERT_NE(qzcollision_GetCurrent(), nullptr);
        qzsim::ReleaseScenery();
    }
    EXPECT_EQ(qzmemory_GetLiveBytes(), bytes);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
    EXPECT_EQ(qzsim::GetScenery(), nullptr);
    EXPECT_EQ(qzcollision_GetCurrent(), nullptr);
    EXPECT_EQ(qzwindinterface::GetCurrent(), nullptr);
    EXPECT_EQ(scene.clears, 3);
}

TEST_F(scenery_load, SetSceneryWithNullAndNoneLoadedDoesNothing)
{
    qzsim::SetScenery(nullptr);
    qzsim::ReleaseScenery();
    EXPECT_EQ(qzsim::GetScenery(), nullptr);
    EXPECT_EQ(scene.clears, 0);
}
