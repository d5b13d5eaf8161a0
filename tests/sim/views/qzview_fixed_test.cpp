/*
 * Tests a viewer standing at a fixed place who watches a model, with automatic zoom, an eye height
 * above the ground and orbiting by drag. The zoom for the frame is derived from the stored zoom
 * and the model's distance, while Update places the viewer and the camera pose. The tests set up
 * the model and viewer first, since the results depend on their distance and heights.
 */
#include "sim/views/qzview_fixed.h"

#include <gtest/gtest.h>

namespace
{
qzview_groundquery FixedViewGround(double height)
{
    return [height](double, double, double, bool) { return height; };
}
} // namespace

TEST(qzview_fixed, AutoZoomStaysWithinItsBoundsAndKeepsTheStoredZoom)
{
    struct zoom_case
    {
        double zoom;
        double distance; // m
        double expected;
    };

    // With a reference of 25 sizes and size 1, the zoom scales by 25 / distance. At 50 m, 0.5
    // becomes 0.25; at 10000 m it would be 0.00125, so the lower bound takes over.
    const double low = 0.7 * qzview::kZoomMinimum;
    const zoom_case cases[] = {
        {0.5, 10.0, 0.5},                  // near: no auto zoom
        {0.5, 50.0, 0.25},                 // twice the reference of 25 sizes
        {0.5, 10000.0, low},               // far: never below 0.7 × the minimum
        {3.0, 25.5, qzview::kZoomMaximum}, // a wide stored zoom still ends at the maximum
    };
    for (const zoom_case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        qzview_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
        view.SetAutoZoom(5.0); // clamped to 1: reference 25 sizes
        view.SetZoom(c.zoom);
        view.SetModel(qzvector3d{c.distance, 0.0, 0.0}, {}, 1.0);
        EXPECT_DOUBLE_EQ(view.GetFrameZoom(), c.expected);
        view.Update(1.0, 0.016, nullptr);
        // Auto zoom affects the frame's value; the user's stored zoom must survive Update, or it
        // would shrink further from frame to frame.
        EXPECT_EQ(view.GetZoom(), c.zoom);
    }
}

TEST(qzview_fixed, RawViewerStaysAnEyeHeightAboveTheGround)
{
    qzview_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetModel(qzvector3d{50.0, 0.0, 10.0}, {}, 1.0);
    view.Update(1.0, 0.016, FixedViewGround(5.0));
    // The default eye height of 1.8 m on ground at 5 m gives 6.8.
    EXPECT_DOUBLE_EQ(view.GetRawViewer().z, 6.8);
    view.Step(0.0, -100.0); // taller than allowed
    view.Update(1.0, 0.016, FixedViewGround(5.0));
    // A negative vertical step raises the eye, here up to its limit of 8 m, so the raw viewer ends
    // at 5 + 8 = 13.
    EXPECT_DOUBLE_EQ(view.GetEyeHeight(), 8.0);
    EXPECT_DOUBLE_EQ(view.GetRawViewer().z, 13.0);
}

TEST(qzview_fixed, LiftBeyondTenMetresJumpsOtherwiseGlides)
{
    struct lift_case
    {
        double ground;
        double viewerZ; // after one frame with dt = 0 (a tenth of the way)
    };

    // Ground at 5 m asks for a viewer at 6.8, a lift of 5 m, of which a tenth is taken: 1.8 + 0.5.
    // Ground at 20 m asks for a lift of 20 m, more than ten, so the viewer goes straight to 21.8.
    const lift_case cases[] = {{5.0, 1.8 + 0.5}, {20.0, 21.8}};
    for (const lift_case& c : cases)
    {
        SCOPED_TRACE(c.ground);
        qzview_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
        view.SetModel(qzvector3d{50.0, 0.0, 10.0}, {}, 1.0);
        view.SetViewer(qzvector3d{0.0, 0.0, 1.8});
        view.Update(1.0, 0.0, FixedViewGround(c.ground));
        EXPECT_DOUBLE_EQ(view.GetViewer().z, c.viewerZ);
    }
}

TEST(qzview_fixed, LooksAtTheModelFromTheViewer)
{
    qzview_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetHeightDependence(0.0);
    view.SetViewer(qzvector3d{0.0, 0.0, 1.8});
    // Viewer and model share the height 1.8, which leaves a level line of sight along +y.
    view.SetModel(qzvector3d{0.0, 30.0, 1.8}, {}, 1.0);
    view.Update(1.0, 0.016, nullptr);
    EXPECT_DOUBLE_EQ(view.direction.y, 1.0);
    EXPECT_DOUBLE_EQ(view.position.z, 1.8);
}

TEST(qzview_fixed, DragOrbitsTheModelWithinItsDistanceLimits)
{
    qzview_fixed view(qzview::kZoomMinimum, qzview::kZoomMaximum);
    view.SetModel(qzvector3d{}, {}, 1.0);
    view.SetViewer(qzvector3d{200.0, 0.0, 0.0});
    view.Drag(3.141592653589793 / 25.0, 0.0); // half a turn
    // The drag is multiplied by 25, so pi / 25 turns the viewer to the opposite side. Its distance
    // of 200 m is also cut to the limit of 100 m for a model of size 1.
    EXPECT_NEAR(view.GetViewer().x, -100.0, 1e-9);
    EXPECT_NEAR(view.GetViewer().y, 0.0, 1e-9);
}
