#include "gui/base/qzguirange.h"
#include "input/qzcontroller_rc.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "scene/models/qzscene_soundvoices.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview_fixed.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_soundvoices.h"
#include "system/qzsyssound.h"
#include "world/qzscenery.h"
#include "world/qzscenery_windinterface.h"
#include "world/qzsim_scenery.h"
#include "world/qzwindfield_thermals.h"
#include "world/thermal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A model of one 1 kg body carrying a collision sphere of radius 0.5 at its centre, high above any ground.
struct ballmodel
{
    ballmodel(qzscene& scene, double x, double y)
    {
        body.SetMass(1.0);
        body.SetInertia({{0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1}});
        body.Initialise();
        body.SetMotion({x, y, 100.0}, {}, body.GetOrientation(), {});
        sphere.SetBody(&body);
        sphere.SetShape(1000.0, 10.0, {}, 0.5);
        sphere.Initialise();
        model = new qzscenemodel(&scene, qzstring_u8("ball"));
        scene.AddSceneModel(model, 0, 0, 0, 0);
        model->components.PushBack(&body);
        model->components.PushBack(&sphere);
        scene.physics_groups[0].PushBack(model);
    }

    int32_t Partners() const { return sphere.GetSphereRecord()->GetPartnerCount(); }

    rigidbody body;
    collisionsphere sphere;
    qzscenemodel* model = nullptr; // owned by the scene
};

struct ballscene
{
    ballscene()
    {
        frame.SetHost(&host);
        frame.SetScene(&scene);
        frame.paused = false;
        frame.sub_step_count = 14; // a frame of about 10 ms
        frame.sub_step_size = 0.0007;
    }

    ~ballscene()
    {
        // The components belong to the test.
        for (qzscenemodel* model : scene.models)
        {
            model->components.Clear();
        }
        scene.physics_groups[0].Clear();
        while (scene.models.count != 0)
        {
            scene.RemoveSceneModel(scene.models.data[0]);
        }
    }

    qzscene scene{nullptr};
    qzsim_programframehost host{nullptr, &scene};
    qzsim_frame frame;
};
} // namespace

TEST(qzsim_programframehost, ModelsPushEachOtherApartWithEqualAndOppositeForces)
{
    ballscene s;
    auto a = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto b = std::make_unique<ballmodel>(s.scene, 0.9, 0.0);
    s.frame.ComputeStep(0.0);
    EXPECT_EQ(a->Partners(), 1);
    EXPECT_EQ(b->Partners(), 1);
    EXPECT_LT(a->body.GetVelocity().x, -0.1);
    EXPECT_GT(b->body.GetVelocity().x, 0.1);
    EXPECT_NEAR(a->body.GetVelocity().x + b->body.GetVelocity().x, 0.0, 1e-12);
    EXPECT_NEAR(a->body.GetVelocity().z, b->body.GetVelocity().z, 1e-12);
    // Frame after frame they part, until nothing touches.
    for (int i = 0; i < 100; ++i)
    {
        s.frame.ComputeStep(0.0);
    }
    EXPECT_GT(b->body.GetPosition().x - a->body.GetPosition().x, 1.0);
    EXPECT_EQ(a->Partners(), 0);
    EXPECT_NEAR(a->body.GetVelocity().x + b->body.GetVelocity().x, 0.0, 1e-12);
}

TEST(qzsim_programframehost, EachPairOfModelsIsOfferedOncePerFrame)
{
    // Three overlapping models: each meets the other two once, so each sphere holds two partners.
    ballscene s;
    auto a = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto b = std::make_unique<ballmodel>(s.scene, 0.8, 0.0);
    auto c = std::make_unique<ballmodel>(s.scene, 0.4, 0.7);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        s.frame.ComputeStep(0.0);
        EXPECT_EQ(a->Partners(), 2);
        EXPECT_EQ(b->Partners(), 2);
        EXPECT_EQ(c->Partners(), 2);
    }
    // A paused frame offers nothing and keeps the last contacts.
    s.frame.paused = true;
    s.frame.ComputeStep(0.0);
    EXPECT_EQ(a->Partners(), 2);
}

TEST(qzsim_programframehost, ADisplayOnlyModelStaysTangibleFrameAfterFrame)
{
    // A remote model is not stepped here, but a local model touching it is pushed off it every frame. The local
    // model meets the models of smaller id, so the remote one comes first.
    ballscene s;
    auto first = std::make_unique<ballmodel>(s.scene, 0.0, 0.0);
    auto second = std::make_unique<ballmodel>(s.scene, 0.9, 0.0);
    const bool firstIsLower = first->model->id < second->model->id;
    ballmodel* remote = firstIsLower ? first.get() : second.get();
    ballmodel* local = firstIsLower ? second.get() : first.get();
    remote->model->remote = 1;
    s.scene.physics_groups[0].Clear();
    s.scene.physics_groups[0].PushBack(local->model);
    for (int frame = 0; frame < 5; ++frame)
    {
        SCOPED_TRACE(frame);
        // Held overlapping, as a peer's position would put it.
        remote->body.SetMotion({local->body.GetPosition().x + 0.9, 0.0, local->body.GetPosition().z}, {},
                               remote->body.GetOrientation(), {});
        s.frame.ComputeStep(0.0);
        EXPECT_EQ(local->Partners(), 1);
        EXPECT_EQ(remote->Partners(), 1);
    }
    EXPECT_LT(local->body.GetVelocity().x, -0.5);
}

namespace qzsim_programframehost_testing
{
// A sound system that records the listener and the voices it is asked for, and keeps what plays.
class listener_recorder : public qzsyssound
{
public:
    listener_recorder() { qzsyssound::SetCurrent(this); }

    ~listener_recorder() override { qzsyssound::SetCurrent(nullptr); }

    void ReleaseSound(qzsoundinstance*) override {}

    bool Init() override { return true; }

    void Shutdown() override {}

    bool IsEnabled() override { return true; }

    void SetListenerOrigin(const qzvector3d& value) override { origin = value; }

    void SetListener(const qzvector3d& position, const qzvector3d&, const qzvector3d& forward,
                     const qzvector3d&) override
    {
        listener = position;
        direction = forward;
    }

    bool IsPlaying(qzsoundinstance* instance) override
    {
        return std::find(playing.begin(), playing.end(), instance) != playing.end();
    }

    void PlayDirectional(qzsoundinstance*, bool, const qzsoundemitter&, double, double) override {}

    void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity, double,
                double) override
    {
        if (loop)
        {
            playing.push_back(instance);
        }
        calls.push_back({"play3d", instance, loop, position, velocity});
    }

    void UpdateDirectional(qzsoundinstance*, const qzsoundemitter&, double, double) override {}

    void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double,
                  double) override
    {
        calls.push_back({"update3d", instance, false, position, velocity});
    }

    void Play(qzsoundinstance* instance, bool loop, double, double) override
    {
        if (loop)
        {
            playing.push_back(instance);
        }
        calls.push_back({"play", instance, loop, {}, {}});
    }

    void Update() override {}

    void Update2D(qzsoundinstance*, double, double) override {}

    void Stop(qzsoundinstance* instance) override { std::erase(playing, instance); }

    void SetMasterVolume(double) override {}

    double GetMasterVolume() override { return 1.0; }

    void Enable() override {}

    void Disable() override {}

    bool LoadSound(qzsoundinstance*&, const qzstring_u8&, const qzstring_path&, const qzstring_path&, bool) override
    {
        return false;
    }

    struct call
    {
        std::string what;
        qzsoundinstance* instance;
        bool loop;
        qzvector3d position;
        qzvector3d velocity;
    };

    qzvector3d origin;
    qzvector3d listener;
    qzvector3d direction;
    std::vector<call> calls;
    std::vector<qzsoundinstance*> playing;
};

// The program's host with the simulator's crash sounds as tokens.
class crashhost : public qzsim_programframehost
{
public:
    crashhost(qzscene* scene)
        : qzsim_programframehost(nullptr, scene)
    {
    }

    qzsoundinstance* GetCrashSound(bool water) const override
    {
        return reinterpret_cast<qzsoundinstance*>(const_cast<char*>(&tokens[water ? 1 : 0]));
    }

    char tokens[2] = {};
};
} // namespace qzsim_programframehost_testing

// One frame of the flight module: pilot 0's trainer with its engine turning, the fixed view active.
TEST(qzsim_programframehost, FrameHearsTheAircraftAtTheActiveViewAndSoundsACrashOnce)
{
    using namespace qzsim_programframehost_testing;
    listener_recorder sound;
    qzscene_soundvoices voices;
    qzsound_voices::SetCurrent(&voices);
    qztest_soundvoices::files files;
    files.present = {"motor-low.wav", "motor-mid.wav", "motor-high.wav"};

    qzscene scene{nullptr};
    auto* aircraft = new qzscenemodel(&scene, qzstring_u8("trainer40"));
    aircraft->model = new qzmodel();
    const std::string trainer = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40/trainer40";
    ASSERT_TRUE(qzmodelmanager::LoadModel(*aircraft->model, 0, qztest_soundvoices::Text(trainer + ".qzb"),
                                          qztest_soundvoices::Text(trainer + ".qzd"), nullptr, 1.0, 1.0, 1.0, false,
                                          false, qztest_soundvoices::Text("sound/"), false));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = {10.0, 20.0, 30.0};
    qztest_soundvoices::Send(*aircraft->model, "Motor.RotationSpeed", {500.0});

    qzsim_scenefollowedmodel followed(aircraft);
    qzsim::SetSceneModelLookup([&](int32_t id) -> qzsim_followedmodel*
                               { return id == aircraft->id ? &followed : nullptr; });
    qzsimplayer pilot(0, nullptr);
    pilot.SetAircraftId(aircraft->id);
    pilot.SelectFixedView();
    ASSERT_NE(pilot.GetActiveView(), nullptr);
    pilot.GetActiveView()->position = {1.0, 2.0, 1.5};
    qzsim::SetPlayer(0, &pilot);
    qzsim::SetActivePlayerCount(1);

    crashhost host(&scene);
    qzsim_frame frame;
    frame.SetHost(&host);
    frame.SetScene(&scene);
    frame.paused = false;
    frame.FrameStep(1.0, 0.02, nullptr);

    EXPECT_EQ(sound.origin.x, 10.0);
    EXPECT_EQ(sound.listener.z, 1.5);
    ASSERT_EQ(sound.calls.size(), 3u);
    for (const listener_recorder::call& c : sound.calls)
    {
        EXPECT_EQ(c.what, "play3d");
        EXPECT_TRUE(c.loop);
    }
    EXPECT_EQ(sound.calls[0].instance, files.Token("motor-low.wav"));
    frame.FrameStep(1.02, 0.02, nullptr);
    ASSERT_EQ(sound.calls.size(), 6u);
    EXPECT_EQ(sound.calls[3].what, "update3d");

    sound.calls.clear();
    aircraft->state.status = 1;
    for (int i = 0; i < 3; ++i)
    {
        frame.FrameStep(1.04 + 0.02 * i, 0.02, nullptr);
    }
    int crashes = 0;
    for (const listener_recorder::call& c : sound.calls)
    {
        if (c.instance == host.GetCrashSound(false))
        {
            ++crashes;
            EXPECT_FALSE(c.loop);
            EXPECT_EQ(c.position.y, 20.0);
            EXPECT_EQ(c.velocity.x, 0.0);
        }
        EXPECT_NE(c.instance, host.GetCrashSound(true));
    }
    EXPECT_EQ(crashes, 1);

    qzsim::SetPlayer(0, nullptr);
    qzsim::SetSceneModelLookup(qzsim::scenemodel_lookup());
    qzsound_voices::SetCurrent(nullptr);
    scene.RemoveSceneModel(aircraft);
}

// glider2m's vario tone in the frame: it sounds while pilot 0's vario window is shown with the tone switched on,
// and neither with the switch off nor with the window closed.
TEST(qzsim_programframehost, TheVarioToneFollowsTheShownWindowAndTheSwitch)
{
    using namespace qzsim_programframehost_testing;
    listener_recorder sound;
    qzscene_soundvoices voices;
    qzsound_voices::SetCurrent(&voices);
    qztest_soundvoices::files files;
    files.present = {"vario_ascent.wav", "vario_descent.wav", "vario_hold.wav", "vario_warning.wav"};
    qztest_gui gui;
    qzguiviewwindow_dial::Install();

    qzscene scene{nullptr};
    auto* glider = new qzscenemodel(&scene, qzstring_u8("glider2m"));
    glider->model = new qzmodel();
    const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/glider2m/glider2m";
    ASSERT_TRUE(qzmodelmanager::LoadModel(*glider->model, 0, qztest_soundvoices::Text(folder + ".qzb"),
                                          qztest_soundvoices::Text(folder + ".qzd"), nullptr, 1.0, 1.0, 1.0, false,
                                          false, qztest_soundvoices::Text("sound/"), false));
    scene.AddSceneModel(glider, 0, 0, 0, 0);
    qztest_soundvoices::Send(*glider->model, "Telemetry.Vario", {2.0}); // climbing: the ascent tone

    qzsim_scenefollowedmodel followed(glider);
    qzsim::SetSceneModelLookup([&](int32_t id) -> qzsim_followedmodel*
                               { return id == glider->id ? &followed : nullptr; });
    qzsimplayer pilot(0, nullptr);
    pilot.SetAircraftId(glider->id);
    pilot.SelectFixedView();
    qzsim::SetPlayer(0, &pilot);
    qzsim::SetActivePlayerCount(1);
    qzsimview::CreateWindows(nullptr);
    qzguiviewwindow* vario = qzsimview::GetWindow(0, qzsimview::kVario);
    ASSERT_NE(vario, nullptr);

    crashhost host(&scene);
    qzsim_frame frame;
    frame.SetHost(&host);
    frame.SetScene(&scene);
    frame.paused = false;
    const auto ascentPlays = [&](double now)
    {
        frame.FrameStep(now, 0.02, nullptr);
        return sound.IsPlaying(files.Token("vario_ascent.wav"));
    };

    const struct
    {
        bool shown;
        bool on;
        bool plays;
    } rows[] = {
        {false, true, false}, {true, true, true}, {true, false, false}, {true, true, true}, {false, true, false}};

    double now = 1.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.shown) + " " + std::to_string(row.on));
        if (row.shown != vario->IsShown())
        {
            qzsimview::ToggleVarioWindow(&pilot);
        }
        pilot.GetConfig().vario_sound = row.on;
        now += 0.02;
        EXPECT_EQ(ascentPlays(now), row.plays);
    }

    qzsimview::ForgetWindows();
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetSceneModelLookup(qzsim::scenemodel_lookup());
    qzsound_voices::SetCurrent(nullptr);
    scene.RemoveSceneModel(glider);
    for (const auto kind : {qzsimview::kCompass, qzsimview::kVario, qzsimview::kSpeed})
    {
        qzsimview::SetFactory(kind, nullptr);
    }
    qzsimview::GetRefreshHooks().apply_units = nullptr;
    qzsimview::GetRefreshHooks().set_vario_sound = nullptr;
}

TEST(qzsim_programframehost, ActivationGivesRegisteredValueModelsTheUsersUnitSystem)
{
    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    qzscene scene{nullptr};
    qzsim_programframehost host{&config, &scene};
    qzsim_frame frame;
    frame.SetHost(&host);
    frame.SetScene(&scene);

    qzguirange<float> speed; // m/s
    speed.RegisterUnits(14);
    speed.SetValue(10.0f);
    qzguirange<int32_t> angle; // rad: every factor of the row is below 1
    angle.RegisterUnits(9);
    angle.SetValue(3);
    auto shown = [](const qzstring& text) { return std::u16string(text.GetData(), text.GetLength()); };

    struct Case
    {
        int32_t units;
        const char16_t* speed;
    };

    for (const Case& c : {Case{0, u"36 km/h"}, Case{1, u"19.44 kn"}, Case{7, u"19.44 kn"}, Case{0, u"36 km/h"}})
    {
        SCOPED_TRACE(c.units);
        config.Write([&c](qzsettings_sim& settings) { settings.units = c.units; });
        frame.Activate();
        EXPECT_EQ(shown(speed.FormatValue()), c.speed);
        EXPECT_EQ(angle.GetDivisor(), 1);
        EXPECT_EQ(shown(angle.FormatValue()), u"3 \u00b0");
    }
}

namespace
{
std::vector<int32_t> s_FunctionRefreshes; // pilot slots

void RecordFunctionsRefresh(qzsimplayer& pilot)
{
    s_FunctionRefreshes.push_back(pilot.GetSlot());
}
} // namespace

// The model functions window is rebuilt for every new aircraft or controller and after a modal window closed, while
// the pilot has a controller: an aircraft without input functions too (its name, no rows), and once more when the
// aircraft's first steps fill its table. Each change is reported once.
TEST(qzsim_programframehost, ModelFunctionsFollowEveryNewAircraftOrControllerOnce)
{
    qzscene scene{nullptr};
    qzsim_programframehost host{nullptr, &scene};
    auto* aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    auto* heli = new qzscenemodel(&scene, qzstring_u8("heli"));
    scene.AddSceneModel(heli, 0, 0, 0, 0);
    qzsimplayer pilot(0, nullptr);
    qzsim::SetPlayer(0, &pilot);
    qzsim::SetModelFunctionsRefresh(&RecordFunctionsRefresh);
    s_FunctionRefreshes.clear();
    const qzsim_activepilot active{0, aircraft};

    pilot.SetAircraftId(aircraft->id);
    host.UpdateInstruments(active, false); // no controller: nothing, the change kept
    EXPECT_TRUE(s_FunctionRefreshes.empty());
    qztest_controller_ptr controller(qzcontroller_rc::ConstructDefault());
    pilot.SetController(controller.get());
    host.UpdateInstruments(active, false); // the table is still empty: shown without rows
    EXPECT_EQ(s_FunctionRefreshes, std::vector<int32_t>{0});
    host.UpdateInstruments(active, false); // reported once
    EXPECT_EQ(s_FunctionRefreshes.size(), 1u);
    aircraft->state.input_keys[3] = 12345;
    host.UpdateInstruments(active, false); // the table filled: the rows come
    EXPECT_EQ(s_FunctionRefreshes.size(), 2u);
    host.UpdateInstruments(active, false);
    EXPECT_EQ(s_FunctionRefreshes.size(), 2u);
    host.UpdateInstruments(active, true); // a modal window just closed
    EXPECT_EQ(s_FunctionRefreshes.size(), 3u);
    pilot.SetController(controller.get());
    host.UpdateInstruments(active, false);
    EXPECT_EQ(s_FunctionRefreshes.size(), 4u);
    pilot.SetAircraftId(heli->id); // another aircraft, one without functions
    host.UpdateInstruments({0, heli}, false);
    EXPECT_EQ(s_FunctionRefreshes.size(), 5u);
    host.UpdateInstruments({0, heli}, false);
    EXPECT_EQ(s_FunctionRefreshes.size(), 5u);

    qzsim::SetModelFunctionsRefresh(nullptr);
    pilot.SetController(nullptr);
    qzsim::SetPlayer(0, nullptr);
    scene.RemoveSceneModel(heli);
    scene.RemoveSceneModel(aircraft);
}

namespace qzsim_programframehost_testing
{
// Pilot 0 with an aircraft in a scene, the fixed view active; the trainer's model when asked for.
struct pilotscene
{
    explicit pilotscene(bool trainerModel)
    {
        aircraft = new qzscenemodel(&scene, qzstring_u8("trainer40"));
        if (trainerModel)
        {
            aircraft->model = new qzmodel();
            const std::string trainer = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40/trainer40";
            loaded = qzmodelmanager::LoadModel(*aircraft->model, 0, qztest_soundvoices::Text(trainer + ".qzb"),
                                               qztest_soundvoices::Text(trainer + ".qzd"), nullptr, 1.0, 1.0, 1.0,
                                               false, false, qztest_soundvoices::Text("sound/"), false);
        }
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        followed.SetSceneModel(aircraft);
        qzsim::SetSceneModelLookup([this](int32_t id) -> qzsim_followedmodel*
                                   { return id == aircraft->id ? &followed : nullptr; });
        pilot.SetAircraftId(aircraft->id);
        pilot.SelectFixedView();
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetActivePlayerCount(1);
        frame.SetHost(&host);
        frame.SetScene(&scene);
        frame.paused = false;
    }

    ~pilotscene()
    {
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetSceneModelLookup(qzsim::scenemodel_lookup());
        scene.RemoveSceneModel(aircraft);
    }

    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr; // owned by the scene
    bool loaded = false;
    qzsim_scenefollowedmodel followed{nullptr};
    qzsimplayer pilot{0, nullptr};
    qzsim_programframehost host{nullptr, &scene};
    qzsim_frame frame;
};

// A ground at one height everywhere, current while it lives.
class levelground : public qzsimenvironment
{
public:
    explicit levelground(double level)
        : m_Level(level)
    {
        qzsimenvironment::SetCurrent(this);
    }

    ~levelground() override { qzsimenvironment::SetCurrent(nullptr); }

    double GetGroundHeight(const qzvector3d&) const override { return m_Level; }

private:
    double m_Level;
};

// One steady wind everywhere, current while it lives; remembers where it was asked.
class steadywind : public qzwindinterface
{
public:
    explicit steadywind(const qzvector3d& wind)
        : m_Wind(wind)
    {
        qzwindinterface::SetCurrent(this);
    }

    void GetWind(qzvector3d& out, double, const qzvector3d& position, uint32_t, int32_t, double) override
    {
        out = m_Wind;
        asked.push_back(position);
    }

    std::vector<qzvector3d> asked;

private:
    qzvector3d m_Wind;
};
} // namespace qzsim_programframehost_testing

// The frame hands the aircraft's air data the ground and the wind at its telemetry body, which the wings' ground
// effect, the stall and the instruments read.
TEST(qzsim_programframehost, TheAircraftReadsTheGroundAndWindAtItsBody)
{
    using namespace qzsim_programframehost_testing;
    pilotscene s(true);
    ASSERT_TRUE(s.loaded);
    levelground ground(12.5);
    steadywind wind({3.0, -2.0, 0.5});
    const aircraft* airData = s.aircraft->model->GetAirData();
    ASSERT_NE(airData, nullptr);
    ASSERT_NE(s.aircraft->model->GetTelemetry(), nullptr);
    const rigidbody* body = s.aircraft->model->GetTelemetry()->GetBody();
    ASSERT_NE(body, nullptr);

    s.frame.FrameStep(1.0, 0.02, nullptr);
    EXPECT_EQ(airData->GetGroundHeight(), 12.5);
    EXPECT_EQ(airData->GetWind().x, 3.0);
    EXPECT_EQ(airData->GetWind().y, -2.0);
    EXPECT_EQ(airData->GetWind().z, 0.5);
    ASSERT_FALSE(wind.asked.empty());
    EXPECT_EQ(wind.asked.front().x, body->GetPosition().x);
    EXPECT_EQ(wind.asked.front().z, body->GetPosition().z);
}

// Thermals start near pilot 0's aircraft on flat ground lit from above, none under a light along the horizon; the
// aircraft's size scales them.
TEST(qzsim_programframehost, ThermalsRiseNearPilotZeroWhereTheLightHeatsTheGround)
{
    using namespace qzsim_programframehost_testing;

    const struct
    {
        qzvector3d light; // towards the light
        bool rises;
    } rows[] = {{{0.0, 0.0, 1.0}, true}, {{1.0, 0.0, 0.0}, false}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.light.z);
        pilotscene s(false);
        s.aircraft->radius = 30.0; // ten times the size of a trainer
        s.aircraft->state.position = {10000.0, 20000.0, 50.0};
        s.scene.light_direction = row.light;
        {
            thermal column;
            qzscenery_windinterface wind;
            qzwindinterface::SetCurrent(&wind);
            s.frame.FrameStep(1.0, 0.02, nullptr);
            EXPECT_EQ(column.IsActive(), row.rises);
            EXPECT_EQ(qzwindfield_GetThermalScales().size, 400.0);
            if (row.rises)
            {
                // Within the square of 2 × 4000 m around where the aircraft is heading.
                EXPECT_NEAR(column.GetBottom().x, 10000.0, 4000.0);
                EXPECT_NEAR(column.GetBottom().y, 20000.0, 4000.0);
            }
        }
        qzwindfield_UpdateThermals({}, {}, {}, 3.0); // the scales of a trainer again
    }
}

// The aircraft table counts physics seconds under the aircraft's folder name, the scenery table frame seconds
// under the scenery's name; a paused frame adds to neither.
TEST(qzsim_programframehost, FlightTimesGrowWhileTheSimulationRuns)
{
    using namespace qzsim_programframehost_testing;
    pilotscene s(false);
    qzflighttimes aircraftTimes;
    qzflighttimes sceneryTimes;
    s.host.SetFlightTimes(&aircraftTimes, &sceneryTimes);
    qzsettings_model& model = qzsim::GetSettings().model_settings0;
    const qzstring oldModel = model.model;
    model.model = qzstring("Trainer40");
    qzsim::SetScenery(new qzscenery(qzstring("Test-Field"), qzstring("scenery/")));

    double physics = 0.0;
    double now = 1.0;
    for (const bool paused : {false, false, true, false})
    {
        s.frame.paused = paused;
        physics += paused ? 0.0 : s.frame.physics_time; // the last frame's budget counts
        s.frame.FrameStep(now, 0.02, nullptr);
        now += 0.02;
    }
    qzsim::SetScenery(nullptr);
    model.model = oldModel;

    ASSERT_EQ(aircraftTimes.flight_times.GetCount(), 1u);
    EXPECT_TRUE(aircraftTimes.flight_times[0].name == qzstring("trainer40"));
    EXPECT_GT(physics, 0.02);
    EXPECT_DOUBLE_EQ(aircraftTimes.flight_times[0].flight_time, physics);
    ASSERT_EQ(sceneryTimes.flight_times.GetCount(), 1u);
    EXPECT_TRUE(sceneryTimes.flight_times[0].name == qzstring("test-field"));
    EXPECT_DOUBLE_EQ(sceneryTimes.flight_times[0].flight_time, 3 * 0.02);
}

// Each activation takes the fixed view's options afresh from the settings, kept within 0..1, and the scenery's
// choice of seeing the ground from above.
TEST(qzsim_programframehost, ActivationGivesTheFixedViewTheSettingsOptions)
{
    using namespace qzsim_programframehost_testing;
    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    pilotscene s(false);
    qzsim_programframehost host{&config, &s.scene};
    s.frame.SetHost(&host);
    auto* scenery = new qzscenery(qzstring("test-field"), qzstring("scenery/"));
    qzsim::SetScenery(scenery);

    const struct
    {
        double autoZoom, heightDependence;
        bool fromAbove;
        double shownZoom, shownDependence;
    } rows[] = {{0.4, 0.2, false, 0.4, 0.2}, {1.5, -0.5, true, 1.0, 0.0}, {0.0, 0.75, false, 0.0, 0.75}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.autoZoom);
        config.Write(
            [&row](qzsettings_sim& settings)
            {
                settings.view_fixed_autozoom = row.autoZoom;
                settings.view_fixed_height_dependence = row.heightDependence;
            });
        scenery->fixed_view_force_height = row.fromAbove;
        s.frame.Activate();
        const qzview_fixed& view = s.pilot.GetFixedView();
        EXPECT_EQ(view.GetAutoZoom(), row.shownZoom);
        EXPECT_EQ(view.GetHeightDependence(), row.shownDependence);
        EXPECT_EQ(view.IsGroundFromAbove(), row.fromAbove);
    }
    qzsim::SetScenery(nullptr);
}

// The frame shows the mouse-steering hint and pauses only while the window has the focus: a pilot who switched to
// another program before the first frame sees the hint when he comes back, not in a window he is not looking at.
TEST(qzsim_programframehost, TheFrameIsActiveOnlyWhileTheWindowHasTheFocus)
{
    qzscene scene{nullptr};
    qzsim_programframehost host{nullptr, &scene};
    std::atomic<bool>& active = qzsyswin::GetWindowState().application_active;
    const bool before = active.load();
    for (const bool focused : {false, true, false})
    {
        active = focused;
        EXPECT_EQ(host.IsWindowActive(), focused) << "focused " << focused;
    }
    active = before;
}
