#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_testing.h"
#include "shell/module_config.h"
#include "sim/views/qzview_master.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const qzstring kId("view_master");

qzview_groundquery MasterViewGround(double height = 0.0)
{
    return [height](double, double, double, bool) { return height; };
}

// A configuration whose view list holds the master view at position, looking along +x.
struct master_fixture
{
    explicit master_fixture(const qzvector3d& start = {0.0, 0.0, 100.0})
    {
        qzview_master::RestartSaveTimer();
        config.SetViewPosition(kId, start);
    }

    module_config config{"config/", "base.mcf"};
};

// Poses the view's camera and takes it up from there.
void PlaceAt(qzview_master& view, const qzvector3d& eye, const qzvector3d& forward = {1.0, 0.0, 0.0})
{
    view.SetPose(eye, forward, qzvector3d{0.0, 0.0, 1.0});
    view.Activate(0);
}
} // namespace

TEST(qzview_master, MoveStepsAreFineWithShiftAndGrowWithHeight)
{
    struct move_case
    {
        int32_t key;
        int32_t modifiers;
        double height; // m above the ground
        double moved;  // m along +x
    };

    const move_case cases[] = {
        {'W', 0, 100.0, 20.0},     // a fifth of the height per unit
        {'w', 1, 100.0, 0.1},      // Shift: a tenth of a metre, not scaled
        {256, 0, 0.5, 0.2},        // at least 0.2 m
        {'S', 0, 3.0, -0.6},       // backwards
        {257, 0x100, 50.0, -10.0}, // only the low byte counts as held
    };
    for (const move_case& c : cases)
    {
        SCOPED_TRACE(c.height);
        master_fixture f(qzvector3d{0.0, 0.0, c.height});
        qzview_master view(nullptr, &f.config);
        EXPECT_TRUE(view.HandleKey(c.key, c.modifiers, 0, 0));
        view.Update(1.0, 0.016, MasterViewGround());
        EXPECT_NEAR(view.GetTargetPosition().x, c.moved, 1e-12);
        EXPECT_EQ(view.GetMoveInput(), 0.0);
    }
}

TEST(qzview_master, LimitsHoldTheViewAndCancelItsTargets)
{
    struct limit_case
    {
        const char* name;
        qzvector3d start;
        qzvector3d expected;
    };

    const limit_case cases[] = {
        {"ceiling", {0.0, 0.0, 20000.0}, {0.0, 0.0, 15000.0}},
        {"distance from the model", {60000.0, 0.0, 10.0}, {50000.0, 0.0, 10.0 * 50000.0 / 60000.0}},
        {"ground", {0.0, 0.0, 5.1}, {0.0, 0.0, 5.4}},
    };
    for (const limit_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        master_fixture f(c.start);
        qzview_master view(nullptr, &f.config);
        view.Update(1.0, 0.016, MasterViewGround(5.0));
        EXPECT_NEAR(view.GetPosition().x, c.expected.x, 1e-3);
        EXPECT_NEAR(view.GetPosition().z, c.expected.z, 1e-6);
        EXPECT_EQ(view.GetTargetPosition().x, view.GetPosition().x);
        EXPECT_EQ(view.GetTargetPosition().z, view.GetPosition().z);
    }
}

TEST(qzview_master, ResetLooksAtTheModelFromBehindAndAbove)
{
    master_fixture f;
    qzview_master view(nullptr, &f.config);
    view.SetLookAtPoint(qzvector3d{10.0, 20.0, 5.0});
    EXPECT_TRUE(view.HandleKey('r', 0, 0, 0));
    EXPECT_DOUBLE_EQ(view.GetPosition().x, 10.0);
    EXPECT_DOUBLE_EQ(view.GetPosition().y, -10.0);
    EXPECT_DOUBLE_EQ(view.GetPosition().z, 25.0);
    EXPECT_NEAR(view.GetTargetForward().y, 30.0 / std::sqrt(1300.0), 1e-12);
    EXPECT_NEAR(view.GetTargetForward().z, -20.0 / std::sqrt(1300.0), 1e-12);
    EXPECT_FALSE(view.HandleKey('X', 0, 0, 0));
}

TEST(qzview_master, LostViewIsResetByThePilotsRule)
{
    const double starts[] = {3300001.0, -3300001.0, std::nan("")};
    for (double x : starts)
    {
        SCOPED_TRACE(x);
        master_fixture f(qzvector3d{x, 0.0, 10.0});
        qzview_master view(nullptr, &f.config);
        EXPECT_TRUE(view.ResetIfLost());
        EXPECT_DOUBLE_EQ(view.GetPosition().y, -30.0);
    }
    master_fixture f(qzvector3d{3300000.0, 0.0, 10.0});
    qzview_master view(nullptr, &f.config);
    EXPECT_FALSE(view.ResetIfLost());
}

TEST(qzview_master, PlaceIsSavedEveryTwoSecondsOnlyAfterMovingTenMetres)
{
    module_config config("config/", "base.mcf");
    qzview_master::RestartSaveTimer();
    qzview_master view(nullptr, &config);
    PlaceAt(view, qzvector3d{3.0, 4.0, 5.0}); // hovering within 10 m of the last saved place
    for (int i = 0; i < 20; ++i)
    {
        view.Update(1.0, 0.5, MasterViewGround());
    }
    EXPECT_FALSE(config.IsChanged());

    PlaceAt(view, qzvector3d{20.0, 0.0, 10.0}, qzvector3d{0.0, 1.0, 0.0});

    // Saved at once (hovering left 10 s on the clock), then not until more than 2 s later.
    struct frame_case
    {
        double x;      // where the view is during the frame
        double savedX; // the stored position after it
    };

    const frame_case frames[] = {{20.0, 20.0}, {40.0, 20.0}, {40.0, 20.0}, {40.0, 20.0},
                                 {40.0, 20.0}, {40.0, 40.0}, {45.0, 40.0}};
    for (const frame_case& frame : frames)
    {
        if (frame.x != view.GetPosition().x)
        {
            PlaceAt(view, qzvector3d{frame.x, 0.0, 10.0}, qzvector3d{0.0, 1.0, 0.0});
        }
        view.Update(1.0, 0.5, MasterViewGround());
        EXPECT_DOUBLE_EQ(config.GetViewPosition(kId).x, frame.savedX);
    }

    qzview_master next(nullptr, &config);
    EXPECT_DOUBLE_EQ(next.GetPosition().x, 40.0);
    EXPECT_NEAR(next.GetTargetForward().y, 1.0, 1e-12);
}

TEST(qzview_master, MissingEntryStartsAtTheOriginLookingAlongX)
{
    module_config config("config/", "base.mcf");
    qzview_master view(nullptr, &config);
    EXPECT_DOUBLE_EQ(view.GetPosition().z, 0.0);
    EXPECT_DOUBLE_EQ(view.GetTargetForward().x, 1.0);
}

TEST(qzview_master, ClickFliesTowardsWhatItHits)
{
    qzcollision world;
    // A wall just over 30 m ahead, facing the view.
    const qzvector3d a{30.005, -50.0, -50.0};
    const qzvector3d b{30.005, -50.0, 50.0};
    const qzvector3d c{30.005, 50.0, 50.0};
    const qzvector3d d{30.005, 50.0, -50.0};
    qzcollision_object* wall = MakeObject({{a, b, c, 32}, {a, c, d, 32}});
    world.AddObject(wall);
    world.Update(qzvector3d{4.0, 4.0, 40.0});

    master_fixture f;
    qzview_master view(&world, &f.config);
    PlaceAt(view, qzvector3d{0.0, 0.0, 0.0});
    view.Click(0.5, 0.5); // the middle of a square window
    // The sphere of 0.02 m first touches the wall at 29.99 m, so the last free point is 29.98 m.
    EXPECT_NEAR(view.GetTargetPosition().x, 0.95 * (29.98 - 0.2), 1e-9);
    EXPECT_NEAR(view.GetTargetPosition().y, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(view.GetTargetForward().x, 1.0);

    PlaceAt(view, qzvector3d{0.0, 0.0, 0.0}, qzvector3d{-1.0, 0.0, 0.0}); // nothing behind
    view.Click(0.5, 0.5);
    EXPECT_DOUBLE_EQ(view.GetTargetPosition().x, 0.0);
    EXPECT_DOUBLE_EQ(view.GetTargetForward().x, -1.0);
    world.RemoveObject(wall);
}

TEST(qzview_master, DragOrbitsTheModelInLookAtModeAndTurnsTheTargetOtherwise)
{
    master_fixture f(qzvector3d{0.0, -30.0, 0.0});
    qzview_master view(nullptr, &f.config);
    view.SetLookAtPoint(qzvector3d{});
    EXPECT_TRUE(view.HandleKey('L', 0, 0, 0));
    ASSERT_TRUE(view.IsLookAt());
    view.Drag(3.141592653589793 / 5.0, 0.0); // a half turn about the vertical
    EXPECT_NEAR(view.GetPosition().y, 30.0, 1e-9);
    view.Drag(0.0, -0.1); // up over the model, still 30 m away
    const qzvector3d p = view.GetPosition();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 30.0, 1e-9);
    EXPECT_GT(std::fabs(p.z), 1.0);
    EXPECT_EQ(view.GetTargetPosition().z, p.z);

    view.HandleKey('l', 0, 0, 0);
    view.Drag(3.141592653589793 / 16.0, 0.0); // free: a quarter turn to the right
    EXPECT_NEAR(view.GetTargetForward().y, -1.0, 1e-12);
}

TEST(qzview_master, ZoomStepsUseTheDoubleRuleWithinTenAndFiftyDegrees)
{
    master_fixture f;
    qzview_master view(nullptr, &f.config);
    EXPECT_DOUBLE_EQ(qzview_master::kZoomLow, std::tan(10.0 * 3.141592653589793 / 180.0));
    EXPECT_DOUBLE_EQ(qzview_master::kZoomHigh, std::tan(50.0 * 3.141592653589793 / 180.0));
    view.ZoomStep(0.02);
    for (int i = 0; i < 200; ++i)
    {
        view.Update(1.0, 0.016, MasterViewGround());
    }
    EXPECT_NEAR(view.GetZoom(), 0.96, 1e-6); // the window follows the stored zoom
    view.ZoomStep(0.9);
    for (int i = 0; i < 400; ++i)
    {
        view.Update(1.0, 0.016, MasterViewGround());
    }
    EXPECT_NEAR(view.GetZoom(), qzview_master::kZoomLow, 1e-9);
}
