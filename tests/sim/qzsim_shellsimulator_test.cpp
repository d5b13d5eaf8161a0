#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "core/threads/qzmodule.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/wheelhull.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "renderer/qzrenderer.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "sim/views/qzview_model.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_programwiring.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_host.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture_groundimage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzsim_shellsimulator_testing
{
constexpr double kFrame = 1.0 / 60.0; // s
constexpr int32_t kShellKeyW = 87;

qzstring ShellText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The program's wiring, with a renderer without a device as the current one.
struct program_wiring : qztest_programwiring
{
    explicit program_wiring(const std::string& dataFolder = QZ_SOURCE_DIR "/data")
        : qztest_programwiring(dataFolder)
    {
        qzrenderer::SetCurrent(&renderer);
    }

    ~program_wiring() { qzrenderer::SetCurrent(nullptr); }

    qztest_nullrenderer renderer;
};

// The error lines of a start-up and flight beyond those this set-up brings: the launch aids are not made yet, a
// renderer without a device compiles no shader (and so the cloud layers of the conditions have none either).
std::string UnexpectedErrors(const std::string& log)
{
    const char* const expected[] = {"not found. unable to load model", "(error loading shader '",
                                    "has no shader assigned", "(error loading cirrus cloud shader)",
                                    "(error loading scumulus cloud shader)"};
    std::string unexpected;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end;
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.find("ERROR") == std::string::npos && line.find("WARNING") == std::string::npos)
        {
            continue;
        }
        bool known = false;
        for (const char* text : expected)
        {
            known = known || line.find(text) != std::string::npos;
        }
        if (!known)
        {
            unexpected += line + "\n";
        }
    }
    return unexpected;
}

// The frame's state, the input state and the simulator's services as they were, also after a failed assertion.
struct restored_frame
{
    explicit restored_frame(qzsim_frame& frame)
        : live(frame)
        , saved(frame)
    {
    }

    ~restored_frame()
    {
        live = saved;
        qzsim::ResetInput();
        qzscenery_host::Set(nullptr);
        qzsim::ReleaseGroundHeightProvider();
    }

    qzsim_frame& live;
    const qzsim_frame saved;
};

// The program started as main starts it, over the settings qzsim::Prepare left, with its log captured from the
// start-up on; the frame, the input state and the scenery host are put back at the end.
struct shell_program
{
    explicit shell_program(module_config& config)
        : sceneryHost(&config)
        , restore(Installed(sceneryHost))
        , host(&config, 800, 600)
    {
        qzsettings_sim shell;
        config.Read([&shell](const qzsettings_sim& settings) { shell.Assign(settings); });
        qzsim::Startup(host, shell, qzsim::GetSettings(), nullptr);
    }

    ~shell_program()
    {
        qzsim::Shutdown(host);
        // The test's settings record dies with it: later tests of this program must not find it.
        qzsim::Prepare(nullptr, false, qzstring());
    }

    static qzsim_frame& Installed(qzsim_sceneryhost& sceneryHost)
    {
        qzscenery_host::Set(&sceneryHost);
        qzsim::ResetInput();
        return qzsim_frame::Get();
    }

    qzsim_sceneryhost sceneryHost;
    restored_frame restore;
    qztest_logcapture log;
    qzsim_programhost host;
};

// Pilot 0's aircraft as the frame and the physics see it.
struct aircraft_view
{
    explicit aircraft_view(qzsimplayer& pilot)
    {
        followed = dynamic_cast<qzsim_scenefollowedmodel*>(pilot.GetAircraft());
        model =
            followed != nullptr && followed->GetSceneModel() != nullptr ? followed->GetSceneModel()->model : nullptr;
    }

    double Speed() const
    {
        const qzvector3d v = followed->GetVelocity();
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }

    qzvector3d Forward() const
    {
        const qzmatrix3d r = qzmatrix3d::FromQuaternion(followed->GetOrientation());
        return {r.Get(0, 0), r.Get(1, 0), r.Get(2, 0)};
    }

    qzsim_scenefollowedmodel* followed = nullptr;
    qzmodel* model = nullptr;
};

// Every wheel centre lies within its radius of the ground below it (or touches it from above).
void ExpectWheelsOnTheGround(qzmodel& model)
{
    int32_t wheels = 0;
    for (qzuniverse* component : model.GetComponents())
    {
        const auto* wheel = dynamic_cast<const wheelhull*>(component);
        if (wheel == nullptr || wheel->GetBody() == nullptr)
        {
            continue;
        }
        ++wheels;
        const rigidbody& body = *wheel->GetBody();
        const qzvector3d centre = body.BodyToWorldPoint(body.ModelToBody(wheel->GetR0()));
        const qzsim::ground_height ground = qzsim::GetGroundHeight(centre, true);
        SCOPED_TRACE(wheels);
        EXPECT_NE(ground.kind, 0);
        EXPECT_LE(std::fabs(centre.z - ground.height), wheel->GetRadius()) << "centre " << centre.z;
    }
    EXPECT_EQ(wheels, 3);
}
} // namespace qzsim_shellsimulator_testing

TEST(qzsim_shellsimulator, TheDefaultTrainerWaitsForAClickStandsAndRollsOnTheThrottle)
{
    qztest_logsandbox sandbox;
    qzsim_shellsimulator_testing::program_wiring wiring;
    ASSERT_TRUE(wiring.entered);
    qztest_tempfolder user("qzsim_flight");
    qzsim::CreateUserFolders(qzsim_shellsimulator_testing::ShellText(user.File("rcsim")));
    module_config config(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
    qzsim::Prepare(&config, true, qzstring());
    qzsim_frame& frame = qzsim_frame::Get();
    {
        qzsim_shellsimulator_testing::shell_program program(config);
        const qztest_logcapture& log = program.log;
        const qzscenery* scenery = qzsim::GetScenery();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(qztest_Narrow(scenery->GetName()), "default-field");
        // The airplane, glider, floatplane and helicopter starts.
        EXPECT_EQ(scenery->start_positions.count, 4u) << qztest_Narrow(scenery->GetFolder());
        qzsimplayer* pilot = qzsim::GetPlayer(0);
        ASSERT_NE(pilot, nullptr);
        const qzsim_shellsimulator_testing::aircraft_view aircraft(*pilot);
        ASSERT_NE(aircraft.model, nullptr) << log.GetText();

        qzsim_shellsimulator simulator;
        double now = 100.0;
        const auto run = [&](double seconds)
        {
            const double end = frame.simulation_time + seconds;
            for (int32_t guard = 0; frame.simulation_time < end - 1e-9 && guard < 100000; ++guard)
            {
                now += qzsim_shellsimulator_testing::kFrame;
                simulator.FrameStep(now, qzsim_shellsimulator_testing::kFrame, nullptr);
                simulator.ComputeStep(now);
            }
        };
        simulator.Activate();
        const qzvector3d placed = aircraft.followed->GetPosition();
        for (int32_t i = 0; i < 30; ++i)
        {
            now += qzsim_shellsimulator_testing::kFrame;
            simulator.FrameStep(now, qzsim_shellsimulator_testing::kFrame, nullptr);
            simulator.ComputeStep(now);
        }
        // The pilot steers with the mouse, so the simulation waits for the first click.
        EXPECT_TRUE(frame.paused);
        EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
        EXPECT_EQ(aircraft.followed->GetPosition().z, placed.z);

        simulator.HandleMouse(qzsim::kMouseLeftPress, 400, 300, 0, 0, 0, 0);
        simulator.HandleMouse(qzsim::kMouseLeftRelease, 400, 300, 0, 0, 0, 0);
        EXPECT_FALSE(frame.paused);
        EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kSteering);
        run(2.0);
        qzsim_shellsimulator_testing::ExpectWheelsOnTheGround(*aircraft.model);
        EXPECT_LT(aircraft.Speed(), 0.05);
        EXPECT_EQ(aircraft.followed->GetSceneModel()->state.status, 0);

        const qzvector3d rest = aircraft.followed->GetPosition();
        const qzvector3d forward = aircraft.Forward();
        simulator.HandleKey(qzsim_shellsimulator_testing::kShellKeyW, 0, 'w');
        run(5.0);
        const qzvector3d moved = aircraft.followed->GetPosition();
        const double along = (moved.x - rest.x) * forward.x + (moved.y - rest.y) * forward.y;
        EXPECT_GT(along, 10.0);
        EXPECT_GT(aircraft.Speed(), 3.0);
        EXPECT_EQ(aircraft.followed->GetSceneModel()->state.status, 0);
        EXPECT_EQ(qzsim_shellsimulator_testing::UnexpectedErrors(log.GetText()), "");

        simulator.ClearPressedKey(qzsim_shellsimulator_testing::kShellKeyW);
        simulator.ReleaseControllerKey(qzsim_shellsimulator_testing::kShellKeyW);
    }
}

// The default trainer's cockpit camera travels as the program carries it: the model writes its record every frame,
// the scene model holds it once, the pilot's view list has a model view for it, and that view, once picked, looks
// from the pilot's eye along the nose.
TEST(qzsim_shellsimulator, TheTrainersCockpitCameraIsAViewThePilotCanPick)
{
    qztest_logsandbox sandbox;
    qzsim_shellsimulator_testing::program_wiring wiring;
    ASSERT_TRUE(wiring.entered);
    qztest_tempfolder user("qzsim_cockpit");
    qzsim::CreateUserFolders(qzsim_shellsimulator_testing::ShellText(user.File("rcsim")));
    module_config config(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
    qzsim::Prepare(&config, true, qzstring());
    qzsim_frame& frame = qzsim_frame::Get();
    {
        qzsim_shellsimulator_testing::shell_program program(config);
        qzsimplayer* pilot = qzsim::GetPlayer(0);
        ASSERT_NE(pilot, nullptr);
        const qzsim_shellsimulator_testing::aircraft_view aircraft(*pilot);
        ASSERT_NE(aircraft.model, nullptr) << program.log.GetText();
        const rigidbody* fuselage = nullptr;
        for (qzuniverse* component : aircraft.model->GetComponents())
        {
            if (component->GetName() == qzstring("Fuselage"))
            {
                fuselage = dynamic_cast<const rigidbody*>(component);
            }
        }
        ASSERT_NE(fuselage, nullptr);

        qzview_model* cockpit = nullptr;
        int32_t modelViews = 0;
        for (qzview* view : pilot->GetListA())
        {
            if (auto* modelView = dynamic_cast<qzview_model*>(view))
            {
                ++modelViews;
                cockpit = modelView;
            }
        }
        ASSERT_EQ(modelViews, 1);
        EXPECT_EQ(qztest_Narrow(cockpit->GetId()), "view_model_00");
        EXPECT_EQ(cockpit->GetCameraKey(), 1u);

        qzsim_shellsimulator simulator;
        simulator.Activate();
        pilot->SelectView(cockpit);
        double now = 100.0;
        for (int32_t i = 0; i < 150; ++i)
        {
            if (i == 30)
            {
                simulator.HandleMouse(qzsim::kMouseLeftPress, 400, 300, 0, 0, 0, 0);
                simulator.HandleMouse(qzsim::kMouseLeftRelease, 400, 300, 0, 0, 0, 0);
                simulator.HandleKey(qzsim_shellsimulator_testing::kShellKeyW, 0, 'w');
            }
            now += qzsim_shellsimulator_testing::kFrame;
            simulator.FrameStep(now, qzsim_shellsimulator_testing::kFrame, nullptr);
            simulator.ComputeStep(now);
            SCOPED_TRACE(i);
            // One record a frame, never one left over from an earlier frame.
            ASSERT_EQ(aircraft.followed->GetSceneModel()->state.cameras.GetCount(), 1u);
        }
        EXPECT_FALSE(frame.paused);
        EXPECT_GT(aircraft.Speed(), 0.5);

        now += qzsim_shellsimulator_testing::kFrame;
        simulator.FrameStep(now, qzsim_shellsimulator_testing::kFrame, nullptr);
        qzlist<qzsim_modelcamera> cameras;
        aircraft.followed->CollectCameras(cameras);
        ASSERT_EQ(cameras.GetCount(), 1u);
        EXPECT_EQ(cameras[0].key, 1u);
        EXPECT_TRUE(cameras[0].close_view);
        // The eye, 0.15 m ahead of and above the centre of gravity, where the fuselage has it now.
        const qzvector3d eye = fuselage->BodyToWorldPoint(fuselage->ModelToBody({0.15, 0.0, 0.15}));
        EXPECT_NEAR(cameras[0].position.x, eye.x, 1e-6);
        EXPECT_NEAR(cameras[0].position.y, eye.y, 1e-6);
        EXPECT_NEAR(cameras[0].position.z, eye.z, 1e-6);
        EXPECT_NEAR(cameras[0].reference_forward.x, 1.0, 1e-12);

        // As the renderer does before it draws the pilot's view.
        pilot->UpdateViews(frame.physics_time, 4.0 / 3.0);
        EXPECT_EQ(pilot->GetActiveView(), cockpit);
        EXPECT_TRUE(cockpit->IsCloseView());
        // The drawn camera: from the eye along the nose.
        const qzvector3d seen = cockpit->position;
        EXPECT_NEAR(seen.x, eye.x, 1e-6);
        EXPECT_NEAR(seen.y, eye.y, 1e-6);
        EXPECT_NEAR(seen.z, eye.z, 1e-6);
        const qzvector3d nose = fuselage->GetAxisX();
        EXPECT_NEAR(cockpit->direction.x, nose.x, 1e-6);
        EXPECT_NEAR(cockpit->direction.y, nose.y, 1e-6);
        EXPECT_NEAR(cockpit->direction.z, nose.z, 1e-6);
        EXPECT_EQ(qzsim_shellsimulator_testing::UnexpectedErrors(program.log.GetText()), "");
        simulator.ClearPressedKey(qzsim_shellsimulator_testing::kShellKeyW);
        simulator.ReleaseControllerKey(qzsim_shellsimulator_testing::kShellKeyW);
    }
}

// Start-up on a copy of the data tree, each time with one fault: a chosen aircraft whose definition is damaged
// gives the trainer; a damaged trainer gives no aircraft and an error line while the scenery still loads; an
// unknown scenery gives the default field. The choices come from a main.mcf written and read back.
TEST(qzsim_shellsimulator, StartUpFallsBackFromDamagedAircraftAndUnknownSceneries)
{
    struct bad_case
    {
        const char* name;
        const char* model;   // pilot 0's choice
        const char* scenery; // the chosen scenery
        bool damageTrainer;
        bool flies; // pilot 0 gets an aircraft
    };

    const bad_case cases[] = {
        {"damaged choice", "broken", "default-field", false, true},
        {"damaged trainer", "trainer40", "default-field", true, false},
        {"unknown scenery", "trainer40", "nowhere-field", false, true},
    };
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_tempfolder tree("qzsim_baddata");
        const std::filesystem::path data = tree.GetPath() / "data";
        std::error_code failed;
        std::filesystem::copy(QZ_SOURCE_DIR "/data", data, std::filesystem::copy_options::recursive, failed);
        ASSERT_FALSE(failed) << failed.message();
        std::filesystem::create_directories(data / "aircraft" / "broken");
        // A sound geometry beside a definition cut off in its first block.
        std::filesystem::copy_file(data / "aircraft" / "trainer40" / "trainer40.qzb",
                                   data / "aircraft" / "broken" / "broken.qzb");
        std::ofstream(data / "aircraft" / "broken" / "broken.qzd") << "<[file][][\n    <[rigidbody][Fuse";
        if (c.damageTrainer)
        {
            const std::filesystem::path definition = data / "aircraft" / "trainer40" / "trainer40.qzd";
            std::filesystem::resize_file(definition, std::filesystem::file_size(definition) / 3);
        }

        qztest_logsandbox sandbox;
        qzsim_shellsimulator_testing::program_wiring wiring(data.string());
        ASSERT_TRUE(wiring.entered);
        qzsim::CreateUserFolders(qzsim_shellsimulator_testing::ShellText((tree.GetPath() / "user").string()));
        module_config config(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
        qzsim::Prepare(&config, true, qzstring());
        qzsettings_simulator& chosen = qzsim::GetSettings();
        chosen.model_settings0.model = qzsim_shellsimulator_testing::ShellText(c.model);
        chosen.model_settings0.model_geometry = qzsim_shellsimulator_testing::ShellText(c.model);
        chosen.scenery = qzsim_shellsimulator_testing::ShellText(c.scenery);
        qzsim::SaveMainSettings();
        qzsim::Prepare(&config, true, qzstring());
        EXPECT_EQ(qztest_Narrow(qzsim::GetSettings().model_settings0.model), c.model);
        EXPECT_EQ(qztest_Narrow(qzsim::GetSettings().scenery), c.scenery);

        qzsim_shellsimulator_testing::shell_program program(config);
        const qztest_logcapture& log = program.log;
        const qzscenery* scenery = qzsim::GetScenery();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(qztest_Narrow(scenery->GetName()), "default-field");
        ASSERT_GT(scenery->start_positions.count, 0u);
        // The field's ground is there to stand on whatever became of the aircraft.
        const qzvector3d start = scenery->start_positions[0].acft_position;
        EXPECT_NE(qzsim::GetGroundHeight(qzvector3d{start.x, start.y, start.z + 10.0}, true).kind, 0);

        qzsimplayer* pilot = qzsim::GetPlayer(0);
        ASSERT_NE(pilot, nullptr);
        const qzsim_shellsimulator_testing::aircraft_view aircraft(*pilot);
        EXPECT_EQ(aircraft.model != nullptr, c.flies) << log.GetText();
        if (c.flies)
        {
            EXPECT_EQ(qztest_Narrow(aircraft.model->GetName()), "trainer40");
            EXPECT_EQ(qzsim_shellsimulator_testing::UnexpectedErrors(log.GetText()).empty(),
                      std::string(c.model) != "broken")
                << log.GetText();
        }
        else
        {
            EXPECT_NE(qzsim_shellsimulator_testing::UnexpectedErrors(log.GetText()), "");
        }
    }
}

TEST(qzsim_shellsimulator, LeavingPausesAndComingBackResumes)
{
    qzsim_shellsimulator simulator;
    qzsim_frame& frame = qzsim_frame::Get();
    const bool wasPaused = frame.paused;
    simulator.Deactivate();
    EXPECT_TRUE(frame.paused);
    simulator.Activate();
    EXPECT_FALSE(frame.paused);
    frame.paused = wasPaused;
}

TEST(qzsim_shellsimulator, NoScreenImageWithoutAComposedFrame)
{
    qzsim_shellsimulator simulator;
    qzxglshader* shader = nullptr;
    qzrenderer_mesh* quad = nullptr;
    ASSERT_EQ(qzsim_main::GetCurrent(), nullptr);
    EXPECT_FALSE(simulator.GetScreenImage(nullptr, shader, quad));

    // A main object made without a renderer has a composition target without an image yet.
    qzsim_main main(64, 32);
    qzsim_main::SetCurrent(&main);
    EXPECT_FALSE(simulator.GetScreenImage(nullptr, shader, quad));
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(quad, nullptr);
    qzsim_main::SetCurrent(nullptr);

    // Keys reach no controller and no GUI while there are none.
    simulator.ReleaseControllerKey(65);
    EXPECT_FALSE(simulator.OfferGuiKey(65, 0, 'a'));
    EXPECT_FALSE(simulator.ClearPressedKey(65));
}
