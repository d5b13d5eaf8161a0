/*
 * Checks how a qzsimplayer builds its views for a fake aircraft, chooses and steers the active
 * one, places the standing viewer among start positions and photo spheres, and turns the result
 * into a camera for the screen or a headset. The usual path is to fill the fake model and the
 * config, call CreateModelViews, select a view, run UpdateViews, and then read the view or call
 * BuildCamera. The current scenery, the water level, the test switch and the sounds' view flag are
 * shared by the whole process, so a test that changes one of them puts it back at its end.
 */
#include "input/qzcontroller_rc.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/model/qzsound.h"
#include "shell/module_config.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_visualaids.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview_master.h"
#include "support/qztest_vrbackend.h"
#include "system/qzsysvr_holder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each character is cast to char, so the result is faithful only for text that fits in one byte,
// such as the ids and names compared here. A std::string also lets gtest print both sides when a
// comparison fails.
std::string NarrowPilotText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// A pilot flying aircraft 7 of a fake scene, with its own settings.
struct pilot_fixture
{
    // The cameras go into the model here so that a later CreateModelViews finds them. Only camera
    // 0 is not a close view: a count of 3 gives one outside camera and two close ones, with keys
    // 100, 101 and 102.
    explicit pilot_fixture(int cameraCount = 0)
    {
        qzview_master::RestartSaveTimer();
        qzsim_fakemodel& model = scene.models[7];
        for (int i = 0; i < cameraCount; ++i)
        {
            qzsim_modelcamera camera;
            camera.key = uint64_t(100 + i);
            camera.close_view = i > 0;
            model.cameras.PushBack(camera);
        }
        pilot.SetAircraftId(7);
    }

    qzsim_fakemodel& Model() { return scene.models[7]; }

    // The order of these members matters: the pilot is given the address of config, and members
    // are built from top to bottom and destroyed in reverse, so the scene and the config exist for
    // the pilot's whole life.
    qzsim_fakescene scene;
    module_config config{"config/", "base.mcf"};
    qzsimplayer pilot{0, &config};
};

// A scenery record as the loader would leave it, current while the fixture lives.
struct photosphere_scenery
{
    explicit photosphere_scenery(int sphereCount)
    {
        scenery = new qzscenery("test", "scenery/");
        for (int i = 0; i < sphereCount; ++i)
        {
            photo_sphere sphere;
            // The x coordinate equals the sphere's index, so a test can tell from the viewer's x
            // alone which sphere was used.
            sphere.sphere_view_position = qzvector3d{double(i), 0.0, 2.0};
            scenery->photo_spheres.PushBack(sphere);
        }
        qzsim::SetScenery(scenery);
    }

    // Without this the scenery would stay current for the following tests, some of which expect a
    // pilot with no scenery.
    ~photosphere_scenery() { qzsim::SetScenery(nullptr); }

    qzscenery* scenery = nullptr;
};
} // namespace

TEST(qzsimplayer, ConstructionNamesThePilotAndLeavesItWithoutAircraft)
{
    qzsimplayer pilot(1, nullptr);
    EXPECT_EQ(NarrowPilotText(pilot.GetConfig().network_name), "Pilotino");
    EXPECT_EQ(pilot.GetAircraftId(), -1);
    EXPECT_EQ(pilot.GetAircraft(), nullptr);
    EXPECT_EQ(pilot.GetAircraftFlags(), 0);
}

TEST(qzsimplayer, CameraDefinitionsBecomeNumberedModelViews)
{
    pilot_fixture f(3);
    f.Model().reach = 2.0;
    f.pilot.CreateModelViews(nullptr);
    const char* const ids[] = {"view_model_00", "view_model_01", "view_model_02"};
    const char* const names[] = {"Fixed follow view", "Cockpit view 01", "Cockpit view 02"};
    // An ASSERT, because the loop below reads entries 2 to 4 and would run past the end of a
    // shorter list.
    ASSERT_EQ(f.pilot.GetListA().GetCount(), 5u); // follow-fixed, no-model, then the three
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(NarrowPilotText(f.pilot.GetListA()[uint64_t(2 + i)]->GetId()), ids[i]);
        EXPECT_EQ(NarrowPilotText(f.pilot.GetListA()[uint64_t(2 + i)]->GetDisplayName()), names[i]);
    }
    // No UpdateViews has run yet, so CreateModelViews itself must set this offset, and the reach
    // has to be in the model before that call.
    EXPECT_DOUBLE_EQ(f.pilot.GetFollowFixedView().GetOffset().x, -4.0);
    EXPECT_DOUBLE_EQ(f.pilot.GetFollowFixedView().GetOffset().z, 1.0);
    EXPECT_EQ(f.pilot.GetAllViews().GetCount(), 10u); // five, three model views, two master views
    EXPECT_EQ(NarrowPilotText(f.pilot.GetAllViews()[8]->GetId()), "view_master");
    EXPECT_EQ(NarrowPilotText(f.pilot.GetAllViews()[9]->GetId()), "view_master_around_model");

    // A second aircraft rebuilds the model views and keeps the master view.
    const qzview* master = f.pilot.GetMasterView();
    f.Model().cameras.Clear();
    f.pilot.CreateModelViews(nullptr);
    EXPECT_EQ(f.pilot.GetListA().GetCount(), 2u);
    // Compares addresses, not contents: the second CreateModelViews must leave the very same
    // object in place, so that a pointer taken earlier still points at the master view.
    EXPECT_EQ(f.pilot.GetMasterView(), master);
}

TEST(qzsimplayer, FollowViewSizeAndSpeedComeFromReachAndTopSpeed)
{
    struct follow_case
    {
        double reach;
        double maximumSpeed;
        double size;
        double speed;
        double ratio;
    };

    // A reach of 0.05 is too small to use and gives size 10, 0.3 is raised to 0.5, and 3.0 is
    // taken as it is. A top speed of 0 counts as unknown and gives 200. The ratio is -4.5 * size /
    // speed, so the first row is -4.5 * 10 / 200 = -0.225.
    const follow_case cases[] = {
        {0.05, 0.0, 10.0, 200.0, -0.225},
        {0.3, 0.0, 0.5, 200.0, -4.5 * 0.5 / 200.0},
        {3.0, 50.0, 3.0, 50.0, -4.5 * 3.0 / 50.0},
    };
    for (const follow_case& c : cases)
    {
        SCOPED_TRACE(c.reach);
        pilot_fixture f;
        f.Model().reach = c.reach;
        f.Model().maximumSpeed = c.maximumSpeed;
        f.pilot.CreateModelViews(nullptr);
        f.pilot.UpdateViews(0.016, 0.75);
        EXPECT_DOUBLE_EQ(f.pilot.GetFollowView().GetSize(), c.size);
        EXPECT_DOUBLE_EQ(f.pilot.GetFollowView().GetSpeed(), c.speed);
        EXPECT_DOUBLE_EQ(f.pilot.GetFollowView().GetRatio(), c.ratio);
    }
}

TEST(qzsimplayer, OwnAircraftIsHiddenOnlyFromTheCockpitLikeViews)
{
    pilot_fixture f;
    f.pilot.CreateModelViews(nullptr);
    // View 1 comes again after view 0, so the aircraft must be hidden anew after it has been
    // shown, and the last case must bring it back once more.
    const std::pair<int, bool> cases[] = {{1, false}, {2, false}, {0, true}, {1, false}, {4, true}};
    for (const auto& [index, visible] : cases)
    {
        SCOPED_TRACE(index);
        // The value 4 is a marker for the first view of list C, not a position in list B.
        qzview* view = index == 4 ? f.pilot.GetListC()[0] : f.pilot.GetListB()[uint64_t(index)];
        f.pilot.SelectView(view);
        f.pilot.UpdateViews(0.016, 0.75);
        EXPECT_EQ(f.Model().visible, visible);
    }
}

TEST(qzsimplayer, TestSwitchHidesPilotZerosAircraftInEveryView)
{
    // The switch is one object for the whole process. A destructor sets it back to off even if the
    // test is left early, so no later test runs with a hidden aircraft.
    struct mode_restore
    {
        ~mode_restore() { qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off); }
    } restore;

    const std::pair<qzsim_testswitch::mode, bool> cases[] = {
        {qzsim_testswitch::mode::hide, false},
        {qzsim_testswitch::mode::log, true},
        {qzsim_testswitch::mode::off, true},
    };
    for (const auto& [mode, visible] : cases)
    {
        SCOPED_TRACE(int(mode));
        qzsim_testswitch::Get().SetMode(mode);
        // The mode is set before the fixture is built, and each mode gets a new pilot and model,
        // so the visibility left by one case can't decide the next.
        pilot_fixture f;
        f.pilot.CreateModelViews(nullptr);
        f.pilot.SelectView(f.pilot.GetListA()[0]); // the follow view, which shows the aircraft
        f.pilot.UpdateViews(0.016, 0.75);
        EXPECT_EQ(f.Model().visible, visible);
    }
}

TEST(qzsimplayer, StoredViewNameChoosesTheActiveView)
{
    const std::pair<const char*, const char*> cases[] = {
        {"view_fixed", "view_fixed"},
        {"view_master", "view_master"},
        {"view_nowhere", "view_follow_fixed"}, // unknown: the first of list A
    };
    for (const auto& [stored, active] : cases)
    {
        SCOPED_TRACE(stored);
        pilot_fixture f;
        // The name has to be in the config before CreateModelViews, which makes the choice: the
        // test never calls SelectView. The capture gives the name its own variable because C++17
        // does not let a lambda capture a structured binding directly.
        f.config.Write([name = stored](qzsettings_sim& settings)
                       { settings.view_name = qzstring::ConstructFromChars(64, name); });
        f.pilot.CreateModelViews(nullptr);
        ASSERT_NE(f.pilot.GetActiveView(), nullptr);
        EXPECT_EQ(NarrowPilotText(f.pilot.GetActiveView()->GetId()), active);
    }
}

TEST(qzsimplayer, StoredZoomIsGivenToItsView)
{
    pilot_fixture f;
    // The zoom is stored under the view's id, so this string must match the id of the fixed view,
    // and it must be written before the views are created.
    f.config.SetViewListValue(qzstring("view_fixed"), 0.4);
    f.pilot.CreateModelViews(nullptr);
    EXPECT_DOUBLE_EQ(f.pilot.GetFixedView().GetZoom(), 0.4);
}

TEST(qzsimplayer, ViewerPositionIndexAlwaysLandsOnASphere)
{
    struct index_case
    {
        int spheres;
        int32_t index;
        int32_t selected;
    };

    // The index wraps by the number of spheres in both directions: 7 of 5 gives 2, and -7 gives 3.
    // A plain C++ remainder would give -2 for -7, so the count has to be added once more. With no
    // spheres the index is 0, a case that must not reach a division by the count.
    const index_case cases[] = {{5, -1, 4}, {5, 7, 2}, {5, 12, 2}, {5, -7, 3},
                                {5, 3, 3},  {1, 9, 0}, {1, -3, 0}, {0, 4, 0}};
    for (const index_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.spheres << " " << c.index);
        photosphere_scenery scenery(c.spheres);
        pilot_fixture f;
        f.pilot.CreateModelViews(nullptr);
        f.pilot.SelectViewerPosition(c.index);
        EXPECT_EQ(f.pilot.GetViewerPositionIndex(), c.selected);
        // The fixed view becomes active even when there are no spheres to choose from.
        EXPECT_EQ(f.pilot.GetActiveView(), &f.pilot.GetFixedView());
        if (c.spheres > 0)
        {
            EXPECT_DOUBLE_EQ(f.pilot.GetViewerPosition().x, double(c.selected));
        }
    }
}

TEST(qzsimplayer, ViewerOnTheGroundStandsAboveGroundOrWater)
{
    qzsimplayer pilot(0, nullptr);
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().z, 0.0); // no scenery

    photosphere_scenery scenery(0);
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().x, 0.0); // no start positions
    start_position start;
    start.viewer_matrix.m[12] = 5.0;
    // Elements 12, 13 and 14 of the matrix hold x, y and z. A z this far down is not used as a
    // height: the viewer is put on the ground instead.
    start.viewer_matrix.m[14] = -2000.0;
    scenery.scenery->start_positions.PushBack(start);
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().x, 5.0);
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().z, 1.9); // no collision world: ground at 0
    qzsimenvironment::SetSceneryWater(true, 3.0);
    // Water above the ground carries the viewer: 3.0 + 1.9 = 4.9.
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().z, 4.9);
    qzsimenvironment::SetSceneryWater(false, 0.0);
    start.viewer_matrix.m[14] = 12.0;
    // An ordinary height is used as it stands, with no 1.9 added. The pilot is given the address
    // of a local, which has to stay alive while the pilot reads it.
    pilot.SetStartPosition(&start);
    EXPECT_DOUBLE_EQ(pilot.GetViewerPosition().z, 12.0);
}

TEST(qzsimplayer, ControllerIdIsStoredAsEightOrMoreHexDigits)
{
    // Short ids are padded with zeros to eight digits, and longer ones keep all their digits: the
    // second id has twelve. Letters come out in lower case.
    const std::pair<uint64_t, const char*> cases[] = {
        {0x1a2bu, "00001a2b"}, {0xDEADBEEFCAFEull, "deadbeefcafe"}, {0u, "00000000"}};
    for (const auto& [id, text] : cases)
    {
        SCOPED_TRACE(text);
        pilot_fixture f;
        qzsysinputdevice_info device;
        device.id = id;
        qzcontroller_rc controller(device);
        f.pilot.SetController(&controller);
        EXPECT_EQ(NarrowPilotText(f.pilot.GetConfig().unique_controller_id), text);
        EXPECT_EQ(f.pilot.GetController(), &controller);
    }
}

TEST(qzsimplayer, StandingViewerStepsSidewaysAndBackAndOtherViewsStep)
{
    pilot_fixture f;
    f.Model().position = qzvector3d{0.0, 30.0, 0.0};
    f.pilot.CreateModelViews(nullptr);
    f.pilot.SelectFixedView();
    f.pilot.UpdateViews(0.016, 0.75); // the fixed view learns where the model is
    const qzvector3d start = f.pilot.GetFixedView().GetRawViewer();
    f.pilot.MoveViewerSideways(1.0, 0.0); // looking along +y, right is +x
    EXPECT_NEAR(f.pilot.GetFixedView().GetRawViewer().x, start.x + 0.25, 1e-12);
    f.pilot.MoveViewerSideways(-1.0, 0.0); // back left, across the slightly turned line of sight
    // After a step of 0.25 the line of sight has turned a little, so the way back is not exactly
    // along x. At a distance of 30 the turn is about 0.0083 radians and the error about 0.000009,
    // which the first tolerance of 1e-12 would reject and 1e-4 accepts.
    EXPECT_NEAR(f.pilot.GetFixedView().GetRawViewer().x, start.x, 1e-4);
    // A positive value moves the viewer backwards, so y has to fall.
    f.pilot.MoveViewerForward(1.0); // back, away from the model
    EXPECT_LT(f.pilot.GetFixedView().GetRawViewer().y, start.y - 0.2);
    const double eye = f.pilot.GetFixedView().GetEyeHeight();
    f.pilot.MoveViewerSideways(0.0, -1.0); // the vertical part goes to the view's step: taller
    EXPECT_DOUBLE_EQ(f.pilot.GetFixedView().GetEyeHeight(), eye + 1.0);

    // The views already exist when this is written, so the setting must be read at the time of the
    // move and not only when views are created.
    f.config.Write([](qzsettings_sim& settings) { settings.invert_view_controls = true; });
    f.pilot.SelectView(f.pilot.GetListC()[0]); // around
    // The cast is not checked at run time, so it depends on the around view being the first in
    // list C.
    auto* around = static_cast<qzview_around*>(f.pilot.GetListC()[0]);
    const double yaw = around->GetTargetYaw();
    f.pilot.MoveViewerSideways(1.0, 0.0);
    EXPECT_LT(around->GetTargetYaw(), yaw); // inverted
}

TEST(qzsimplayer, ResetViewerPositionPlacesTheStandingViewer)
{
    pilot_fixture f;
    f.pilot.CreateModelViews(nullptr);
    // Without photo spheres the wanted point is taken as given, returned, and the viewer remains
    // free to move.
    const qzvector3d point = f.pilot.ResetViewerPosition(qzvector3d{3.0, 4.0, 1.8});
    EXPECT_DOUBLE_EQ(point.x, 3.0);
    EXPECT_DOUBLE_EQ(f.pilot.GetFixedView().GetViewer().y, 4.0);
    EXPECT_FALSE(f.pilot.GetFixedView().IsFixedPosition());
    EXPECT_EQ(f.pilot.GetCubeMapCountdown(), 3);

    photosphere_scenery scenery(3);
    f.pilot.SelectViewerPosition(2);
    // With a sphere selected the wanted point gives way to the sphere: x is 2.0, the place of
    // sphere 2, and not 3.0. The viewer is then held at that position.
    const qzvector3d onSphere = f.pilot.ResetViewerPosition(qzvector3d{3.0, 4.0, 1.8});
    EXPECT_DOUBLE_EQ(onSphere.x, 2.0);
    EXPECT_TRUE(f.pilot.GetFixedView().IsFixedPosition());
    EXPECT_EQ(f.pilot.GetActiveView(), &f.pilot.GetFixedView());
}

TEST(qzsimplayer, ViewerMovesToTheStartNearestWhereTheModelWillBe)
{
    photosphere_scenery scenery(0);
    // The starts stand at x = 0, 100 and 200. Seen from x = 40 the first is nearest, at 40 against
    // 60, but from the predicted x = 140 the distances are 140, 40 and 60. The second wins only if
    // the velocity is taken into account.
    const double viewers[][3] = {{0.0, 0.0, 1.8}, {100.0, 0.0, -2000.0}, {200.0, 0.0, 1.8}};
    for (const auto& v : viewers)
    {
        start_position start;
        start.viewer_matrix.m[12] = v[0];
        start.viewer_matrix.m[13] = v[1];
        start.viewer_matrix.m[14] = v[2];
        scenery.scenery->start_positions.PushBack(start);
    }
    pilot_fixture f;
    f.pilot.CreateModelViews(nullptr);
    const start_position* chosen = nullptr;
    // The hook keeps the address of the start it receives, and the checks compare it with entries
    // of the scenery's list. All starts are therefore added before this point, since a growing
    // list may move its entries.
    f.pilot.SetStartPositionHook([&chosen](const start_position& start) { chosen = &start; });
    // At x = 40 now, at x = 140 in 2 s: the second start, whose viewer stands on the ground.
    f.Model().position = qzvector3d{40.0, 0.0, 10.0};
    f.Model().velocity = qzvector3d{50.0, 0.0, 0.0};
    f.pilot.MoveViewerToModel();
    EXPECT_EQ(chosen, &scenery.scenery->start_positions[1]);
    EXPECT_DOUBLE_EQ(f.pilot.GetFixedView().GetViewer().x, 100.0);
    // The start's z of -2000 is replaced by a standing height of 1.8 here, while GetViewerPosition
    // is expected to give 1.9 for such a start.
    EXPECT_DOUBLE_EQ(f.pilot.GetFixedView().GetViewer().z, 1.8);
    EXPECT_EQ(f.pilot.GetActiveView(), &f.pilot.GetFixedView());

    // Even two seconds at this speed would reach only x = 41, which is still nearest to the first
    // start.
    f.Model().velocity = qzvector3d{0.5, 0.0, 0.0}; // slow: where it is now
    f.pilot.GetFixedView().SetTracking(true);
    f.pilot.SelectView(f.pilot.GetListC()[0]);
    f.pilot.MoveViewerToModel();
    EXPECT_EQ(chosen, &scenery.scenery->start_positions[0]);
}

TEST(qzsimplayer, PhotoStartWithASphereBeyondTheListWraps)
{
    photosphere_scenery scenery(2);
    start_position start;
    // The sphere number wraps like an index given to SelectViewerPosition: 5 of 2 spheres gives 1.
    // With a single start in the list, that start is chosen wherever the model is.
    start.sphere = 5; // only two spheres
    scenery.scenery->start_positions.PushBack(start);
    pilot_fixture f;
    f.pilot.CreateModelViews(nullptr);
    f.pilot.MoveViewerToModel();
    EXPECT_EQ(f.pilot.GetViewerPositionIndex(), 1);
    EXPECT_TRUE(f.pilot.GetFixedView().IsFixedPosition());
}

namespace
{
// Records the aids' calls as short words.
class pilot_aids_recorder : public qzsim_visualaids
{
public:
    // The two flags are recorded independently, so hiding the path with a restart gives
    // "nopath-restart". Positions and times are dropped: the tests compare only which calls come
    // and in what order.
    void UpdateFlightPath(bool shown, bool restart, const qzsim_followedmodel&, double) override
    {
        calls.push_back(std::string(shown ? "path" : "nopath") + (restart ? "-restart" : ""));
    }

    void ClearFlightPath() override { calls.push_back("clear"); }

    void ShowGuideline(bool shown) override { calls.push_back(shown ? "+guide" : "-guide"); }

    void UpdateGuideline(const qzvector3d&, double, const qzvector3d&, const qzvector3d&) override
    {
        calls.push_back("guide");
    }

    void CreateVirtualGrid(const qzvector3d&) override { calls.push_back("+virtual"); }

    void CreateF3AGrid(const qzvector3d&, double) override { calls.push_back("+f3a"); }

    void DeleteVirtualGrid() override { calls.push_back("-virtual"); }

    void DeleteF3AGrid() override { calls.push_back("-f3a"); }

    std::vector<std::string> calls;
};
} // namespace

TEST(qzsimplayer, FlightPathRestartsWhenSwitchedOnAndOneGridStandsAtATime)
{
    pilot_fixture f;
    f.pilot.CreateModelViews(nullptr);
    pilot_aids_recorder aids;
    f.pilot.SetVisualAids(&aids);
    f.pilot.UpdateVisualAids(0.01);
    f.pilot.SetFlightPathOption(true);
    f.pilot.UpdateVisualAids(0.01);
    f.pilot.UpdateVisualAids(0.01);
    f.pilot.SetFlightPathOption(false);
    f.pilot.UpdateVisualAids(0.01);
    // The four updates give "guide", then "path-restart" and "guide", then "path" and "guide",
    // then "nopath-restart" and "guide". While the option stays off nothing is sent for the path,
    // and switching it on or off sends a restart just once.
    EXPECT_EQ(aids.calls,
              (std::vector<std::string>{"guide", "path-restart", "guide", "path", "guide", "nopath-restart", "guide"}));
    aids.calls.clear();
    f.pilot.ShowVirtualGrid(qzvector3d{});
    f.pilot.ShowVirtualGrid(qzvector3d{}); // already standing
    f.pilot.ShowF3AGrid(qzvector3d{}, 0.5);
    f.pilot.ShowVirtualGrid(qzvector3d{});
    // The second call adds nothing because that grid already stands. When the kind changes, the
    // old grid is deleted before the new one is created, so the two never stand together.
    EXPECT_EQ(aids.calls, (std::vector<std::string>{"+virtual", "-virtual", "+f3a", "-f3a", "+virtual"}));
}

// The model sounds' view flag follows pilot 0's active view as its camera is built; a second pilot leaves it.
TEST(qzsimplayer, PilotZerosCameraSetsTheSoundsViewFlag)
{
    pilot_fixture f(2);
    f.pilot.CreateModelViews(nullptr);
    qzsimplayer second{1, nullptr};
    // Counts the close views seen, so that the test fails if the loop met none and the flag was
    // never expected to be true.
    int close = 0;
    for (qzview* view : f.pilot.GetAllViews())
    {
        SCOPED_TRACE(view->IsCloseView());
        f.pilot.SelectView(view);
        f.pilot.UpdateViews(0.016, 0.75);
        f.pilot.BuildCamera();
        EXPECT_EQ(qzsound::IsInternalView(), view->IsCloseView());
        // The second pilot has no aircraft and builds its camera after the first, so a write from
        // it would replace the flag that pilot 0 has just set.
        second.BuildCamera();
        EXPECT_EQ(qzsound::IsInternalView(), view->IsCloseView());
        close += view->IsCloseView() ? 1 : 0;
    }
    EXPECT_GT(close, 0);
    qzsound::SetInternalView(false);
}

namespace
{
double PilotDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

// With a headset every view carries the head: from the view's own camera the head turns and moves, each eye stands
// beside it by its offset and looks through its own window; the fixed view does the same from its levelled look.
TEST(qzsimplayer, EveryViewBuildsBothHeadsetEyesFromItsCamera)
{
    auto script = std::make_shared<qztest_vrscript>();
    // The head 10 cm forward and 5 cm up, turned 30 degrees to the left.
    qzsysvr_pose head;
    const double turn = 0.5235987755982988;
    head.position[0] = 0.1;
    head.position[2] = 0.05;
    // The rows are the head's forward and left axes, written in forward, left and up parts of the
    // view's frame. At 30 degrees the first row is about (0.866, 0.5, 0), which points half a unit
    // to the left.
    head.rotation[0][0] = std::cos(turn);
    head.rotation[0][1] = std::sin(turn);
    head.rotation[1][0] = -std::sin(turn);
    head.rotation[1][1] = std::cos(turn);
    // The script is filled in before the holder starts. The registration is declared before the
    // holder and so is destroyed after it, which keeps the backend registered while the holder is
    // taken down.
    script->head_poses = {head};
    // The edges of each window come in the order left, right, bottom, top. Both windows are 2.0
    // wide and 2.1 high, with centres at -0.2 and 0.2.
    const double left[4] = {-1.2, 0.8, -1.0, 1.1};
    const double right[4] = {-0.8, 1.2, -1.0, 1.1};
    std::copy(left, left + 4, script->eye_windows[0]);
    std::copy(right, right + 4, script->eye_windows[1]);
    qztest_vrregistration registration{script};
    qzsysvr_holder holder;
    ASSERT_TRUE(holder.Start(0));

    pilot_fixture f(2);
    f.pilot.CreateModelViews(nullptr);
    int checked = 0;
    for (qzview* view : f.pilot.GetAllViews())
    {
        SCOPED_TRACE(NarrowPilotText(view->GetId()));
        f.pilot.SelectView(view);
        f.pilot.UpdateViews(0.016, 0.75);
        // The camera without a headset is the reference for all that follows, so it is built after
        // UpdateViews and from the same state as the headset cameras.
        const qzcamera base = f.pilot.BuildCamera();
        const bool fixed = view == &f.pilot.GetFixedView();
        // The frame the head turns in: the fixed view's levelled look with z up, else the view's camera.
        qzvector3d forward = base.direction;
        qzvector3d up = base.up;
        qzvector3d side = base.left;
        if (fixed)
        {
            // Dropping z and dividing by the remaining length gives a level unit vector, which
            // needs a look that is not straight up or down. The side is the left of it: forward
            // (1, 0) gives side (0, 1).
            const qzvector3d look = f.pilot.GetVrLookDirection();
            const double length = std::hypot(look.x, look.y);
            forward = qzvector3d{look.x / length, look.y / length, 0.0};
            up = qzvector3d{0.0, 0.0, 1.0};
            side = qzvector3d{-forward.y, forward.x, 0.0};
        }
        const qzvector3d headForward{std::cos(turn) * forward.x + std::sin(turn) * side.x,
                                     std::cos(turn) * forward.y + std::sin(turn) * side.y,
                                     std::cos(turn) * forward.z + std::sin(turn) * side.z};
        const qzvector3d headLeft{-std::sin(turn) * forward.x + std::cos(turn) * side.x,
                                  -std::sin(turn) * forward.y + std::cos(turn) * side.y,
                                  -std::sin(turn) * forward.z + std::cos(turn) * side.z};
        // The head's shift is measured along the frame before the head turns, so it uses forward
        // and up, not headForward.
        const qzvector3d headAt{base.position.x + 0.1 * forward.x + 0.05 * up.x,
                                base.position.y + 0.1 * forward.y + 0.05 * up.y,
                                base.position.z + 0.1 * forward.z + 0.05 * up.z};

        const qzcamera mirror = f.pilot.BuildCamera(&holder, 0, false);
        EXPECT_NEAR(mirror.position.x, headAt.x, 1e-9);
        EXPECT_NEAR(mirror.position.y, headAt.y, 1e-9);
        EXPECT_NEAR(mirror.position.z, headAt.z, 1e-9);
        // Eye 0 sits at the head itself, with no sideways offset, and its window spans both eyes'
        // windows: from -1.2 to 1.2.
        EXPECT_NEAR(mirror.window_width, 2.4, 1e-9);
        EXPECT_EQ(mirror.name_hash, base.name_hash);
        for (int32_t eye = 1; eye <= 2; ++eye)
        {
            SCOPED_TRACE(eye);
            const qzcamera camera = f.pilot.BuildCamera(&holder, eye, false);
            // Both vectors have length one, so a product of 1 means that they point the same way.
            EXPECT_NEAR(PilotDot(camera.direction, headForward), 1.0, 1e-9);
            // The left eye 3.2 cm to the head's left, the right eye as far to its right.
            const double offset = eye == 1 ? 0.032 : -0.032;
            const qzvector3d moved{camera.position.x - headAt.x, camera.position.y - headAt.y,
                                   camera.position.z - headAt.z};
            EXPECT_NEAR(PilotDot(moved, headLeft), offset, 1e-9);
            // The check above fixes the part along the head's left axis. If the squared length is
            // also just offset squared, 0.001024, no shift is left in any other direction.
            EXPECT_NEAR(PilotDot(moved, moved), offset * offset, 1e-9);
            // Each eye its own window: the left eye's reaches further left.
            const double(&window)[4] = eye == 1 ? left : right;
            EXPECT_NEAR(camera.window_width, window[1] - window[0], 1e-9);
            EXPECT_NEAR(camera.window_center_x, (window[0] + window[1]) / 2.0, 1e-9);
            EXPECT_NEAR(camera.window_height, window[3] - window[2], 1e-9);
            EXPECT_EQ(camera.inside, base.inside);
            EXPECT_EQ(camera.name_hash, base.name_hash);
        }
        ++checked;
    }
    // Guards against a loop that passes because it had few or no views to check.
    EXPECT_GT(checked, 5);
}
