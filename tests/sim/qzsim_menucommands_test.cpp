/*
 * Exercises the commands behind the menu: split screen, switches, grids, smoke, weather, scenery
 * and the second pilot's aircraft. Most tests use a light fixture with two pilots and a recording
 * host, where a command's effect is read from the settings, the pilots and the host's counters.
 * The last test starts the whole program over the repository's data, because loading aircraft and
 * scenery needs it. The commands work on process-wide state, so settings, players, hosts and
 * scenery are installed at the start and taken out again before the objects they point to are
 * destroyed.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/threads/qzcommandqueue.h"
#include "graphics/procedural/smokegraphics.h"
#include "renderer/qzrenderer.h"
#include "scene/qzscene.h"
#include "scene/qzscene_cumulustesting.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "shell/loadscreen.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_aidsrecorder.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_programwiring.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_shaderfactory.h"
#include "world/qzsceneryconditions.h"
#include "world/qzsim_scenery.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzsim_menucommands_testing
{
std::string NarrowMenuText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Each character is cut down to one byte, so only plain ASCII text comes through
        // unchanged; the names compared in these tests are of that kind.
        out.push_back(char(text[i]));
    }
    return out;
}

qzstring MenuCommandText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

float FloatAt(const uint8_t* bytes, size_t offset)
{
    float value = 0.0f;
    // Copying the bytes works at any offset, while reading through a float pointer would need an
    // aligned address.
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Counts the scenery loads the listeners hear of: a load's identity, where a new scenery record may take the
// deleted one's address.
class scenery_loads : public qztest_quietlistener
{
public:
    void OnSceneryLoaded() override { ++count; }

    int count = 0;
};

// Counts the menu refreshes and keeps what reaches the sky and the VR view.
class refresh_recorder : public qzsim_commandhost
{
public:
    // The overrides only record, so the commands can run without a menu, a sky or a headset.
    void RefreshMenuState() override { ++refreshes; }

    // The layers are stored by value, one entry per call, so a test can tell no update from an
    // update with zero layers.
    void UpdateClouds(const qzsim_cloudlayers& layers) override { clouds.push_back(layers); }

    // Keeps the slot number and not the pilot, so the record stays valid after the pilot is gone.
    void SetVRLookDirection(qzsimplayer& pilot) override { vrAims.push_back(pilot.GetSlot()); }

    int32_t refreshes = 0;
    std::vector<qzsim_cloudlayers> clouds;
    std::vector<int32_t> vrAims;
};

// The settings mutex, counting how often it was taken.
class counting_mutex : public module_config::settings_mutex
{
public:
    void lock() override
    {
        settings_mutex::lock();
        // Counted after the lock has been obtained, so the counter itself is changed only by the
        // thread that holds the mutex.
        ++locks;
    }

    int32_t locks = 0;
};

// Two pilots in the slots, one flying, no scene; the recording host installed and the settings prepared.
class commands_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before anything else runs, so that the settings put back in TearDown are those
        // from before this test.
        saved.Assign(qzsim::GetSettings());
        qzsim::Prepare(&config, false, qzstring());
        qzsim::SetCommandHost(&host);
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetPlayer(1, &second);
        // The second pilot occupies its slot but is not counted as flying. The tests use this
        // difference between a filled slot and an active pilot.
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().splitscreen = 0;
    }

    void TearDown() override
    {
        // The host, the pilots and the configuration are members of this fixture, so the global
        // pointers to them are cleared here, before the members are destroyed.
        qzsim::SetCommandHost(nullptr);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().Assign(saved);
        qzsim::SetScenery(nullptr);
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
    }

    qzsettings_simulator saved;
    // Declaration order matters: the configuration takes the mutex's address, and both pilots take
    // the configuration's. Each has to be declared after what it refers to, and is then destroyed
    // before it.
    counting_mutex mutex;
    module_config config{"config/", "base.mcf", &mutex};
    refresh_recorder host;
    qzsimplayer pilot{0, &config};
    qzsimplayer second{1, &config};
};

// A started program over the repository's data with the recording host installed; the frame, the input state and
// the scenery host are put back at the end.
struct menucommands_program
{
    explicit menucommands_program(module_config& programConfig)
        : sceneryHost(&programConfig)
        , savedFrame(Installed(sceneryHost))
        , host(&programConfig, 800, 600)
    {
        qzsim::SetCommandHost(&commands);
        qzsettings_sim shell;
        // The settings are copied out inside the read, and Startup works from the copy, so the
        // configuration is not being read while the program starts.
        programConfig.Read([&shell](const qzsettings_sim& settings) { shell.Assign(settings); });
        qzsim::Startup(host, shell, qzsim::GetSettings(), nullptr);
    }

    ~menucommands_program()
    {
        // The shutdown comes first, while the recording host, the scenery host and the frame are
        // still in place; only then are the globals put back.
        qzsim::Shutdown(host);
        qzsim::SetCommandHost(nullptr);
        qzsim_frame::Get() = savedFrame;
        qzsim::ResetInput();
        qzscenery_host::Set(nullptr);
        qzsim::ReleaseGroundHeightProvider();
    }

    // Called from the initialiser list, so that the scenery host is installed and the input reset
    // before the program host is constructed. The returned copy is the frame as it stood then,
    // which the destructor assigns back.
    static qzsim_frame Installed(qzsim_sceneryhost& sceneryHost)
    {
        qzscenery_host::Set(&sceneryHost);
        qzsim::ResetInput();
        return qzsim_frame::Get();
    }

    // Members are built in this order whatever the initialiser list says. The scenery host has to
    // come first because Installed takes its address, and the program host comes last because its
    // construction relies on it.
    qzsim_sceneryhost sceneryHost;
    const qzsim_frame savedFrame;
    qztest_logcapture log;
    refresh_recorder commands;
    qzsim_programhost host;
};

// The program's wiring with a renderer without a device as the current one, a user folder and its settings.
struct program_setup
{
    program_setup()
        : user("qzsim_menucommands")
    {
        saved.Assign(qzsim::GetSettings());
        qzrenderer::SetCurrent(&renderer);
        // The folders have to exist before the configuration is made, since its path comes from
        // GetUserConfigFolder.
        qzsim::CreateUserFolders(MenuCommandText(user.File("rcsim")));
        config = std::make_unique<module_config>(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
        qzsim::Prepare(config.get(), true, qzstring());
    }

    ~program_setup()
    {
        qzsim::GetSettings().Assign(saved);
        // Detaches the simulator from the configuration before that member is destroyed.
        qzsim::Prepare(nullptr, false, qzstring());
        qzrenderer::SetCurrent(nullptr);
    }

    qzsettings_simulator saved;
    qztest_logsandbox sandbox;
    qztest_programwiring wiring{QZ_SOURCE_DIR "/data"};
    qztest_nullrenderer renderer;
    qztest_tempfolder user;
    // Declared last and so destroyed first, while the user folder it was opened in still exists.
    std::unique_ptr<module_config> config;
};

bool SameXY(const qzvector3d& a, const qzvector3d& b)
{
    // The height is left out on purpose: callers build one of the two points with z = 0. The
    // tolerance allows only for rounding.
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

// The pilot stands at a start position of the loaded scenery, its aircraft near that position and its fixed
// viewer at the position's viewer point.
void ExpectAtStartOfLoadedScenery(qzsimplayer& pilot)
{
    SCOPED_TRACE(pilot.GetSlot());
    const qzscenery* scenery = qzsim::GetScenery();
    // A failed assertion leaves this helper only; the calling test goes on, and the trace above
    // says which pilot it was.
    ASSERT_NE(scenery, nullptr);
    const start_position* start = pilot.GetStartPosition();
    ASSERT_NE(start, nullptr);
    const start_position* first = &scenery->start_positions[0];
    // The pointer must lie inside the array of the scenery loaded now. A start position kept from
    // the previous scenery would fall outside it, even with the same coordinates.
    EXPECT_TRUE(start >= first && start < first + scenery->start_positions.count);
    // Elements 12 and 13 are the x and y of the matrix's translation.
    const qzvector3d viewer{start->viewer_matrix.m[12], start->viewer_matrix.m[13], 0.0};
    const qzvector3d fixed = pilot.GetFixedView().GetRawViewer();
    EXPECT_TRUE(SameXY(fixed, viewer)) << fixed.x << " " << fixed.y << " vs " << viewer.x << " " << viewer.y;
    ASSERT_NE(pilot.GetAircraft(), nullptr);
    const qzvector3d at = pilot.GetAircraft()->GetPosition();
    // Horizontal distance only, with room for an aircraft that is not placed exactly on the start
    // point.
    EXPECT_LT(std::hypot(at.x - start->acft_position.x, at.y - start->acft_position.y), 30.0);
}
} // namespace qzsim_menucommands_testing

using namespace qzsim_menucommands_testing;
using qzsim_menucommands = commands_fixture;

TEST_F(qzsim_menucommands, SplitscreenModesAreSetDirectlyAndOthersIgnored)
{
    // The order carries meaning: the two invalid modes come after {0, 0}, so their expected 0 says
    // that the value was left alone.
    const std::pair<int32_t, int32_t> cases[] = {{2, 2}, {1, 1}, {0, 0}, {3, 0}, {-1, 0}};
    int32_t refreshes = 0;
    for (const auto& [mode, expected] : cases)
    {
        SCOPED_TRACE(mode);
        qzsim::SetSplitscreen(mode);
        EXPECT_EQ(qzsim::GetSettings().splitscreen, expected);
        // Only modes 0 to 2 count, so the running total goes 1, 2, 3 and stays at 3 for modes 3
        // and -1. A refused mode must not refresh the menu.
        refreshes += mode >= 0 && mode <= 2 ? 1 : 0;
        EXPECT_EQ(host.refreshes, refreshes);
    }
    // The key's cycle ends with the refresh too.
    qzsim::CycleSplitscreen();
    EXPECT_EQ(host.refreshes, refreshes + 1);
}

TEST_F(qzsim_menucommands, FrameRateAndLensFlareSwitchesChangeUnderTheSettingsMutex)
{
    // A table of command and settings field lets one loop check both switches; the member pointer
    // picks the field out of whichever settings object is being read.
    struct switchcase
    {
        const char* name;
        void (*toggle)();
        bool qzsettings_sim::*field;
    };

    const switchcase cases[] = {{"fps", &qzsim::ToggleFpsDisplay, &qzsettings_sim::graphics_show_fps},
                                {"flare", &qzsim::ToggleSunGlare, &qzsettings_sim::vr_show_lens_flare}};
    for (const switchcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool before = false;
        config.Read([&](const qzsettings_sim& settings) { before = settings.*c.field; });
        const int32_t refreshes = host.refreshes;
        // Noted after the first read and compared before the second, because reading through the
        // configuration may take the mutex too. The difference of one then belongs to the toggle
        // alone.
        const int32_t locks = mutex.locks;
        c.toggle();
        EXPECT_EQ(mutex.locks, locks + 1);
        // Starts as the old value, so if the read did not call back the comparison below would
        // fail and not pass by chance.
        bool after = before;
        config.Read([&](const qzsettings_sim& settings) { after = settings.*c.field; });
        EXPECT_EQ(after, !before);
        // The toggle goes through the configuration's own way of changing settings, which marks it
        // as changed; writing the field directly would not show here.
        EXPECT_TRUE(config.IsChanged());
        EXPECT_EQ(host.refreshes, refreshes + 1);
    }
}

TEST(qzsim_menucommands_quit, ARequestedQuitStaysAQuit)
{
    qztest_application application;
    qzapplication& app = *qzapplication::GetInstance();
    // A restart is already pending, so the check shows that quit replaces it.
    app.RequestExit(qzapplication::kRestart);
    qzsim::RequestQuit();
    EXPECT_EQ(app.GetExitRequest(), qzapplication::kQuit);
    // A second request leaves the quit in place: the command sets the state and does not toggle
    // it.
    qzsim::RequestQuit();
    EXPECT_EQ(app.GetExitRequest(), qzapplication::kQuit);
}

TEST_F(qzsim_menucommands, BackToMainMenuLeavesTheFlightModule)
{
    // Takes a request that an earlier test may have left, so the one seen below comes from
    // BackToMainMenu.
    qzsim::TakeLeaveRequest();
    qzsim::BackToMainMenu();
    EXPECT_TRUE(qzsim::TakeLeaveRequest());
}

TEST_F(qzsim_menucommands, SlotsOtherThanZeroAndOneAndEmptySlotsDoNothing)
{
    // Slot 1 is a valid number with nobody in it, which has to behave like the numbers -1, 2 and 7
    // that are outside the range.
    qzsim::SetPlayer(1, nullptr);
    const qzsettings_simulator& settings = qzsim::GetSettings();
    for (const int32_t slot : {-1, 1, 2, 7})
    {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(qzsim::LoadPlayerAircraft(slot, false));
        qzsim::ToggleFlightPath(slot);
        qzsim::ClearFlightPath(slot);
        qzsim::TogglePositionGuide(slot);
        qzsim::ToggleVirtualGrid(slot);
        qzsim::ToggleF3AGrid(slot);
        EXPECT_FALSE(settings.show_position_guideline);
        EXPECT_FALSE(settings.show_virtualgrid);
        EXPECT_FALSE(settings.show_f3agrid);
    }
    // A command that finds no pilot must not refresh the menu either. The first pilot is then
    // checked to see that the commands did not fall back on slot 0.
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_FALSE(pilot.GetFlightPathOption());
    EXPECT_FALSE(pilot.IsTrailCleared());
    // One pilot flying: there is no second one to remove.
    qzsim::RemovePlayer2Aircraft();
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(qzsim_menucommands, GridsToggleThePilotsAidAndTheSetting)
{
    qztest_aidsrecorder aids;
    pilot.SetVisualAids(&aids);
    qzsettings_simulator& settings = qzsim::GetSettings();
    // On and off in pairs: the setting and the pilot's own state must agree after each press, as
    // the setting is what the menu shows.
    qzsim::ToggleVirtualGrid(0);
    EXPECT_TRUE(settings.show_virtualgrid);
    EXPECT_TRUE(pilot.HasVirtualGrid());
    qzsim::ToggleVirtualGrid(0);
    EXPECT_FALSE(settings.show_virtualgrid);
    EXPECT_FALSE(pilot.HasVirtualGrid());
    qzsim::ToggleF3AGrid(0); // no scenery: the setting alone
    EXPECT_TRUE(settings.show_f3agrid);
    qzsim::ToggleF3AGrid(0);
    EXPECT_FALSE(settings.show_f3agrid);
    // An empty scenery is enough for the F3A grid, which needs one to be present; TearDown removes
    // it through SetScenery(nullptr).
    qzsim::SetScenery(new qzscenery("box", "scenery/"));
    qzsim::ToggleF3AGrid(0);
    EXPECT_TRUE(pilot.HasF3AGrid());
    qzsim::ToggleF3AGrid(0);
    EXPECT_FALSE(pilot.HasF3AGrid());
    // Four calls for six presses: the two F3A presses made before there was a scenery left no
    // trace in the recorder.
    EXPECT_EQ(aids.calls, (std::vector<std::string>{"+virtual", "-virtual", "+f3a", "-f3a"}));

    // Without the aids that draw them the settings switch alone.
    second.SetVisualAids(nullptr);
    // Slot 1 answers although only one pilot is counted as flying, so these commands go by who is
    // in the slot and not by the active count.
    qzsim::ToggleVirtualGrid(1);
    EXPECT_TRUE(settings.show_virtualgrid);
    qzsim::ToggleVirtualGrid(1);
    EXPECT_FALSE(settings.show_virtualgrid);
}

TEST_F(qzsim_menucommands, FlightPathGuideAndSmokeSwitch)
{
    qztest_aidsrecorder aids;
    pilot.SetVisualAids(&aids);
    qzsim::ToggleFlightPath(0);
    EXPECT_TRUE(pilot.GetFlightPathOption());
    EXPECT_EQ(host.refreshes, 1);
    // Clearing the trail does not switch the path off; the toggle that follows still finds it on
    // and turns it off.
    qzsim::ClearFlightPath(0);
    EXPECT_TRUE(pilot.IsTrailCleared());
    EXPECT_EQ(host.refreshes, 2);
    qzsim::ToggleFlightPath(0);
    EXPECT_FALSE(pilot.GetFlightPathOption());

    qzsettings_simulator& settings = qzsim::GetSettings();
    // The menu's tick is refreshed with each switch, as the L key makes it without the menu.
    const int32_t refreshes = host.refreshes;
    // The refreshes are counted from the value noted just above, because the flight path commands
    // have already added theirs.
    qzsim::TogglePositionGuide(0);
    EXPECT_TRUE(settings.show_position_guideline);
    EXPECT_EQ(host.refreshes, refreshes + 1);
    qzsim::TogglePositionGuide(0);
    EXPECT_FALSE(settings.show_position_guideline);
    EXPECT_EQ(host.refreshes, refreshes + 2);

    // The smoke switch flips the setting and every smoke trail with it.
    const bool smoke = settings.show_smoke;
    qzsim::ToggleSmoke();
    EXPECT_EQ(settings.show_smoke, !smoke);
    // The graphics keep the opposite sense. If the setting was true, the press makes it false and
    // smoke-off becomes true, which is the old value of the setting.
    EXPECT_EQ(smokegraphics::IsSmokeOff(), smoke);
    qzsim::ToggleSmoke();
    EXPECT_EQ(settings.show_smoke, smoke);
    EXPECT_EQ(smokegraphics::IsSmokeOff(), !smoke);

    // The keys X and L reach the same switches through the base command host.
    qzsim::SetCommandHost(nullptr);
    ASSERT_TRUE(qzsim::RunKeyCommand('X', 0));
    ASSERT_TRUE(qzsim::RunKeyCommand('L', 0));
    // The key commands reach their switches through the command queue, so it has to be run before
    // the results are visible. Both options were off at this point, and true can only come from
    // the keys.
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(pilot.GetFlightPathOption());
    EXPECT_TRUE(settings.show_position_guideline);
}

TEST(qzsim_menucommands_clouds, LayersComeOnlyAboveADensityOfOneTenthInOrder)
{
    struct cloudcase
    {
        const char* name;
        double cumulus, mediocris, cirrus;
        std::vector<int32_t> kinds;
    };

    // The kinds are 2 for cumulus, 5 for mediocris and 0 for cirrus, in the order they are built.
    // The limit is strict, so a density of exactly 0.1 gives no layer, and a NaN fails the
    // comparison: in the last row only mediocris with 0.3 remains.
    const cloudcase cases[] = {
        {"all three", 0.25, 0.15, 0.8, {2, 5, 0}},
        {"exactly 0.1 gives none", 0.1, 0.1, 0.1, {}},
        {"cirrus alone", 0.0, 0.05, 0.5, {0}},
        {"not a number gives none", std::nan(""), 0.3, std::nan(""), {5}},
    };
    for (const cloudcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsceneryconditions conditions;
        conditions.clouds.cumulus_density = c.cumulus;
        // The three heights lie inside the ranges allowed for their layers, so they must come back
        // unchanged and this test sees only the effect of the densities.
        conditions.clouds.cumulus_height = 1500.0;
        conditions.clouds.cumulus_mediocris_density = c.mediocris;
        conditions.clouds.cumulus_mediocris_height = 3000.0;
        conditions.clouds.cirrus_density = c.cirrus;
        conditions.clouds.cirrus_height = 9000.0;
        const qzsim_cloudlayers layers = qzsim::BuildCloudLayers(conditions);
        // An assertion and not an expectation, because the loop uses the count to index both the
        // layers and the expected kinds.
        ASSERT_EQ(layers.count, int32_t(c.kinds.size()));
        for (int32_t i = 0; i < layers.count; ++i)
        {
            const qzsim_cloudlayer& layer = layers.layers[i];
            EXPECT_EQ(layer.kind, c.kinds[i]);
            // Cirrus covers a smaller square than the two cumulus kinds.
            const double extent = layer.kind == 0 ? 50000.0 : 60000.0;
            EXPECT_EQ(layer.extent_x, extent);
            EXPECT_EQ(layer.extent_y, extent);
            EXPECT_EQ(layer.scale, 100.0);
            // Picks the input that belongs to the layer's kind, so that density and height of two
            // layers being exchanged would be noticed.
            const double density = layer.kind == 2 ? c.cumulus : layer.kind == 5 ? c.mediocris : c.cirrus;
            const double height = layer.kind == 2 ? 1500.0 : layer.kind == 5 ? 3000.0 : 9000.0;
            EXPECT_EQ(layer.density, density);
            EXPECT_EQ(layer.height, height);
        }
    }
    // Compared without tolerance, since the origin is a constant that is handed on and not
    // calculated here.
    EXPECT_EQ(qzsim_cloudlayers::kOrigin.x, 4517590.878848932);
    EXPECT_EQ(qzsim_cloudlayers::kOrigin.y, 0.0);
    EXPECT_EQ(qzsim_cloudlayers::kOrigin.z, 4487348.40886592);
}

TEST_F(qzsim_menucommands, ApplyConditionsCopiesTheRecordAndBuildsCloudsUnlessPhotoScenery)
{
    qzsceneryconditions conditions;
    conditions.name = MenuCommandText("gusty");
    conditions.wind_setting_name = MenuCommandText("west");
    conditions.wind_direction = 270.0;
    conditions.wind_speed = 8.5;
    conditions.wind_turbulence = 0.4;
    conditions.wind_variation = 0.2;
    conditions.wind_thermals = 0.7;
    conditions.wind_thermal_max_height = 1200.0;
    conditions.visibility = 0.6;
    conditions.clouds.cirrus_density = 0.05;
    qzsim::ApplyConditions(conditions);
    // A reference into the live settings, not a copy: the check after the second call reads the
    // new wind speed through it.
    const qzsceneryconditions& current = qzsim::GetSettings().conditions;
    EXPECT_EQ(NarrowMenuText(current.name), "gusty");
    EXPECT_EQ(NarrowMenuText(current.wind_setting_name), "west");
    EXPECT_EQ(current.wind_direction, 270.0);
    EXPECT_EQ(current.wind_speed, 8.5);
    EXPECT_EQ(current.wind_turbulence, 0.4);
    EXPECT_EQ(current.wind_variation, 0.2);
    EXPECT_EQ(current.wind_thermals, 0.7);
    EXPECT_EQ(current.wind_thermal_max_height, 1200.0);
    EXPECT_EQ(current.visibility, 0.6);
    EXPECT_FALSE(qzsettings_clouds::Differs(current.clouds, conditions.clouds));
    ASSERT_EQ(host.clouds.size(), 1u);
    // The cumulus and mediocris densities were not set, so their defaults are above 0.1 and give
    // two layers; the cirrus at 0.05 falls out.
    EXPECT_EQ(host.clouds[0].count, 2); // cirrus below 0.1

    auto* photo = new qzscenery("photo", "scenery/");
    // A single photo sphere is enough for the scenery to count as a photo scenery, where the sky
    // comes without cloud layers.
    photo->photo_spheres.PushBack(photo_sphere());
    qzsim::SetScenery(photo);
    conditions.wind_speed = 3.0;
    qzsim::ApplyConditions(conditions);
    EXPECT_EQ(current.wind_speed, 3.0);
    // Still the one update from the first call, while the wind speed of 3.0 above did arrive: a
    // photo scenery skips the clouds but not the rest of the record.
    EXPECT_EQ(host.clouds.size(), 1u);
}

TEST_F(qzsim_menucommands, TheSceneryHostsApplyReachesTheSimulatorsApply)
{
    qzsim_sceneryhost sceneryHost(&config);
    // The scenery host's call takes no argument, so the density is put into the current settings,
    // where it has to pick it up.
    qzsim::GetSettings().conditions.clouds.cumulus_density = 0.9;
    sceneryHost.ApplyConditions();
    ASSERT_EQ(host.clouds.size(), 1u);
    // Cumulus is built first, so layer 0 is the one whose density was set.
    EXPECT_EQ(host.clouds[0].layers[0].density, 0.9);
}

// The record's own defaults (0.3, 0.6 and 0.65) stand for no height in metres: taken as they are, they would put
// the clouds on the ground. Each height stays within what the Conditions page offers for its layer.
TEST(qzsim_menucommands_clouds, HeightsStayWithinTheConditionsPagesRangeAndANaNHeightBuildsNone)
{
    struct heightcase
    {
        const char* name;
        double cumulus, mediocris, cirrus;
        std::vector<double> heights;
    };

    const double nan = std::nan("");
    // Both cumulus layers are held to 500..5000 and the cirrus to 7000..12000. So 0.3 is raised to
    // 500, 0.65 to 7000, and 30000 is lowered to 12000, while 2500 passes as it is. A NaN cannot
    // be brought into a range, so its layer is dropped, leaving only the 3000 in the last row.
    const heightcase cases[] = {
        {"a fresh record's defaults", 0.3, 0.6, 0.65, {500.0, 500.0, 7000.0}},
        {"the presets' heights stand", 2500.0, 4000.0, 10000.0, {2500.0, 4000.0, 10000.0}},
        {"above the ranges", 8000.0, 9000.0, 30000.0, {5000.0, 5000.0, 12000.0}},
        {"not a number", nan, 3000.0, nan, {3000.0}},
    };
    for (const heightcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsceneryconditions conditions;
        // All densities are 0.5, well above the limit, so a missing layer can only be due to its
        // height.
        conditions.clouds.cumulus_density = 0.5;
        conditions.clouds.cumulus_height = c.cumulus;
        conditions.clouds.cumulus_mediocris_density = 0.5;
        conditions.clouds.cumulus_mediocris_height = c.mediocris;
        conditions.clouds.cirrus_density = 0.5;
        conditions.clouds.cirrus_height = c.cirrus;
        const qzsim_cloudlayers layers = qzsim::BuildCloudLayers(conditions);
        ASSERT_EQ(layers.count, int32_t(c.heights.size()));
        for (int32_t i = 0; i < layers.count; ++i)
        {
            EXPECT_EQ(layers.layers[i].height, c.heights[size_t(i)]) << i;
        }
    }
}

// The cumulus field builds on the recording renderer from the shipped sprites (the cirrus finds no texture in the
// folder); its holder shows that the layers arrived.
TEST(qzsim_menucommands_clouds, TheBaseHostHandsTheLayersToTheCurrentScene)
{
    qztest_logcapture log;
    qzsettings_simulator saved;
    saved.Assign(qzsim::GetSettings());

    // The sprites' folder is the working folder for the test, whatever way it ends.
    struct cloudfolder
    {
        cloudfolder()
        {
            // The overloads with an error code do not throw. If a copy fails, the test goes on and
            // fails later at the missing holder, with the log's text.
            std::filesystem::create_directories(folder.GetPath() / "clouds", error);
            for (const char* set : {"set01", "set02"})
            {
                std::filesystem::copy(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "clouds" / set,
                                      folder.GetPath() / "clouds" / set, std::filesystem::copy_options::recursive,
                                      error);
            }
            // The old folder is read before the change; afterwards it could no longer be found.
            previous = std::filesystem::current_path(error);
            std::filesystem::current_path(folder.GetPath(), error);
        }

        // The body runs before the members are destroyed, so the process has left the temporary
        // folder by the time it is removed.
        ~cloudfolder() { std::filesystem::current_path(previous, error); }

        const qztest_tempfolder folder{"qzsim_menucommands_clouds"};
        std::error_code error;
        std::filesystem::path previous;
    };

    // Declared before the renderer and the scene, so the sprites' folder stays the working folder
    // for as long as they live.
    const cloudfolder here;
    qzscene_cumulusrenderer renderer;
    qzsim_commandhost base;
    qzsim::SetCommandHost(&base);
    qzsceneryconditions conditions;
    qzsim::ApplyConditions(conditions); // no scene: nothing to do
    {
        // The scene is not passed to anything: constructing it is enough for the base host to find
        // it as the current one. The block ends its life before the host is taken out.
        qzscene scene(nullptr);
        conditions.clouds.cumulus_density = 0.6;
        conditions.clouds.cumulus_height = 2000.0;
        qzsim::ApplyConditions(conditions);
        ASSERT_NE(scene.cumulus_holder, nullptr) << log.GetText();
        // The height of 2000 lies inside the cumulus range, so it arrives unchanged.
        EXPECT_EQ(scene.cumulus_holder->height, 2000.0);
        EXPECT_EQ(scene.cumulus_holder->density, 0.6);
        EXPECT_EQ(scene.cumulus_holder->position.x, qzsim_cloudlayers::kOrigin.x);
        // A density of zero gives no cumulus layer, and the update must then remove the holder
        // built before and not leave the old clouds standing.
        conditions.clouds.cumulus_density = 0.0;
        qzsim::ApplyConditions(conditions);
        EXPECT_EQ(scene.cumulus_holder, nullptr);
    }
    // The host is a local object, so the global pointer to it is cleared before it goes.
    qzsim::SetCommandHost(nullptr);
    EXPECT_EQ(log.Count("not built yet"), 0);
    qzsim::GetSettings().Assign(saved);
}

TEST(qzsim_SetObjectMatrixUniform, WritesTheModelMatrixAsSixteenFloatsAtTheOffset)
{
    qzmatrix4d matrix;
    for (int32_t i = 0; i < 16; ++i)
    {
        // Gives -1.5, -1.25 and so on up to 2.25. Quarter steps are exact in a float, so the
        // conversion from double loses nothing and the values can be compared for equality.
        matrix.m[i] = 0.25 * i - 1.5;
    }
    // 96 bytes are 16 in front, 64 for the sixteen floats and 16 behind. The fill pattern in the
    // two margins shows whether anything was written outside the matrix.
    uint8_t buffer[96];
    std::memset(buffer, 0xC3, sizeof(buffer));
    EXPECT_TRUE(qzsim_SetObjectMatrixUniform(buffer, qzscenery_matrixobject{matrix, 16}));
    for (int32_t i = 0; i < 16; ++i)
    {
        // Element i lies at 16 + 4 * i: the first at byte 16, the last at bytes 76 to 79. The
        // order is that of the array, with no transposition.
        EXPECT_EQ(FloatAt(buffer, 16 + 4 * i), float(matrix.m[i])) << i;
    }
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(buffer[i], 0xC3) << i;
        // Byte 80 is the first one after the matrix, 16 + 64.
        EXPECT_EQ(buffer[80 + i], 0xC3) << i;
    }
}

TEST(qzsim_SetObjectMatrixUniform, TheSceneryRefractionShaderWritesThroughIt)
{
    qzmatrix4d placement;
    for (int32_t i = 0; i < 16; ++i)
    {
        // The whole numbers 3 to 18 are all different and exact as floats, so a swapped or missing
        // element is noticed.
        placement.m[i] = 3.0 + i;
    }
    qzxglshader* shader =
        qzscenery_shaderfactory::Get().Make(qzscenery_shaderfactory::shaderclass::ObjectCxxxRefr, false, placement);
    ASSERT_NE(shader, nullptr);
    // The steps depend on each other: the shader describes its uniforms, the layout gives them
    // offsets, and only after SetDescription can the offsets and the buffer be read.
    qzxglshader_description description;
    shader->DescribeInterface(description);
    description.ComputeLayout(qzxglshader_description::Layout::Std140);
    shader->SetDescription(description);
    ASSERT_GT(shader->GetUniformOffsets().count, 0u);
    // The matrix is expected at the first uniform's offset, taken from the layout and not assumed
    // to be zero.
    const uint32_t offset = uint32_t(shader->GetUniformOffsets()[0]);
    std::memset(shader->GetUniformBuffer(), 0, shader->GetUniformBufferSize());

    // The writer is a global of the factory, so it is set only for this one call and cleared right
    // after it.
    qzscenery_shaderfactory::SetMatrixWriter(&qzsim_SetObjectMatrixUniform);
    auto* withCallback = dynamic_cast<qzxglshader_withcallback*>(shader);
    // The factory returns the base type, and the draw callback is available only on the derived
    // one.
    ASSERT_NE(withCallback, nullptr);
    EXPECT_TRUE(shader->CallDrawCallback(withCallback->GetCallback()));
    qzscenery_shaderfactory::SetMatrixWriter(nullptr);
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(FloatAt(shader->GetUniformBuffer(), offset + 4 * i), float(placement.m[i])) << i;
    }
    // The factory leaves the shader to its caller, and it is given back through the memory module
    // and not with delete.
    qzmemory_Destroy(shader);
}

TEST(qzsim_menucommands_program, ASecondPilotsAircraftComesAndGoesWithSplitAndCount)
{
    program_setup setup;
    // Without the program's data folder in place the start below could not load anything.
    ASSERT_TRUE(setup.wiring.entered);
    menucommands_program program(*setup.config);
    qzsimplayer* first = qzsim::GetPlayer(0);
    qzsimplayer* second = qzsim::GetPlayer(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second pilot begins with a slot but no aircraft, which is the state the rest of the test
    // builds on.
    ASSERT_NE(first->GetAircraft(), nullptr) << program.log.GetText();
    ASSERT_EQ(second->GetAircraft(), nullptr);
    ASSERT_EQ(qzsim::GetActivePlayerCount(), 1);

    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.splitscreen = 0;
    // The second pilot takes the first one's choice of model, which has just been loaded, so the
    // load cannot fail for want of files.
    settings.model_settings1.Assign(settings.model_settings0);
    const int32_t refreshes = program.commands.refreshes;
    // The program's aircraft host shows the front end's load screen meanwhile: its text when the load began.
    loadscreen screen(nullptr, nullptr, "texture/menu_background_acft", {});
    std::vector<std::string> shown;
    // The clock serves as a probe: when the load screen asks for the time, its text at that moment
    // is kept. The fixed 0.0 means that no time passes for the screen.
    screen.SetClock(
        [&]
        {
            shown.push_back(NarrowMenuText(screen.GetText()));
            return 0.0;
        });
    program.host.GetAircraftHost().SetLoadScreen([&] { return &screen; });
    ASSERT_TRUE(qzsim::LoadPlayerAircraft(1, false));
    // The supplier returns the address of a local screen, so it is withdrawn as soon as the load
    // is over; the later loads run without it and add nothing to the texts.
    program.host.GetAircraftHost().SetLoadScreen({});
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(shown[0].rfind("loading ", 0), 0u) << shown[0];
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(screen.GetCount(), 0);
    ASSERT_NE(second->GetAircraft(), nullptr) << program.log.GetText();
    // Loading into slot 1 also makes that pilot active, and since no split was set the mode goes
    // from 0 to 2. One refresh covers all of it.
    EXPECT_EQ(qzsim::GetActivePlayerCount(), 2);
    EXPECT_EQ(settings.splitscreen, 2);
    EXPECT_EQ(program.commands.refreshes, refreshes + 1);
    ExpectAtStartOfLoadedScenery(*second);

    // A split chosen before stays.
    settings.splitscreen = 1;
    ASSERT_TRUE(qzsim::LoadPlayerAircraft(1, false));
    EXPECT_EQ(settings.splitscreen, 1);

    // Both pilots go to start positions of a new load of the field.
    scenery_loads loads;
    // Both fixed viewers are moved far off first, so finding them at a start position afterwards
    // proves that the load placed them anew.
    first->SetFixedViewerPosition(qzvector3d{500.0, 500.0, 0.0}, false);
    second->SetFixedViewerPosition(qzvector3d{-500.0, 500.0, 0.0}, false);
    ASSERT_TRUE(qzsim::LoadScenery(MenuCommandText("default-field")));
    // The listener was made after the program's start, so it counts this load only.
    EXPECT_EQ(loads.count, 1);
    ASSERT_NE(qzsim::GetScenery(), nullptr);
    ExpectAtStartOfLoadedScenery(*first);
    ExpectAtStartOfLoadedScenery(*second);

    // A name from outside that is not a plain folder name leaves the scenery as it is.
    const qzscenery* loaded = qzsim::GetScenery();
    // A path to the parent, an empty name, a name with a separator and one that begins with a dot.
    // Each is refused before the present scenery is touched.
    for (const char* bad : {"../default-field", "", "a/b", ".hidden"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qzsim::LoadScenery(MenuCommandText(bad)));
        // The same address alone would not prove it, so the unchanged load count is checked with
        // it.
        EXPECT_EQ(qzsim::GetScenery(), loaded);
        EXPECT_EQ(loads.count, 1);
    }
    // One line at least for each of the four names.
    EXPECT_GE(program.log.Count("is not a plain folder name; the scenery stays"), 4);

    // Kept beforehand, because the removal sets the pilot's id to -1 and the scene could then no
    // longer be asked about the old model.
    const int32_t id = second->GetAircraftId();
    qzsim::RemovePlayer2Aircraft();
    EXPECT_EQ(qzsim::GetActivePlayerCount(), 1);
    // The split chosen by hand goes as well, back to 0, since only one view is left.
    EXPECT_EQ(settings.splitscreen, 0);
    EXPECT_EQ(second->GetAircraftId(), -1);
    EXPECT_EQ(program.host.GetAircraftHost().FindSceneModel(id), nullptr);
    EXPECT_EQ(second->GetPlaybackModelId(), -1);
    EXPECT_EQ(second->GetRecorder(), nullptr);
    const qzsettings_model& choice = settings.model_settings1;
    // All six parts of the stored choice have to be emptied; a leftover one would still describe
    // an aircraft that the slot no longer has.
    for (const qzstring* text : {&choice.model_path, &choice.model, &choice.model_geometry, &choice.model_config,
                                 &choice.model_paint, &choice.model_display})
    {
        EXPECT_TRUE(text->IsEmpty());
    }
    // The removal concerns slot 1 only.
    EXPECT_NE(first->GetAircraft(), nullptr);
}
