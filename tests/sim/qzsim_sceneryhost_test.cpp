#include "file/qzfile.h"
#include "shell/module_config.h"
#include "sim/qzsim_sceneryhooks.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery_extension.h"

#include <gtest/gtest.h>

#include <memory>

TEST(qzsim_sceneryhost, ReadsTheProgramSettingsUnderTheirLock)
{
    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    config.Write(
        [](qzsettings_sim& settings)
        {
            settings.sound_on = false;
            settings.graphics_trees_enabled = false;
            settings.graphics_quality_tree = 3;
        });
    qzsim_sceneryhost host(&config);
    EXPECT_FALSE(host.IsSoundOn());
    EXPECT_FALSE(host.AreTreesEnabled());
    EXPECT_EQ(host.GetTreeQuality(), 3);

    // Without a configuration object the settings' defaults answer.
    qzsim_sceneryhost defaults(nullptr);
    EXPECT_TRUE(defaults.IsSoundOn());
    EXPECT_TRUE(defaults.AreTreesEnabled());
    EXPECT_EQ(defaults.GetTreeQuality(), 1);
}

TEST(qzsim_sceneryhost, AnswersFromTheSimulatorSettings)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    const qzstring oldName = settings.scenery;
    const double oldTime = settings.time_of_day;
    qzsim_sceneryhost host(nullptr);
    host.SetSceneryName(qzstring("meadow"));
    EXPECT_TRUE(settings.scenery == qzstring("meadow"));
    settings.time_of_day = 0.25;
    EXPECT_EQ(host.GetTimeOfDay(), 0.25);
    EXPECT_TRUE(host.GetUserDataFolder() == qzsim::GetUserFolder());
    settings.scenery = oldName;
    settings.time_of_day = oldTime;
}

namespace qzsim_sceneryhost_testing
{
struct made_extension : qzscenery_extension
{
    static inline qzfile_chunkref seen; // what the last call was handed
};
} // namespace qzsim_sceneryhost_testing

TEST(qzsim_sceneryhost, MakesContestObjectsThroughTheInstalledHook)
{
    using qzsim_sceneryhost_testing::made_extension;
    qzsim_sceneryhost host(nullptr);
    qzfile file;
    const qzfile_chunkref definition = {file.GetRoot(), &file};
    // Without the program's hook there are no contest objects.
    EXPECT_EQ(host.CreateContestObjects(definition), nullptr);

    qzsim_sceneryhooks hooks;
    hooks.create_contest_objects = [](const qzfile_chunkref& read) -> qzscenery_extension*
    {
        made_extension::seen = read;
        return new made_extension();
    };
    qzsim_sceneryhooks::Set(hooks);
    std::unique_ptr<qzscenery_extension> made(host.CreateContestObjects(definition));
    qzsim_sceneryhooks::Set(qzsim_sceneryhooks());
    EXPECT_NE(dynamic_cast<made_extension*>(made.get()), nullptr);
    EXPECT_EQ(made_extension::seen.node, definition.node);
    EXPECT_EQ(made_extension::seen.file, &file);
}
