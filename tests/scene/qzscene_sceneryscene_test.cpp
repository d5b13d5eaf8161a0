#include "core/qzstring.h"
#include "graphics/qzwindarrows.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_sky.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_logcapture.h"
#include "world/photo_sphere.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglmeshdata.h"
#include "xgl/qzxglpatch_meshdata.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Answers base-vertex draws as told and gives every mesh it creates a renderer object, as a back end does.
class sharingrenderer : public qztest_recordingrenderer
{
public:
    sharingrenderer() { qzrenderer::SetCurrent(this); }

    ~sharingrenderer() override { qzrenderer::SetCurrent(nullptr); }

    bool gl_HasBaseVertexDraws() const override { return base_vertex; }

    void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& meshName, qzxglmeshdata& meshData, bool dynamic,
                                bool persistent, bool dynamicIndices) override
    {
        qztest_recordingrenderer::gl_MeshCreateFromPatch(handle, meshName, meshData, dynamic, persistent,
                                                         dynamicIndices);
        meshData.renderer_mesh.renderer_object = std::make_unique<qzrenderer_resource>();
    }

    bool base_vertex = false;
};
} // namespace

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
}

TEST(qzscene_sceneryscene, GeometryFilesAreReadWithTheirTexturesAndShiftedByTheOffset)
{
    // The default field's runway: one grid 300 x 20 m placed at (120, -120, 0.03), its asphalt beside it.
    const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/scenery/default-field/";
    const auto path = [&folder](const char* name)
    { return qzstring::ConstructFromChars(folder.size() + 64, (folder + name).c_str()); };
    qzscene_sceneryscene bridge;
    qzxglscene missing;
    EXPECT_FALSE(bridge.LoadGeometry(path("nothing.qzb"), missing, nullptr));
    EXPECT_EQ(missing.geometries.count, 0u);

    const qzvector3d offset{10.0, -5.0, 1.0};
    for (const qzvector3d* shift : {static_cast<const qzvector3d*>(nullptr), &offset})
    {
        qzxglscene runway;
        ASSERT_TRUE(bridge.LoadGeometry(path("runway_strip.qzb"), runway, shift));
        ASSERT_EQ(runway.geometries.count, 1u);
        const qzxglgeometry_base& geometry = *runway.geometries.data[0];
        EXPECT_EQ(geometry.name, qzstring_u8::ConstructFromCString("runway_strip"));
        const qzvector3d expected = shift != nullptr ? offset : qzvector3d{};
        EXPECT_NEAR(geometry.matrix.m[12], 120.0 + expected.x, 1e-9);
        EXPECT_NEAR(geometry.matrix.m[13], -120.0 + expected.y, 1e-9);
        EXPECT_NEAR(geometry.matrix.m[14], 0.03 + expected.z, 1e-9);
        ASSERT_EQ(runway.material_list.count, 1u);
        ASSERT_EQ(runway.material_list.data[0].texture_list.count, 1u);
        EXPECT_NE(runway.material_list.data[0].texture_list.data[0].texture.Get(), nullptr);
    }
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

TEST(qzscene_sceneryscene, MeshAddsReachTheCurrentScene)
{
    auto geometry = qzscene_testing::MakeGeometry("road__priority3", {qzvector3d{}});
    qzscene_sceneryscene bridge;
    qzscenery_scene& scenery = bridge;                             // the scenery calls through its own interface
    EXPECT_EQ(scenery.AddStaticMesh(*geometry, qzmatrix4d()), -1); // no scene
    EXPECT_EQ(scenery.AddListMesh(9, *geometry, qzmatrix4d(), 128, 2, 3), -1);
    qzlist<int32_t> ids;
    {
        qzscene scene(nullptr);
        ids.PushBack(scenery.AddStaticMesh(*geometry, qzmatrix4d()));
        ids.PushBack(scenery.AddAlphaMapMesh(*geometry, qzmatrix4d()));
        ids.PushBack(scenery.AddMeshObject(*geometry, qzmatrix4d(), true, 0));
        ids.PushBack(scenery.AddMeshObject(*geometry, qzmatrix4d(), false, 4));
        ids.PushBack(scenery.AddListMesh(9, *geometry, qzmatrix4d(), 128, 2, 3));
        for (const int32_t list : {1, 2, 3, 5, 9})
        {
            EXPECT_EQ(scene.GetKindListCount(list), 1u) << list;
        }
        EXPECT_EQ(scene.FindObject(ids.data[2])->casts_shadow, 1);
        EXPECT_EQ(scene.FindObject(ids.data[3])->casts_shadow, 0);
        EXPECT_EQ(scene.FindObject(ids.data[4])->sort_group, 3u);
        EXPECT_EQ(scene.FindObject(ids.data[4])->kind_flags, 128u);
        bridge.ClearScenery(ids);
        for (const int32_t list : {1, 2, 3, 5, 9})
        {
            EXPECT_EQ(scene.GetKindListCount(list), 0u) << list;
        }
    }
}

TEST(qzscene_sceneryscene, GridAndStatisticsReachTheCurrentScene)
{
    qzscene_sceneryscene bridge;
    bridge.BuildCellGrid(true); // no scene: nothing to do
    bridge.LogStatistics();
    qzscene scene(nullptr);
    qzscene_testing::boxprobe box(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0});
    box.external = 1;
    scene.AddObject(1, &box);
    qztest_logcapture log;
    bridge.BuildCellGrid(true);
    bridge.LogStatistics();
    EXPECT_EQ(scene.cell_count, 1u);
    EXPECT_TRUE(log.Contains("cellgrid: cells=1"));
    EXPECT_TRUE(log.Contains("statistics = (objects=1)"));
    scene.RemoveObject(box.id);
}

TEST(qzscene_sceneryscene, ObjectsSharingMeshDataMakeOneRendererMesh)
{
    qzscene_sceneryscene bridge;
    const qzscenery_scene& scenery = bridge;
    EXPECT_FALSE(scenery.CanSharePatchMeshes()); // no renderer
    auto shed = qzscene_testing::MakeGeometry("shed", {qzvector3d{}});
    auto barn = qzscene_testing::MakeGeometry("barn", {qzvector3d{10.0, 0.0, 0.0}});
    qzscene scene(nullptr);
    sharingrenderer renderer;
    for (const bool baseVertex : {false, true})
    {
        renderer.base_vertex = baseVertex;
        EXPECT_EQ(scenery.CanSharePatchMeshes(), baseVertex);
    }
    // The scenery packs both objects' patches into one mesh data, as it does for a group.
    qzlist<qzxglpatch*> patches;
    patches.PushBack(&shed->patch_list[0]);
    patches.PushBack(&barn->patch_list[0]);
    qzxglpatch_SharePointerMeshData(patches, scenery.CanSharePatchMeshes());
    ASSERT_EQ(shed->patch_list[0].mesh_data, barn->patch_list[0].mesh_data);

    qzscenery_scene& adds = bridge;
    qzlist<int32_t> ids;
    ids.PushBack(adds.AddMeshObject(*shed, qzmatrix4d(), true, 0));
    ids.PushBack(adds.AddMeshObject(*barn, qzmatrix4d(), true, 0));
    ids.PushBack(adds.AddStaticMesh(*barn, qzmatrix4d()));
    for (const int32_t id : ids)
    {
        EXPECT_GE(id, 0);
    }
    EXPECT_EQ(renderer.meshes_created, std::vector<std::string>{"shed"});
    EXPECT_TRUE(barn->patch_list[0].mesh_data->renderer_mesh.renderer_object);
    EXPECT_TRUE(barn->patch_list[0].mesh_data->vertex_bytes.IsEmpty()); // the renderer holds them now
    bridge.ClearScenery(ids);
}

TEST(qzscene_sceneryscene, KeepsOneWindDisplayFromSceneryLoadToRelease)
{
    qzscene_sceneryscene scenery;
    EXPECT_EQ(scenery.GetWindArrows(), nullptr);
    scenery.ReplaceWindArrows();
    ASSERT_NE(scenery.GetWindArrows(), nullptr);
    scenery.ReplaceWindArrows(); // a later load: the old display goes, a new one stands
    EXPECT_NE(scenery.GetWindArrows(), nullptr);
    scenery.DeleteWindArrows();
    EXPECT_EQ(scenery.GetWindArrows(), nullptr);
    scenery.DeleteWindArrows(); // released twice: nothing left to delete
    EXPECT_EQ(scenery.GetWindArrows(), nullptr);
}
