#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/threads/qzcommandqueue.h"
#include "file/qzfile.h"
#include "graphics/procedural/smokegraphics.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguirange.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiloaddialog.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/dialogs/qzguitipspage.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzcontroller_rc.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/power/engineelectric.h"
#include "physics/signal/telemetry.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzguiviewwindow_compass.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "sim/gui/qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_flightinfo.h"
#include "sim/gui/qzguiviewwindow_speed.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/gui/qzwindowrecording.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_painterhooks_testing.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_programhost.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysinputdevice.h"
#include "world/qzgroundheightprovider.h"
#include "world/qzscenery_scene.h"
#include "world/qzscenery_testing.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qzsim_programhost_testing
{
constexpr double kGroundHeight = qztest_programhost::kGroundHeight;
using hostfixture = qztest_programhost;
} // namespace qzsim_programhost_testing

TEST(qzsim_programhost, StartsTwiceAndShutsDownToTheLiveBlocksItBeganWith)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 64, 32);
    // A first round fills what lives for the process (type tables, the device list, caches of names).
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    qzsim::Shutdown(host);
    const int64_t before = qzmemory_GetLiveBlocks();
    for (int round = 0; round < 2; ++round)
    {
        // No SCOPED_TRACE here: its stack would stay allocated and count.
        const qzsim::startupresult result = qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
        EXPECT_EQ(result.player_count, 1);
        ASSERT_NE(host.GetScene(), nullptr);
        ASSERT_NE(qzgui_Root, nullptr);
        EXPECT_EQ(qzgui_Root->GetAbsoluteRect().width, 64); // the GUI covers the window
        EXPECT_EQ(qzgui_Root->GetAbsoluteRect().height, 32);
        EXPECT_EQ(qzscene::GetCurrent(), host.GetScene());
        EXPECT_EQ(qzsim_main::GetCurrent(), host.GetMainObject());
        ASSERT_NE(qzsim::GetPlayer(0), nullptr);
        ASSERT_NE(qzsim::GetPlayer(0)->GetAircraft(), nullptr) << "the trainer loads from the data tree";
        // The trainer and every launch aid of the data tree (rope, winch, pulley, large winch, launcher), loaded
        // inactive; the launch aids answer resets.
        EXPECT_EQ(host.GetScene()->models.count, 1u + qzsim_main::kAuxiliaryModelCount);
        for (int32_t i = 0; i < qzsim_main::kAuxiliaryModelCount; ++i)
        {
            const qzsim_main::auxiliary_model& aid = host.GetMainObject()->auxiliary_models[i];
            ASSERT_NE(aid.model, nullptr) << "launch aid " << i;
            EXPECT_EQ(aid.id, result.helpers.ids[i]);
            EXPECT_NE(aid.id, -1);
            EXPECT_EQ(aid.model->active, 0);
            EXPECT_EQ(aid.model->visible, 0);
        }
        EXPECT_NE(dynamic_cast<qzsim_launchaids*>(&qzsim::GetResetServices()), nullptr);
    }
    qzsim::Shutdown(host);
    EXPECT_EQ(dynamic_cast<qzsim_launchaids*>(&qzsim::GetResetServices()), nullptr);
    EXPECT_EQ(qzsim::GetPlayer(0), nullptr);
    EXPECT_EQ(qzsim::GetPlayer(1), nullptr);
    EXPECT_EQ(qzsim_main::GetCurrent(), nullptr);
    EXPECT_EQ(qzscene::GetCurrent(), nullptr);
    EXPECT_EQ(qzgui_Root, nullptr);
    EXPECT_EQ(qzgui_PointerMatrix, nullptr);
    EXPECT_TRUE(std::filesystem::exists(f.user_folder() + "/config/player0.mcf"));
    EXPECT_FALSE(std::filesystem::exists(f.user_folder() + "/config/player1.mcf")); // pilot 1 never had an aircraft
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}

// A restart inside the process is a shutdown and a new start-up: each shutdown leaves the session once, and a
// start-up leaves none.
TEST(qzsim_programhost, EveryShutdownEndsTheMultiplayerSession)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 64, 32);
    int ends = 0;
    host.SetNetworkEnd([&ends] { ++ends; });
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
        EXPECT_EQ(ends, round - 1);
        qzsim::Shutdown(host);
        EXPECT_EQ(ends, round);
    }
}

TEST(qzsim_programhost, LoadedAircraftReadsTheSceneryGroundThroughTheInstalledProvider)
{
    qzsim_programhost_testing::hostfixture f;
    qztest_logcapture log;
    qzsim_programhost host(nullptr, 64, 32);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    ASSERT_NE(qzsim::GetPlayer(0), nullptr);
    qzsim_followedmodel* trainer = qzsim::GetPlayer(0)->GetAircraft();
    ASSERT_NE(trainer, nullptr);
    ASSERT_NE(trainer->GetModel(), nullptr);
    aircraft* airData = trainer->GetModel()->GetAirData();
    ASSERT_NE(airData, nullptr);
    EXPECT_EQ(qzsimenvironment::GetCurrent(), qzsim::GetGroundHeightProvider());
    // The field's one start position, set down on the field.
    EXPECT_NEAR(trainer->GetPosition().x, 20.0, 1.0);
    EXPECT_NEAR(trainer->GetPosition().y, 30.0, 1.0);
    EXPECT_GT(trainer->GetPosition().z, qzsim_programhost_testing::kGroundHeight);
    // Placed from 13 m onto its wheels: lower than the start, above the ground.
    EXPECT_LT(trainer->GetPosition().z, 12.95) << log.GetText();

    const qzvector3d above{trainer->GetPosition().x, trainer->GetPosition().y, 80.0};
    airData->UpdateAirData(above, 0.0, 0.0);
    EXPECT_NEAR(airData->GetGroundHeight(), qzsim_programhost_testing::kGroundHeight, 1e-6) << log.GetText();
    // The provider's own rule, not the collision alone: water above the ground counts as the surface.
    qzsimenvironment::SetSceneryWater(true, 20.25);
    airData->UpdateAirData(above, 0.0, 0.0);
    EXPECT_EQ(airData->GetGroundHeight(), 20.25);

    qzsim::Shutdown(host);
}

// Flying frames: the trainer's air data reads the field below it, both flight-time tables grow, and a replaced
// aircraft saves the aircraft table as the shutdown saves both.
TEST(qzsim_programhost, FramesGiveTheAircraftItsGroundAndCountTheFlightTimes)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 64, 32);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    ASSERT_NE(qzsim::GetPlayer(0), nullptr);
    qzsim_followedmodel* trainer = qzsim::GetPlayer(0)->GetAircraft();
    ASSERT_NE(trainer, nullptr);
    const aircraft* airData = trainer->GetModel()->GetAirData();
    ASSERT_NE(airData, nullptr);

    qzsim_frame& frame = qzsim_frame::Get();
    // The mouse pilot's hint is taken as seen and clicked away: the frames run.
    frame.mouse_hint = true;
    frame.paused = false;
    for (int i = 0; i < 5; ++i)
    {
        frame.FrameStep(10.0 + 0.02 * i, 0.02, nullptr);
        frame.ComputeStep(10.0 + 0.02 * i);
    }
    EXPECT_NEAR(airData->GetGroundHeight(), qzsim_programhost_testing::kGroundHeight, 1e-6);
    const auto seconds = [](const qzflighttimes& times, const char* name)
    {
        for (const qzflighttime& entry : times.flight_times)
        {
            if (entry.name == qzstring::ConstructFromChars(UINT64_MAX, name))
            {
                return entry.flight_time;
            }
        }
        return 0.0;
    };
    EXPECT_GT(seconds(host.GetFlightTimes(qzstring("flighttime_aircraft")), "trainer40"), 0.0);
    EXPECT_NEAR(seconds(host.GetFlightTimes(qzstring("flighttime_scenery")), "test-field"), 5 * 0.02, 1e-12);

    host.GetFlightTimes(qzstring("flighttime_aircraft")).AddTime(qzstring("glider2m"), 90.0);
    host.GetAircraftHost().SaveAircraftFlightTimes();
    qzflighttimes saved;
    qzsim::LoadFlightTimes(qzstring("flighttime_aircraft"), saved);
    EXPECT_EQ(seconds(saved, "glider2m"), 90.0);
    EXPECT_GT(seconds(saved, "trainer40"), 0.0);

    qzsim::Shutdown(host);
}

// The shadow splits of a start-up at the default quality, placed as a frame places them; a second start-up's new
// scene gets its own. Without a renderer no depth target is made, so the colour passes see no map.
TEST(qzsim_programhost, EveryStartUpSetsUpTheShadowSplitsOfItsQuality)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 64, 32);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
        qzscene* scene = host.GetScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(qzsim::GetPlayer(0), nullptr);
        EXPECT_EQ(scene->shadow_split_count, 4);
        EXPECT_EQ(scene->shadow_map_size, 2048);
        EXPECT_FALSE(scene->shadow_single_map);
        ASSERT_EQ(scene->shadow->splits.count, 4u);

        qzcamera camera = qzsim::GetPlayer(0)->BuildCamera();
        const uint64_t flags = qzscene_passmask::kMainView | qzscene_passmask::kShadowMaps;
        scene->PreRender(camera, 0.0, flags, qzsim::GetPlayer(0)->GetViewerPositionIndex());
        scene->DepthmapSetupSplits(camera, flags);
        const double ends[] = {10.0, 31.0, 96.0, 300.0};
        for (uint32_t i = 0; i < 4; ++i)
        {
            const qzscene_shadowsplit& split = scene->shadow->splits[i];
            EXPECT_EQ(split.far_distance, ends[i]);
            for (const double v : split.light_camera.projection.m)
            {
                EXPECT_TRUE(std::isfinite(v));
            }
            for (const double v : split.light_view.m)
            {
                EXPECT_TRUE(std::isfinite(v));
            }
        }
        EXPECT_FALSE(scene->shadow->HasMap());
        qzrenderer_state ctx{qzstring_u8("global")};
        scene->shadow->SetUniforms(&ctx, camera, false);
        EXPECT_EQ(ctx.shadowmap_counter, 0);
        qzxgltexture_set textures;
        scene->GetPassTextures(1, textures);
        EXPECT_EQ(textures.GetCount(), 0u);
    }
    qzsim::Shutdown(host);
}

TEST(qzsim_programhost, TheGuiItBuildsShowsValuesInTheUsersUnits)
{
    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    config.Write([](qzsettings_sim& settings) { settings.units = 1; });
    qzsim_programhost host(&config, 64, 32);
    qzguirange<float> height; // m
    height.RegisterUnits(13);
    height.SetValue(100.0f);
    host.CreateGui(false, 1);
    EXPECT_EQ(height.FormatValue(), qzstring("328.08 ft"));
    host.DestroyGui();
}

// The pilots' info windows are built with the main object's painter, which their dials draw with.
TEST(qzsim_programhost, TheInfoWindowsAreBuiltWithTheMainObjectsPainter)
{
    simpainterhooks painters;
    const qzsimgui::hooks saved = qzsimgui::GetHooks();
    static std::vector<void*> s_Given;
    s_Given.clear();
    qzsimgui::GetHooks().create_info_windows = [](void* painter) { s_Given.push_back(painter); };
    {
        qzsim_programhost host(nullptr, 640, 480);
        host.CreateMainObject(nullptr, 1);
        ASSERT_NE(qzsim_main::GetCurrent(), nullptr);
        qzpaint* painter = qzsim_main::GetCurrent()->GetPainter();
        ASSERT_NE(painter, nullptr);
        host.CreateGui(false, 1);
        EXPECT_EQ(s_Given, std::vector<void*>{painter});
        host.DestroyGui();
    }
    EXPECT_EQ(painters.destroyed, painters.created);
    qzsimgui::GetHooks() = saved;
}

TEST(qzsim_programhost, TheGuiItBuildsHoldsTheClosedControllerSetUp)
{
    qzsim_programhost host(nullptr, 640, 480);
    host.CreateGui(false, 1);
    ASSERT_NE(qzeasysetup_notifier, nullptr);
    const qzguiitem* windows[] = {qzeasysetup_selector, qzeasysetup_nointerfacewarning, qzeasysetup_rcoffinfo};
    for (const qzguiitem* window : windows)
    {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), qzgui_Root);
        EXPECT_FALSE(window->IsShown());
    }
    // The program's answers are bound: a set-up done saves, Quit asks the (here absent) application to quit.
    EXPECT_FALSE(qzeasysetup_notifier->GetBindings().IsEmpty());
    qzeasysetup_notifier->SendEvent(46, nullptr);
    qzeasysetup_nointerfacewarning->SendEvent(47, nullptr);
    host.DestroyGui();
    EXPECT_EQ(qzeasysetup_notifier, nullptr);
    EXPECT_EQ(qzeasysetup_selector, nullptr);
}

TEST(qzsim_programhost, AnUncalibratedControllerGetsItsCalibrationPromptAfterAControllerRebuild)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 640, 480);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    qzsim::GetCommandQueue().Execute();
    // Without game controllers a fresh pilot flies the keyboard and mouse, which need no calibration.
    ASSERT_NE(qzsim::GetPlayer(0)->GetController(), nullptr);
    EXPECT_EQ(qzsim::GetPlayer(0)->GetController()->GetDeviceType(), qzcontroller_rc::kLayoutKeyboard);
    EXPECT_FALSE(qzeasysetup_calibrateprompt[0]->IsShown());

    // A stick plugged in and found by a rescan; the pilot has not chosen a controller yet.
    qztest_inputdevice::Register(2, 0x4321, "Stick")->AddAxis("X");
    qzsim::GetPlayer(0)->GetConfig().unique_controller_id = qzstring();
    host.RebuildControllers();
    EXPECT_FALSE(qzeasysetup_calibrateprompt[0]->IsShown()); // opens on the next command run
    qzsim::GetCommandQueue().Execute();
    qzcontroller_rc* stick = qzsim::GetPlayer(0)->GetController();
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->GetDeviceType(), qzcontroller_rc::kLayoutJoystick);
    EXPECT_TRUE(qzeasysetup_calibrateprompt[0]->IsShown());
    EXPECT_EQ(qzeasysetup_calibrateprompt[0]->GetController(), stick);
    qzeasysetup_calibrateprompt[0]->Close();
    qzsim::Shutdown(host);
    qzsysinputdevice::DeleteDevices();
}

TEST(qzsim_programhost, StartUpMakesTheClosedHelpWindowWithAPageForEveryHelpId)
{
    qzsim_programhost_testing::hostfixture f;
    qzsim_programhost host(nullptr, 640, 480);
    qztest_logcapture log;
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    ASSERT_NE(qzguitips_Window, nullptr);
    EXPECT_EQ(qzguitips_Window->GetParent(), qzgui_Root);
    EXPECT_FALSE(qzguitips_Window->IsShown()) << "nothing opens it at start-up";
    EXPECT_EQ(log.Count("ERROR opening help file"), 0);
    EXPECT_GT(qzguitips_Window->GetPagesBox()->GetAllChildren().GetCount(), 11u);
    for (const char* id :
         {"airrace", "balloonpop", "heli_precision", "limbo", "pylonrace", "torque_trainer", "hover_trainer",
          "spot_landing", "spot_landing_onesided", "spot_landing_circular", "spot_landing_autorot"})
    {
        SCOPED_TRACE(id);
        qzguitips_ShowHelp(qzstring::ConstructFromChars(std::strlen(id), id));
        const auto* page = dynamic_cast<const qzguitipspage*>(
            qzguitips_Window->GetPagesBox()->GetAllChildren()[uint64_t(qzguitips_Window->GetCurrentPage())]);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsShown());
        EXPECT_EQ(page->GetHelpId(), qzstring::ConstructFromChars(std::strlen(id), id));
    }
    qzsim::Shutdown(host);
    EXPECT_EQ(qzguitips_Window, nullptr) << "the root took the window with it";
}

// The recording centre with the recorder in the running program: 3 s of the thrown trainer are recorded, stopped,
// saved, listed, loaded and sought to the middle, where the playback model stands where the trainer was then.
TEST(qzsim_programhost, TheRecordingCentreRecordsSavesLoadsAndPlaysBackTheTrainer)
{
    qzsim_programhost_testing::hostfixture f;
    qztest_logcapture log;
    const qzsimgui::hooks savedHooks = qzsimgui::GetHooks();
    qzsimgui::InstallProgramHooks();
    qzsim::GetSettings().model_settings0.model_config = qzstring("trainer40");
    qzsim_programhost host(nullptr, 640, 480);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    auto* window = dynamic_cast<qzwindowrecording*>(qzsimgui::GetSlots().recording_window);
    ASSERT_NE(window, nullptr);
    qzsimplayer& pilot = *qzsim::GetPlayer(0);
    qzscenemodel* trainer = qzsim::GetSceneAircraft(pilot);
    ASSERT_NE(trainer, nullptr);
    qzsim_frame& frame = qzsim_frame::Get();
    frame.paused = false;
    const double simulationTimeBefore = frame.simulation_time;
    double now = 50.0;
    std::vector<std::pair<double, qzvector3d>> flown; // simulation time, position
    const auto run = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            now += 0.02;
            frame.FrameStep(now, 0.02, nullptr);
            frame.ComputeStep(now);
            flown.emplace_back(frame.simulation_time, trainer->state.position);
        }
    };

    window->GetTransportTab(0)->SendEvent(5, nullptr); // Rec
    run(1);
    ASSERT_EQ(window->GetState(), qzwindowrecording::kRecording) << log.GetText();
    trainer->SetVelocity(qzvector3d{12.0, 0.0, 4.0}, qzvector3d{});
    flown.clear();
    run(150);
    window->GetTransportTab(3)->SendEvent(5, nullptr); // Stop
    run(1);
    ASSERT_EQ(window->GetState(), qzwindowrecording::kStopped);
    ASSERT_TRUE(window->IsRecordingUnsaved());
    const double length = pilot.GetPlaybackLength();
    EXPECT_NEAR(length, 3.0, 0.15);
    const double begin = pilot.GetRecorder()->start_time;

    window->GetSaveButton()->SendEvent(5, nullptr);
    window->GetSaveDialog()->GetDescriptionField()->SetText(qzstring("take-off"));
    window->GetSaveDialog()->SendEvent(46, nullptr);
    run(1);
    EXPECT_FALSE(window->IsRecordingUnsaved());

    window->GetLoadButton()->SendEvent(5, nullptr);
    qzguiloaddialog& load = *window->GetLoadDialog();
    ASSERT_EQ(load.GetEntryNames().count, 1u) << log.GetText();
    qzguiselectablegroup& rows = *load.GetList()->GetTable()->GetGroup();
    rows.Select(rows.GetMembers()[0]);
    load.SendEvent(46, nullptr);
    run(2); // the load, then its playback start and pause
    ASSERT_EQ(window->GetState(), qzwindowrecording::kPlaybackPaused) << log.GetText();
    EXPECT_EQ(window->GetInfoLine()->GetText(), qzstring("take-off"));

    window->GetTimeSlider()->GetValueEditor()->SetValue(0.5);
    window->OnChildEvent(window->GetTimeSlider()); // the slider's own move
    run(1);
    EXPECT_NEAR(pilot.GetPlaybackPosition(), 0.5 * pilot.GetPlaybackLength(), 1e-9);
    qzscenemodel* playback = host.GetScene()->FindModel(pilot.GetPlaybackModelId());
    ASSERT_NE(playback, nullptr);
    // Where the trainer was half-way through the recording, between the frames around that time.
    const double middle = begin + 0.5 * pilot.GetPlaybackLength();
    qzvector3d expected = flown.front().second;
    for (size_t i = 1; i < flown.size(); ++i)
    {
        if (flown[i].first >= middle)
        {
            const double t = (middle - flown[i - 1].first) / (flown[i].first - flown[i - 1].first);
            const qzvector3d& a = flown[i - 1].second;
            const qzvector3d& b = flown[i].second;
            expected = qzvector3d{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
            break;
        }
    }
    EXPECT_GT(std::fabs(expected.x - flown.front().second.x), 10.0); // it did fly
    EXPECT_NEAR(playback->state.position.x, expected.x, 0.3);
    EXPECT_NEAR(playback->state.position.y, expected.y, 0.3);
    EXPECT_NEAR(playback->state.position.z, expected.z, 0.3);

    window->GetTransportTab(3)->SendEvent(5, nullptr); // Stop
    run(1);
    EXPECT_EQ(window->GetState(), qzwindowrecording::kStopped);
    qzsim::Shutdown(host);
    qzsimgui::GetHooks() = savedHooks;
    frame.simulation_time = simulationTimeBefore; // the frame is the process's
}

// The pilot's info windows open from its record at start-up, and their places reach the player file at shutdown.
TEST(qzsim_programhost, StartUpShowsThePilotsInfoWindowsAndShutdownKeepsTheirPlaces)
{
    qzsim_programhost_testing::hostfixture f;
    const qzsimgui::hooks saved = qzsimgui::GetHooks();
    qzsimview::InstallProgramHooks();
    qzsim_programhost host(nullptr, 1280, 1024);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    ASSERT_TRUE(qzsimview::IsBuilt());
    // Defaults: model functions and the console shown, flight information not.
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kModelFunctions)->IsShown());
    EXPECT_TRUE(qzsimview::GetWindow(0, qzsimview::kConsole)->IsShown());
    EXPECT_FALSE(qzsimview::GetWindow(0, qzsimview::kFlightInfo)->IsShown());
    EXPECT_FALSE(qzsimview::GetWindow(1, qzsimview::kModelFunctions)->IsShown()); // one pilot on screen
    qzgui_Root->Relayout();
    const qzguiarea place = qzsimview::GetWindow(0, qzsimview::kModelFunctions)->GetRect();
    qzsim::Shutdown(host);
    EXPECT_FALSE(qzsimview::IsBuilt());

    qzsimplayer pilot(0, nullptr);
    const start_position* start = nullptr;
    const std::string path = f.user_folder() + "/config/player0.mcf";
    qzsim::LoadPlayerConfig(&pilot, pilot.GetConfig(), start, qzstring::ConstructFromChars(path.size(), path.c_str()));
    const window_position& kept = pilot.GetConfig().window_positions[config_player::kModelFunctions];
    EXPECT_EQ(kept.x1, (int64_t{place.x} * 262144 + 640) / 1280);
    EXPECT_EQ(kept.y2, (int64_t{place.y + place.height} * 262144 + 512) / 1024);
    EXPECT_EQ(pilot.GetConfig().window_positions[config_player::kFlightInfo].x1, -1);
    qzsimgui::GetHooks() = saved;
}

namespace qzsim_programhost_testing
{
// The number in a value text ("36.2 km/h" gives 36.2).
double Number(const qzstring& text)
{
    std::string narrow;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        narrow += char(text.GetData()[i]);
    }
    return std::strtod(narrow.c_str(), nullptr);
}

// A value model formatted as the window's, set to a value of the physics.
std::string Expected(const qzguirange<double>& like, double value)
{
    qzguirange<double> model;
    model.RegisterUnits(like.GetQuantity());
    model.SetDisplayUnit(0);
    model.SetRange(like.GetMinimum(), like.GetMaximum(), like.GetSmallStep(), like.GetBigStep());
    model.SetDecimals(like.GetDecimals());
    model.SetValue(value);
    const qzstring text = model.FormatValue();
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}
} // namespace qzsim_programhost_testing

// The trainer launched over the test field and flown through the frame step: what the flight information shows
// matches the physics bodies (the fuselage's speed and height, the motor's shaft) to the last shown digit.
TEST(qzsim_programhost, FlightInformationMatchesThePhysicsOfTheFlyingTrainer)
{
    using namespace qzsim_programhost_testing;
    hostfixture f;
    const qzsimgui::hooks saved = qzsimgui::GetHooks();
    qzsimview::InstallProgramHooks();
    qzsim_programhost host(nullptr, 1280, 1024);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    ASSERT_NE(pilot, nullptr);
    auto* followed = dynamic_cast<qzsim_scenefollowedmodel*>(pilot->GetAircraft());
    ASSERT_NE(followed, nullptr);
    qzmodel* model = followed->GetSceneModel()->model;
    ASSERT_NE(model, nullptr);
    const rigidbody* fuselage = nullptr;
    const engineelectric* motor = nullptr;
    for (const qzuniverse* component : model->GetComponents())
    {
        if (const auto* body = dynamic_cast<const rigidbody*>(component);
            body != nullptr && body->GetName() == qzstring("Fuselage"))
        {
            fuselage = body;
        }
        if (const auto* engine = dynamic_cast<const engineelectric*>(component))
        {
            motor = engine;
        }
    }
    ASSERT_NE(fuselage, nullptr);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(followed->GetSceneModel()->engines.GetCount(), 1u);

    qzrenderer_font font;
    qzlist<uint8_t> pixels;
    ASSERT_TRUE(font.Load(qzstring_path("texture/font.tff"), 0, &pixels));
    qzguiviewwindow_console::SetTextFont(&font);
    qzsimview::ToggleFlightInfoWindow(pilot);
    auto* window = dynamic_cast<qzguiviewwindow_flightinfo*>(qzsimview::GetWindow(0, qzsimview::kFlightInfo));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShown());

    pilot->RaiseModel(400.0); // high enough to glide for the whole run
    const qzvector3d launched = fuselage->GetPosition();
    qzsim_frame& frame = qzsim_frame::Get();
    double now = 10.0;
    // The first frame pauses for the mouse-steering hint (nobody steers here); the flight goes on regardless.
    frame.FrameStep(now, 0.02, nullptr);
    frame.paused = false;
    // The frame object lives for the whole test program: its clock counts from where an earlier test left it.
    const double started = frame.simulation_time;
    for (int i = 0; i < 400; ++i) // 8 s
    {
        now += 0.02;
        frame.FrameStep(now, 0.02, nullptr);
        frame.ComputeStep(now);
    }
    // The scene model's state comes from the last step's messages, which the next frame step takes in.
    frame.FrameStep(now + 0.02, 0.0, nullptr);
    window->DrawContents();
    const qzvector3d v = fuselage->GetVelocity();
    const qzvector3d p = fuselage->GetPosition();
    const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    EXPECT_NEAR(frame.simulation_time - started, 8.0, 0.05);
    EXPECT_GT(std::fabs(p.x - launched.x) + std::fabs(p.z - launched.z), 50.0); // it flew
    EXPECT_GT(p.z, kGroundHeight + 10.0);

    const struct
    {
        const char* name;
        qzguiviewwindow::value_role role;
        double physics;
        double digit; // the last shown digit
    } checks[] = {
        {"Velocity", qzguiviewwindow::kAirspeed, speed, 0.1},
        {"Height (AGL)", qzguiviewwindow::kHeight, p.z - kGroundHeight, 1.0},
        {"Altitude (ASL)", qzguiviewwindow::kAltitude, p.z, 1.0},
        {"RPM", qzguiviewwindow::kEngineRpm, motor->GetRotationSpeed(), 1.0},
    };

    for (const auto& c : checks)
    {
        const qzguirange<double>& shown = window->GetValueModel(c.role);
        const std::string expected = Expected(shown, c.physics);
        SCOPED_TRACE(std::string(c.name) + ": physics " + expected);
        EXPECT_NEAR(Number(shown.FormatValue()), std::strtod(expected.c_str(), nullptr), c.digit * 1.0001);
    }
    qzguiviewwindow_console::SetTextFont(nullptr);
    qzsim::Shutdown(host);
    qzsimgui::GetHooks() = saved;
}

// The trainer launched over the test field and flown through the frame step: the vario's climb text is the
// telemetry's climb rate with the metric bias and lies near the fuselage's vertical speed, the speedometer's needle
// follows the airspeed and the compass turns by the heading. A reset's flight-timer seam clears the vario's timer.
TEST(qzsim_programhost, DialsMatchThePhysicsOfTheFlyingTrainer)
{
    using namespace qzsim_programhost_testing;
    hostfixture f;
    const qzsimgui::hooks saved = qzsimgui::GetHooks();
    qzsimview::InstallProgramHooks();
    qzguiviewwindow_dial::Install();
    qzsim_programhost host(nullptr, 1280, 1024);
    qzsim::Startup(host, f.shell, qzsim::GetSettings(), nullptr);
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    ASSERT_NE(pilot, nullptr);
    auto* followed = dynamic_cast<qzsim_scenefollowedmodel*>(pilot->GetAircraft());
    ASSERT_NE(followed, nullptr);
    qzscenemodel* sceneModel = followed->GetSceneModel();
    qzmodel* model = sceneModel->model;
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetTelemetry(), nullptr);
    const rigidbody* fuselage = nullptr;
    for (const qzuniverse* component : model->GetComponents())
    {
        if (const auto* body = dynamic_cast<const rigidbody*>(component);
            body != nullptr && body->GetName() == qzstring("Fuselage"))
        {
            fuselage = body;
        }
    }
    ASSERT_NE(fuselage, nullptr);

    qzsimview::refresh_hooks& refresh = qzsimview::GetRefreshHooks();
    auto* vario = dynamic_cast<qzguiviewwindow_vario*>(qzsimview::GetWindow(0, qzsimview::kVario));
    ASSERT_NE(vario, nullptr) << "the vario's factory";
    ASSERT_NE(refresh.apply_units, nullptr);
    qzsimview::RefreshPlayerWindows(); // the units: metric bias
    qzsimview::ToggleVarioWindow(pilot);
    ASSERT_TRUE(vario->IsShown());
    dialrecordingpainter painter;
    auto* speed = new qzguiviewwindow_speed(pilot, &painter);
    auto* compass = new qzguiviewwindow_compass(pilot, &painter);
    for (qzguiviewwindow* window : {static_cast<qzguiviewwindow*>(speed), static_cast<qzguiviewwindow*>(compass)})
    {
        static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, {});
        window->Open();
    }

    pilot->RaiseModel(600.0);
    qzsim_frame& frame = qzsim_frame::Get();
    double now = 10.0;
    frame.FrameStep(now, 0.02, nullptr);
    frame.paused = false;
    // Long enough for the dive after the release to settle into a glide, whose climb rate changes slowly.
    for (int i = 0; i < 1000; ++i) // 20 s
    {
        now += 0.02;
        frame.FrameStep(now, 0.02, nullptr);
        frame.ComputeStep(now);
        if (i == 20)
        {
            vario->DrawContents(); // the timer starts high above the ground
        }
    }
    frame.FrameStep(now + 0.02, 0.0, nullptr);
    vario->DrawContents();
    speed->DrawContents();
    compass->DrawContents();

    const double climb = model->GetTelemetry()->GetVariometer() + 0.005;
    char text[32];
    std::snprintf(text, sizeof(text), "%+.1f", climb);
    EXPECT_EQ(vario->GetShown().climb_text.substr(0, std::strlen(text)), std::string(text));
    EXPECT_NEAR(climb, fuselage->GetVelocity().z, 0.2);
    const qzvector3d v = sceneModel->state.velocity;
    const double airspeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    EXPECT_GT(airspeed, 5.0);
    EXPECT_NEAR(dial_AngleDifference(painter.Of("FillRect")[speed->GetMaximumSpeed() > 0.001 ? 2 : 1].turn,
                                     speed->NeedleAngle(airspeed * 3.6)),
                0.0, 1e-4);
    const auto fills = painter.Of("FillRect");
    const double heading = qzguiviewwindow_dial::Heading(*sceneModel);
    EXPECT_NEAR(dial_AngleDifference(fills[fills.size() - 3].turn, 1.5707963267948966 - heading), 0.0, 1e-4);

    EXPECT_TRUE(vario->IsTimerRunning());
    EXPECT_GT(vario->GetFlightTime(), 19.0);
    qzsim::GetResetServices().ClearFlightTimer(*pilot);
    EXPECT_FALSE(vario->IsTimerRunning());
    EXPECT_DOUBLE_EQ(vario->GetFlightTime(), 0.0);

    qzsim::Shutdown(host);
    qzsimgui::GetHooks() = saved;
    for (const auto kind : {qzsimview::kCompass, qzsimview::kVario, qzsimview::kSpeed})
    {
        qzsimview::SetFactory(kind, nullptr);
    }
    refresh.apply_units = nullptr;
    refresh.set_vario_sound = nullptr;
}

TEST(qzsim_programhost, ShowSmokeSwitchesEveryTrail)
{
    qzsim_programhost host(nullptr, 64, 32);
    host.ShowSmoke(false);
    EXPECT_TRUE(smokegraphics::IsSmokeOff());
    host.ShowSmoke(true);
    EXPECT_FALSE(smokegraphics::IsSmokeOff());
}
