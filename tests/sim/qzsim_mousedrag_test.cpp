#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "input/qzcontroller_rc.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "renderer/qzcamera.h"
#include "shell/module_config.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_mousedrag.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controllerhost.h"
#include "system/qzsysinputdevice.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kWindowSize = 700.0; // the mean of 800 × 600

// At p looking along +x (left +y, up +z), a window 1.0 wide at distance 1 and 0.75 high: an 800 × 600 window.
qzcamera Camera(const qzvector3d& p = {})
{
    qzcamera camera;
    camera.position = p;
    camera.direction = {1.0, 0.0, 0.0};
    camera.left = {0.0, 1.0, 0.0};
    camera.up = {0.0, 0.0, 1.0};
    camera.window_width = 1.0;
    camera.window_height = 0.75;
    return camera;
}

constexpr qzsim_viewport kWindow{0, 0, 800, 600};

void ExpectNear(const qzvector3d& actual, const qzvector3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

qzvector3d Column(const qzmatrix3d& m, int i)
{
    return {m.Get(0, i), m.Get(1, i), m.Get(2, i)};
}

// A drag's step of dx, dy pixels from a point, with the camera following the model or not, and where it ends.
struct drag_case
{
    const char* what;
    qzvector3d from;
    double dx, dy;
    bool following;
    qzvector3d to;
};
} // namespace

TEST(qzsim_ProjectToViewport, PutsAPointWhereTheWindowShowsIt)
{
    struct projection_case
    {
        qzvector3d point;
        qzsim_viewport area;
        bool seen;
        double x, y;
    };

    // x = area x + (1 − y/x / 0.5) / 2 × width; y likewise with z over 0.375.
    const projection_case cases[] = {
        {{20, 0, 0}, kWindow, true, 400, 300},
        {{20, 5, 0}, kWindow, true, 200, 300},            // left of the middle by a quarter of the window
        {{20, 0, 3}, kWindow, true, 400, 420},            // 3/20 / 0.375 = 0.4 up
        {{20, 0, 0}, {400, 0, 400, 600}, true, 600, 300}, // the right half of a split window
        {{-20, 0, 0}, kWindow, false, 0, 0},              // behind
        {{0, 5, 0}, kWindow, false, 0, 0},                // level with the camera
    };
    for (const projection_case& c : cases)
    {
        SCOPED_TRACE(c.point.x + c.point.y);
        double x = 0.0;
        double y = 0.0;
        ASSERT_EQ(qzsim::ProjectToViewport(Camera(), c.area, c.point, x, y), c.seen);
        if (c.seen)
        {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        }
    }
}

TEST(qzsim_PickAircraftZone, TheMiddleMovesAboveAndBelowLiftBesideRotates)
{
    struct pick_case
    {
        qzvector3d position;
        bool inHand;
        int32_t x, y;
        int32_t hit;
    };

    // Size 2 at 20 m: m = 2 / 1 × 2 / 20 × 0.35 = 0.07, tolerances 56 × 42 pixels, their thirds 18.7 × 14.
    // At 2000 m the 16-pixel floor holds (third 5.3); at 2 m a quarter of the height, 150, caps both.
    // clang-format off
    const pick_case cases[] = {
        {{20, 0, 0}, false, 400, 300, qzsim::kHitMove},
        {{20, 0, 0}, false, 418, 287, qzsim::kHitMove},
        {{20, 0, 0}, false, 410, 330, qzsim::kHitLift},
        {{20, 0, 0}, false, 410, 259, qzsim::kHitLift},
        {{20, 0, 0}, false, 440, 305, qzsim::kHitRotate},
        {{20, 0, 0}, false, 360, 295, qzsim::kHitRotate},
        {{20, 0, 0}, false, 440, 330, qzsim::kHitNone},  // a corner
        {{20, 0, 0}, false, 457, 300, qzsim::kHitNone},  // beside the tolerance
        {{20, 0, 0}, false, 400, 343, qzsim::kHitNone},  // above it
        {{20, 0, 0}, true, 400, 300, qzsim::kHitRotate}, // in the launcher's hand it only turns
        {{20, 0, 0}, true, 410, 330, qzsim::kHitNone},
        {{-20, 0, 0}, false, 400, 300, qzsim::kHitNone}, // behind the camera
        {{2000, 0, 0}, false, 405, 300, qzsim::kHitMove},
        {{2000, 0, 0}, false, 410, 300, qzsim::kHitRotate},
        {{2, 0, 0}, false, 450, 300, qzsim::kHitMove},
        {{2, 0, 0}, false, 451, 300, qzsim::kHitRotate},
    };
    // clang-format on
    for (const pick_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.position.x) + " at " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(qzsim::PickAircraftZone(Camera(), kWindow, c.position, 2.0, c.inHand, c.x, c.y), c.hit);
    }
}

TEST(qzsim_IsOnMarker, TheSpriteStandsUpAndRightOfItsPoint)
{
    struct marker_case
    {
        qzvector3d point;
        int32_t x, y;
        bool hit;
    };

    // The point at (400, 300) is (0, 0) normalised; the sprite covers 0.14 × 0.24 of it: 56 × 72 pixels.
    const marker_case cases[] = {
        {{20, 0, 0}, 400, 300, true},    {{20, 0, 0}, 455, 371, true},  {{20, 0, 0}, 457, 300, false},
        {{20, 0, 0}, 400, 373, false},   {{20, 0, 0}, 399, 300, false}, {{-20, 0, 0}, 400, 300, false},
        {{20, -15, 0}, 700, 300, false}, // 1.5 of the half window to the right: off the screen
    };
    for (const marker_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(qzsim::IsOnMarker(Camera(), kWindow, kWindow, c.point, c.x, c.y), c.hit);
    }
}

TEST(qzsim_DragMove, StepsSidewaysAndAwayByTheGainsAndStopsAtTheLimits)
{
    // Camera at 1.8 m, reach 1.5: k = 0.5 × D / 700; the model goes −15 s along the left axis, +15 v away.
    // clang-format off
    const drag_case cases[] = {
        // D 30: k = 0.0214286, s = 0.214286, v = 0.107143
        {"following", {30, 0, 0.5}, 10, 5, true, {31.607142857142858, -3.2142857142857144, 0.5}},
        {"looking elsewhere: × 0.3", {30, 0, 0.5}, 10, 5, false, {30.482142857142858, -0.9642857142857143, 0.5}},
        {"beyond 100 reaches it comes no farther", {160, 0, 0.5}, 0, 5, true, {160, 0, 0.5}},
        {"but nearer", {160, 0, 0.5}, 0, -5, true, {151.42857142857142, 0, 0.5}},
        {"within a reach it comes no nearer", {1, 0, 0.5}, 0, -5, true, {1, 0, 0.5}},
        {"a long step stops at the far limit", {149, 0, 0.5}, 0, 100, true, {150, 0, 0.5}},
        {"and at the near one, short of the camera", {3, 0, 0.5}, 0, -100, true, {1.5, 0, 0.5}},
    };
    // clang-format on
    for (const drag_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectNear(qzsim::DragMove(Camera({0, 0, 1.8}), c.from, 1.5, c.dx, c.dy, kWindowSize, c.following, {}), c.to);
    }
}

TEST(qzsim_DragLift, RaisesByTheVerticalGainAndStopsAtTheLimit)
{
    // Camera at 1.8 m, reach 1.5: G 30, k = 0.0214286; up 10 v, sideways −10 s along the left axis.
    // clang-format off
    const drag_case cases[] = {
        {"following", {30, 0, 1.8}, 0, 7, true, {30, 0, 3.3}},
        {"looking elsewhere: × 0.1", {30, 0, 1.8}, 0, 7, false, {30, 0, 1.95}},
        {"sideways", {30, 0, 1.8}, 10, 0, true, {30, -2.142857142857143, 1.8}},
        {"more than 100 reaches above the camera it rises no more", {30, 0, 152}, 0, 10, true, {30, 0, 152}},
        {"a long step stops there", {30, 0, 151}, 0, 10, true, {30, 0, 151.8}},
        {"within a reach it keeps its height", {1, 0, 1.8}, 0, 10, true, {1, 0, 1.8}},
    };
    // clang-format on
    for (const drag_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectNear(qzsim::DragLift(Camera({0, 0, 1.8}), c.from, 1.5, c.dx, c.dy, kWindowSize, c.following, {}), c.to);
    }
}

TEST(qzsim_DragRotate, TurnsAboutTheVerticalOrWithCtrlAboutTheModelsAxes)
{
    // 35 pixels of a 700 window: 2 × 2π × 35 / 700 = 36°.
    const double c = std::cos(kPi / 5.0);
    const double s = std::sin(kPi / 5.0);

    struct rotate_case
    {
        const char* what;
        double dx, dy;
        bool ctrl;
        int column;
        qzvector3d axis;
    };

    const rotate_case cases[] = {
        {"yaw", 35, 0, false, 0, {c, s, 0}},
        {"no pitch without Ctrl", 0, 35, false, 0, {1, 0, 0}},
        {"Ctrl: roll about the nose", 35, 0, true, 1, {0, c, s}},
        {"Ctrl: pitch about the wing", 0, 35, true, 0, {c, 0, -s}},
    };
    for (const rotate_case& r : cases)
    {
        SCOPED_TRACE(r.what);
        const qzmatrix3d turned = qzsim::DragRotate(qzmatrix3d{}, r.dx, r.dy, kWindowSize, r.ctrl, false, {});
        ExpectNear(Column(turned, r.column), r.axis);
    }
    // A rate of its own for the vertical drag rolls the model about its nose, but not while it touches the ground.
    qzsim_dragfactors rolling;
    rolling.pitch = 1.0;
    ExpectNear(Column(qzsim::DragRotate(qzmatrix3d{}, 0, 35, kWindowSize, false, true, rolling), 1), {0, 1, 0});
    EXPECT_NEAR(Column(qzsim::DragRotate(qzmatrix3d{}, 0, 35, kWindowSize, false, false, rolling), 1).z,
                std::sin(0.1 * kPi), 1e-12);
}

TEST(qzsim_TurnLook, TheLookFollowsThePointerAndStopsShortOfStraightUp)
{
    // k = √1 × 0.5 / 700; 7 pixels × 15 = 0.075 rad.
    const double c = std::cos(0.075);
    const double s = std::sin(0.075);
    ExpectNear(qzsim::TurnLook(Camera(), {1, 0, 0}, 0, 7, kWindowSize, {}), {c, 0, s});
    ExpectNear(qzsim::TurnLook(Camera(), {1, 0, 0}, 7, 0, kWindowSize, {}), {c, -s, 0});
    qzcamera steep = Camera();
    steep.direction = {0.1, 0.0, 0.995};
    ExpectNear(qzsim::TurnLook(steep, {1, 0, 0}, 0, 7, kWindowSize, {}), {1, 0, 0});
    ExpectNear(qzsim::TurnLook(steep, {1, 0, 0}, 0, -7, kWindowSize, {}), {c, 0, -s});
    steep.direction = {0.1, 0.0, -0.995};
    ExpectNear(qzsim::TurnLook(steep, {1, 0, 0}, 0, -7, kWindowSize, {}), {1, 0, 0});
}

namespace
{
// Records what the mouse asks of the window and the GUI; an 800 × 600 window.
class drag_host : public qzsim_inputhost
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = 800;
        height = 600;
    }

    int32_t GetSplitScreenMode() const override { return splitMode; }

    bool ShowsPhysicsInfo() const override { return physicsInfo; }

    bool IsWindowActive() const override { return active; }

    void CaptureMouse(bool capture) override { calls.push_back(capture ? "capture" : "release"); }

    int32_t OfferGuiMouse(int32_t kind, int32_t x, int32_t y, int32_t, int32_t) override
    {
        gui.push_back(std::to_string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    }

    std::vector<std::string> calls;
    std::vector<std::string> gui;
    int32_t splitMode = 0;
    bool physicsInfo = false;
    bool active = true;
};

// Pilot 0 in its fixed view at (0, 0, 0.5) looking along +x through an 800 × 600 window, its aircraft (size 2,
// reach 1.5) 30 m ahead at the window's middle; the keyboard/mouse controller steers it.
class drag_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsysinputdevice::DeleteDevices();
        qzcontrollers_rebuild();
        qzsim::Prepare(&config, false, qzstring());
        qzsim::ResetInput();
        qzsim::SetInputHost(&host);
        qzsim_frame::Get().paused = true;
        for (const int32_t id : {5, 6})
        {
            qzsim_fakemodel& model = scene.models[id];
            model.size = 2.0;
            model.reach = 1.5;
        }
        Aircraft().position = {30.0, 0.0, 0.5};
        scene.models[6].position = {30.0, 40.0, 0.5};
        pilot.SetAircraftId(5);
        second.SetAircraftId(6);
        pilot.SetController(qzcontrollers_GetAt(0));
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetPlayer(1, &second);
        for (qzsimplayer* p : {&pilot, &second})
        {
            p->SelectFixedView();
            qzview_fixed& view = p->GetFixedView();
            static_cast<qzcamera&>(view) = Camera({0.0, 0.0, 0.5});
            view.SetZoom(0.5);
        }
        qzgui_PointerShape = 0;
    }

    void TearDown() override
    {
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::SetInputHost(nullptr);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = false;
        qzgui_PointerShape = 0;
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
        controllers.reset();
        qzsysinputdevice::DeleteDevices();
    }

    qzsim_fakemodel& Aircraft() { return scene.models[5]; }

    static void Event(int32_t code, int32_t x, int32_t y, int32_t dx = 0, int32_t dy = 0, int32_t flags = 0,
                      int32_t wheel = 0)
    {
        qzsim::HandleMouse(code, x, y, dx, dy, wheel, flags);
    }

    // Hover, press, moves of (dx, dy), release: a drag starting at (x, y).
    static void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t moves, int32_t flags = 0)
    {
        Event(qzsim::kMouseMove, x, y);
        Event(qzsim::kMouseLeftPress, x, y, 0, 0, flags);
        for (int32_t i = 0; i < moves; ++i)
        {
            Event(qzsim::kMouseMove, x, y, dx, dy, flags);
        }
        Event(qzsim::kMouseLeftRelease, x, y, 0, 0, flags);
    }

    std::unique_ptr<qztest_controllerhost> controllers = std::make_unique<qztest_controllerhost>();
    module_config config{"config/", "base.mcf"};
    drag_host host;
    qzsim_fakescene scene;
    qzsimplayer pilot{0, &config};
    qzsimplayer second{1, &config};
};

using qzsim_HandleMouse = drag_fixture;
} // namespace

TEST_F(qzsim_HandleMouse, TheZonesShowTheirPointersAndAPressHaltsTheModel)
{
    // Size 2 at 30 m: tolerances 37.3 × 28 pixels, thirds 12.4 × 9.3.
    struct zone_case
    {
        int32_t x, y;
        int32_t pointer;
        int32_t state;
    };

    const zone_case cases[] = {
        {400, 300, qzsim::kPointerMove, qzsim_inputstate::kMovingAircraft},
        {425, 300, qzsim::kPointerRotate, qzsim_inputstate::kRotatingAircraft},
        {400, 320, qzsim::kPointerLift, qzsim_inputstate::kLiftingAircraft},
    };
    for (const zone_case& c : cases)
    {
        SCOPED_TRACE(c.pointer);
        Event(qzsim::kMouseMove, c.x, c.y);
        EXPECT_EQ(qzgui_PointerShape, c.pointer);
        Event(qzsim::kMouseLeftPress, c.x, c.y);
        EXPECT_EQ(qzsim::GetInput().input_state, c.state);
        EXPECT_FALSE(Aircraft().physicsActive);
        EXPECT_EQ(host.calls, std::vector<std::string>{"capture"});
        for (int i = 0; i < 4; ++i)
        {
            Event(qzsim::kMouseMove, c.x, c.y);
        }
        Event(qzsim::kMouseLeftRelease, c.x, c.y);
        EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
        EXPECT_TRUE(Aircraft().physicsActive);
        EXPECT_EQ(qzgui_PointerShape, 0);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"capture", "release"}));
        host.calls.clear();
    }
    // The right button drops a held model as well.
    Event(qzsim::kMouseMove, 400, 300);
    Event(qzsim::kMouseLeftPress, 400, 300);
    Event(qzsim::kMouseRightPress, 400, 300);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_TRUE(Aircraft().physicsActive);
    EXPECT_FALSE(qzsim::GetInput().captured);
    Event(qzsim::kMouseLeftRelease, 400, 300);
    qzsim::EndMouseSteering(); // that release was a click
    // A click on a model the frame has stopped leaves it stopped: only a drag's own hold is let go.
    Aircraft().physicsActive = false;
    Event(qzsim::kMouseMove, 400, 300);
    Event(qzsim::kMouseRightPress, 400, 300);
    EXPECT_FALSE(Aircraft().physicsActive);
    Aircraft().physicsActive = true;
    // Away from it the press only readies the camera.
    Event(qzsim::kMouseMove, 600, 300);
    Event(qzsim::kMouseLeftPress, 600, 300);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_EQ(qzgui_PointerShape, qzsim::kPointerCamera);
}

TEST_F(qzsim_HandleMouse, AMoveDragStepsByTheHandWorkedAmountAndLetsGoWithoutSteering)
{
    Event(qzsim::kMouseMove, 400, 300);
    Event(qzsim::kMouseLeftPress, 400, 300);
    Event(qzsim::kMouseMove, 400, 300, 10, 5);
    // D 30 from the camera: as the table's first move, at the model's height.
    ExpectNear(Aircraft().position, {31.607142857142858, -3.2142857142857144, 0.5});
    for (int i = 0; i < 3; ++i)
    {
        Event(qzsim::kMouseMove, 400, 300, 10, 5);
    }
    host.gui.clear();
    Event(qzsim::kMouseLeftRelease, 440, 320);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle); // four moves: a drag, no steering
    // The cursor goes back where it was pressed, and the GUI's pointer with it.
    EXPECT_EQ(host.gui, std::vector<std::string>{"2 400 300"});
    EXPECT_TRUE(Aircraft().physicsActive);
    EXPECT_FALSE(qzsim::GetInput().captured);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capture", "release"}));
    EXPECT_LT(Aircraft().position.y, -12.0);
    EXPECT_GT(Aircraft().position.x, 36.0);
}

TEST_F(qzsim_HandleMouse, LiftAndRotateDragsRaiseAndTurnTheModel)
{
    Drag(400, 320, 0, 7, 4);
    // G = 30: each step raises it 10 × 7 × 0.5 × G / 700 m, G growing with the height.
    EXPECT_GT(Aircraft().position.z, 0.5 + 4 * 1.49);
    EXPECT_NEAR(Aircraft().position.x, 30.0, 1e-9);

    Aircraft().position = {30.0, 0.0, 0.5};
    Drag(425, 300, 35, 0, 4);
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(Aircraft().orientation);
    // Four turns of 36° about the vertical: 144°.
    EXPECT_NEAR(std::atan2(rotation.Get(1, 0), rotation.Get(0, 0)), 0.8 * kPi, 1e-9);
    EXPECT_NEAR(rotation.Get(2, 2), 1.0, 1e-12);
}

TEST_F(qzsim_HandleMouse, ACameraDragTurnsTheFixedLookAndGivesThePointerBack)
{
    Event(qzsim::kMouseMove, 600, 300);
    Event(qzsim::kMouseLeftPress, 600, 300);
    Event(qzsim::kMouseMove, 600, 300, 0, 0); // the first move starts the turn from where the camera looks
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kTurningCamera);
    EXPECT_FALSE(pilot.GetFixedView().IsTracking());
    for (int i = 0; i < 3; ++i)
    {
        Event(qzsim::kMouseMove, 600, 300, 7, 0);
    }
    EXPECT_EQ(qzgui_PointerShape, qzsim::kPointerCamera);
    ExpectNear(pilot.GetFixedView().GetFixedLookDirection(), {std::cos(0.225), -std::sin(0.225), 0.0});
    Event(qzsim::kMouseLeftRelease, 600, 300);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(pilot.GetFixedView().IsTracking()); // it keeps looking where it was turned
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capture", "release"}));
    ExpectNear(Aircraft().position, {30.0, 0.0, 0.5});
}

TEST_F(qzsim_HandleMouse, AWheelNotchZoomsTheViewAndStoresItsZoom)
{
    const qzstring& id = pilot.GetFixedView().GetId();
    Event(qzsim::kMouseWheel, 600, 300, 0, 0, 0, 2);
    EXPECT_NEAR(pilot.GetFixedView().GetZoom(), 0.5 * (1.0 - 2.0 * 0.02), 1e-12);
    EXPECT_EQ(config.GetViewListValue(id, -1.0), pilot.GetFixedView().GetZoom());
    Event(qzsim::kMouseWheel, 600, 300, 0, 0, 0, -2);
    EXPECT_NEAR(pilot.GetFixedView().GetZoom(), 0.48 * (1.0 + 2.0 * 0.02), 1e-12);
    EXPECT_EQ(config.GetViewListValue(id, -1.0), pilot.GetFixedView().GetZoom());

    // With the physics display on the wheel turns the aircraft instead: 2° a unit.
    host.physicsInfo = true;
    const double zoom = pilot.GetFixedView().GetZoom();
    Event(qzsim::kMouseWheel, 600, 300, 0, 0, 0, 2);
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(Aircraft().orientation);
    EXPECT_NEAR(std::atan2(rotation.Get(1, 0), rotation.Get(0, 0)), 2 * 0.0349, 1e-9);
    EXPECT_EQ(pilot.GetFixedView().GetZoom(), zoom);
}

TEST_F(qzsim_HandleMouse, InSplitScreenTheRightHalfActsOnPilotTwo)
{
    qzsim::SetActivePlayerCount(2);
    host.splitMode = 2;
    // Each half is 400 wide: a camera drag in the right one turns pilot 1's view alone.
    Drag(700, 300, 7, 0, 4);
    EXPECT_TRUE(pilot.GetFixedView().IsTracking());
    EXPECT_FALSE(second.GetFixedView().IsTracking());
    EXPECT_LT(second.GetFixedView().GetFixedLookDirection().y, 0.0);
    // Through pilot 1's camera pilot 0's aircraft stands at the middle of the right half (pilot 1's own, 40 m to
    // the left, is off it): it is grabbed there.
    Event(qzsim::kMouseMove, 600, 300);
    EXPECT_EQ(qzsim::GetInput().viewport_pilot, &second);
    EXPECT_EQ(qzsim::GetInput().target_pilot, &pilot);
    EXPECT_EQ(qzgui_PointerShape, qzsim::kPointerMove);
    Event(qzsim::kMouseMove, 200, 300);
    EXPECT_EQ(qzsim::GetInput().viewport_pilot, &pilot);
}

TEST_F(qzsim_HandleMouse, LoweredFromLandOntoWaterItStaysOverLandAndNeverGoesUnderGround)
{
    // Land at 0 m for x < 0, a pond bottom at −2 m beyond it under water at −0.3 m.
    std::vector<qzcollision_worldtriangle> ground = MakeSquare(-50, -50, 0, 50, 0.0);
    const std::vector<qzcollision_worldtriangle> pond = MakeSquare(0, -50, 50, 50, -2.0);
    ground.insert(ground.end(), pond.begin(), pond.end());
    qzsim_groundfixture fixture(ground);
    qzsimenvironment::SetSceneryWater(true, -0.3);
    // The camera looks along +y at the model 30 m ahead: its left is −x, so a drag to the right goes over the pond.
    qzview_fixed& view = pilot.GetFixedView();
    view.position = {-2.0, -30.0, 3.0};
    view.direction = {0.0, 1.0, 0.0};
    view.left = {-1.0, 0.0, 0.0};
    Aircraft().position = {-2.0, 0.0, 3.0};

    // One lift step of 200 right and 20 down: 42.9 m over the pond and 4.3 m down, under the water: it stays.
    Event(qzsim::kMouseMove, 400, 320);
    Event(qzsim::kMouseLeftPress, 400, 320);
    ASSERT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kLiftingAircraft);
    Event(qzsim::kMouseMove, 400, 320, 200, -20);
    ExpectNear(Aircraft().position, {-2.0, 0.0, 3.0});
    // Level it may go over the water.
    Event(qzsim::kMouseMove, 400, 320, 200, 0);
    ExpectNear(Aircraft().position, {40.857142857142854, 0.0, 3.0});
    Event(qzsim::kMouseMove, 400, 320);
    Event(qzsim::kMouseMove, 400, 320);
    Event(qzsim::kMouseLeftRelease, 400, 320);

    // Straight down over land it stops on the ground.
    Aircraft().position = {-2.0, 0.0, 3.0};
    Drag(400, 320, 0, -20, 4);
    EXPECT_NEAR(Aircraft().position.z, 0.0, 1e-6);
    qzsimenvironment::SetSceneryWater(false, 0.0);
}

TEST_F(qzsim_HandleMouse, AMoveDragKeepsALandModelOffTheWaterButNotAFloatplane)
{
    // Land at 0 m for x < 0; beyond it a pond, its bottom at -2 m under water at -0.3 m: a lake's own surface,
    // or the scenery's water level.
    constexpr int32_t kFloatPlane = 0x40;

    struct move_case
    {
        const char* what;
        qzvector3d from;
        int32_t dx, dy;
        int32_t flags;
        qzvector3d to;
        bool wheels = false; // three wheels 1 m below it: they reach a surface before its middle does
    };

    // The camera 30 m behind the model looking along +y (left is -x): 10 pixels step 3.21 m, right towards the pond.
    const double step = 10 * 0.5 / 700.0 * 30.0 * 15.0;
    const move_case cases[] = {
        {"onto the water it stays on the shore", {-2.0, 0.0, 0.5}, 10, 0, 1, {-2.0, 0.0, 0.5}},
        {"along the shore", {-2.0, 0.0, 0.5}, 0, 10, 1, {-2.0, step, 0.5}},
        {"away from the water", {-2.0, 0.0, 0.5}, -10, 0, 1, {-2.0 - step, 0.0, 0.5}},
        {"from the water back onto land", {2.0, 0.0, 0.5}, -10, 0, 1, {2.0 - step, 0.0, 0.5}},
        {"high over the water", {-2.0, 0.0, 3.0}, 10, 0, 1, {-2.0 + step, 0.0, 3.0}},
        {"a floatplane onto the water", {-2.0, 0.0, 0.5}, 10, 0, 1 | kFloatPlane, {-2.0 + step, 0.0, 0.5}},
        // 1.5 m over the water its wheels would touch it: it stays, set down on the land it stood over.
        {"on wheels onto the water", {-2.0, 0.0, 1.2}, 10, 0, 1, {-2.0, 0.0, 1.1}, true},
    };
    for (const bool lake : {true, false})
    {
        std::vector<qzcollision_worldtriangle> ground = MakeSquare(-50, -50, 0, 50, 0.0);
        const std::vector<qzcollision_worldtriangle> bottom = MakeSquare(0, -50, 50, 50, -2.0);
        ground.insert(ground.end(), bottom.begin(), bottom.end());
        if (lake)
        {
            constexpr int32_t kLakeSurface = 33; // as a geometry named "_water" collides
            for (qzcollision_worldtriangle triangle : MakeSquare(0, -50, 50, 50, -0.3))
            {
                triangle.surface_kind = kLakeSurface;
                ground.push_back(triangle);
            }
        }
        qzsim_groundfixture fixture(ground);
        qzsimenvironment::SetSceneryWater(!lake, -0.3);
        for (const move_case& c : cases)
        {
            // Under a water level the placement finds no surface for wheels to touch (the level stands in for the
            // ground at every height below it): only a lake's own surface stops them.
            if (c.wheels && !lake)
            {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + (lake ? " (lake)" : " (water level)"));
            Aircraft().position = c.from;
            Aircraft().flags = c.flags;
            Aircraft().contactPoints.Clear();
            if (c.wheels)
            {
                for (const qzvector4d& wheel : {qzvector4d{1.0, 0.0, -1.0, 0.1}, qzvector4d{-0.5, 0.5, -1.0, 0.1},
                                                qzvector4d{-0.5, -0.5, -1.0, 0.1}})
                {
                    Aircraft().contactPoints.PushBack(wheel);
                }
            }
            qzview_fixed& view = pilot.GetFixedView();
            view.position = {c.from.x, c.from.y - 30.0, c.from.z};
            view.direction = {0.0, 1.0, 0.0};
            view.left = {-1.0, 0.0, 0.0};
            Event(qzsim::kMouseMove, 400, 300);
            Event(qzsim::kMouseLeftPress, 400, 300);
            ASSERT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kMovingAircraft);
            Event(qzsim::kMouseMove, 400, 300, c.dx, c.dy);
            EXPECT_NEAR(Aircraft().position.x, c.to.x, 1e-9);
            EXPECT_NEAR(Aircraft().position.y, c.to.y, 1e-9);
            // Set down, its wheels' centres stand within their radius of the ground.
            EXPECT_NEAR(Aircraft().position.z, c.to.z, c.wheels ? 0.1 : 1e-9);
            // A drag, not a click: the release starts no steering.
            for (int i = 0; i < 3; ++i)
            {
                Event(qzsim::kMouseMove, 400, 300);
            }
            Event(qzsim::kMouseLeftRelease, 400, 300);
        }
    }
}

TEST_F(qzsim_HandleMouse, LosingTheFocusMidDragLeavesNothingCaptured)
{
    Event(qzsim::kMouseMove, 400, 300);
    Event(qzsim::kMouseLeftPress, 400, 300);
    Event(qzsim::kMouseMove, 400, 300, 10, 0);
    // The shell lets the button go as the focus leaves: a release after one move, which is no click.
    host.active = false;
    Event(qzsim::kMouseLeftRelease, 400, 300);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kIdle);
    EXPECT_FALSE(qzsim::GetInput().captured);
    EXPECT_TRUE(Aircraft().physicsActive);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capture", "release"}));
    // With the focus a click still starts steering.
    host.active = true;
    Event(qzsim::kMouseLeftPress, 600, 300);
    Event(qzsim::kMouseLeftRelease, 600, 300);
    EXPECT_EQ(qzsim::GetInput().input_state, qzsim_inputstate::kSteering);
}

TEST_F(qzsim_HandleMouse, AClickOnAViewerMarkerStandsThePilotThere)
{
    auto* scenery = new qzscenery("photo", "scenery/");
    for (const qzvector3d& at : {qzvector3d{0.0, 0.0, 0.5}, qzvector3d{20.0, 0.0, 0.0}})
    {
        photo_sphere sphere;
        sphere.sphere_view_position = at;
        sphere.eye_z_offset = 0.5;
        scenery->photo_spheres.PushBack(sphere);
    }
    qzsim::SetScenery(scenery);
    Aircraft().position = {30.0, 20.0, 0.5}; // out of the way

    // Sphere 1's marker point (20, 0, 0.5) shows at the window's middle; the sprite lies up and right of it.
    Event(qzsim::kMouseMove, 410, 310);
    EXPECT_EQ(qzgui_PointerShape, qzsim::kPointerMarker);
    EXPECT_EQ(scenery->photo_spheres[1].tint_color.x, 1.0f);
    EXPECT_EQ(scenery->photo_spheres[0].tint_color.x, 0.75f);
    Event(qzsim::kMouseLeftPress, 410, 310);
    Event(qzsim::kMouseLeftRelease, 410, 310);
    EXPECT_EQ(pilot.GetViewerPositionIndex(), 1);
    EXPECT_TRUE(pilot.GetFixedView().IsFixedPosition());

    // The click also started steering; once it ends, the pilot's own marker is not drawn and not picked.
    qzsim::EndMouseSteering();
    Event(qzsim::kMouseMove, 410, 310);
    EXPECT_EQ(qzsim::GetInput().hit_code, qzsim::kHitNone);
    EXPECT_EQ(scenery->photo_spheres[1].tint_color.x, 0.75f);
    qzsim::SetScenery(nullptr);
}
