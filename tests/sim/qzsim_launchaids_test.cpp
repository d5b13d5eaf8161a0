#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/threads/qzcommandqueue.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/jointhand.h"
#include "physics/bodies/rope.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodelmanager.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_vrbackend.h"
#include "system/qzsysvr_holder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kAircraft = std::string(QZ_SOURCE_DIR) + "/data/aircraft/";
const std::string kObjects = std::string(QZ_SOURCE_DIR) + "/data/objects/";

qzstring LaunchAidsText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

double Norm(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

qzvector3d Rotate(const qzmatrix3d& r, const qzvector3d& v)
{
    return qzvector3d{r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
                      r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

template <typename T> const T* Property(qzscenemodel& model, const char* path)
{
    qzuniverse* component = nullptr;
    const qzmemberbase* member = nullptr;
    if (model.model->FindComponentProperty(LaunchAidsText(path), component, member) != 2)
    {
        return nullptr;
    }
    return static_cast<const T*>(member->GetAddress(component));
}

template <typename C> C* Component(qzscenemodel& model, const char* name)
{
    return qzuniverse_As<C>(model.model->FindComponent(LaunchAidsText(name)));
}

// The launch aids with the console texts they show, by pilot.
class recordingaids : public qzsim_launchaids
{
public:
    void ShowConsoleMessage(qzsimplayer& pilot, const qzstring& text, const qzvector4d&, double seconds) override
    {
        messages.push_back({pilot.GetSlot(), qztest_Narrow(text)});
        EXPECT_EQ(seconds, 6.0);
    }

    bool Shown(int32_t slot, const std::string& text) const
    {
        for (const auto& [s, t] : messages)
        {
            if (s == slot && t == text)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::pair<int32_t, std::string>> messages;
};

// The program's main object and scene with the five launch aid models loaded and hidden as start-up leaves them, a
// flat ground, the settings and both pilots; the tests put aircraft in.
struct launch_fixture
{
    launch_fixture()
    {
        qzatmosphere::FillTables();
        qzmodel_composites::Set(&composites);
        config.Write([](qzsettings_sim& settings) { settings.rope_length = 20.0; });
        qzsim::Prepare(&config, false, qzstring());
        main.scene = &scene;
        qzsim_main::SetCurrent(&main);
        const char* names[qzsim_main::kAuxiliaryModelCount][2] = {{"rope", "rope"},
                                                                  {"winch", "winch"},
                                                                  {"winch_large", "winch_large"},
                                                                  {"winch", "pulley"},
                                                                  {"launcher", "launcher"}};
        for (int32_t i = 0; i < qzsim_main::kAuxiliaryModelCount; ++i)
        {
            qzscenemodel* model = Load(kObjects + names[i][0], names[i][1]);
            model->SetVisible(0);
            model->active = 0;
            main.auxiliary_models[i].model = model;
            main.auxiliary_models[i].id = model->id;
        }
        qzsim::SetSceneModelLookup(
            [this](int32_t id) -> qzsim_followedmodel*
            {
                auto found = followed.find(id);
                return found != followed.end() ? found->second.get() : nullptr;
            });
        qzsim::SetResetServices(&aids);
        scenery = new qzscenery(LaunchAidsText("test"), LaunchAidsText("scenery/"));
        qzsim::SetScenery(scenery);
        pilots[0].CreateModelViews(nullptr);
        pilots[1].CreateModelViews(nullptr);
        pilots[0].SelectFixedView();
        pilots[1].SelectFixedView();
        qzsim::SetPlayer(0, &pilots[0]);
        qzsim::SetPlayer(1, &pilots[1]);
        qzsim::SetActivePlayerCount(1);
    }

    ~launch_fixture()
    {
        qzsim::GetCommandQueue().Clear();
        qzsim::SetActivePlayerCount(1);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetScenery(nullptr);
        qzsim::SetResetServices(nullptr);
        qzsim::SetSceneModelLookup(qzsim::scenemodel_lookup());
        // Aircraft first: the aids hold references into them.
        for (auto it = scene.models.count; it > 0; --it)
        {
            scene.RemoveSceneModel(scene.models.data[it - 1]);
        }
        qzsim_main::SetCurrent(nullptr);
        main.scene = nullptr;
        for (qzsim_main::auxiliary_model& auxiliary : main.auxiliary_models)
        {
            auxiliary = qzsim_main::auxiliary_model();
        }
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
        qzmodel_composites::Set(nullptr);
    }

    qzscenemodel* Load(const std::string& folder, const std::string& name)
    {
        auto* sceneModel = new qzscenemodel(&scene, qzstring_u8::ConstructFromCString(name.c_str()));
        sceneModel->model = new qzmodel();
        const std::string base = folder + "/" + name;
        EXPECT_TRUE(qzmodelmanager::LoadModel(*sceneModel->model, sceneModel->id, LaunchAidsText(base + ".qzb"),
                                              LaunchAidsText(base + ".qzd"), nullptr, 1.0, 1.0, 1.0, false, false,
                                              qzstring(), false))
            << base;
        sceneModel->model->FinishLoading(false);
        for (qzuniverse* component : sceneModel->model->GetComponents())
        {
            sceneModel->components.PushBack(component);
        }
        modelinformation& information = sceneModel->model->GetInformation();
        sceneModel->model_flags = int32_t(information.m_Flags);
        sceneModel->radius = sceneModel->model->GetBoundingRadius();
        sceneModel->speed_min = information.m_MinimumSpeed;
        sceneModel->speed_max = information.m_MaximumSpeed;
        sceneModel->model_values.mass = information.m_Mass;
        scene.AddSceneModel(sceneModel, 0, 0, 0, 0);
        scene.physics_groups[0].PushBack(sceneModel);
        return sceneModel;
    }

    // The pilot's aircraft, in the scene and flying.
    qzscenemodel* Fly(int32_t slot, const char* name)
    {
        qzscenemodel* aircraft = Load(kAircraft + name, name);
        followed[aircraft->id] = std::make_unique<qzsim_scenefollowedmodel>(aircraft);
        pilots[slot].SetAircraftId(aircraft->id);
        qzsim::SetActivePlayerCount(slot + 1);
        return aircraft;
    }

    qzscenemodel* Aux(int32_t index) { return main.auxiliary_models[index].model; }

    void AddStart(start_position start) { scenery->start_positions.PushBack(start); }

    qzsim_groundfixture ground{MakeSquare(-5000.0, -5000.0, 5000.0, 5000.0, 0.0)};
    qzmodel_bodycomposites composites;
    module_config config{"config/", "base.mcf"};
    qzsim_main main{64, 32};
    qzscene scene{nullptr};
    std::map<int32_t, std::unique_ptr<qzsim_scenefollowedmodel>> followed;
    recordingaids aids;
    qzscenery* scenery = nullptr;
    qzsimplayer pilots[2]{{0, &config}, {1, &config}};
};

// A start on the flat ground at x, heading along +x, for the kinds of model and launch aids given.
start_position LaunchStartAt(double x, int32_t flags)
{
    start_position s;
    s.type_all = true;
    s.type_airplane = true;
    s.type_glider = true;
    s.acft_position = qzvector3d{x, 0.0, 0.0};
    s.acft_radius = 50.0;
    s.start_flags = flags;
    s.viewer_matrix.m[12] = x - 10.0;
    return s;
}

bool Visible(const qzscenemodel* model)
{
    return model->visible != 0 && model->active != 0;
}
} // namespace

// The rope is as long as the setting unless the two aircraft stand further apart (or closer than their sizes
// allow): then it is a hundredth longer than that.
TEST(qzsim_launchaids, RopeLengthIsTheSettingUnlessTheAircraftStandFurtherApart)
{
    struct row
    {
        double setting;
        double expected;
    };

    for (const row& r : {row{10.0, 30.3}, row{50.0, 50.0}})
    {
        launch_fixture f;
        f.config.Write([&r](qzsettings_sim& settings) { settings.rope_length = r.setting; });
        qzscenemodel* first = f.Fly(0, "glider2m");
        qzscenemodel* second = f.Fly(1, "glider2m");
        first->radius = 2.0;
        second->radius = 1.5;
        first->state.position = {0.0, 0.0, 0.0};
        second->state.position = {30.0, 0.0, 0.0};
        ASSERT_TRUE(qzsim::ConnectTowRope(first, second));
        rope* line = Component<rope>(*f.Aux(qzsim_main::kRope), "TheRope");
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->GetCurrentLength(), r.expected, 1e-9) << r.setting;
        EXPECT_NE(line->GetHook0(), nullptr);
        EXPECT_NE(line->GetHook1(), nullptr);
        EXPECT_EQ(first->tow_attached, 1);
        EXPECT_EQ(second->tow_attached, 1);
        EXPECT_TRUE(Visible(f.Aux(qzsim_main::kRope)));
        EXPECT_TRUE(f.aids.Shown(0, "Aircraft connected."));

        // Detaching one takes the rope away from both hooks and hides it.
        qzsim::RemoveLaunchAids(first);
        EXPECT_EQ(first->tow_attached, 0);
        EXPECT_EQ(line->GetHook0(), nullptr);
        EXPECT_EQ(line->GetHook1(), nullptr);
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kRope)));
    }
}

// Two gliders cannot tow each other: pilot 0 hears it, pilot 1 does not. Without a second aircraft, or without
// receivers, nothing happens at all.
TEST(qzsim_launchaids, GliderTowNeedsExactlyOneGliderAndReceiversOnBoth)
{
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, start_position::kTow));
        f.Fly(0, "glider2m");
        f.Fly(1, "glider2m");
        qzsim::GliderTow();
        ASSERT_EQ(f.aids.messages.size(), 1u);
        EXPECT_TRUE(f.aids.Shown(0, "No suitable towing aircraft!"));
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kRope)));
    }
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, start_position::kTow));
        f.Fly(0, "glider2m");
        qzsim::GliderTow();
        EXPECT_TRUE(f.aids.messages.empty());
    }
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, start_position::kTow));
        f.Fly(0, "glider2m");
        qzscenemodel* second = f.Fly(1, "glider2m");
        EXPECT_GT(qzsim::CountReceivers(second), 0);
        second->components.Clear(); // what the count looks at
        EXPECT_EQ(qzsim::CountReceivers(second), 0);
        qzsim::GliderTow();
        EXPECT_TRUE(f.aids.messages.empty());
        second->components.Clear();
    }
}

// A glider on the winch in the launcher's hand: the reposition key lets both go and posts the notice, leaving the
// aircraft where it is; the next press resets it to the start, on the winch and in the hand again.
TEST(qzsim_launchaids, RepositionStartsWinchAndLauncherThenResets)
{
    launch_fixture f;
    f.AddStart(LaunchStartAt(0.0, start_position::kWinch | start_position::kLauncher));
    qzscenemodel* glider = f.Fly(0, "glider2m");
    f.pilots[0].ResetPosition(&f.scenery->start_positions[0]);
    ASSERT_EQ(glider->winch_attached, 1);
    ASSERT_EQ(glider->launcher_attached, 1);
    EXPECT_TRUE(f.aids.Shown(0, "Press SPACE to start winch."));
    EXPECT_TRUE(f.aids.Shown(0, "Press SPACE to launch."));
    const qzvector3d held = glider->state.position;

    f.pilots[0].ResetModel(false, 0, true);
    EXPECT_EQ(glider->winch_started, 1);
    EXPECT_EQ(glider->launch_started, 1);
    EXPECT_EQ(Component<rope>(*f.Aux(qzsim_main::kWinch), "TheWinchRope")->IsSwitchedOn(), 1.0);
    EXPECT_EQ(Component<jointhand>(*f.Aux(qzsim_main::kLauncher), "HoldModelJoint")->GetLaunchStarted(), 1.0);
    EXPECT_EQ(glider->state.position.x, held.x);
    EXPECT_EQ(glider->state.position.z, held.z);
    EXPECT_FALSE(f.aids.Shown(0, "Winch started!"));
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(f.aids.Shown(0, "Winch started!"));

    f.pilots[0].ResetModel(false, 0, true);
    EXPECT_EQ(glider->winch_started, 0);
    EXPECT_EQ(glider->launch_started, 0);
    EXPECT_EQ(glider->winch_attached, 1);
    EXPECT_EQ(glider->launcher_attached, 1);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);
}

// Only an aircraft with a launch hook goes into the hand: its hook point on the hand's, thrown at 1.3 × its
// minimum speed.
TEST(qzsim_launchaids, LauncherHoldsOnlyAnAircraftWithALaunchHook)
{
    {
        launch_fixture f;
        qzscenemodel* trainer = f.Fly(0, "trainer40");
        f.aids.PlaceLauncher(qzmatrix4d{});
        EXPECT_FALSE(f.aids.AttachToLauncher(f.pilots[0]));
        EXPECT_EQ(trainer->launcher_attached, 0);
        EXPECT_EQ(f.main.launcher_in_use, 0);
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kLauncher)));
    }
    launch_fixture f;
    qzscenemodel* glider = f.Fly(0, "glider2m");
    qzmatrix4d pose = qzmatrix4d::FromAxisAngle(0.7, qzvector3d{0.0, 0.0, 1.0});
    pose.m[12] = 5.0;
    pose.m[13] = -3.0;
    pose.m[14] = 1.8;
    f.aids.PlaceLauncher(pose);
    ASSERT_TRUE(f.aids.AttachToLauncher(f.pilots[0]));
    qzscenemodel* launcher = f.Aux(qzsim_main::kLauncher);
    EXPECT_TRUE(Visible(launcher));
    EXPECT_EQ(f.main.launcher_in_use, 1);
    EXPECT_EQ(glider->launch_started, 0);

    const qzmatrix3d r = qzmatrix3d::FromQuaternion(launcher->state.orientation);
    const qzvector3d hold = Rotate(r, *Property<qzvector3d>(*launcher, "HoldModelJoint.R0"));
    const qzvector3d hook = Rotate(r, *Property<qzvector3d>(*glider, "LaunchHook.R0"));
    EXPECT_GT(Norm(hook), 0.01); // the glider's hook is not at its origin: the shift matters
    const qzvector3d& l = launcher->state.position;
    const qzvector3d& g = glider->state.position;
    EXPECT_NEAR(g.x + hook.x, l.x + hold.x, 1e-9);
    EXPECT_NEAR(g.y + hook.y, l.y + hold.y, 1e-9);
    EXPECT_NEAR(g.z + hook.z, l.z + hold.z, 1e-9);
    EXPECT_NEAR(glider->state.orientation.w, launcher->state.orientation.w, 1e-12);
    EXPECT_NEAR(glider->state.orientation.z, launcher->state.orientation.z, 1e-12);
    jointhand* hand = Component<jointhand>(*launcher, "HoldModelJoint");
    EXPECT_NEAR(hand->GetLaunchSpeed(), 1.3 * glider->speed_min, 1e-12);
    EXPECT_GT(glider->speed_min, 0.0);
    EXPECT_NE(hand->GetHook1(), nullptr);
}

// The winch stands where the start says, else its standard drag distance ahead; the large winch comes with its
// bit; an aircraft without a winch hook leaves winch and pulley hidden.
TEST(qzsim_launchaids, WinchIsPlacedByTheStartAndChosenByItsBits)
{
    {
        launch_fixture f;
        start_position s = LaunchStartAt(10.0, start_position::kWinch | start_position::kPulley);
        s.acft_angle = std::acos(-1.0) / 2.0; // heading +y
        s.pulley_position = {10.0, 300.0, 5.0};
        f.AddStart(s);
        qzscenemodel* glider = f.Fly(0, "glider2m");
        qztest_logcapture log;
        ASSERT_TRUE(f.pilots[0].SetupWinch(f.scenery->start_positions[0]));
        // Winch and pulley have no contact points: they stand on the ground without a failed placement.
        EXPECT_FALSE(log.Contains("unable to place")) << log.GetText();
        EXPECT_NEAR(f.Aux(qzsim_main::kPulley)->state.position.z, 0.0, 1e-6);
        EXPECT_NEAR(f.Aux(qzsim_main::kPulley)->state.position.y, 300.0, 1e-6);
        qzscenemodel* winch = f.Aux(qzsim_main::kWinch);
        EXPECT_EQ(f.main.winch_in_use, winch);
        EXPECT_NEAR(winch->state.position.x, 10.0, 1e-6);
        EXPECT_NEAR(winch->state.position.y, 200.0, 1e-6);
        EXPECT_TRUE(Visible(winch));
        EXPECT_TRUE(Visible(f.Aux(qzsim_main::kPulley)));
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kWinchLarge)));
        rope* line = Component<rope>(*winch, "TheWinchRope");
        EXPECT_NE(line->GetHook0(), nullptr);
        EXPECT_NE(line->GetBody1(), nullptr);
        EXPECT_EQ(glider->winch_attached, 1);
        EXPECT_EQ(glider->winch_started, 0);
        EXPECT_EQ(line->IsSwitchedOn(), 0.0);

        // Releasing unhooks it and takes it away; every pilot's aircraft is off the winch.
        qzsim::ReleaseWinch();
        EXPECT_EQ(f.main.winch_in_use, nullptr);
        EXPECT_FALSE(Visible(winch));
        EXPECT_EQ(line->GetHook0(), nullptr);
        EXPECT_EQ(glider->winch_attached, 0);
    }
    {
        launch_fixture f;
        start_position s = LaunchStartAt(0.0, start_position::kWinch | start_position::kWinchLarge);
        s.winch_position = {-40.0, 25.0, 0.0};
        f.AddStart(s);
        f.Fly(0, "glider2m");
        ASSERT_TRUE(f.pilots[0].SetupWinch(f.scenery->start_positions[0]));
        qzscenemodel* large = f.Aux(qzsim_main::kWinchLarge);
        EXPECT_EQ(f.main.winch_in_use, large);
        EXPECT_NEAR(large->state.position.x, -40.0, 1e-6);
        EXPECT_NEAR(large->state.position.y, 25.0, 1e-6);
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kWinch)));
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kPulley)));
    }
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, start_position::kWinch | start_position::kPulley));
        qzscenemodel* trainer = f.Fly(0, "trainer40");
        EXPECT_FALSE(f.pilots[0].SetupWinch(f.scenery->start_positions[0]));
        EXPECT_EQ(f.main.winch_in_use, nullptr);
        EXPECT_EQ(trainer->winch_attached, 0);
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kWinch)));
        EXPECT_FALSE(Visible(f.Aux(qzsim_main::kPulley)));
    }
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, start_position::kLauncher));
        f.Fly(0, "glider2m");
        EXPECT_FALSE(f.pilots[0].SetupWinch(f.scenery->start_positions[0]));
    }
}

// Detaching clears the flags of the aids that were attached and hides their models, nothing else.
TEST(qzsim_launchaids, RemoveLaunchAidsClearsExactlyTheAttachedAids)
{
    launch_fixture f;
    f.AddStart(LaunchStartAt(0.0, start_position::kWinch | start_position::kLauncher));
    qzscenemodel* glider = f.Fly(0, "glider2m");
    qzscenemodel* other = f.Fly(1, "glider2m");
    other->state.position = {100.0, 0.0, 0.0};
    ASSERT_TRUE(qzsim::ConnectTowRope(other, other));
    f.pilots[0].ResetPosition(&f.scenery->start_positions[0]);
    ASSERT_EQ(glider->winch_attached, 1);
    ASSERT_EQ(glider->launcher_attached, 1);
    f.pilots[0].ResetModel(false, 0, true);
    ASSERT_EQ(glider->winch_started, 1);

    qzsim::RemoveLaunchAids(glider);
    EXPECT_EQ(glider->winch_attached, 0);
    EXPECT_EQ(glider->winch_started, 0);
    EXPECT_EQ(glider->launcher_attached, 0);
    EXPECT_EQ(glider->launch_started, 0);
    EXPECT_EQ(f.main.winch_in_use, nullptr);
    EXPECT_EQ(f.main.launcher_in_use, 0);
    EXPECT_FALSE(Visible(f.Aux(qzsim_main::kWinch)));
    EXPECT_FALSE(Visible(f.Aux(qzsim_main::kLauncher)));
    // The other aircraft's rope is not this one's.
    EXPECT_EQ(other->tow_attached, 1);
    EXPECT_TRUE(Visible(f.Aux(qzsim_main::kRope)));
}

// The dynamic-soaring start posts its wind setting's six values, or calm air without a match, and the command
// hands them to the current conditions.
TEST(qzsim_launchaids, DynamicSoaringStartPostsTheWindOfItsSetting)
{
    struct row
    {
        const char* name;
        double expected[6]; // direction, speed, turbulence, variation, thermals, thermal maximum height
    };

    for (const row& r : {row{"ridge", {270.0, 12.0, 0.3, 0.2, 0.1, 900.0}}, row{"ridgeX", {0, 0, 0, 0, 0, 4000.0}}})
    {
        launch_fixture f;
        wind_setting ridge;
        ridge.name = LaunchAidsText("ridge");
        ridge.direction = 270.0;
        ridge.speed = 12.0;
        ridge.turbulence = 0.3;
        ridge.variation = 0.2;
        ridge.thermals = 0.1;
        ridge.thermals_max_height = 900.0;
        f.scenery->wind_settings.PushBack(ridge);
        f.AddStart(LaunchStartAt(0.0, 0));
        start_position slope = LaunchStartAt(300.0, start_position::kDynamicSoaring);
        slope.dynamic_soaring_name = LaunchAidsText(r.name);
        f.AddStart(slope);
        qzscenemodel* glider = f.Fly(0, "glider2m");
        qzsim::GetSettings().conditions = qzsceneryconditions();
        qzsim::GetSettings().conditions.wind_speed = 5.0;

        qzsim::DynamicSoaringStart(f.pilots[0]);
        EXPECT_NEAR(glider->state.position.x, 300.0, 1e-6);
        EXPECT_EQ(qzsim::GetSettings().conditions.wind_speed, 5.0); // not before the command runs
        qzsim::GetCommandQueue().Execute();
        const qzsceneryconditions& c = qzsim::GetSettings().conditions;
        const double got[6] = {c.wind_direction, c.wind_speed,    c.wind_turbulence,
                               c.wind_variation, c.wind_thermals, c.wind_thermal_max_height};
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(got[i], r.expected[i]) << r.name << " value " << i;
        }
    }
}

namespace
{
// The program's frame over the fixture's scene, stepping its physics as the simulator does.
struct program_frame
{
    explicit program_frame(launch_fixture& fixture)
        : host(nullptr, &fixture.scene)
        , frame(qzsim_frame::Get())
    {
        frame.SetHost(&host);
        frame.SetScene(&fixture.scene);
        frame.paused = false;
        frame.simulation_time = 0.0;
    }

    ~program_frame()
    {
        frame.SetHost(nullptr);
        frame.SetScene(nullptr);
        frame.crash_timers[0] = 0.0;
        frame.simulation_time = 0.0;
    }

    void Run(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            now += 0.02;
            frame.FrameStep(now, 0.02, nullptr);
            frame.ComputeStep(now);
        }
    }

    qzsim_programframehost host;
    qzsim_frame& frame;
    double now = 100.0;
};
} // namespace

// In the program's frame: a crashed glider at the winch start is restarted through the pilot's reset and is on the
// winch again; the reposition starts the winch, its notice shows at the next frame's command step, and the winch
// pulls the glider towards it.
TEST(qzsim_programframehost, CrashRestartPutsTheGliderOnTheWinchAndTheWinchLaunchesIt)
{
    launch_fixture f;
    qztest_logcapture log;
    f.AddStart(LaunchStartAt(0.0, start_position::kWinch));
    qzscenemodel* glider = f.Fly(0, "glider2m");
    program_frame program(f);
    glider->state.status = 1;
    program.frame.crash_timers[0] = 10.0;
    program.Run(1);
    EXPECT_EQ(glider->state.status, 0);
    ASSERT_EQ(glider->winch_attached, 1);
    EXPECT_EQ(glider->launcher_attached, 0);
    EXPECT_EQ(glider->winch_started, 0);

    f.pilots[0].ResetModel(false, 0, true);
    EXPECT_EQ(glider->winch_started, 1);
    EXPECT_FALSE(f.aids.Shown(0, "Winch started!"));
    const qzvector3d before = glider->state.position;
    program.Run(1);
    EXPECT_TRUE(f.aids.Shown(0, "Winch started!"));
    program.Run(100);
    const qzvector3d after = glider->state.position;
    const qzvector3d v = glider->state.velocity;
    std::printf("winch launch after 2 s: moved %.2f m along, %.2f m up, speed %.2f m/s\n", after.x - before.x,
                after.z - before.z, Norm(v));
    EXPECT_GT(after.x - before.x, 5.0);
    EXPECT_GT(v.x, 3.0);
    EXPECT_FALSE(log.Contains("ERROR")) << log.GetText();
}

// With a headset the reposition leaves the pilot where it stands but turns pilot 0's look toward where the
// aircraft now is; no recentre.
TEST(qzsimplayer, ResetWithoutMovingTheViewerAimsTheHeadsetAtTheAircraft)
{
    launch_fixture f;
    f.AddStart(LaunchStartAt(0.0, 0));
    f.Fly(0, "glider2m");
    f.pilots[0].ResetModel(true, 0, false); // the viewer 10 m behind the start, no headset yet
    f.pilots[0].SetVrLookDirection(qzvector3d{0.0, 1.0, 0.0});

    auto script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    qzsysvr_holder holder;
    ASSERT_TRUE(holder.Start(0));
    f.main.vr = static_cast<rcsim_vrholder*>(&holder);
    script->calls.clear();
    f.pilots[0].ResetModel(false, 0, false);
    f.main.vr = nullptr;

    EXPECT_NEAR(f.pilots[0].GetVrLookDirection().x, 1.0, 1e-6);
    EXPECT_NEAR(f.pilots[0].GetVrLookDirection().y, 0.0, 1e-6);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "Recenter"), 0);
}

// In the program's frame: the reposition throws the glider out of the hand at its launch speed, and the launcher
// disappears 4 s after the throw.
TEST(qzsim_programframehost, HandLaunchThrowsTheGliderAndTheLauncherGoesAfterFourSeconds)
{
    launch_fixture f;
    qztest_logcapture log;
    f.AddStart(LaunchStartAt(0.0, start_position::kLauncher));
    qzscenemodel* glider = f.Fly(0, "glider2m");
    program_frame program(f);
    f.pilots[0].ResetModel(false, 0, false);
    ASSERT_EQ(glider->launcher_attached, 1);
    qzscenemodel* launcher = f.Aux(qzsim_main::kLauncher);
    ASSERT_TRUE(Visible(launcher));
    program.Run(10);
    EXPECT_LT(Norm(glider->state.velocity), 1.0); // held

    f.pilots[0].ResetModel(false, 0, true);
    EXPECT_EQ(glider->launch_started, 1);
    EXPECT_EQ(f.main.launch_time, program.frame.simulation_time);
    program.Run(30);
    const double launch = 1.3 * glider->speed_min;
    std::printf("hand launch: %.2f m/s after 0.6 s (launch speed %.2f m/s)\n", Norm(glider->state.velocity), launch);
    EXPECT_GT(Norm(glider->state.velocity), 0.8 * launch);
    EXPECT_TRUE(Visible(launcher));

    program.frame.simulation_time = f.main.launch_time + 4.01;
    program.frame.FrameStep(program.now + 0.02, 0.02, nullptr);
    EXPECT_FALSE(Visible(launcher));
    EXPECT_EQ(glider->launch_started, 1);
    EXPECT_FALSE(log.Contains("ERROR")) << log.GetText();
}

// Space lets a prepared launch go at the next command step; once the launch is under way it is the reset again.
TEST(qzsim_input, SpaceStartsAPreparedLaunchAtTheNextCommandStep)
{
    constexpr int32_t kSpace = 303;
    launch_fixture f;
    f.AddStart(LaunchStartAt(0.0, start_position::kLauncher));
    qzscenemodel* glider = f.Fly(0, "glider2m");
    f.pilots[0].ResetPosition(&f.scenery->start_positions[0]);
    ASSERT_TRUE(qzsim::IsLaunchPrepared(f.pilots[0]));

    qzsim::HandleKey(kSpace, 0, ' ');
    EXPECT_EQ(glider->launch_started, 0);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(glider->launch_started, 1);
    EXPECT_FALSE(qzsim::IsLaunchPrepared(f.pilots[0]));

    // With the launch under way Space is the key table's reset: back at the start, in the launcher's hand.
    qzsim::HandleKey(kSpace, 0, ' ');
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(qzsim::IsLaunchPrepared(f.pilots[0]));
    qzsim::ResetInput();
}

// The trainer and the glider: the trainer takes the glider's tow start, the spacing ahead of it, both are put down
// at rest and the rope joins their tow hooks. Without a tow start the pilot is told so and nothing moves.
TEST(qzsim_launchaids, GliderTowPutsTheTowPlaneAheadAndConnectsTheRope)
{
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, 0));
        f.AddStart(LaunchStartAt(-50.0, start_position::kTow));
        qzscenemodel* trainer = f.Fly(0, "trainer40");
        qzscenemodel* glider = f.Fly(1, "glider2m");
        trainer->state.position = {500.0, 500.0, 30.0};
        qzsim::GliderTow();
        EXPECT_TRUE(f.aids.Shown(0, "Aircraft connected."));
        EXPECT_EQ(trainer->tow_attached, 1);
        EXPECT_EQ(glider->tow_attached, 1);
        EXPECT_TRUE(Visible(f.Aux(qzsim_main::kRope)));
        EXPECT_EQ(f.pilots[0].GetStartPosition(), f.pilots[1].GetStartPosition());
        EXPECT_EQ(f.pilots[1].GetStartPosition(), &f.scenery->start_positions[1]);
        // Spacing: the larger of twice the glider's radius and the trainer's, and 0.9 of the 20 m rope.
        const double spacing = std::max(2.0 * glider->radius + trainer->radius, 18.0);
        EXPECT_NEAR(trainer->state.position.x, -50.0 + 2.0 * spacing, 0.05);
        EXPECT_NEAR(trainer->state.position.y, 0.0, 0.05);
        EXPECT_NEAR(glider->state.position.x, -50.0, 0.05);
        EXPECT_LT(trainer->state.position.z, 1.0);
        EXPECT_EQ(Norm(trainer->state.velocity), 0.0);
    }
    {
        launch_fixture f;
        f.AddStart(LaunchStartAt(0.0, 0));
        qzscenemodel* trainer = f.Fly(0, "trainer40");
        f.Fly(1, "glider2m");
        trainer->state.position = {500.0, 500.0, 30.0};
        qzsim::GliderTow();
        ASSERT_EQ(f.aids.messages.size(), 1u);
        EXPECT_TRUE(f.aids.Shown(0, "Scenery has no towing position."));
        EXPECT_EQ(trainer->tow_attached, 0);
        EXPECT_EQ(trainer->state.position.x, 500.0);
    }
}

// A model waiting in the launcher's hand that the mouse turns stays in the hand: the launcher turns where it stands,
// the hook keeps to the hand, and nothing throws it.
TEST(qzsimplayer_PlaceHeldModel, InTheLaunchersHandTheLauncherTurnsAndKeepsTheHook)
{
    launch_fixture f;
    qzscenemodel* glider = f.Fly(0, "glider2m");
    qzmatrix4d pose;
    pose.m[12] = 5.0;
    pose.m[13] = -3.0;
    pose.m[14] = 1.8;
    f.aids.PlaceLauncher(pose);
    ASSERT_TRUE(f.aids.AttachToLauncher(f.pilots[0]));
    qzscenemodel* launcher = f.Aux(qzsim_main::kLauncher);
    const qzvector3d stand = launcher->state.position;

    const qzmatrix3d turned = qzmatrix3d::FromAxisAngle(0.9, qzvector3d{0.0, 0.0, 1.0});
    f.pilots[0].PlaceHeldModel(qzvector3d{40.0, 40.0, 10.0}, turned, 0.0);
    const qzvector3d& l = launcher->state.position;
    EXPECT_NEAR(l.x, stand.x, 1e-9);
    EXPECT_NEAR(l.y, stand.y, 1e-9);
    const qzmatrix3d r = qzmatrix3d::FromQuaternion(launcher->state.orientation);
    EXPECT_NEAR(r.Get(1, 0), std::sin(0.9), 1e-9);
    const qzvector3d hold = Rotate(turned, *Property<qzvector3d>(*launcher, "HoldModelJoint.R0"));
    const qzvector3d hook = Rotate(turned, *Property<qzvector3d>(*glider, "LaunchHook.R0"));
    const qzvector3d& g = glider->state.position;
    EXPECT_NEAR(g.x + hook.x, l.x + hold.x, 1e-9);
    EXPECT_NEAR(g.y + hook.y, l.y + hold.y, 1e-9);
    EXPECT_NEAR(g.z + hook.z, l.z + hold.z, 1e-9);
    EXPECT_NEAR(Norm(glider->state.velocity), 0.0, 1e-12);
}

namespace
{
// Counts the menu refreshes that reach the program's command host.
class menurefreshcounter : public qzsim_commandhost
{
public:
    menurefreshcounter() { qzsim::SetCommandHost(this); }

    ~menurefreshcounter() override { qzsim::SetCommandHost(nullptr); }

    void RefreshMenuState() override { ++refreshes; }

    int refreshes = 0;
};
} // namespace

// A followed participant that is dropped (gone from the session, or the own aircraft placed or reset) leaves the
// menus showing whom the views follow.
TEST(qzsim_launchaids, DroppingAFollowedParticipantRefreshesTheMenus)
{
    const std::pair<const char*, void (*)(qzsimplayer&)> cases[] = {
        {"participant gone", [](qzsimplayer& pilot) { pilot.UpdateViews(0.016, 0.75); }},
        {"placed", [](qzsimplayer& pilot) { pilot.PlaceModel(qzmatrix4d(), qzvector3d{}, qzvector3d{}, false); }},
        {"reset", [](qzsimplayer& pilot) { pilot.ResetPosition(nullptr); }},
    };
    for (const auto& [name, drop] : cases)
    {
        SCOPED_TRACE(name);
        qzsim_fakescene scene;
        scene.models[7];
        qzsim_launchaids aids;
        qzsim::SetResetServices(&aids);
        menurefreshcounter menus;
        qzsimplayer pilot(0, nullptr);
        pilot.SetAircraftId(7);
        pilot.CreateModelViews(nullptr);
        pilot.SetFollowedParticipant(2);
        drop(pilot);
        qzsim::SetResetServices(nullptr);
        EXPECT_EQ(pilot.GetFollowedParticipant(), -1);
        EXPECT_EQ(menus.refreshes, 1);
    }
}
