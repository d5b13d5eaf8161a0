/*
 * Drives the scenery's bridge into the scene, from single mesh adds and the sky to a full scenery
 * load, and checks what arrives in the scene. The bridge is handed no scene: it finds the one that
 * currently exists, so several tests call it before constructing a qzscene and again afterwards.
 * Adds return object ids, -1 for a refusal, and ClearScenery takes a list of those ids back. The
 * tests that load movable objects run inside movable_program, which installs the global hooks such
 * a load goes through and removes them afterwards. Because scene, renderer and services are
 * reached through global state, the order in which locals are declared matters.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "graphics/qzwindarrows.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/windmill.h"
#include "physics/model/qzmodel_services.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_sceneryhost.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzscenery_windinterface.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Answers base-vertex draws as told and gives every mesh it creates a renderer object, as a back end does.
class sharingrenderer : public qztest_recordingrenderer
{
public:
    // Being current for exactly its own lifetime means a test switches the renderer on by
    // declaring it and returns to none when the scope ends.
    sharingrenderer() { qzrenderer::SetCurrent(this); }

    ~sharingrenderer() override { qzrenderer::SetCurrent(nullptr); }

    bool gl_HasBaseVertexDraws() const override { return base_vertex; }

    void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& meshName, qzxglmeshdata& meshData, bool dynamic,
                                bool persistent, bool dynamicIndices) override
    {
        // The base class records the creation first; its list of created mesh names is what the
        // sharing test reads.
        qztest_recordingrenderer::gl_MeshCreateFromPatch(handle, meshName, meshData, dynamic, persistent,
                                                         dynamicIndices);
        // The object is left on the mesh data, not on the patch, so another patch pointing at the
        // same data finds it already there.
        meshData.renderer_mesh.renderer_object = std::make_unique<qzrenderer_resource>();
    }

    // Read afresh at each query, so a test can switch the answer while the renderer stays current.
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
    // The probes report their destruction through the counter, which shows that clearing destroys
    // the objects and does not merely unlist them.
    ids.PushBack(scene.AddObject(1, new qzscene_testing::probeobject(nullptr, 0, &destroyed)));
    ids.PushBack(scene.AddObject(0, new qzscene_testing::probeobject(nullptr, 0, &destroyed)));
    // No grid was built here; the count is set by hand so that its return to 0 can be seen.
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
    // The same sphere and an empty path serve for every call, so the numbers 0, 1 and again 0 can
    // come only from the bridge's own count.
    const photo_sphere sphere;
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 0);
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 1);
    // An empty id list is enough to restart the numbering: it does not depend on any object being
    // removed.
    bridge.ClearScenery(qzlist<int32_t>());
    EXPECT_EQ(bridge.LoadSceneryTiles(sphere, qzstring()), 0);
}

TEST(qzscene_sceneryscene, GeometryFilesAreReadWithTheirTexturesAndShiftedByTheOffset)
{
    // The default field's runway: one grid 300 x 20 m placed at (120, -120, 0.03), its asphalt beside it.
    const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/scenery/default-field/";
    // The length passed is an upper bound and not the exact size: 64 characters beyond the folder
    // leave ample room for the short file names used here.
    const auto path = [&folder](const char* name)
    { return qzstring::ConstructFromChars(folder.size() + 64, (folder + name).c_str()); };
    qzscene_sceneryscene bridge;
    qzxglscene missing;
    EXPECT_FALSE(bridge.LoadGeometry(path("nothing.qzb"), missing, nullptr));
    EXPECT_EQ(missing.geometries.count, 0u);

    const qzvector3d offset{10.0, -5.0, 1.0};
    // The cast gives both list elements the same pointer type; a bare nullptr beside &offset would
    // not compile. The null round loads the file unshifted, as the reference for the shifted one.
    for (const qzvector3d* shift : {static_cast<const qzvector3d*>(nullptr), &offset})
    {
        qzxglscene runway;
        ASSERT_TRUE(bridge.LoadGeometry(path("runway_strip.qzb"), runway, shift));
        ASSERT_EQ(runway.geometries.count, 1u);
        const qzxglgeometry_base& geometry = *runway.geometries.data[0];
        EXPECT_EQ(geometry.name, qzstring_u8::ConstructFromCString("runway_strip__noshadow"));
        const qzvector3d expected = shift != nullptr ? offset : qzvector3d{};
        // Elements 12 to 14 hold the translation. With the offset (10, -5, 1) the runway's (120,
        // -120, 0.03) becomes (130, -125, 1.03).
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
    // Set away from 1.0 so that the reset made by the set-up is visible below.
    scene.last_visibility = 0.2;
    bridge.SetUpSunAndMoon(noon, 8.0, 47.0);
    ASSERT_NE(scene.sky, nullptr);
    EXPECT_EQ(scene.last_visibility, 1.0);
    EXPECT_NEAR(scene.sky->current_date.time_hours, 11.9995, 1e-12);
    // The z component is the sine of the elevation: about 0.75 at 49 degrees, while the bound of
    // 0.7 corresponds to roughly 44 degrees.
    EXPECT_GT(scene.sky->sun_direction.z, 0.7); // near culmination, about 49 degrees up
    EXPECT_GT(scene.sky->ambient_irradiance.z, 0.0);
}

TEST(qzscene_sceneryscene, MeshAddsReachTheCurrentScene)
{
    // Declared ahead of the scene in the inner block, so the geometry outlives the objects made
    // from it.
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
        // Five adds must land in five different lists. Two of them sharing a list would show as a
        // count of 2 there and 0 in another; the streamed number names the list that failed.
        for (const int32_t list : {1, 2, 3, 5, 9})
        {
            EXPECT_EQ(scene.GetKindListCount(list), 1u) << list;
        }
        // The third and fourth ids come from the two AddMeshObject calls, which pass true and
        // false for the shadow.
        EXPECT_EQ(scene.FindObject(ids.data[2])->casts_shadow, 1);
        EXPECT_EQ(scene.FindObject(ids.data[3])->casts_shadow, 0);
        EXPECT_EQ(scene.FindObject(ids.data[4])->sort_group, 3u);
        EXPECT_EQ(scene.FindObject(ids.data[4])->kind_flags, 128u);
        // Has to happen inside the block, while the scene that issued the ids still exists.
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
    // Capturing starts after the add, so the text searched below comes from the grid and
    // statistics calls.
    qztest_logcapture log;
    bridge.BuildCellGrid(true);
    bridge.LogStatistics();
    EXPECT_EQ(scene.cell_count, 1u);
    EXPECT_TRUE(log.Contains("cellgrid: cells=1"));
    EXPECT_TRUE(log.Contains("statistics = (objects=1)"));
    // The box is a local declared after the scene and is destroyed before it, so it must be taken
    // out here or the scene would be left with a dangling pointer.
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
    // Declared after the scene, so it goes first and the scene is destroyed with no renderer
    // current.
    sharingrenderer renderer;
    // The order of the values matters: the last round leaves base_vertex true, and the packing
    // below asks for that answer again.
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
    // Compares pointers: both patches must refer to one mesh data object, not to equal copies.
    ASSERT_EQ(shed->patch_list[0].mesh_data, barn->patch_list[0].mesh_data);

    qzscenery_scene& adds = bridge;
    qzlist<int32_t> ids;
    ids.PushBack(adds.AddMeshObject(*shed, qzmatrix4d(), true, 0));
    ids.PushBack(adds.AddMeshObject(*barn, qzmatrix4d(), true, 0));
    // Barn goes in a second time through the static path, so reuse is checked across both kinds of
    // add.
    ids.PushBack(adds.AddStaticMesh(*barn, qzmatrix4d()));
    for (const int32_t id : ids)
    {
        EXPECT_GE(id, 0);
    }
    // Three adds, one creation, under the name of the object added first. Both adds of barn found
    // the renderer object that shed's add had left on the shared data.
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
    // Only presence is checked; comparing addresses would prove nothing, since a new display may
    // be allocated where the old one stood.
    EXPECT_NE(scenery.GetWindArrows(), nullptr);
    scenery.DeleteWindArrows();
    EXPECT_EQ(scenery.GetWindArrows(), nullptr);
    scenery.DeleteWindArrows(); // released twice: nothing left to delete
    EXPECT_EQ(scenery.GetWindArrows(), nullptr);
}

namespace
{
// The program's model loading and the working folder in the data tree, the bridge installed for the scenery code,
// a scene and a scenery host: what a scenery load through the bridge needs, for one test.
class movable_program
{
public:
    // The members are fully constructed before this body runs, so the hooks receive pointers to
    // finished objects. The previous folder is read before the change, as the destructor needs it
    // to go back.
    movable_program()
    {
        qzfile::RegisterTypes();
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzgraphics_standardshaders::Set(&qzxglgeometry_AssignStandardShaders);
        qzmodel_services::Set(&m_Services);
        qzscene_modelservices::Set(&m_Loader);
        qzscenery_scene::Set(&bridge);
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data");
    }

    // The scenery is released first, while the bridge, the services and the scene it was loaded
    // through are still in place; the hooks are cleared next, and the members are destroyed after
    // this body. A test may have released the scenery already, so this can be a second release.
    ~movable_program()
    {
        qzsim::ReleaseScenery();
        std::filesystem::current_path(m_Previous);
        qzscenery_scene::Set(nullptr);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzgraphics_standardshaders::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    // The global hooks point at this object's own members, and a copy's destructor would clear
    // them while the original still relies on them.
    movable_program(const movable_program&) = delete;
    movable_program& operator=(const movable_program&) = delete;

    // Members are destroyed in reverse order, so the renderer outlasts the scene, and the scene
    // outlasts the bridge and the host.
    qztest_nullrenderer renderer;
    qzscene scene{nullptr};
    qzscene_sceneryscene bridge;
    qztest_sceneryhost host;

private:
    qzscene_loaderservices m_Services;
    qzscene_modelloader m_Loader;
    std::filesystem::path m_Previous;
};

// Returns the first windmill among the model's components, or null if there is none. The pointer
// belongs to the model and is not valid once the scenery is released.
windmill* FindMovableWindmill(qzscenemodel& model)
{
    for (qzuniverse* component : model.components)
    {
        if (auto* mill = dynamic_cast<windmill*>(component))
        {
            return mill;
        }
    }
    return nullptr;
}
} // namespace

TEST(qzscene_sceneryscene, DefaultFieldStandsItsWindmillInGroupOneTurningInTheWindUntilItsRelease)
{
    movable_program program;
    ASSERT_EQ(qzscenery::Load(qzstring("default-field")), 1);
    ASSERT_EQ(program.scene.physics_groups[1].count, 1u);
    EXPECT_EQ(program.scene.physics_groups[0].count, 0u);
    qzscenemodel& model = *program.scene.physics_groups[1][0];
    windmill* mill = FindMovableWindmill(model);
    ASSERT_NE(mill, nullptr);
    const qzvector3d position = mill->GetRotorPosition();
    // On its entry's ground point, the hub 10.5 m up, 1 m ahead of the tower along its heading of 20 degrees.
    EXPECT_NEAR(position.x, 140.0 + std::cos(20.0 * M_PI / 180.0), 1e-6);
    // In numbers, the hub stands at about (140.940, -69.658, 10.5), since cos 20° is 0.940 and sin
    // 20° is 0.342.
    EXPECT_NEAR(position.y, -70.0 + std::sin(20.0 * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(position.z, 10.5, 1e-6);

    // The light breeze of the default field, steady: from 250 degrees, 3 m/s.
    auto* wind = dynamic_cast<qzscenery_windinterface*>(qzwindinterface::GetCurrent());
    ASSERT_NE(wind, nullptr);
    // As a compass bearing, wind from 250 degrees blows towards 70, which is 20 degrees when
    // measured from the x axis towards y: the direction the rotor axis is compared with below.
    wind->SetWind(3.0, 250.0, 0.0, 0.0, 0.0, 1200.0);
    const double frame = 0.02; // s, stepped as the compute step does: group 1 at 2 steps of half the frame
    // 150 frames of 0.02 s make the 3 s after which the spin is judged.
    for (int n = 0; n < 150; ++n)
    {
        // Group 0 gets 0 steps, which suits its being empty; group 1 gets 2 steps of 0.01 s,
        // together one whole frame.
        program.scene.StepModels(n * frame, 0.25 * frame, 0, 0.5 * frame, 2);
    }
    const qzvector3d axis = mill->GetWorldAxis();
    // The dot product of the axis with the heading: above 0.999 means within about 2.6 degrees of
    // it.
    EXPECT_GT(axis.x * std::cos(20.0 * M_PI / 180.0) + axis.y * std::sin(20.0 * M_PI / 180.0), 0.999);
    EXPECT_GT(mill->GetSpin(), 0.5); // rad/s after 3 s, on its way to 2
    EXPECT_GT(mill->GetActualAlpha(), 0.5);

    // Released explicitly so that the emptied scene can be examined while the program object is
    // still alive.
    qzsim::ReleaseScenery();
    EXPECT_EQ(program.scene.physics_groups[1].count, 0u);
    EXPECT_EQ(program.scene.models.count, 0u);
}

TEST(qzscene_sceneryscene, MovableObjectsWithoutFolderOrDefinitionLoadNothingAndSaySo)
{
    movable_program program;

    struct Case
    {
        const char* name;
        const char* definition;
    };

    // In turn: a folder that does not exist, an existing folder without that definition, and an
    // empty name beside a definition name that is otherwise valid.
    const Case cases[] = {{"nowhere", "nowhere"}, {"windmill", "missing"}, {"", "windmill"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of 1 below cannot include an earlier case's
        // message.
        qztest_logcapture log;
        EXPECT_EQ(program.bridge.LoadMovableObject(qzstring::ConstructFromChars(64, c.name),
                                                   qzstring::ConstructFromChars(64, c.definition)),
                  -1);
        // The quotes are part of the search text, so the case with the empty name still looks for
        // something definite: movable object ''.
        EXPECT_EQ(log.Count(std::string("movable object '") + c.name + "'"), 1) << log.GetText();
        EXPECT_EQ(program.scene.models.count, 0u);
    }
    program.bridge.PoseSceneModel(7, {}, qzmatrix3d()); // no such model: nothing happens
    program.bridge.RemoveSceneModel(7);
}
