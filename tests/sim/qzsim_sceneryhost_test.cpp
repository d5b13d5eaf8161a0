#include "shell/module_config.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <gtest/gtest.h>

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
