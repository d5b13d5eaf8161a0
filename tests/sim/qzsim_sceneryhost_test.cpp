#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "file/qzfile.h"
#include "shell/loadscreen.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_sceneryhooks.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_aidsrecorder.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery_extension.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

namespace qzsim_sceneryhost_testing
{
std::string Text(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// A load screen with no painter or screen: it keeps its requests and text and draws nothing.
struct screen_source
{
    loadscreen screen{nullptr, nullptr, "texture/menu_background_acft", [] {}};
    int32_t asked = 0;

    qzfunction<loadscreen*()> Source()
    {
        return [this]
        {
            ++asked;
            return &screen;
        };
    }
};
} // namespace qzsim_sceneryhost_testing

// The scenery loader's requests reach the front end's load screen, looked up when a load begins: the front end
// makes it only after the host is installed.
TEST(qzsim_sceneryhost, ShowsTheLoadScreenFromItsSourceWhileASceneryLoads)
{
    using qzsim_sceneryhost_testing::Text;
    qzsim_sceneryhost host(nullptr);
    // Without a source nothing is shown, and the loader's calls do no harm.
    host.BeginLoadScreen(qzstring("preparing to load scenery..."));
    host.SetLoadScreenText(qzstring("loading scenery Meadow..."));
    host.EndLoadScreen();

    qzsim_sceneryhost_testing::screen_source front;
    host.SetLoadScreen(front.Source());
    EXPECT_EQ(front.asked, 0);
    host.BeginLoadScreen(qzstring("preparing to load scenery..."));
    EXPECT_EQ(front.asked, 1);
    EXPECT_EQ(front.screen.GetCount(), 1);
    EXPECT_TRUE(front.screen.IsActive());
    EXPECT_EQ(Text(front.screen.GetText()), "preparing to load scenery...");
    host.SetLoadScreenText(qzstring("loading scenery Meadow..."));
    EXPECT_EQ(Text(front.screen.GetText()), "loading scenery Meadow...");
    host.EndLoadScreen();
    EXPECT_EQ(front.screen.GetCount(), 0);
    EXPECT_FALSE(front.screen.IsActive());
    EXPECT_EQ(Text(front.screen.GetText()), "");

    // A load inside another request (the front end's own) nests in it and leaves it open; the next load asks again.
    front.screen.Begin(qzstring("starting"), false);
    host.BeginLoadScreen(qzstring("preparing to load scenery..."));
    EXPECT_EQ(front.asked, 2);
    EXPECT_EQ(front.screen.GetCount(), 2);
    host.EndLoadScreen();
    host.EndLoadScreen(); // one more than it began: the outer request is not its to end
    EXPECT_EQ(front.screen.GetCount(), 1);
    front.screen.End();

    // Text from outside a load is not shown.
    host.SetLoadScreenText(qzstring("loading scenery Meadow..."));
    EXPECT_EQ(Text(front.screen.GetText()), "");
}

TEST(qzsim_sceneryhost, LanguageCodeIsTheLanguageSetting)
{
    using qzsim_sceneryhost_testing::Text;
    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    qzsim_sceneryhost host(&config);
    for (const char* language : {"de", "fr", "en"})
    {
        config.Write([language](qzsettings_sim& settings)
                     { settings.language = qzstring_u8::ConstructFromCString(language); });
        EXPECT_EQ(Text(host.GetLanguageCode()), language);
    }
    EXPECT_EQ(Text(qzsim_sceneryhost(nullptr).GetLanguageCode()), "en");
}

// The sound system is switched off for the load and on again after it, unless it was off before (a paused flight).
TEST(qzsim_sceneryhost, SuspendsTheSoundForTheLoadAndResumesOnlyWhatItSuspended)
{
    qzsim_sceneryhost host(nullptr);
    qztest_soundrecorder sound;
    host.SuspendSound();
    EXPECT_FALSE(sound.enabled);
    host.ResumeSound();
    EXPECT_TRUE(sound.enabled);
    EXPECT_EQ(sound.disables, 1);
    EXPECT_EQ(sound.enables, 1);

    sound.enabled = false;
    host.SuspendSound();
    host.ResumeSound();
    EXPECT_FALSE(sound.enabled);
    EXPECT_EQ(sound.disables, 1);
    EXPECT_EQ(sound.enables, 1);
}

TEST(qzsim_sceneryhost, DeletesTheTrailAndGridsOfPilotsWhoseAircraftIsInTheScene)
{
    qztest_aidsrecorder firstAids;
    qztest_aidsrecorder secondAids;
    qzsimplayer first(0, nullptr);
    qzsimplayer second(1, nullptr);
    first.SetVisualAids(&firstAids);
    second.SetVisualAids(&secondAids);
    first.ShowVirtualGrid(qzvector3d{});
    second.ShowF3AGrid(qzvector3d{}, 30.0);
    first.SetAircraftId(7);
    second.SetAircraftId(8);
    qzsim_fakescene scene;
    scene.models[7];
    qzsim::SetPlayer(0, &first);
    qzsim::SetPlayer(1, &second);

    qzsim_sceneryhost(nullptr).DeletePlayersSceneryHelpers();
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetPlayer(1, nullptr);

    EXPECT_EQ(firstAids.calls, (std::vector<std::string>{"+virtual", "clear", "-virtual"}));
    EXPECT_FALSE(first.HasVirtualGrid());
    EXPECT_TRUE(first.IsTrailCleared());
    // The second pilot's aircraft is not in the scene: its aids stay.
    EXPECT_EQ(secondAids.calls, (std::vector<std::string>{"+f3a"}));
    EXPECT_TRUE(second.HasF3AGrid());
}

// Leaving a scenery saves the scenery table it was given; without one nothing is written.
TEST(qzsim_sceneryhost, LeavingASceneryMeansSavingItsFlightTimes)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_sceneryhost");
    const std::string user = folder.File("user");
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(user.size(), user.c_str()));
    qzsim_sceneryhost host(nullptr);
    host.SaveFlightTimes(qzstring("flighttime_scenery"));
    EXPECT_FALSE(std::filesystem::exists(user + "/config/flighttime_scenery.mcf"));

    qzflighttimes times;
    times.AddTime(qzstring("Default-Field"), 75.0);
    host.SetFlightTimes(&times);
    host.SaveFlightTimes(qzstring("flighttime_scenery"));
    qzflighttimes saved;
    qzsim::LoadFlightTimes(qzstring("flighttime_scenery"), saved);
    ASSERT_EQ(saved.flight_times.GetCount(), 1u);
    EXPECT_TRUE(saved.flight_times[0].name == qzstring("default-field"));
    EXPECT_EQ(saved.flight_times[0].flight_time, 75.0);
}
