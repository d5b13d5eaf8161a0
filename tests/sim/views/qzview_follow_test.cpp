/*
 * Tests a chase camera that hangs on a leash behind a moving model. The stored camera position
 * carries over from one Update to the next and is pulled along once the model gets farther away
 * than the leash length, which grows with speed. Ground clearance is applied to the pose alone,
 * and Activate discards the stored place so that the next Update starts behind the model again.
 */
#include "renderer/qzrenderer_vectormath.h"
#include "sim/views/qzview_follow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qzrenderer_vectormath;

namespace
{
qzview_modelstate Model(const qzvector3d& position, const qzvector3d& velocity = {})
{
    // The size of 10 makes the leash of a resting model 2 × 10 = 20 m; the default attitude faces
    // +x.
    return qzview_modelstate{position, velocity, {}, 10.0};
}
} // namespace

TEST(qzview_follow, CameraCloserThanTheLeashStays)
{
    qzview_follow view;
    view.SetModel(Model(qzvector3d{0.0, 0.0, 10.0}));
    view.Update(1.0, 0.016, nullptr);
    ASSERT_DOUBLE_EQ(view.GetCameraPosition().x, -20.0); // 2 sizes behind
    // These places lie 10, 0.5 and 5 m from the camera at x = -20, the last one behind it, all
    // within the 20 m leash.
    const qzvector3d towards[] = {{-10.0, 0.0, 10.0}, {-19.5, 0.0, 10.0}, {-25.0, 0.0, 10.0}};
    for (const qzvector3d& position : towards)
    {
        view.SetModel(Model(position));
        view.Update(1.0, 0.016, nullptr);
        EXPECT_DOUBLE_EQ(view.GetCameraPosition().x, -20.0);
        EXPECT_DOUBLE_EQ(view.GetCameraPosition().z, 10.0);
    }
}

TEST(qzview_follow, TrailsAFleeingModelAtTheLeashLength)
{
    qzview_follow view;
    const double speeds[] = {0.0, 25.0, 80.0};
    // The view is shared by all speeds, so a run starts with the camera where the previous one
    // left it.
    for (double v : speeds)
    {
        SCOPED_TRACE(v);
        qzvector3d position{0.0, 0.0, 100.0};
        for (int i = 0; i < 50; ++i)
        {
            position.x += v * 0.02;
            view.SetModel(Model(position, qzvector3d{v, 0.0, 0.0}));
            view.Update(1.0, 0.02, nullptr);
        }
        // At 25 m/s the leash is 5 + 20 = 25 m, at 80 m/s it is 36 m. One second of flight is long
        // enough to pull it tight.
        EXPECT_NEAR(Length(Subtract(view.GetCameraPosition(), position)), 0.2 * v + 2.0 * 10.0, 1e-9);
    }
}

TEST(qzview_follow, ActivatePlacesTheCameraBehindTheModelAgain)
{
    qzview_follow view;
    view.SetModel(Model(qzvector3d{0.0, 0.0, 10.0}));
    view.Update(1.0, 0.016, nullptr);
    const double s = std::sqrt(0.5);
    view.SetModel({qzvector3d{100.0, 0.0, 10.0}, {}, qzquaterniond{s, 0.0, 0.0, s}, 10.0}); // heading +y
    // Without this call the camera would be dragged along x towards the model instead of moving to
    // its new rear side at y = -20.
    view.Activate(0);
    view.Update(1.0, 0.016, nullptr);
    EXPECT_NEAR(view.GetCameraPosition().x, 100.0, 1e-12);
    EXPECT_NEAR(view.GetCameraPosition().y, -20.0, 1e-12);
}

TEST(qzview_follow, GroundLiftsThePoseButNotTheStoredCamera)
{
    qzview_follow view;
    view.SetModel(Model(qzvector3d{0.0, 0.0, 10.0}));
    view.Update(1.0, 0.016, [](double, double, double, bool) { return 15.0; });
    // A lifted height kept in the stored camera would carry over into later frames; the lift to 15
    // + 0.1 is for the pose.
    EXPECT_DOUBLE_EQ(view.GetCameraPosition().z, 10.0);
    EXPECT_DOUBLE_EQ(view.position.z, 15.1);
}

TEST(qzview_follow, ZoomIsStoredWithinItsLimits)
{
    qzview_follow view;
    view.SetZoom(5.0);
    EXPECT_EQ(view.GetZoom(), qzview::kZoomMaximum);
    EXPECT_DOUBLE_EQ(view.window_width, 10.0); // the window takes the value as given
}
