#include "core/qzstring.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_sky.h"
#include "scene/qzscene_testing.h"
#include "world/photo_sphere.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>

TEST(qzscene_sceneryscene, ClearSceneryRemovesTheListedObjectsFromTheCurrentScene)
{
    qzscene_sceneryscene bridge;
    qzlist<int32_t> ids;
    bridge.ClearScenery(ids); // no scene: nothing to do
    qzscene scene(nullptr);
    int destroyed = 0;
    ids.PushBack(scene.AddObject(1, new qzscene_testing::probeobject(nullptr, 0, &destroyed)));
    ids.PushBack(scene.AddObject(0, new qzscene_testing::probeobject(nullptr, 0, &destroyed)));
    scene.cell_count = 3;
    bridge.ClearScenery(ids);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene.GetKindListCount(0) + scene.GetKindListCount(1), 0u);
    EXPECT_EQ(scene.cell_count, 0u);
    EXPECT_EQ(ids.count, 2u); // the scenery's own list is left alone
}

TEST(qzscene_sceneryscene, SpheresAreNumberedInOrderUntilTheSceneryIsReleased)
{
    qzscene_sceneryscene bridge;
    const photo_sphere sphere;
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 0);
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 1);
    bridge.ClearScenery(qzlist<int32_t>());
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 0);
    qzxglscene geometry;
    EXPECT_TRUE(bridge.LoadGeometry(qzstring(), geometry, nullptr));
}

TEST(qzscene_sceneryscene, SunAndMoonSetUpMakesTheSkyOfTheCurrentScene)
{
    qzscene_sceneryscene bridge;
    const qz_time_utc noon = qzscene_sky::HomeFieldTime(0.5);
    bridge.SetUpSunAndMoon(noon, 8.0, 47.0); // no scene: nothing to do
    qzscene scene(nullptr);
    scene.last_visibility = 0.2;
    bridge.SetUpSunAndMoon(noon, 8.0, 47.0);
    ASSERT_NE(scene.sky, nullptr);
    EXPECT_EQ(scene.last_visibility, 1.0);
    EXPECT_NEAR(scene.sky->current_date.time_hours, 11.9995, 1e-12);
    EXPECT_GT(scene.sky->sun_direction.z, 0.7); // near culmination, about 49 degrees up
    EXPECT_GT(scene.sky->ambient_irradiance.z, 0.0);
}
