/*
 * Pins the default cull settings and the edges of their two tests, detail by apparent size and
 * view distance. Both limits are probed just inside and just outside and at distance zero; the
 * detail test also meets an orthographic camera and sizes that are not numbers.
 */
#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_cullsettings.h"
#include "support/qztest_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(qzscene_cullsettings, StartsWithTheSceneDefaults)
{
    const qzscene_cullsettings settings;
    EXPECT_EQ(settings.LodFactor, 0.01);
    EXPECT_EQ(settings.GraphicsLodScale, 1.0);
    EXPECT_EQ(settings.MaxViewDistance, 100000.0);
    EXPECT_EQ(settings.InteriorMinRadius, -1.0);
    EXPECT_FALSE(settings.ShadowSkipInterior);
    EXPECT_EQ(settings.ShadowMinRadius, 0.0);
}

// The limit r / D × 2 / w = F × s: with w = 2 × 0.5, F = 0.01 and s = 2 an object of radius 1 is at its limit at
// D = 2 × 1 / (0.01 × 2 × 1) = 100 m.
TEST(qzscene_cullsettings, DetailTestPassesJustInsideTheLimit)
{
    const qzscene_cullsettings settings;
    const qzcamera camera =
        qztest_camera::Perspective(qzvector3d(), qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, 0.5);
    // The 100 m limit worked out above holds only for this width.
    ASSERT_EQ(camera.window_width, 1.0);

    // Distance zero must count as visible, although r / D has no value there.
    const struct
    {
        double distance;
        bool visible;
    } cases[] = {{99.999, true}, {100.001, false}, {0.0, true}, {10.0, true}, {1000.0, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(settings.IsDetailVisible(qzvector3d{0.0, c.distance, 0.0}, 1.0, camera, 2.0), c.visible);
    }
}

TEST(qzscene_cullsettings, OrthographicDetailCameraSkipsTheDetailTest)
{
    const qzscene_cullsettings settings;
    const qzcamera camera = qztest_camera::Orthographic(qzvector3d(), qzvector3d{1.0, 0.0, 0.0});
    // With a perspective camera so small and distant an object would be far below the limit, so
    // true shows that the size was not tested.
    EXPECT_TRUE(settings.IsDetailVisible(qzvector3d{1e6, 0.0, 0.0}, 0.001, camera, 100.0));
}

TEST(qzscene_cullsettings, NonFiniteSizeFailsTheDetailTest)
{
    const qzscene_cullsettings settings;
    const qzcamera camera = qztest_camera::Perspective(qzvector3d(), qzvector3d{1.0, 0.0, 0.0});
    // Comparisons with NaN are false, so that outcome has to mean culled.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(settings.IsDetailVisible(qzvector3d{nan, 0.0, 0.0}, 1.0, camera, 1.0));
    EXPECT_FALSE(settings.IsDetailVisible(qzvector3d{10.0, 0.0, 0.0}, nan, camera, 1.0));
}

// Culled at a squared distance of r² + M² or more: with r = 3 and M = 4 the boundary is 5 m.
TEST(qzscene_cullsettings, ViewDistanceBoundaryIsRadiusAndDistanceSquared)
{
    qzscene_cullsettings settings;
    settings.MaxViewDistance = 4.0;
    // Away from the origin, so the distance must be taken from the camera. With whole numbers the
    // squares are exact, 9 + 16 = 25, and 5.0 tests the boundary itself.
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{1.0, 1.0, 1.0}, qzvector3d{1.0, 0.0, 0.0});

    const struct
    {
        double distance;
        bool within;
    } cases[] = {{4.999, true}, {5.0, false}, {5.001, false}, {0.0, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(settings.IsWithinViewDistance(qzvector3d{1.0, 1.0, 1.0 + c.distance}, 3.0, camera), c.within);
    }
}
