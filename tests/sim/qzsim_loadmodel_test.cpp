/*
 * Runs the loaders for pilot 0's aircraft, remote aircraft, helper objects and static objects
 * against a fake host, then compares what they asked for and what they left behind. The fixture
 * points pilot 0's global settings at a model and registers the host; loading then calls that
 * host, which gives out an id for a geometry in its loadable set, fails for others, and records
 * the requests. Return values, recorded requests and the fake scene together show whether the
 * wanted model, the trainer or nothing was loaded. Settings, host, player and scenery are
 * process-wide, so what a test installs there has to be taken out again. The object shader tests
 * near the end need no host and work on geometry built in memory.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "physics/model/modelinformation.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_quietlistener.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// The scene as loading sees it: geometries it can load, the models in it (in the fake scene), and the load screen.
class fakehost : public qzsim_aircrafthost
{
public:
    explicit fakehost(qzsim_fakescene& fakeScene)
        : scene(fakeScene)
    {
        // Loading finds the host through this one global registration, so only one fakehost can be
        // in use at a time: a second would take over the calls, and destroying either leaves no
        // host registered.
        qzsim::SetAircraftHost(this);
    }

    ~fakehost() override { qzsim::SetAircraftHost(nullptr); }

    int32_t LoadModel(const qzsim_modelrequest& request) override
    {
        // The request is stored before the outcome is known, so a failed try still counts: for a
        // missing model, requests[0] is the wanted one and requests[1] the trainer.
        requests.push_back(request);
        if (loadable.count(qztest_Narrow(request.geometry)) == 0)
        {
            return -1;
        }
        // Ids count up from 20 and are not handed out twice, so a new model cannot be confused
        // with the old aircraft, which has id 5.
        const int32_t id = nextId++;
        qzsim_fakemodel& model = scene.models[id];
        model.size = 0.5;
        model.maximumSpeed = 100.0;
        // The three contact points share z -0.3 and a fourth value of 0.1, so a level model on
        // flat ground has its origin 0.3 + 0.1 = 0.4 above it. The ground case of the keep-pose
        // test relies on these numbers.
        model.contactPoints.PushBack(qzvector4d{1.0, 0.0, -0.3, 0.1});
        model.contactPoints.PushBack(qzvector4d{-0.5, 0.4, -0.3, 0.1});
        model.contactPoints.PushBack(qzvector4d{-0.5, -0.4, -0.3, 0.1});
        return id;
    }

    int32_t LoadModelWithCollision(const qzsim_modelrequest& request) override
    {
        // The name goes into collisionLoads here and the request into requests through LoadModel,
        // so a test can tell the two kinds of load apart while ids and failures work the same for
        // both.
        collisionLoads.push_back(qztest_Narrow(request.geometry));
        return LoadModel(request);
    }

    void AddSceneModel(int32_t id, bool group0, bool group1, bool cubeMap, bool pilot0) override
    {
        // The values fill addition by position. Four of them are bools, so changing the order here
        // or in the struct still compiles but makes the group checks look at the wrong flag.
        added.push_back({id, group0, group1, cubeMap, pilot0});
        inScene.insert(id);
    }

    void RemoveSceneModel(int32_t id) override
    {
        // Erasing the model from the fake scene ends the life of a reference to it, such as the
        // one GiveOldAircraft returned. After a load, look the aircraft up again by the pilot's
        // current id.
        removed.push_back(id);
        inScene.erase(id);
        scene.models.erase(id);
    }

    void SetDisplayOnly(int32_t id) override { displayOnly.insert(id); }

    void SetPilot0AircraftId(int32_t id) override { pilot0Aircraft = id; }

    void BeginLoadScreen(const qzstring& text) override
    {
        // The depth goes up here and down in EndLoadScreen, so a load that returns without closing
        // its screen leaves it one too high. The texts stay after closing, so the last entry is
        // the latest screen shown.
        ++loadScreenDepth;
        loadScreenTexts.push_back(qztest_Narrow(text));
    }

    void EndLoadScreen() override { --loadScreenDepth; }

    struct addition
    {
        int32_t id;
        bool group0;
        bool group1;
        bool cube_map;
        bool pilot0;
    };

    qzsim_fakescene& scene;
    // The trainer is what loading falls back to, so it can be loaded by default. Tests insert
    // further names to let a request through, or clear the set to make the trainer fail too.
    std::set<std::string> loadable{"trainer40"};
    std::vector<qzsim_modelrequest> requests;
    std::vector<std::string> collisionLoads;
    std::vector<addition> added;
    std::vector<int32_t> removed;
    std::set<int32_t> inScene;
    std::set<int32_t> displayOnly;
    int32_t pilot0Aircraft = -1;
    int loadScreenDepth = 0;
    std::vector<std::string> loadScreenTexts;
    int32_t nextId = 20;
};

// Counts model-change notices and checks that the pilot's aircraft is in the scene when one arrives.
class noticelistener : public qztest_quietlistener
{
public:
    // The callback runs inside the load, at the moment the notice is sent, so it can check the
    // state a listener meets then and not just the state after the load has returned.
    explicit noticelistener(std::function<void()> onNotice)
        : m_OnNotice(std::move(onNotice))
    {
    }

    void OnModelChange() override { m_OnNotice(); }

private:
    std::function<void()> m_OnNotice;
};

// Pilot 0 with the given aircraft settings (restored afterwards) and a fake scene behind the host.
struct load_fixture
{
    explicit load_fixture(const char* model = "mymodel", const char* config = "cfg")
    {
        // The settings are global, so they are copied before being overwritten and the destructor
        // writes the copy back. Geometry and folder start with the same name; a test that needs
        // them to differ changes the settings after building the fixture.
        saved.Assign(qzsim::GetSettings().model_settings0);
        qzsettings_model& settings = qzsim::GetSettings().model_settings0;
        settings.model_path = qzstring("aircraft/");
        settings.model = qzstring::ConstructFromChars(64, model);
        settings.model_geometry = qzstring::ConstructFromChars(64, model);
        settings.model_config = qzstring::ConstructFromChars(64, config);
        settings.model_paint = qzstring();
        settings.model_display = qzstring("My Model");
    }

    ~load_fixture() { qzsim::GetSettings().model_settings0.Assign(saved); }

    // An old aircraft already flying for the pilot.
    qzsim_fakemodel& GiveOldAircraft(const qzvector3d& position, const qzvector3d& velocity)
    {
        // The model goes straight into the fake scene under id 5, without AddSceneModel, so the
        // host's added list holds only what loading adds. If an earlier load removed id 5, a fresh
        // model is made here and a crash state set before does not carry over.
        qzsim_fakemodel& old = scene.models[5];
        old.position = position;
        old.velocity = velocity;
        old.orientation = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(0.7, qzvector3d{0.0, 0.0, 1.0}));
        pilot.SetAircraftId(5);
        return old;
    }

    qzsettings_model saved;
    // The scene has to be declared before the host, which binds a reference to it. Members are
    // destroyed in reverse, so the pilot goes while the host is still registered, and the scene
    // goes last.
    qzsim_fakescene scene;
    fakehost host{scene};
    qzsimplayer pilot{0, nullptr};
};
} // namespace

TEST(qzsim_loadmodel, MissingModelLoadsTheTrainerAndDropsTheStartPosition)
{
    for (bool keepPose : {false, true})
    {
        SCOPED_TRACE(keepPose);
        load_fixture f;
        f.GiveOldAircraft(qzvector3d{0.0, 0.0, 50.0}, qzvector3d{10.0, 0.0, 0.0});
        start_position start;
        f.pilot.SetStartPosition(&start);
        // The result tells how the load ended: 2 for an aircraft that took over the old one's
        // place, 1 for one that did not, 0 for none. Falling back to the trainer does not change
        // this, so keepPose alone decides here.
        EXPECT_EQ(qzsim::LoadModel(f.pilot, keepPose), keepPose ? 2 : 1);
        ASSERT_EQ(f.host.requests.size(), 2u);
        const qzsim_modelrequest& first = f.host.requests[0];
        EXPECT_EQ(qztest_Narrow(first.search_folders[0]), "aircraft/mymodel");
        // The paint name is empty in the fixture, which leaves the two slashes at the end.
        EXPECT_EQ(qztest_Narrow(first.paint_folders[0]), "aircraft/mymodel//");
        const qzsim_modelrequest& fallback = f.host.requests[1];
        // The fallback takes nothing from the failed request: its configuration is empty, its only
        // search folder is the trainer's, and its size scale is 1.0.
        EXPECT_EQ(qztest_Narrow(fallback.geometry), "trainer40");
        EXPECT_EQ(qztest_Narrow(fallback.configuration), "");
        ASSERT_EQ(fallback.search_folders.GetCount(), 1u);
        EXPECT_EQ(qztest_Narrow(fallback.search_folders[0]), "aircraft/trainer40");
        ASSERT_EQ(fallback.paint_folders.GetCount(), 1u);
        EXPECT_EQ(qztest_Narrow(fallback.paint_folders[0]), "");
        EXPECT_EQ(fallback.size_scale, 1.0);
        EXPECT_EQ(f.pilot.GetStartPosition(), nullptr);
        // Two loads were tried, but the old aircraft is removed just once.
        EXPECT_EQ(f.host.removed, std::vector<int32_t>{5});
        EXPECT_EQ(f.pilot.GetAircraftId(), 20);
        EXPECT_TRUE(f.pilot.IsAircraftLoaded());
        EXPECT_EQ(f.host.pilot0Aircraft, 20);
        ASSERT_EQ(f.host.added.size(), 1u);
        EXPECT_TRUE(f.host.added[0].group0 && !f.host.added[0].group1 && f.host.added[0].cube_map);
        EXPECT_TRUE(f.host.added[0].pilot0);
        EXPECT_EQ(f.pilot.GetCubeMapCountdown(), 3);
        EXPECT_EQ(f.host.loadScreenDepth, 0);
    }
}

TEST(qzsim_loadmodel, BothLoadsFailingLeaveThePilotWithoutAircraft)
{
    load_fixture f;
    // With nothing loadable, the trainer fails after the wanted model, which is the path to a
    // result of 0.
    f.host.loadable.clear();
    f.GiveOldAircraft(qzvector3d{0.0, 0.0, 50.0}, qzvector3d{});
    qztest_logcapture log;
    EXPECT_EQ(qzsim::LoadModel(f.pilot, true), 0);
    // The log names the model and configuration from the settings, not the trainer that was tried
    // last.
    EXPECT_NE(log.GetText().find("loading model 'mymodel' 'cfg' (t="), std::string::npos) << log.GetText();
    EXPECT_EQ(f.host.loadScreenDepth, 0);
    EXPECT_EQ(f.pilot.GetAircraftId(), -1) << "the removed aircraft's id is not kept";
    EXPECT_FALSE(f.pilot.IsAircraftLoaded());
    EXPECT_EQ(f.host.removed, std::vector<int32_t>{5});
}

TEST(qzsim_loadmodel, KeepPoseFollowsTheOldAircraft)
{
    load_fixture f("trainer40", "");
    // Crashed: not placed.
    {
        qzsim_fakemodel& old = f.GiveOldAircraft(qzvector3d{0.0, 0.0, 50.0}, qzvector3d{10.0, 0.0, 0.0});
        // A crashed aircraft has no pose worth keeping, so the load gives 1 although keepPose is
        // true, and the new model is not placed at all.
        old.crashState = 2;
        EXPECT_EQ(qzsim::LoadModel(f.pilot, true), 1);
        EXPECT_EQ(f.scene.models[f.pilot.GetAircraftId()].placements, 0);
    }
    // Flying 50 m up: same pose and velocity.
    {
        f.GiveOldAircraft(qzvector3d{3.0, 4.0, 50.0}, qzvector3d{10.0, -2.0, 1.0});
        EXPECT_EQ(qzsim::LoadModel(f.pilot, true), 2);
        const qzsim_fakemodel& now = f.scene.models[f.pilot.GetAircraftId()];
        EXPECT_EQ(now.position.x, 3.0);
        EXPECT_EQ(now.position.z, 50.0);
        EXPECT_NEAR(now.velocity.x, 10.0, 1e-12);
        EXPECT_NEAR(now.velocity.y, -2.0, 1e-12);
        // The old aircraft is turned 0.7 about z, which makes the quaternion's z part sin(0.35) or
        // its negative. Both signs mean the same rotation, so the squares are compared.
        EXPECT_NEAR(now.orientation.z * now.orientation.z, std::pow(std::sin(0.35), 2), 1e-12);
    }
    // At height 0.2 over ground at -10: put on the ground, at rest.
    {
        // The ground exists only inside this block, so the cases above ran without it.
        qzsim_groundfixture ground(MakeSquare(-100.0, -100.0, 100.0, 100.0, -10.0));
        f.GiveOldAircraft(qzvector3d{3.0, 4.0, 0.2}, qzvector3d{10.0, 0.0, 0.0});
        EXPECT_EQ(qzsim::LoadModel(f.pilot, true), 2);
        const qzsim_fakemodel& now = f.scene.models[f.pilot.GetAircraftId()];
        // The contact points reach 0.4 below the origin, so on ground at -10 the expected height
        // is -9.6. The old z of 0.2 and the speed of 10 are both given up.
        EXPECT_NEAR(now.position.z, -10.0 + 0.3 + 0.1, 0.01);
        EXPECT_NEAR(now.position.x, 3.0, 0.5);
        EXPECT_EQ(now.velocity.x, 0.0);
    }
}

// Counts the menu refreshes a reload asks for.
class reload_host : public qzsim_commandhost
{
public:
    void RefreshMenuState() override { ++refreshes; }

    int32_t refreshes = 0;
};

TEST(qzsim_commandhost, ReloadModelKeepsPilot0sPoseOrResetsACrashedAircraft)
{
    load_fixture f("trainer40", "");
    reload_host host;
    host.ReloadModel(); // no pilot 0: nothing
    EXPECT_TRUE(f.host.requests.empty());
    EXPECT_EQ(host.refreshes, 0);
    // The global player slot now points at a pilot on this test's stack, so it has to be cleared
    // before the fixture goes away.
    qzsim::SetPlayer(0, &f.pilot);
    f.GiveOldAircraft(qzvector3d{3.0, 4.0, 50.0}, qzvector3d{10.0, -2.0, 1.0});
    host.ReloadModel();
    // The menus (the Extras menu's offers among them) follow the reloaded model.
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_NE(f.pilot.GetAircraftId(), 5);
    EXPECT_EQ(f.scene.models[f.pilot.GetAircraftId()].position.z, 50.0);

    // Crashed: the new one cannot take the wreck's pose, so it goes back to the start like a reset.
    qzscenery* scenery = new qzscenery("test", "scenery/");
    start_position start;
    start.type_all = true;
    start.type_airplane = true;
    // This is far from the old aircraft's (3, 4), so a result near (-20, 7) can only come from the
    // start position and not from a kept pose.
    start.acft_position = qzvector3d{-20.0, 7.0, 0.0};
    scenery->start_positions.PushBack(start);
    qzsim::SetScenery(scenery);
    qztest_logcapture log;
    qzsim_fakemodel& old = f.GiveOldAircraft(qzvector3d{3.0, 4.0, 50.0}, qzvector3d{10.0, 0.0, 0.0});
    old.crashState = 2;
    host.ReloadModel();
    const qzsim_fakemodel& now = f.scene.models[f.pilot.GetAircraftId()];
    EXPECT_GT(now.placements, 0);
    EXPECT_NEAR(now.position.x, -20.0, 0.5);
    EXPECT_NEAR(now.position.y, 7.0, 0.5);
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetScenery(nullptr);
}

TEST(qzsim_loadmodel, LoadScreenNamesTheModelAndUnwindsAfterEachLoad)
{
    load_fixture f("trainer40", "");
    // An outer load screen is already open, as when an aircraft loads while scenery does. Loading
    // has to close its own screen and leave this one, so the depth returns to 1, not 0.
    f.host.BeginLoadScreen(qzstring("scenery"));
    EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
    EXPECT_EQ(f.host.loadScreenDepth, 1);
    EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
    EXPECT_EQ(f.host.loadScreenDepth, 1);
    // No information file here: the settings' display name stays.
    EXPECT_EQ(f.host.loadScreenTexts.back(), "loading aircraft My Model ...");
}

TEST(qzsim_loadmodel, InformationFileNamesTheModelUnlessItsNameIsEmpty)
{
    qztest_tempfolder folder("qzsim_loadmodel_test");
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    std::filesystem::create_directories(folder.GetPath() / "aircraft" / "trainer40", error);
    // The settings hold the relative folder "aircraft/", so the information file is found only
    // from inside the temporary folder. The working directory belongs to the whole process and is
    // put back at the end for later tests.
    std::filesystem::current_path(folder.GetPath(), error);
    for (const char* name : {"Fancy Trainer", ""})
    {
        SCOPED_TRACE(name);
        modelinformation information;
        information.m_DisplayName = qzstring::ConstructFromChars(64, name);
        // Each pass overwrites the same file. The second pass stores an empty name, which must not
        // blank the load screen: the settings' "My Model" is shown instead.
        ASSERT_TRUE(modelinformation::Save(qzstring_path("aircraft/trainer40/trainer40.qzc"), information));
        load_fixture f("trainer40", "");
        EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
        EXPECT_EQ(f.host.loadScreenTexts.back(),
                  std::string("loading aircraft ") + (name[0] != 0 ? name : "My Model") + " ...");
    }
    std::filesystem::current_path(previous, error);
}

TEST(qzsim_loadmodel, NoticeComesOnceAfterTheModelIsInTheScene)
{
    load_fixture f("trainer40", "");
    int notices = 0;
    noticelistener listener(
        [&]
        {
            ++notices;
            // The pilot's new id must be set and the model added to the scene before the notice
            // goes out; a notice sent earlier would find the old id or no model here.
            EXPECT_EQ(f.host.inScene.count(f.pilot.GetAircraftId()), 1u);
        });
    EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
    EXPECT_EQ(notices, 1);
}

TEST(qzsim_loadmodel, NamesThatAreNotPlainLoadTheTrainer)
{
    // Each row spoils one part and leaves the others usable: parent folders, slashes of both
    // kinds, a leading dot, a control character, an absolute path, a drive, or an empty model
    // name. An empty paint is no reason to refuse, as the other tests load with one.
    const struct
    {
        const char* path;
        const char* model;
        const char* config;
        const char* paint;
    } cases[] = {
        {"aircraft/", "../etc", "cfg", ""},  {"aircraft/", "a/b", "cfg", ""},  {"aircraft/", "a\\b", "cfg", ""},
        {"aircraft/", ".hidden", "cfg", ""}, {"aircraft/", "m", "../x", ""},   {"aircraft/", "m", "cfg", "../p"},
        {"/etc/", "m", "cfg", ""},           {"../aircraft/", "m", "cfg", ""}, {"aircraft/", "m\x01", "cfg", ""},
        {"C:/aircraft/", "m", "cfg", ""},    {"aircraft/", "", "cfg", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.model << " " << c.config << " " << c.paint);
        load_fixture f;
        // "m" could be loaded, so if a bad path, configuration or paint were let through, the
        // first request would be for "m" and the checks below would fail.
        f.host.loadable.insert("m");
        qzsettings_model& settings = qzsim::GetSettings().model_settings0;
        settings.model_path = qzstring::ConstructFromChars(64, c.path);
        settings.model = qzstring::ConstructFromChars(64, c.model);
        settings.model_geometry = settings.model;
        settings.model_config = qzstring::ConstructFromChars(64, c.config);
        settings.model_paint = qzstring::ConstructFromChars(64, c.paint);
        qztest_logcapture log;
        EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
        // A refused name never reaches the host. Were "../etc" merely tried and not found, there
        // would be two requests, the second for the trainer.
        ASSERT_EQ(f.host.requests.size(), 1u) << "only the trainer was asked for";
        EXPECT_EQ(qztest_Narrow(f.host.requests[0].geometry), "trainer40");
        EXPECT_NE(log.GetText().find("is not a plain name"), std::string::npos);
    }
    EXPECT_TRUE(qzsim::IsRelativeFolder(qzstring("aircraft/own/")));
}

TEST(qzsim_loadmodel, RemoteModelsAreDisplayOnlyAndUnknownNamesUseTheTrainersFolders)
{
    load_fixture f;
    // The host can load this geometry, but the name is not one loading knows, so the folders come
    // from the trainer while the geometry name stays.
    f.host.loadable.insert("stranger");
    const int32_t id = qzsim::LoadRemoteModel(qzstring("stranger"), qzstring("cfg"), qzstring("/paint"), 1.5);
    ASSERT_GE(id, 0);
    const qzsim_modelrequest& request = f.host.requests.back();
    EXPECT_EQ(qztest_Narrow(request.geometry), "stranger");
    EXPECT_EQ(qztest_Narrow(request.search_folders[0]), "aircraft/trainer40");
    // The paint is appended to the folder as it stands, so it brings its own leading slash:
    // "aircraft/trainer40" + "/paint".
    EXPECT_EQ(qztest_Narrow(request.paint_folders[0]), "aircraft/trainer40/paint");
    EXPECT_EQ(request.size_scale, 1.5);
    EXPECT_EQ(f.host.displayOnly.count(id), 1u);
    ASSERT_EQ(f.host.added.size(), 1u);
    EXPECT_FALSE(f.host.added[0].group0 || f.host.added[0].group1 || f.host.added[0].pilot0);

    // Remote models have no fallback: the trainer could be loaded here, yet an unknown geometry
    // gives -1.
    EXPECT_EQ(qzsim::LoadRemoteModel(qzstring("nobody"), qzstring(""), qzstring(""), 1.0), -1);
    qztest_logcapture log;
    EXPECT_EQ(qzsim::LoadRemoteModel(qzstring("../../x"), qzstring(""), qzstring(""), 1.0), -1);
    // "stranger" loaded above, so this refusal is due to the paint, which would climb out of the
    // model's folder. A leading slash alone was accepted.
    EXPECT_EQ(qzsim::LoadRemoteModel(qzstring("stranger"), qzstring(""), qzstring("/../../x"), 1.0), -1);
    EXPECT_NE(log.GetText().find("refused"), std::string::npos);
}

namespace
{
// Pilot 0's aircraft as the model editor saves it: small files for the writers, the settings for the rest.
class editedaircraft : public qzsim_modifiedmodeltarget
{
public:
    explicit editedaircraft(const qzsim_scaling& s)
        : scaling(s)
    {
    }

    bool SaveDefinition(const qzstring& path) override { return qzsysfile_WriteTextFile(path, qzstring("d")); }

    bool SaveInformation(const qzstring& path) override { return qzsysfile_WriteTextFile(path, qzstring("i")); }

    // Saving a copy selects it through this call. That is how the LoadModel after
    // SaveModifiedModel comes to ask for "pt40__000" and not "pt40".
    void SetModelConfig(const qzstring& name) override { qzsim::GetSettings().model_settings0.model_config = name; }

    void ResetModel() override {}

    qzstring GetModelName() override { return qzsim::GetSettings().model_settings0.model; }

    qzsim_scaling GetScaling() override { return scaling; }

    qzsim_scaling scaling;
};
} // namespace

// The writers save a copy's definition unscaled, so its size, mass and stall factors must come back from the
// scaling table when pilot 0 loads the copy, also after the program was started again (the table read anew).
TEST(qzsim_loadmodel, AModifiedCopyLoadsAtTheScaleItWasSavedWith)
{
    qztest_logsandbox logSandbox;
    qztest_tempfolder folder("qzsim_loadmodel_copy");
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(256, folder.File("user").c_str()));
    // Drops a scaling table an earlier test may have read, so this one works from the new user
    // folder.
    qzsim::ForgetAircraftScaling();
    load_fixture f("pt40", "pt40");
    // A geometry named unlike its folder: loading keys the scaling by the folder.
    qzsim::GetSettings().model_settings0.model_geometry = qzstring("pt40_body");
    f.host.loadable.insert("pt40_body");
    editedaircraft aircraft(qzsim_scaling{1.5, 0.75, 0.4});
    ASSERT_TRUE(qzsim::SaveModifiedModel(aircraft, qzstring("pt40__000")));
    // Without this the factors could come from memory and the test would pass even if nothing had
    // been written to disk.
    qzsim::ForgetAircraftScaling();

    EXPECT_EQ(qzsim::LoadModel(f.pilot, false), 1);
    ASSERT_FALSE(f.host.requests.empty());
    // The first request is the one to check, because a fallback to the trainer would also make
    // LoadModel return 1.
    const qzsim_modelrequest& request = f.host.requests[0];
    EXPECT_EQ(qztest_Narrow(request.configuration), "pt40__000");
    EXPECT_DOUBLE_EQ(request.size_scale, 1.5);
    EXPECT_DOUBLE_EQ(request.mass_scale, 0.75);
    EXPECT_DOUBLE_EQ(request.stall_scale, 0.4);
    // The table read here belongs to a temporary folder, so later tests must not find it in
    // memory.
    qzsim::ForgetAircraftScaling();
}

TEST(qzsim_loadmodel, HelperAndStaticObjectsGoToTheirPhysicsGroups)
{
    load_fixture f;
    f.host.loadable.insert("winch");
    f.host.loadable.insert("flagpole_mini");
    const int32_t helper = qzsim::LoadHelperObject(qzstring("winch"), qzstring("winch"), qzstring("objects/winch/"),
                                                   qzstring(""), qzstring("sound/"));
    ASSERT_GE(helper, 0);
    EXPECT_FALSE(f.host.requests.back().geometry_required);
    EXPECT_EQ(qztest_Narrow(f.host.requests.back().paint_folders[0]), "objects/winch/");
    const int32_t flag = qzsim::LoadStaticObject(qzstring("flagpole_mini"), qzstring("flag_mini_contest"),
                                                 qzstring("objects/flag"), qzstring("sound/"));
    ASSERT_GE(flag, 0);
    // The helper was loaded first, so this list holding one name also shows that helpers do not
    // take the collision path.
    EXPECT_EQ(f.host.collisionLoads, std::vector<std::string>{"flagpole_mini"});
    ASSERT_EQ(f.host.added.size(), 2u);
    EXPECT_TRUE(f.host.added[0].group0 && !f.host.added[0].group1);
    EXPECT_TRUE(!f.host.added[1].group0 && f.host.added[1].group1);
    // geometry_required is false for helpers, but a host that returns -1 still makes the whole
    // load fail.
    EXPECT_EQ(qzsim::LoadHelperObject(qzstring("none"), qzstring("none"), qzstring("objects/"), qzstring(""),
                                      qzstring("sound/")),
              -1);
}

namespace
{
// A scene of one geometry with one triangle patch whose material's first texture has the given type, plus a
// normal map when asked.
void MakeTexturedScene(qzxglscene& scene, int32_t type, bool normalMap, std::vector<qztexture_ref>& keep)
{
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    qz_qztexture_index_pair& entry = *material.texture_list.EmplaceBack();
    entry.SetChannel(qzstring_u8("diffuse"));
    qzlist<uint8_t> pixels;
    // A 2 by 2 rgba picture needs 2 * 2 * 4 = 16 bytes.
    pixels.Resize(16, 9);
    const std::string name = "object_type_" + std::to_string(type);
    entry.texture = qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(name.size(), name.c_str()),
                                                  qztexture::kTypeRgba, qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0,
                                                  0, 0, 0.0f, true, false);
    // The texture is made as plain rgba and relabelled afterwards, so compressed types can be
    // tried without compressed data. Only the type is meaningful from here on, not the pixels.
    entry.texture.Get()->type = type;
    // The caller's list holds a second reference. The test declares that list before its scene, so
    // the texture outlives the scene.
    keep.push_back(entry.texture);
    if (normalMap)
    {
        // Only the channel name is set; this entry has no texture. The first entry is finished
        // with before the list grows, since its reference may not stay valid after that.
        qz_qztexture_index_pair& normal = *material.texture_list.EmplaceBack();
        normal.SetChannel(qzstring_u8("normal"));
    }
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    geometry->name = qzstring_u8("part");
    scene.geometries.PushBack(geometry);
    qzxglpatch& patch = *geometry->patch_list.EmplaceBack();
    patch.material_id = 0;
    // The patch points into the scene's material list, so that material has to stay in place for
    // as long as the patch is used.
    patch.material = &material;
    // Each vertex is three floats, position only, so the nine values below make three corners and
    // the three indices one face.
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
    {
        patch.vertices.PushBack(f);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = 1;
}
} // namespace

TEST(qzsim_loadmodel, ObjectPatchesTakeShadersByTheirFirstTexturesAlpha)
{
    // The expected flag goes with the type number, not with the name beside it: 17 counts as
    // opaque here although its name begins with rgba.
    const struct
    {
        int32_t type;
        bool alpha;
    } cases[] = {
        {2, true},   // rgba
        {13, true},  // rgba_s3tc_dxt1
        {11, true},  // rgba_s3tc_dxt3
        {12, true},  // rgba_s3tc_dxt5
        {19, true},  // rgba_pvrtc_2bppv1
        {22, true},  // rgba_etc2
        {17, false}, // rgba_pvrtc_4bppv1
        {10, false}, // rgb_s3tc_dxt1
        {20, false}, // rgb_etc1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        std::vector<qztexture_ref> keep;
        qzxglscene scene;
        // Only the plain rgba case gets a normal map, which is why it alone expects the shader
        // name ending in "_nm".
        MakeTexturedScene(scene, c.type, c.type == 2, keep);
        qzsim::AssignObjectShaders(scene, true);
        const qzxglgeometry& geometry = *static_cast<qzxglgeometry*>(scene.geometries[0]);
        const qzxglpatch& patch = geometry.patch_list[0];
        EXPECT_EQ(patch.transparent, c.alpha ? 1 : 0);
        ASSERT_NE(patch.shaders[0], nullptr);
        ASSERT_NE(patch.shaders[1], nullptr);
        EXPECT_EQ(qztest_Narrow(qzstring::ConstructFromChars(patch.shaders[0]->GetName().GetLength(),
                                                             patch.shaders[0]->GetName().GetData())),
                  c.type == 2 ? "object_cxxx_nm" : "object_cxxx");
        if (c.alpha)
        {
            // A patch with alpha needs its texture in the depth pass too, or its see-through parts
            // would count as solid. Opaque patches can do without it.
            EXPECT_NE(dynamic_cast<qzxglshader_depth_onlytex*>(patch.shaders[2]), nullptr);
        }
        else
        {
            EXPECT_NE(dynamic_cast<qzxglshader_depth_onlynotex*>(patch.shaders[2]), nullptr);
        }
        EXPECT_TRUE(geometry.mesh_collision.HasFaces()) << "built from the patches";
    }
    std::vector<qztexture_ref> keep;
    qzxglscene scene;
    MakeTexturedScene(scene, 2, false, keep);
    // With false as the second argument the depth shader slot stays empty, even for a texture with
    // alpha.
    qzsim::AssignObjectShaders(scene, false);
    EXPECT_EQ(static_cast<qzxglgeometry*>(scene.geometries[0])->patch_list[0].shaders[2], nullptr);
}

TEST(qzsim_loadmodel, ObjectGeometryWithoutObjectsIsFalse)
{
    qzxglscene scene;
    qztest_logcapture log;
    // A file that cannot be found gives false and leaves the scene without geometries, so the
    // caller has nothing to undo.
    EXPECT_FALSE(qzsim::LoadObjectGeometry(qzstring("no/such/objects.qzb"), scene, true));
    EXPECT_EQ(scene.geometries.GetCount(), 0u);
}
