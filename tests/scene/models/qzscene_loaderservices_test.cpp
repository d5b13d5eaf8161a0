/*
 * Runs the model loader and its geometry services against real mesh files and small definitions
 * written on the spot. A test installs the services, puts a mesh and a definition of the same name
 * into a folder, and has a scene load them; it then follows the result from the model's nodes
 * through the draw entries to the scene's objects, lights and draw calls. The services and the
 * current renderer are reached through global pointers, so their holders are declared before the
 * scene and outlive it. Without a current renderer the loads still work but make no renderer
 * meshes, and several tests rely on that.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/bodies/graphics_wheel.h"
#include "graphics/procedural/customgraphics.h"
#include "graphics/rotors/propellergraphics.h"
#include "graphics/values/graphics_flasher.h"
#include "graphics/values/graphics_pointlight.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene_modeltesting.h"
#include "scene/qzscene_pointlighttesting.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_recordingrenderer.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

// A procedural node as its subclasses are: a 2 × 3 grid mesh built when the model enters the scene.
class qzscene_loaderservicestest_grid : public customgraphics
{
public:
    QZ_DECLARE_TYPE(qzscene_loaderservicestest_grid, customgraphics, "qzscene_loaderservicestest_grid");

    // The run-time type has to be this class's own, as the definition file names the node by it.
    qztype& GetObjectType() const override { return qztype::Get<qzscene_loaderservicestest_grid>(); }

    void SetUp(const qzstring& modelFolder) override
    {
        // Six vertices for the 2 × 3 grid; the count and the arguments of the index builder have
        // to agree.
        CreateMesh(qzstring_u8("grid"), m_TextureName, modelFolder, 6,
                   [] { return customgraphics_BuildGridIndices(2, 3); });
    }
};

// The grid adds no members of its own, so what a definition sets on it, such as Name and
// MaxRadius, is left to its base types.
void qzscene_loaderservicestest_grid::DeclareMembers(qztype&)
{
}

// Registration lets a definition create the node from its type name, as the procedural node test
// does.
QZ_REGISTER_TYPE(qzscene_loaderservicestest_grid);

namespace
{
qzstring Widen(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// A full path, so tests do not depend on the folder they are started in. The tests that use it
// first assert that the file exists.
const std::string kAircraft = std::string(QZ_TEST_ASSETS_DIR) + "/mesh/aircraft.qzb";

// Models hold full scenes and reach the services, as the program sets them up, for one test.
struct installed_services
{
    // The factory is set as well as the services: it decides which scene type a model holds, and
    // LoadGeometry refuses a scene that is only the base type. A model therefore has to be made
    // after this object.
    installed_services()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzscene_modelservices::Set(&loader);
    }

    // Clears the pointers in reverse order. A destructor's body runs before its members are
    // destroyed, so the globals never point at services that are already gone.
    ~installed_services()
    {
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    qzscene_loaderservices services;
    qzscene_modelloader loader;
};

// Hulls for wings, fuselages and wheels are made through the body composites, as in the program, for one test.
struct installed_composites
{
    // The global pointer refers to the member below, so models that need these hulls have to be
    // loaded while this object lives.
    installed_composites() { qzmodel_composites::Set(&composites); }

    ~installed_composites() { qzmodel_composites::Set(nullptr); }

    qzmodel_bodycomposites composites;
};

// The fixture aircraft's geometry beside a definition whose two visual nodes draw three of its geometries.
// Makes its meshes' back-end objects as a device renderer does, and is current while it lives.
class meshmakingrenderer : public qztest_nullrenderer
{
public:
    // Being current from construction to destruction, it has to be declared before the scene whose
    // meshes it makes.
    meshmakingrenderer() { qzrenderer::SetCurrent(this); }

    ~meshmakingrenderer() override { qzrenderer::SetCurrent(nullptr); }

    void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& meshName, qzxglmeshdata& meshData, bool dynamic,
                                bool persistent, bool dynamicIndices) override
    {
        // The base class goes first and keeps the record that CountCalls later reads; the override
        // then only adds the back-end object.
        qztest_nullrenderer::gl_MeshCreateFromPatch(handle, meshName, meshData, dynamic, persistent, dynamicIndices);
        // The mesh data owns this object. A test can tell from it whether a mesh was made, since
        // it stays null when no renderer is current.
        meshData.renderer_mesh.renderer_object = std::make_unique<qzrenderer_resource>();
    }
};

// Both files share the stem "plane", the name under which the scene is asked for the model. The
// node Airframe lists two geometries, which get merged, and Tail lists one, which stays as it is;
// the mesh file's other geometries go unused.
void WritePlane(const qztest_tempfolder& folder)
{
    std::filesystem::copy_file(kAircraft, folder.File("plane.qzb"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(folder.File("plane.qzd"))
        << ("<[file][][]\n"
            "<[section][dynamics][]\n"
            "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][1.2]>\n"
            "<[qzvector3d][InertiaLength][0.8 0.2 0.2]>\n>\n"
            ">\n"
            "<[section][graphics][]\n"
            "<[qzgraphics][][qzgraphics]\n<[string8][Name][Airframe]>\n"
            "<[string8][GeometryList][fuselage wing]>\n>\n"
            "<[qzgraphics][][qzgraphics]\n<[string8][Name][Tail]>\n"
            "<[string8][GeometryList][tail]>\n>\n"
            ">\n>\n");
}
} // namespace

TEST(qzscene_loaderservices, LoadsCountsAndMergesMeshFileGeometries)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft)) << "run through ctest: the make_test_assets fixture writes it";
    installed_services installed;
    qzxglscene scene;
    // The result is the number of geometries loaded, and negative results are failures: -1 for a
    // file that is not there, -2 for a scene of the base type.
    EXPECT_EQ(installed.services.LoadGeometry(Widen(kAircraft), nullptr, scene), 12);
    EXPECT_EQ(installed.services.LoadGeometry(Widen(kAircraft + ".none"), nullptr, scene), -1);
    qzxglscene_base bare;
    EXPECT_EQ(installed.services.LoadGeometry(Widen(kAircraft), nullptr, bare), -2);

    // The two ailerons (one patch each, one material): one merged geometry in their place.
    qzlist<qzxglgeometry_base*> node;
    // The node list only borrows pointers from the scene's list. Merging changes both lists, so
    // the pointers taken before must not be used after it.
    node.PushBack(scene.geometries[4]);
    node.PushBack(scene.geometries[5]);
    EXPECT_EQ(installed.services.CountPatches(node), 2u);
    ASSERT_TRUE(installed.services.MergeNodeGeometries(node, scene));
    // Two geometries became one in the node list and in the scene alike, so the scene goes from 12
    // to 12 - 2 + 1 = 11.
    ASSERT_EQ(node.count, 1u);
    EXPECT_EQ(node[0]->GetName(), qzstring_u8("aileron_l0"));
    EXPECT_EQ(scene.geometries.count, 11u);
    // Both patches use one material, so their vertices end up together in a single patch.
    EXPECT_EQ(static_cast<qzxglgeometry*>(node[0])->patch_list[0].GetVertexCount(), 48u);
    // A geometry of the base type has no patch list to merge, so the call reports false instead of
    // casting it.
    qzxglgeometry_base bareGeometry;
    qzlist<qzxglgeometry_base*> withBare;
    withBare.PushBack(&bareGeometry);
    EXPECT_FALSE(installed.services.MergeNodeGeometries(withBare, scene));

    // No sound system in the tests: no glider sound, and deleting none is harmless.
    EXPECT_EQ(installed.services.LoadSound(Widen("glider.wav"), Widen("sound/"), Widen(""), false), nullptr);
    installed.services.DeleteSound(nullptr);
}

// Loads the same model twice and compares the live memory blocks around the second round. The
// services are installed outside the loop, so their own memory is not part of the count.
TEST(qzscene_loaderservices, ModelLoadsItsGeometryThroughTheServices)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    const std::string definition = std::string(QZ_SOURCE_DIR) + "/tests/data/models/loadtest/loadtest.qzd";
    int64_t before = 0;
    // The first round fills what lives for the whole program (the type registry's lazy parts); the second must
    // give back every block it takes.
    for (int round = 0; round < 2; ++round)
    {
        // Taken anew in each round, so after the loop it holds the count from the start of the
        // second one. The model and the log capture are destroyed at the end of the round, before
        // the final comparison.
        before = qzmemory_GetLiveBlocks();
        qzmodel model;
        qztest_logcapture log;
        ASSERT_TRUE(qzmodelmanager::LoadModel(model, 1, Widen(kAircraft), Widen(definition), nullptr, 1.0, 1.0, 1.0,
                                              true, false, Widen(""), true));
        EXPECT_TRUE(log.Contains("(name='aircraft')")) << log.GetText();
        // The test model's one node draws nothing, so every loaded geometry is unused and goes.
        EXPECT_EQ(model.GetGeometry().geometries.count, 0u);
        // Shows that the installed factory was used: without it the model would not hold a full
        // scene to load into.
        EXPECT_NE(dynamic_cast<qzxglscene*>(&model.GetGeometry()), nullptr);
        model.FinishLoading(false);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}

// Follows one model through its whole life in a scene: loading, draw entries, scene objects, a
// repeated set-up and removal. No renderer is current here.
TEST(qzscene_modelloader, SceneLoadsTheModelAndMakesItsDrawEntriesAndObjects)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    qztest_tempfolder folder("qzscene_modelloader");
    WritePlane(folder);
    qzlist<qzstring_path> folders;
    // The folders in this list are searched for the model, which is given by its bare name.
    folders.PushBack(qzscene_modeltesting::Path(folder.GetPath().string()));
    qzscene_modeltesting::modelscene scene;
    qztest_logcapture log;
    qzscenemodel* plane = scene.LoadAndAddModel(qzscene_modeltesting::Path("plane"), qzstring_path(), folders,
                                                qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(plane, nullptr) << log.GetText();
    ASSERT_NE(plane->model, nullptr);
    EXPECT_EQ(plane->name, qzstring_u8("plane"));
    // Only the drawn geometries stay, the first node's two merged into one of two patches; the radius reaches the
    // wing tips.
    EXPECT_EQ(plane->model->GetGeometry().geometries.count, 2u);
    EXPECT_GT(plane->radius, 0.8);
    EXPECT_EQ(plane->components.count, 1u);

    // One entry per {node, geometry}, in node order, each a node object of the scene known to the model.
    const char* expected[][2] = {{"Airframe", "fuselage0"}, {"Tail", "tail"}};
    // Stops the test on a wrong count, since the loop uses the same index for the two rows of
    // expected names.
    ASSERT_EQ(plane->draw_entries.count, 2u);
    for (uint64_t i = 0; i < plane->draw_entries.count; ++i)
    {
        const qzscene_modeldrawentry& entry = plane->draw_entries[i];
        ASSERT_NE(entry.node, nullptr);
        ASSERT_NE(entry.geometry, nullptr);
        EXPECT_EQ(entry.node->GetName(), Widen(expected[i][0]));
        EXPECT_EQ(entry.geometry->GetName(), qzstring_u8::ConstructFromCString(expected[i][1]));
        EXPECT_EQ(entry.kind, qzscene_modeldrawentry::kCastsShadow);
    }
    // The loader shared the merged geometry's patches in one mesh data; without a renderer no mesh was made.
    const qzlist<qzxglpatch>& merged = static_cast<qzxglgeometry*>(plane->draw_entries[0].geometry)->patch_list;
    ASSERT_EQ(merged.count, 2u);
    ASSERT_TRUE(merged[0].mesh_data);
    EXPECT_EQ(merged[0].mesh_data, merged[1].mesh_data);
    EXPECT_FALSE(merged[0].mesh_data->renderer_mesh.renderer_object);
    EXPECT_EQ(scene.graphics_objects.count, 2u);
    EXPECT_EQ(plane->graphics_object_list.count, 2u);
    // A copy of the ids, so that they can still be looked up after the model has been removed.
    const qzlist<int32_t, 16> ids = plane->model->GetSceneObjectIDs();
    ASSERT_EQ(ids.count, 2u);
    for (int32_t id : ids)
    {
        EXPECT_NE(scene.FindObject(id), nullptr);
    }
    ASSERT_EQ(scene.models.count, 1u);

    // Setting up again registers afresh instead of appending a second copy.
    qzlist<qzscene_modeldrawentry> again;
    // The list passed in is filled, and the model's own draw list is rebuilt as well: it stays at
    // 2 entries, where appending would give 4.
    installed.loader.SetUpDraw(*plane->model, again);
    EXPECT_EQ(again.count, 2u);
    EXPECT_EQ(plane->model->GetDrawList().count, 2u);

    // Removal has to undo what loading added: the model, its scene objects and the ids under which
    // they were found.
    scene.RemoveSceneModel(plane);
    EXPECT_EQ(scene.models.count, 0u);
    EXPECT_EQ(scene.graphics_objects.count, 0u);
    for (int32_t id : ids)
    {
        EXPECT_EQ(scene.FindObject(id), nullptr);
    }
}

// Covers the nodes that have no geometry of their own. The definition links the light's modulation
// to the output of the flasher named Strobe, so both the link and the flasher's set-up are tested.
TEST(qzscene_modelloader, PointLightNodeJoinsTheScenesLightsAndItsFlasherIsSetUp)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    qztest_tempfolder folder("qzscene_modelloader");
    std::filesystem::copy_file(kAircraft, folder.File("plane.qzb"));
    std::ofstream(folder.File("plane.qzd"))
        << ("<[file][][]\n"
            "<[section][graphics][]\n"
            "<[qzgraphics][][qzgraphics]\n<[string8][Name][Airframe]>\n<[string8][GeometryList][fuselage]>\n>\n"
            "<[graphics_flasher][][graphics_flasher]\n<[string8][Name][Strobe]>\n"
            "<[qzstringhash][Function][SinglePulse]>\n<[float64][Period][0]>\n"
            "<[qzgetinput<double>][InputEnable][1]>\n>\n"
            "<[graphics_pointlight][][graphics_pointlight]\n<[string8][Name][WingTip]>\n"
            "<[qzgetinput<double>][InputModulation][Strobe.Output]>\n>\n"
            ">\n>\n");
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(folder.GetPath().string()));
    qzscene_modeltesting::modelscene scene;
    qzscene_pointlightrenderer::Create(scene);
    qztest_logcapture log;
    qzscenemodel* plane = scene.LoadAndAddModel(qzscene_modeltesting::Path("plane"), qzstring_path(), folders,
                                                qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(plane, nullptr) << log.GetText();
    // A link that could not be made would leave this word in the log.
    EXPECT_FALSE(log.Contains("LinkGraphicsProperty")) << log.GetText();
    qzmodel& model = *plane->model;
    ASSERT_EQ(model.GetVisualNodes().GetCount(), 3u);
    auto* strobe = dynamic_cast<graphics_flasher*>(model.GetVisualNodes()[1]);
    auto* light = dynamic_cast<graphics_pointlight*>(model.GetVisualNodes()[2]);
    ASSERT_NE(strobe, nullptr);
    ASSERT_NE(light, nullptr);
    // Entering the scene set the flasher up: its period of 0 became the least.
    EXPECT_EQ(strobe->m_Period, graphics_flasher::kPeriodMin);

    // The airframe's geometry entry, then the light's entry without a geometry.
    ASSERT_EQ(plane->draw_entries.count, 2u);
    EXPECT_EQ(plane->draw_entries[1].node, light);
    EXPECT_EQ(plane->draw_entries[1].geometry, nullptr);
    EXPECT_EQ(plane->draw_entries[1].kind, qzscene_modeldrawentry::kPointLight);
    ASSERT_EQ(scene.point_lights.count, 1u);
    EXPECT_EQ(scene.point_lights[0].node, light);
    ASSERT_EQ(plane->light_ids.count, 1u);
    // The model keeps the ids of its lights, which tie it to the entries in the scene's list; that
    // list has to be empty again once the model is removed.
    EXPECT_EQ(scene.point_lights[0].id, plane->light_ids[0]);

    // The light reads its modulation through the link: the strobe is lit at time 0 (its time input is unbound).
    qzcamera camera;
    camera.position = {10.0, 0.0, 0.0};
    graphics_pointlight_record record;
    light->Evaluate(camera, 2000.0, record);
    EXPECT_NEAR(record.red, 1.0 / 1.7, 1e-12);

    scene.RemoveSceneModel(plane);
    EXPECT_EQ(scene.point_lights.count, 0u);
}

// Takes a node that builds its own mesh from the definition file to the recorded draw call, and so
// covers the grid class above together with its registration.
TEST(qzscene_modelloader, ProceduralNodeDrawsItsBuiltPatchWithTheStandardShaders)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    qztest_recordingrenderer renderer;
    // Set before the load, because the mesh is made while the model enters the scene.
    qzrenderer::SetCurrent(&renderer);
    qztest_tempfolder folder("qzscene_modelloader");
    std::filesystem::copy_file(kAircraft, folder.File("plane.qzb"));
    std::ofstream(folder.File("plane.qzd"))
        << ("<[file][][]\n<[section][graphics][]\n"
            "<[qzscene_loaderservicestest_grid][][qzscene_loaderservicestest_grid]\n<[string8][Name][Rope]>\n"
            "<[float32][MaxRadius][3]>\n>\n"
            ">\n>\n");
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(folder.GetPath().string()));
    {
        // The scene lives in an inner block, so it is destroyed while the renderer is still
        // current; the pointer is cleared after that.
        qzscene_modeltesting::modelscene scene;
        qztest_logcapture log;
        qzscenemodel* plane = scene.LoadAndAddModel(qzscene_modeltesting::Path("plane"), qzstring_path(), folders,
                                                    qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
        ASSERT_NE(plane, nullptr) << log.GetText();
        auto* node = dynamic_cast<customgraphics*>(plane->model->GetVisualNodes()[0]);
        ASSERT_NE(node, nullptr);
        // The geometry exists only if SetUp was called on entering the scene. It belongs to the
        // node, which is why the draw entry below has no geometry.
        ASSERT_NE(node->GetCustomGeometry(), nullptr);
        ASSERT_EQ(plane->draw_entries.count, 1u);
        EXPECT_EQ(plane->draw_entries[0].geometry, nullptr);
        ASSERT_EQ(scene.graphics_objects.count, 1u);

        qzcamera camera = qzcamera();
        // Ten units behind the origin, looking along +x with z up, so that the model at the origin
        // is in view. The matrices are brought up to date after the pose and before culling uses
        // the camera.
        camera.SetPose({-10.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
        camera.UpdateMatrices();
        qzrenderer_state ctx{qzstring_u8("global")};
        // Drops what was recorded during loading, so that the list holds this one frame.
        renderer.draws.clear();
        // Culling fills the draw lists that Draw goes through, so the order matters. Exactly one
        // draw is expected, for the grid's single patch.
        scene.CullObjects(camera, qzscene_passmask::kMainView, false, camera, 0.0, scene.main_drawlists);
        scene.Draw(&ctx, camera, qzscene_passmask::kMainView, 0.0, 0.02, qzscene_viewinfo());
        std::vector<std::string> drawn;
        for (const qztest_nullrenderer::draw_record& draw : renderer.draws)
        {
            drawn.push_back(draw.shader_name);
        }
        EXPECT_EQ(drawn, std::vector<std::string>{"lads_standard"}) << log.GetText();
        scene.RemoveSceneModel(plane);
    }
    qzrenderer::SetCurrent(nullptr);
}

// The mesh file is there but no definition beside it. The load has to return null, say so in the
// log and leave no half-made model in the scene.
TEST(qzscene_modelloader, MissingDefinitionFailsTheSceneLoadWithTheLoadersLine)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    qztest_tempfolder folder("qzscene_modelloader");
    std::filesystem::copy_file(kAircraft, folder.File("plane.qzb"));
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(folder.GetPath().string()));
    qzscene_modeltesting::modelscene scene;
    qztest_logcapture log;
    EXPECT_EQ(scene.LoadAndAddModel(qzscene_modeltesting::Path("plane"), qzstring_path(), folders, qzstring_path(),
                                    qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0),
              nullptr);
    EXPECT_TRUE(log.Contains("not found. unable to load model.")) << log.GetText();
    EXPECT_EQ(scene.models.count, 0u);
}

TEST(qzscene_modelloader, SceneMakesTheRendererMeshesOfTheModelsGeometries)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    // Current before the load and, being declared ahead of the scene, until after the scene is
    // gone.
    meshmakingrenderer renderer;
    qztest_tempfolder folder("qzscene_modelloader");
    WritePlane(folder);
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(folder.GetPath().string()));
    qzscene_modeltesting::modelscene scene;
    qzscenemodel* plane = scene.LoadAndAddModel(qzscene_modeltesting::Path("plane"), qzstring_path(), folders,
                                                qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->draw_entries.count, 2u);
    // One mesh per mesh data: the merged geometry's two patches share theirs, the tail has its own.
    EXPECT_EQ(renderer.CountCalls("gl_MeshCreateFromPatch"), 2);
    for (const qzscene_modeldrawentry& entry : plane->draw_entries)
    {
        for (const qzxglpatch& patch : static_cast<qzxglgeometry*>(entry.geometry)->patch_list)
        {
            ASSERT_TRUE(patch.mesh_data);
            // Two patches that share mesh data see the same object here, so each passes although
            // one call made it.
            EXPECT_TRUE(patch.mesh_data->renderer_mesh.renderer_object);
            EXPECT_FALSE(patch.mesh_data->draw_ranges.IsEmpty());
            EXPECT_FALSE(patch.vertices.IsEmpty()); // the patch keeps its lists
        }
    }
    scene.RemoveSceneModel(plane);
}

// Loads the sample aircraft from the source tree and checks its parts, skin, body links and
// propeller. The composites are installed as well, since its wheels and fuselage get their hulls
// from them.
TEST(qzscene_modelloader, SampleTrainerDrawsEveryPartSkinnedAndFollowsItsBody)
{
    installed_services installed;
    installed_composites composites;
    const std::string trainer = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(trainer));
    qzscene_modeltesting::modelscene scene;
    qztest_logcapture log;
    qzscenemodel* model = scene.LoadAndAddModel(qzscene_modeltesting::Path("trainer40"), qzstring_path(), folders,
                                                qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(model, nullptr) << log.GetText();
    // Without a renderer no shader program exists: the scene's "no shader assigned" lines are expected here.
    EXPECT_FALSE(log.Contains("(")) << "no other error line: " << log.GetText();
    EXPECT_FALSE(log.Contains("WARNING")) << log.GetText();

    // A rigid node, three wheel nodes and the propeller over all parts of the mesh: the airframe's four merged into
    // one geometry of three materials, each wheel its own; the spinner and sharp blades merged into one, the blurred
    // blades and the disc drawn without shadows.
    uint64_t patches = 0;
    std::set<std::string> nodes;
    // Kept in the order of the draw entries, because the expected kinds and the shadow flags
    // checked later are both listed in that order.
    std::vector<int32_t> propellerKinds;
    for (const qzscene_modeldrawentry& entry : model->draw_entries)
    {
        ASSERT_NE(entry.node, nullptr);
        ASSERT_NE(entry.geometry, nullptr);
        const std::string name = qztest_Narrow(entry.node->GetName());
        nodes.insert(name);
        const qzstring_view type = entry.node->GetObjectType().GetName();
        // The node's type follows from its name: the airframe and the propeller have types of
        // their own, and the remaining nodes have to be wheels.
        EXPECT_EQ(std::string(type.GetText(), type.GetLength()),
                  name == "Propeller" ? "propellergraphics"
                                      : (name == "Airframe" ? "rigidbodygraphics" : "graphics_wheel"));
        if (name == "Propeller")
        {
            propellerKinds.push_back(int32_t(entry.kind));
        }
        // Every surface carries the skin as its diffuse texture, found and loaded.
        for (const qzxglpatch& patch : static_cast<qzxglgeometry*>(entry.geometry)->patch_list)
        {
            ++patches;
            ASSERT_NE(patch.material, nullptr);
            EXPECT_NE(qztest_Narrow(patch.material->GetTextureName(qzstringhash("diffuse"))).find("trainer_skin"),
                      std::string::npos);
            EXPECT_TRUE(patch.material->GetTexture(qzstringhash("diffuse")));
        }
    }
    EXPECT_EQ(nodes, (std::set<std::string>{"Airframe", "NoseWheelGraphics", "LeftWheelGraphics", "RightWheelGraphics",
                                            "Propeller"}));
    EXPECT_EQ(propellerKinds,
              (std::vector<int32_t>{0, qzscene_modeldrawentry::kNoShadow, qzscene_modeldrawentry::kNoShadow}));
    // The airframe has one patch for each of its three materials, and the three wheels and three
    // propeller geometries have one patch each: 3 + 3 + 3 = 9.
    EXPECT_EQ(patches, 9u);

    // The nodes take the fuselage body's pose messages.
    qzmodel& physics = *model->model;
    // The ids are looked up by name in the model and then compared with what each node stored when
    // it was linked.
    const uint32_t position = uint32_t(physics.GetMessageID(Widen("Fuselage.R")));
    const uint32_t orientation = uint32_t(physics.GetMessageID(Widen("Fuselage.Q")));
    for (qzgraphics* node : physics.GetVisualNodes())
    {
        // Wheels keep the two ids in fields of their own, so they are handled first; the airframe
        // and the propeller give theirs through graphics_body.
        if (const auto* wheel = dynamic_cast<graphics_wheel*>(node))
        {
            EXPECT_EQ(wheel->m_PositionID.id, position);
            EXPECT_EQ(wheel->m_OrientationID.id, orientation);
            continue;
        }
        const auto* body = dynamic_cast<graphics_body*>(node);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetPositionID(), position);
        EXPECT_EQ(body->GetOrientationID(), orientation);
    }

    // A frame of the scene delivers the propeller's messages and moves its objects: the nearly stopped propeller
    // rests at a multiple of π (two stops), and its blurred blades and disc cast no shadow.
    propellergraphics* propeller = nullptr;
    for (qzgraphics* node : physics.GetVisualNodes())
    {
        // Keeps the first match and skips the cast for the nodes after it.
        propeller = propeller != nullptr ? propeller : dynamic_cast<propellergraphics*>(node);
    }
    ASSERT_NE(propeller, nullptr);
    // 7.0 / π is about 2.23, so the nearest multiple of π is 2π, about 6.28. The drawn angle has
    // to be that stop and not the 7.0 that was sent.
    const double angle = 7.0;
    const double speed = 0.5;
    physics.QueueMessage(int32_t(physics.GetMessageID(Widen("Propeller.RotationAngle"))), sizeof(angle), &angle);
    physics.QueueMessage(int32_t(physics.GetMessageID(Widen("Propeller.RotationSpeed"))), sizeof(speed), &speed);
    // Queued messages reach the nodes during this call, so both have to be queued before it, and
    // the angle and shadow flags are read after it.
    scene.PreRender(qztest_camera::Perspective({-5.0, 0.0, 1.0}, {1.0, 0.0, 0.0}), 1.0, 0, -1);
    EXPECT_NEAR(propeller->GetDrawnAngle(), 2.0 * std::numbers::pi, 1e-12);
    std::vector<int> shadows;
    for (const qzscenemodel::graphics_entry& entry : model->graphics_objects)
    {
        const auto* object = dynamic_cast<qzscene_object_graphics*>(entry.object);
        // The model's list holds objects of several nodes, so only those of the propeller are
        // collected.
        if (object != nullptr && object->node == propeller)
        {
            shadows.push_back(object->casts_shadow);
        }
    }
    // One flag for each propeller object, in the order of the kinds above: only the spinner with
    // the sharp blades casts a shadow.
    EXPECT_EQ(shadows, (std::vector<int>{1, 0, 0}));
    scene.RemoveSceneModel(model);
}

TEST(qzscene_modelloader, SampleTrainersRedPaintSchemeReplacesItsSkin)
{
    installed_services installed;
    installed_composites composites;
    const std::string trainer = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(trainer));
    // The paint folder as the simulator builds it from the picked scheme: "red", and none picked.
    const std::pair<const char*, const char*> cases[] = {{"/red/", "trainer40/red/trainer_skin."},
                                                         {"//", "/texture/trainer_skin."}};
    for (const auto& [paint, skin] : cases)
    {
        SCOPED_TRACE(paint);
        qzscene_modeltesting::modelscene scene;
        qztest_logcapture log;
        // The paint folder is the aircraft's folder with the case's text added, giving
        // ".../trainer40/red/" or ".../trainer40//"; the second holds no skin itself, so the one
        // in the texture folder is used.
        qzscenemodel* model = scene.LoadAndAddModel(qzscene_modeltesting::Path("trainer40"), qzstring_path(), folders,
                                                    qzscene_modeltesting::Path(trainer + paint), qzstring_path(), 1.0,
                                                    1.0, 1.0, 0, 1, 0, 0, 0, 0);
        ASSERT_NE(model, nullptr) << log.GetText();
        EXPECT_FALSE(log.Contains("not found")) << log.GetText();
        uint64_t skinned = 0;
        for (const qzscene_modeldrawentry& entry : model->draw_entries)
        {
            for (const qzxglpatch& patch : static_cast<qzxglgeometry*>(entry.geometry)->patch_list)
            {
                ASSERT_NE(patch.material, nullptr);
                const std::string name = qztest_Narrow(patch.material->GetTextureName(qzstringhash("diffuse")));
                EXPECT_NE(name.find(skin), std::string::npos) << name;
                EXPECT_TRUE(patch.material->GetTexture(qzstringhash("diffuse")));
                ++skinned;
            }
        }
        // The same nine patches as in the test before. The count also makes sure that the loops
        // above really ran.
        EXPECT_EQ(skinned, 9u);
        scene.RemoveSceneModel(model);
    }
}

// Draws a model's light from two sides. The light set-up comes first because the scene makes its
// point light renderer only when a renderer is there already.
TEST(qzscene_modelloader, TestModelsNoseLightGlowsAheadOfIt)
{
    const std::string model = std::string(QZ_TEST_ASSETS_DIR) + "/model/lightmodel.qzd";
    ASSERT_TRUE(std::filesystem::exists(model)) << "run through ctest: the make_test_assets fixture writes it";
    qzscene_pointlighttesting::lightsetup lights;
    installed_services installed;
    qzlist<qzstring_path> folders;
    folders.PushBack(qzscene_modeltesting::Path(std::string(QZ_TEST_ASSETS_DIR) + "/model"));
    qzscene_modeltesting::modelscene scene;
    ASSERT_NE(scene.point_light_renderer, nullptr) << "the scene's sky set-up makes it with a renderer and the data";
    qztest_logcapture log;
    qzscenemodel* plane = scene.LoadAndAddModel(qzscene_modeltesting::Path("lightmodel"), qzstring_path(), folders,
                                                qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(plane, nullptr) << log.GetText();
    EXPECT_FALSE(log.Contains("WARNING")) << log.GetText();
    ASSERT_EQ(scene.point_lights.count, 1u);
    ASSERT_TRUE(scene.point_lights[0].IsUsable());

    // Drawn at the nose from ahead and from behind, but from behind its cone leaves it black, adding nothing.
    const std::pair<double, bool> cases[] = {{10.0, true}, {-10.0, false}};
    for (const auto& [x, lit] : cases)
    {
        SCOPED_TRACE(x);
        // The view direction is the position negated, so both cameras look at the origin: from x =
        // 10 along -x, and from x = -10 along +x.
        qzcamera camera = qztest_camera::Perspective(qzvector3d{x, 0.0, 0.0}, qzvector3d{-x, 0.0, 0.0});
        // Clears the earlier draws, so that each case counts its own.
        lights.renderer.ClearCalls();
        // Also updates the colour and transform in the scene's light list, which is why both are
        // checked only after this call.
        scene.point_light_renderer->Draw(&lights.ctx, camera, 2000.0, scene.point_lights);
        size_t drawn = 0;
        for (const qztest_nullrenderer::draw_record& draw : lights.renderer.draws)
        {
            drawn += draw.shader_name == "point_light" ? 1 : 0;
        }
        // One draw in both cases: the light is not culled from behind, it only loses its colour.
        EXPECT_EQ(drawn, 1u);
        EXPECT_EQ(scene.point_lights[0].colour.x > 0.5, lit);
        // The light sits at x = 0.6 in both cases, so its place follows the model and not the
        // camera.
        EXPECT_NEAR(scene.point_lights[0].transform.m[12], 0.6, 1e-12);
    }
    scene.RemoveSceneModel(plane);
    EXPECT_EQ(scene.point_lights.count, 0u);
}
