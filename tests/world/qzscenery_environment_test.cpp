/*
 * Loads small sceneries into a recording test scene and checks what reaches that scene, the log
 * and the global services. A scenery test typically makes an objects_field, adds ground to it,
 * calls Load with a description and then reads field.scene or the returned scenery. The current
 * ground, wind and environment interfaces, the wind field list, the water level and the random
 * generator are shared program state, so a test that registers a local object or sets the water
 * has to undo it before it ends.
 */
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzgroundinterface.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_logcapture.h"
#include "world/plant_list.h"
#include "world/qzgroundheightprovider.h"
#include "world/qzscenery_environment.h"
#include "world/qzscenery_testing.h"
#include "world/qzscenery_windinterface.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using qzscenery_testing::objects_field;

// A wind interface that someone forgot to delete.
class leftover_wind : public qzwindinterface
{
public:
    // The test needs only the object's address; the zero vector just gives the override a defined
    // result.
    void GetWind(qzvector3d& out, double, const qzvector3d&, uint32_t, int32_t, double) override { out = {}; }
};

std::string DynamicObject(const char* name, double x, double y, double z)
{
    // Three %g numbers take at most 13 characters each, so 96 leaves ample room. For 3, 4 and
    // -2000 the text is "3 4 -2000".
    char position[96];
    std::snprintf(position, sizeof(position), "%g %g %g", x, y, z);
    return std::string("<[string8][object_dynamic][]<[string8][name][") + name +
           "]><[string8][physicsname][object.qzd]><[qzvector3d][position][" + position + "]>>\n";
}
} // namespace

// Thinning goes by the position within each run of ten: quality 0 keeps the last three, 1 the last
// five and 3 the whole run. The values 7 and -1 lie outside the known settings and give the same
// result as 0.
TEST(qzscenery_MakePlantInstances, ThinsRunsOfTenAndDrawsOnlyForKnownKinds)
{
    struct thinningcase
    {
        int32_t quality;
        std::vector<int> kept; // indices into the 20 plants
    };

    const thinningcase cases[] = {
        {0, {7, 8, 9, 17, 18, 19}},
        {1, {5, 6, 7, 8, 9, 15, 16, 17, 18, 19}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {7, {7, 8, 9, 17, 18, 19}},
        {-1, {7, 8, 9, 17, 18, 19}},
    };
    qztest_sceneryscene scene;
    scene.plant_types = {{"oak", {4, 3}}};
    plant_list plants;
    for (int i = 0; i < 20; ++i)
    {
        plant p;
        p.type = i % 2 == 0 ? qzstring("oak") : qzstring("fern"); // ferns are no kind of the tree renderer
        p.position = {double(i), 2.0 * i, 0.5};
        p.height = float(i) + 0.25f;
        p.rotation = -float(i);
        plants.plants.PushBack(p);
    }
    for (const thinningcase& c : cases)
    {
        SCOPED_TRACE(c.quality);
        // This is a copy, so drawing from it leaves the global generator where it was and predicts
        // the numbers the call below will get.
        qzrandomgenerator expected = qzrandom_generator;
        std::vector<int32_t> variations(20, 0);
        for (int i = 0; i < 20; i += 2)
        {
            // The draw is scaled to 0..2 and added to the kind's first variation, 4, giving 4 to
            // 6. A draw of 2^31 gives (2^31 * 3) >> 32 = 1, so variation 5. The product needs 64
            // bits. Each oak draws here, even one that thinning drops, so a kept oak's variation
            // does not depend on the quality.
            variations[i] = 4 + int32_t((uint64_t(expected.Next()) * 3u) >> 32);
        }
        const qzlist<qzscenery_plantinstance> made = qzscenery_MakePlantInstances(plants, c.quality, scene);
        ASSERT_EQ(made.count, c.kept.size());
        for (uint64_t k = 0; k < made.count; ++k)
        {
            // Entry k of the result is plant c.kept[k] of the input, so this also checks that the
            // order is preserved. Kept ferns are expected with variation 0.
            const int i = c.kept[k];
            EXPECT_EQ(made[k].x, double(i));
            EXPECT_EQ(made[k].y, 2.0 * i);
            EXPECT_EQ(made[k].z, 0.5);
            EXPECT_EQ(made[k].height, float(i) + 0.25f);
            EXPECT_EQ(made[k].rotation, -float(i));
            EXPECT_EQ(made[k].variation, variations[i]);
        }
        // Ten draws for the ten oaks, none for the ferns.
        EXPECT_EQ(qzrandom_generator.Next(), expected.Next());
    }
}

// A photoscene gets one marker per sphere, but no sun and no trees. The plant file is put in place
// so that the missing tree calls cannot be put down to a missing file.
TEST(qzscenery, PhotoSceneryGetsMarkersOnly)
{
    objects_field field;
    std::filesystem::copy_file(std::filesystem::path(QZ_WORLD_TEST_DATA) / "plants.tpl",
                               field.GetDataFolder() + "plants.tpl");
    const qzscenery* scenery = field.Load("<[int32][photoscene][0]\n"
                                          "<[string8][sphere][]<[qzvector3d][viewposition][1 2 1.7]>"
                                          "<[float64][panoeyezoffset][0.3]>>\n"
                                          "<[string8][sphere][]<[qzvector3d][viewposition][-5 6 2]>>\n"
                                          ">\n");
    ASSERT_NE(scenery, nullptr);
    ASSERT_EQ(field.scene.markers.size(), 2u);
    EXPECT_EQ(field.scene.markers[0].x, 1.0);
    EXPECT_EQ(field.scene.markers[0].y, 2.0);
    // The eye offset is added to the view position's height. The second sphere gives no offset and
    // keeps its 2.0.
    EXPECT_EQ(field.scene.markers[0].z, 1.7 + 0.3);
    EXPECT_EQ(field.scene.markers[1].z, 2.0);
    const std::vector<std::string> markerCalls = {"marker:0", "marker:1"};
    std::vector<std::string> seen;
    for (const std::string& call : field.scene.calls)
    {
        EXPECT_NE(call, "sun");
        EXPECT_EQ(call.rfind("trees:", 0), std::string::npos) << call;
        // Only the marker calls are collected, so other calls may come between them while the
        // markers' own order is still checked.
        if (call.rfind("marker:", 0) == 0)
        {
            seen.push_back(call);
        }
    }
    EXPECT_EQ(seen, markerCalls);
    // The scenery has to remember the ids the scene handed out, in the same order.
    EXPECT_EQ(std::vector<int32_t>(scenery->GetObjectIds().begin(), scenery->GetObjectIds().end()),
              field.scene.returned_ids);
    EXPECT_EQ(scenery->GetTreeState(), -1);
}

// Follows one full load through the sun's date and place, the choice of plant folder and the
// hand-over of the three plants from the file.
TEST(qzscenery, ThreeDSceneryPlacesTheSkyAndHandsOverItsPlants)
{
    objects_field field;
    field.host.time_of_day = 0.5;
    field.host.tree_quality = 3;
    field.scene.plant_types = {{"birch", {2, 2}}};
    const std::string data = field.GetDataFolder();
    std::filesystem::copy_file(std::filesystem::path(QZ_WORLD_TEST_DATA) / "plants.tpl", data + "plants.tpl");
    // With this folder present the scenery passes its own path to the trees; the next test covers
    // the fallback.
    std::filesystem::create_directories(data + "plants");
    const qzscenery* scenery = field.Load();
    ASSERT_NE(scenery, nullptr);

    ASSERT_EQ(field.scene.sun_dates.size(), 1u);
    const qz_time_utc& date = field.scene.sun_dates[0];
    EXPECT_EQ(date.time_year, 2011);
    EXPECT_EQ(date.time_month, 9);
    EXPECT_EQ(date.time_day, 7);
    // The time of day is a fraction of 23.999 hours, so 0.5 becomes 11.9995.
    EXPECT_EQ(date.time_hours, 0.5 * 23.999);
    EXPECT_EQ(field.scene.sun_place.x, 8.0);
    EXPECT_EQ(field.scene.sun_place.y, 47.0);
    EXPECT_EQ(scenery->GetSunTime(), 0.5);

    EXPECT_NE(std::find(field.scene.calls.begin(), field.scene.calls.end(), "trees:" + data + "plants/"),
              field.scene.calls.end());
    ASSERT_EQ(field.scene.trees.size(), 3u);
    EXPECT_EQ(field.scene.trees[1].variation, 0); // the hazel bush is no kind of the renderer
    // Birch starts at variation 2 and has two of them, so a random choice can only be 2 or 3.
    EXPECT_GE(field.scene.trees[0].variation, 2);
    EXPECT_LE(field.scene.trees[0].variation, 3);
    EXPECT_EQ(scenery->GetTreeState(), 0);

    // The hour stays within the day, whatever the setting.
    EXPECT_EQ(qzscenery_GetSunTime(2.0).time_hours, 23.999999999);
    EXPECT_EQ(qzscenery_GetSunTime(-0.5).time_hours, 0.0);
    // NaN needs its own check because it fails every ordered comparison and can slip through a
    // plain clamp.
    EXPECT_EQ(qzscenery_GetSunTime(std::nan("")).time_hours, 0.0);
}

// Each switch is turned off on its own. The tree state is 0 only when textures, renderer and
// setting are all there; otherwise it stays -1.
TEST(qzscenery, PlantsNeedTheirTexturesAndATreeRenderer)
{
    struct plantcase
    {
        bool textures;
        bool renderer;
        bool enabled;
        size_t handed;
        int32_t state;
    };

    const plantcase cases[] = {
        {true, true, true, 3, 0},
        {false, true, true, 0, -1}, // no textures: the step ends
        {true, false, true, 3, -1}, // no renderer to take them
        {true, true, false, 0, -1}, // trees switched off
    };
    for (const plantcase& c : cases)
    {
        SCOPED_TRACE(c.state);
        objects_field field;
        field.scene.plant_textures_load = c.textures;
        field.scene.has_tree_renderer = c.renderer;
        field.host.trees_enabled = c.enabled;
        field.host.tree_quality = 3;
        std::filesystem::copy_file(std::filesystem::path(QZ_WORLD_TEST_DATA) / "plants.tpl",
                                   field.GetDataFolder() + "plants.tpl");
        const qzscenery* scenery = field.Load();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(field.scene.trees.size(), c.handed);
        EXPECT_EQ(scenery->GetTreeState(), c.state);
        // The tree call is expected even when the textures fail to load, as the folder is passed
        // on before that result is known. Only the disabled case is left out.
        if (c.enabled)
        {
            // Without a plants folder of its own the scenery takes the program's.
            EXPECT_NE(std::find(field.scene.calls.begin(), field.scene.calls.end(), "trees:plants/"),
                      field.scene.calls.end());
        }
    }
}

// Objects placed at z = -2000 are moved to the surface, while an ordinary height is kept. The hill
// is 35 high: without water the crate stands at 35, and with the ocean at 37 the higher level
// wins.
TEST(qzscenery, MovableObjectsStandOnTheGroundOrTheWater)
{
    struct movablecase
    {
        const char* water; // the definition's ocean, or ""
        double z;          // where the crate stands
    };

    const movablecase cases[] = {
        {"", 35.0},
        {"<[int32][ocean][1]<[float64][ocean_level_base][37]>>\n", 37.0},
    };
    for (const movablecase& c : cases)
    {
        SCOPED_TRACE(c.z);
        objects_field field;
        field.Add("", {"Hill", 0, 0, 100, 35.0});
        qzscenery* scenery = field.Load(std::string(c.water) + DynamicObject("crate", 3, 4, -2000) +
                                        DynamicObject("refused_cart", 5, 5, -2000) + DynamicObject("flag", 10, 10, 5));
        ASSERT_NE(scenery, nullptr);
        // The refused cart keeps its place in the list, with index -1 and its height untouched, so
        // list positions still match the description.
        ASSERT_EQ(scenery->dynamic_objects.count, 3u);
        const dynamic_object& crate = scenery->dynamic_objects[0];
        EXPECT_EQ(crate.position.z, c.z);
        EXPECT_EQ(crate.position.x, 3.0);
        EXPECT_EQ(scenery->dynamic_objects[1].index, -1);
        EXPECT_EQ(scenery->dynamic_objects[1].position.z, -2000.0);
        // The flag's own height of 5 stands, although the hill below it reaches 35.
        EXPECT_EQ(scenery->dynamic_objects[2].position.z, 5.0);
        // Only the crate and the flag get a pose, since the refused cart has no model to move.
        ASSERT_EQ(field.scene.poses.size(), 2u);
        EXPECT_EQ(field.scene.poses[0].first, crate.index);
        EXPECT_EQ(field.scene.poses[0].second.z, c.z);
        EXPECT_NE(std::find(field.scene.calls.begin(), field.scene.calls.end(), "movable:crate:object.qzd"),
                  field.scene.calls.end());
        // Movable objects are no scenery objects.
        for (int32_t id : scenery->GetObjectIds())
        {
            EXPECT_NE(id, crate.index);
        }

        // The ids are copied out first because crate refers into the scenery that the next call
        // releases.
        const int32_t ids[] = {crate.index, scenery->dynamic_objects[2].index};
        qzsim::ReleaseScenery();
        for (int32_t id : ids)
        {
            EXPECT_NE(
                std::find(field.scene.calls.begin(), field.scene.calls.end(), "remove_model:" + std::to_string(id)),
                field.scene.calls.end());
        }
    }
    // Without a scenery the height falls back to 0.
    EXPECT_EQ(qzscenery_GetMovableObjectHeight(nullptr, 1.0, 2.0), 0.0);
}

// The first part gives no wind field, so one is derived from the static objects' bounds. The
// second describes two fields and checks that their own values are used instead.
TEST(qzscenery, WindFieldsFromTheDescriptionOrTheStaticObjects)
{
    {
        objects_field field;
        field.coarse_wind = false;
        field.Add("", {"Ground", 100, -50, 30, 4.0});
        qztest_logcapture log;
        const qzscenery* scenery = field.Load();
        ASSERT_NE(scenery, nullptr);
        const qzcollision_object* object = scenery->GetStaticCollisionObject();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(scenery->windfields.count, 1u);
        const windfield& added = scenery->windfields[0];
        EXPECT_EQ(added.min.x, object->GetWorldMin().x);
        EXPECT_EQ(added.min.y, object->GetWorldMin().y);
        EXPECT_EQ(added.min.z, 0.0);
        EXPECT_EQ(added.max.x, object->GetWorldMax().x);
        EXPECT_EQ(added.max.y, object->GetWorldMax().y);
        // The resolution is 0.002 of the footprint's diagonal: a 300 by 400 footprint has a
        // diagonal of 500 and gets a resolution of 1.
        EXPECT_EQ(added.resolution, 0.002 * std::hypot(added.max.x - added.min.x, added.max.y - added.min.y));
        EXPECT_EQ(added.probe_height, 100000.0);
        EXPECT_EQ(added.max_ground_height, 100000.0);
        char line[256];
        std::snprintf(line, sizeof(line),
                      "windfieldinfo 0: resolution=%.2f  min=(%.2f %.2f %.2f)  max=(%.2f %.2f %.2f)\n",
                      added.resolution, added.min.x, added.min.y, added.min.z, added.max.x, added.max.y, added.max.z);
        EXPECT_EQ(log.Count(line), 1);
        EXPECT_EQ(log.Count("WARNING: no static object"), 0);
        ASSERT_EQ(scenery->GetWindFields().count, 1u);
        EXPECT_EQ(qzwindfield_GetFields().count, 1u);
        // The ground service reads the field's terrain.
        EXPECT_NEAR(qzgroundinterface::QueryHeight({100, -50, 50}), 4.0, 0.05);
    }
    // The block's end destroyed the objects_field, and its wind fields must have left the global
    // list before the second load.
    EXPECT_EQ(qzwindfield_GetFields().count, 0u);

    objects_field field;
    field.coarse_wind = false;
    field.Add("", {"Ground"});
    qztest_logcapture log;
    const std::string box = "<[qzvector3d][min][-200 -200 0]><[qzvector3d][max][200 200 0]>"
                            "<[float64][resolution][50]>";
    const qzscenery* scenery = field.Load("<[string8][windfield][]" + box + ">\n<[string8][windfield][]" + box +
                                          "<[int32][indoor][1]><[float64][probe_height][300]>>\n");
    ASSERT_NE(scenery, nullptr);
    ASSERT_EQ(scenery->GetWindFields().count, 2u);
    const std::string map = field.GetDataFolder() + "windfield0.twd";
    // No map is on disk for either entry. Both messages carry the name windfield0.twd, so the same
    // line is counted twice.
    EXPECT_EQ(log.Count("Windfield Map '" + map + "' does not exist. Generating...\n"), 2);
    EXPECT_EQ(log.Count("windfieldinfo 1: resolution=50.00  min=(-200.00 -200.00 0.00)  max=(200.00 200.00 0.00)\n"),
              1);
    // The two entries share one box, and only the second sets indoor and probe height. A value
    // leaking from one entry to the other would show here.
    EXPECT_EQ(scenery->GetWindFields().fields[0]->m_Indoor, 0);
    EXPECT_EQ(scenery->GetWindFields().fields[1]->m_Indoor, 1);
    EXPECT_EQ(scenery->GetWindFields().fields[1]->m_ProbeHeight, 300.0f);
}

TEST(qzscenery, LeftoverWindInterfaceIsReportedAndReplaced)
{
    objects_field field;
    leftover_wind leftover;
    // The object lives on the stack, so loading may replace the pointer but must not delete what
    // it points to.
    qzwindinterface::SetCurrent(&leftover);
    qztest_logcapture log;
    const qzscenery* scenery = field.Load();
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(log.Count("qzwindinterface"), 1);
    EXPECT_EQ(log.Count("previous InterfaceObject wasn't freed\n"), 1);
    // The report alone is not enough; the scenery's own interface has to be current afterwards.
    EXPECT_EQ(qzwindinterface::GetCurrent(), scenery->GetWindInterface());
}

// Follows ground and wind from the loaded scenery through the global interfaces into an aircraft,
// then releases the scenery and expects the neutral answers.
TEST(qzscenery, ServicesAnswerFromTheLoadedSceneryUntilItIsReleased)
{
    qzgroundheightprovider provider;
    qzsimenvironment::SetCurrent(&provider);
    objects_field field;
    field.coarse_wind = false;
    field.Add("", {"Ground", 0, 0, 150, 12.0});
    field.host.conditions.wind_speed = 5.0;
    field.host.conditions.wind_direction = 90.0;
    const qzscenery* scenery = field.Load();
    ASSERT_NE(scenery, nullptr);
    ASSERT_NE(qzgroundinterface::GetCurrent(), nullptr);
    EXPECT_EQ(qzgroundinterface::GetCurrent(), scenery->GetGroundInterface());
    // The first two points lie below the ground at 12 and still get its height, so this service
    // ignores the z of the query.
    for (const qzvector3d& p : {qzvector3d{0, 0, 0}, qzvector3d{-100, 40, 7}, qzvector3d{120, -120, 500}})
    {
        SCOPED_TRACE(p.x);
        qzgroundinterface& ground = *qzgroundinterface::GetCurrent();
        // The service has to return the wind field's value unchanged, so this is exact; only the
        // comparison with the true height of 12 needs a tolerance.
        EXPECT_EQ(ground.GetHeight(p), double(qzwindfield_GetGroundHeight(p)));
        EXPECT_NEAR(ground.GetHeight(p), 12.0, 0.05);
        qzvector3d normal;
        EXPECT_EQ(ground.GetHeightAndNormalForSize(p, 3.0, normal), ground.GetHeight(p));
        EXPECT_NEAR(normal.z, 1.0, 1e-6);
    }
    // The conditions' wind: 5 m/s from the east.
    EXPECT_NEAR(qzwindfield_GetSettings().wind.x, -5.0f, 1e-5f);
    // The direction says where the wind comes from, so 90 degrees at speed 5 gives about (-5, 0).
    // The tolerance covers rounding in the trigonometry.
    EXPECT_NEAR(qzwindfield_GetSettings().wind.y, 0.0f, 1e-5f);

    aircraft air;
    const qzvector3d position = {10.0, 20.0, 60.0};
    air.UpdateAirData(position, 3.0, 0.01);
    EXPECT_NEAR(air.GetGroundHeight(), 12.0, 1e-6);
    qzvector3d expected;
    // Time and position match the UpdateAirData call above, which is why the components can be
    // compared exactly.
    qzwindfield_GetWind(3.0, position, expected, 0, -1, 0.001);
    // Makes sure there is real wind here, as two zero vectors would pass the comparisons below.
    EXPECT_LT(expected.x, -1.0);
    EXPECT_EQ(air.GetWind().x, expected.x);
    EXPECT_EQ(air.GetWind().y, expected.y);
    EXPECT_EQ(air.GetWind().z, expected.z);

    qzsim::ReleaseScenery();
    EXPECT_EQ(qzgroundinterface::GetCurrent(), nullptr);
    // With no current interface the static queries still answer: height 0 and a normal pointing
    // straight up.
    EXPECT_EQ(qzgroundinterface::QueryHeight(position), 0.0);
    EXPECT_EQ(qzgroundinterface::QueryNormal(position).z, 1.0);
    // The aircraft has to drop its earlier ground height and wind instead of holding on to them.
    air.UpdateAirData(position, 4.0, 0.01);
    EXPECT_EQ(air.GetGroundHeight(), 0.0);
    EXPECT_EQ(air.GetWind().x, 0.0);
    EXPECT_EQ(air.GetWind().y, 0.0);
    EXPECT_EQ(air.GetWind().z, 0.0);
    // The provider is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    qzsimenvironment::SetCurrent(nullptr);
}

TEST(qzgroundheightprovider, CollisionHeightRaisedToTheWater)
{
    qzgroundheightprovider provider;
    EXPECT_EQ(provider.GetGroundHeight({0, 0, 10}), 0.0); // no world
    objects_field field;
    field.Add("", {"Ground", 0, 0, 50, 2.0});
    ASSERT_NE(field.Load(), nullptr);
    // The higher of ground (2.0) and water counts. Raised heights pass through float: 3.3 comes
    // back as the nearest float, about 3.29999995, so the expected value is rounded the same way.
    const std::pair<double, double> cases[] = {{-1.0, 2.0}, {0.1, 2.0}, {2.5, double(2.5f)}, {3.3, double(3.3f)}};
    for (const auto& [level, height] : cases)
    {
        SCOPED_TRACE(level);
        qzsimenvironment::SetSceneryWater(true, level);
        EXPECT_EQ(provider.GetGroundHeight({1, 1, 10}), height);
    }
    // With the water switched off its level is ignored, even though 3.3 is above the ground. This
    // also leaves the shared water state off for later tests.
    qzsimenvironment::SetSceneryWater(false, 3.3);
    EXPECT_EQ(provider.GetGroundHeight({1, 1, 10}), 2.0);
    EXPECT_EQ(provider.GetGroundHeight({1, 1, 1}), 0.0); // below the ground: nothing under the point
}
