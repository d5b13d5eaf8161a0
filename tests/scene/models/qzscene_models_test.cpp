/*
 * Runs a scene's model loading, adding and removal against fakeservices, which records the paths
 * and IDs it is asked for and fills the model through its build callback. LoadModel picks the file
 * paths, has the loader fill a model and copies what the scene needs into a qzscenemodel.
 * AddSceneModel enters that in the model list and groups, makes its lights and completes its
 * materials; RemoveSceneModel takes it out again. A model that is loaded but not added is deleted
 * by the test itself.
 */
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse_state.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/qzscene_modeltesting.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace qzscene_modeltesting;

namespace
{
// The table below fills these fields by position, so their order matters.
struct loadcase
{
    const char* label;
    std::vector<std::string> folders; // relative to the temporary folder; empty: none
    std::string data_name;
    std::vector<std::pair<std::string, int>> files; // name, size
    std::string geometry;                           // expected, relative ("./" kept as given)
    std::string definition;
};

// Turns plain strings into the path types and calls LoadModel with fixed values for the arguments
// these tests don't vary. The result may be null; if not, the caller has to delete it or hand it
// to AddSceneModel.
qzscenemodel* Load(qzscene& scene, const std::string& name, const std::vector<std::string>& folders,
                   const std::string& dataName = "", const std::vector<std::string>& textureFolders = {},
                   uint8_t preview = 0)
{
    qzlist<qzstring_path> folderList;
    for (const std::string& folder : folders)
    {
        folderList.PushBack(Path(folder));
    }
    qzlist<qzstring_path> textureList;
    for (const std::string& folder : textureFolders)
    {
        textureList.PushBack(Path(folder));
    }
    return scene.LoadModel(Path(name), Path(dataName), folderList, textureList, qzstring_path(), 1.0, 1.0, 1.0, 0, 0,
                           preview, 0);
}

// A 1 × 1 24-bit bitmap.
std::vector<uint8_t> TinyBitmap()
{
    std::vector<uint8_t> bytes = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                  0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
                                  0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 9,  9, 9, 0};
    return bytes;
}
} // namespace

TEST(qzscene, LoadModelLooksUpTheGeometryAndDefinitionFiles)
{
    qztest_tempfolder temp("qzscene_load");
    const std::string root = temp.GetPath().string() + "/";
    // Geometry is expected in the first folder, the data file in the first folder that has it
    // non-empty: with a and b/ and the data name d, that is a/m.qzb and b//d.qzd, the slash being
    // added even after b/. When no candidate will do, the definition takes the model's name beside
    // the geometry, a/m.qzd, and there a/ gets no second slash.
    const loadcase cases[] = {
        {"no folders: both from ./", {}, "", {}, "./m.qzb", "./m.qzd"},
        {"no data name: the model's own", {"a"}, "", {}, "a/m.qzb", "a/m.qzd"},
        {"the first folder holding the data", {"a", "b/"}, "d", {{"b/d.qzd", 4}}, "a/m.qzb", "b//d.qzd"},
        {"an empty candidate is passed over", {"a", "b"}, "d", {{"a/d.qzd", 0}}, "a/m.qzb", "a/m.qzd"},
        {"no candidate: base + name", {"a/"}, "d", {}, "a/m.qzb", "a/m.qzd"},
    };
    fakeservices services;
    for (const loadcase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without this, the b/d.qzd of the third case would still be there in the fourth and be
        // found in place of the fallback.
        std::filesystem::remove_all(temp.GetPath());
        std::filesystem::create_directories(temp.GetPath() / "a");
        std::filesystem::create_directories(temp.GetPath() / "b");
        for (const auto& [file, size] : c.files)
        {
            qztest_tempfolder::Write(root + file, std::vector<uint8_t>(size_t(size), uint8_t('x')));
        }
        std::vector<std::string> folders;
        for (const std::string& folder : c.folders)
        {
            folders.push_back(root + folder);
        }
        services.geometry_paths.clear();
        services.definition_paths.clear();
        modelscene scene;
        qzscenemodel* model = Load(scene, "m", folders, c.data_name);
        ASSERT_NE(model, nullptr);
        const std::string prefix = c.folders.empty() ? "" : root;
        ASSERT_EQ(services.geometry_paths.size(), 1u);
        EXPECT_EQ(services.geometry_paths[0], prefix + c.geometry);
        EXPECT_EQ(services.definition_paths[0], prefix + c.definition);
        EXPECT_EQ(services.loads.back().model_id, model->id);
        // The pointer difference is the case's index. The services outlive the loop, so their
        // count keeps growing: after the third case (index 2) it must be 3.
        EXPECT_EQ(services.finished, int32_t(&c - cases) + 1);
        delete model;
    }
}

TEST(qzscene, LoadModelFailureFreesTheModelAndItsId)
{
    fakeservices services;
    services.fail = true;
    modelscene scene;
    EXPECT_EQ(Load(scene, "m", {}), nullptr);
    ASSERT_EQ(services.loads.size(), 1u);
    // The loader saw this ID before it failed, so it had been taken from the pool; the next model
    // getting the same number shows that it was given back.
    const int32_t id = services.loads[0].model_id;
    EXPECT_GT(id, 0);
    EXPECT_EQ(services.finished, 0);
    qzscenemodel next(&scene, qzstring_u8("next"));
    EXPECT_EQ(next.id, id);
}

TEST(qzscene, LoadModelWithoutAnInstalledLoaderFailsWithALogLine)
{
    modelscene scene;
    qztest_logcapture log;
    EXPECT_EQ(Load(scene, "m", {}), nullptr);
    EXPECT_TRUE(log.Contains("no model loader installed"));
}

TEST(qzscene, LoadModelRefusesAbsoluteAndParentNames)
{
    fakeservices services;
    modelscene scene;
    // A name is refused when it starts at the root or has .. as a whole component, split by / or
    // by a backslash, even where the path stays inside the folder, as a/.. does. The data name is
    // held to the same rule.
    const std::pair<const char*, const char*> refused[] = {
        {"/etc/m", ""}, {"../m", ""}, {"a/../../m", ""}, {"a/..", ""}, {"a\\..\\m", ""}, {"m", "../d"}, {"m", "/d"}};
    for (const auto& [name, dataName] : refused)
    {
        SCOPED_TRACE(std::string(name) + " " + dataName);
        qztest_logcapture log;
        EXPECT_EQ(Load(scene, name, {}, dataName), nullptr);
        EXPECT_EQ(log.Count("must be relative"), 1);
    }
    EXPECT_TRUE(services.loads.empty());
    // Two dots within a longer component are ordinary characters, so these load.
    for (const char* allowed : {"sub/m", "a..b/m", "..m", "m.."})
    {
        SCOPED_TRACE(allowed);
        qzscenemodel* model = Load(scene, allowed, {});
        EXPECT_NE(model, nullptr);
        delete model;
    }
}

TEST(qzscene, LoadModelNarrowsTheNameAndCopiesTheModel)
{
    fakeservices services;
    // Runs while the model loads. The two components bring 2 and 3 state values, which add up to
    // the 5 counted in the snapshot below.
    services.build = [](qzmodel& model)
    {
        model.GetInformation().m_MaximumSpeed = 33.0;
        model.GetInformation().m_Flags = 0x8;
        model.GetComponents().PushBack(new countingcomponent(2));
        model.GetComponents().PushBack(new countingcomponent(3));
    };
    modelscene scene;
    // U+00E9 fits in one byte and stays 0xE9; U+0100 does not and becomes a question mark, so four
    // units give four bytes.
    const char16_t units[] = {u'a', u'\u00e9', u'\u0100', u'b'};
    qzlist<qzstring_path> none;
    qzstring_path name;
    for (char16_t unit : units)
    {
        name.AppendChar(unit);
    }
    qzscenemodel* model =
        scene.LoadModel(name, qzstring_path(), none, none, qzstring_path(), 1.0, 1.0, 1.0, 0, 0, 0, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(std::string(model->name.GetData(), model->name.GetLength()), std::string("a\xe9?b"));
    EXPECT_EQ(model->components.count, 2u);
    EXPECT_EQ(model->model_flags, 0x8);
    EXPECT_EQ(model->speed_max, 33.0);
    ASSERT_NE(model->snapshot, nullptr);
    EXPECT_EQ(model->snapshot->values.count, 5u);
    EXPECT_EQ(model->radius, 0.0); // no geometry box at all: 0, not infinity
    delete model;
}

TEST(qzscene, LoadModelRadiusReachesTheFarthestCornerOfTheUnion)
{
    fakeservices services;
    services.build = [](qzmodel& model)
    {
        // The union runs from (-1, -3, 0) to (2, 1, 0.5). Its corner farthest from the origin is
        // (2, -3, 0.5), at the root of 4 + 9 + 0.25, about 3.64.
        AddBoxNode(model, {-1.0, -3.0, 0.0}, {2.0, 1.0, 0.5});
        AddBoxNode(model, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}); // empty: skipped
    };
    modelscene scene;
    qzscenemodel* model = Load(scene, "m", {});
    ASSERT_NE(model, nullptr);
    EXPECT_DOUBLE_EQ(model->radius, std::sqrt(4.0 + 9.0 + 0.25));
    delete model;

    // Through the geometry's matrix: moved by (10, 0, 0).
    services.build = [](qzmodel& moved)
    {
        AddBoxNode(moved, {-1.0, -3.0, 0.0}, {2.0, 1.0, 0.5});
        // Element 12 holds the x translation. The box then spans x from 9 to 12, so the farthest
        // corner is (12, -3, 0.5) and 144 takes the place of 4.
        moved.GetGeometry().geometries.data[0]->matrix.m[12] = 10.0;
    };
    model = Load(scene, "m", {});
    ASSERT_NE(model, nullptr);
    EXPECT_DOUBLE_EQ(model->radius, std::sqrt(144.0 + 9.0 + 0.25));
    delete model;
}

TEST(qzscene, LoadModelTakesThePreviewFromTheFirstTextureFolder)
{
    fakeservices services;
    qztest_tempfolder temp("qzscene_preview");
    const std::string withPreview = temp.File("t");
    std::filesystem::create_directories(withPreview);
    qztest_tempfolder::Write(withPreview + "/preview.bmp", TinyBitmap());
    modelscene scene;
    qzscenemodel* model = Load(scene, "m", {}, "", {withPreview, temp.File("none")}, 1);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->preview.IsEmpty());
    delete model;

    qztest_logcapture log;
    // The same folders in reverse: the bitmap in the second one is not used, and its absence from
    // the first leaves the preview empty without a log line.
    model = Load(scene, "m", {}, "", {temp.File("none"), withPreview}, 1);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->preview.IsEmpty());
    EXPECT_EQ(log.GetText(), "");
    delete model;
}

TEST(qzscene, AddAndRemoveSceneModelKeepTheGroupsInOrder)
{
    fakeservices services;
    services.build = [](qzmodel& model) { model.GetComponents().PushBack(new countingcomponent(1)); };
    modelscene scene;
    qzscenemodel* a = Load(scene, "a", {});
    qzscenemodel* b = Load(scene, "b", {});
    qzscenemodel* c = Load(scene, "c", {});
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // The second and third arguments put the model in groups 0 and 1: a joins group 0 alone, b and
    // c join both, giving counts of 3 and 2.
    scene.AddSceneModel(a, 1, 0, 0, 0);
    scene.AddSceneModel(b, 1, 1, 0, 0);
    scene.AddSceneModel(c, 1, 1, 0, 0);
    ASSERT_EQ(scene.models.count, 3u);
    ASSERT_EQ(scene.physics_groups[0].count, 3u);
    ASSERT_EQ(scene.physics_groups[1].count, 2u);

    // An object of b's, known to its model by ID, goes with it.
    int destroyed = 0;
    // Made with new and not deleted here: the scene takes it over, and destroyed reaching 1 shows
    // that removing b deletes it once.
    qzscene_object* object = new qzscene_testing::probeobject(nullptr, qzscene_object::kPartsByPatch, &destroyed);
    ASSERT_TRUE(scene.AddCustomObject(object));
    const int32_t objectId = object->id;
    b->model->GetSceneObjectIDs().PushBack(objectId);
    scene.RemoveSceneModel(b);
    EXPECT_EQ(scene.FindObject(objectId), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene.GetKindListCount(6), 0u);
    ASSERT_EQ(scene.models.count, 2u);
    EXPECT_EQ(scene.models.data[0], a);
    EXPECT_EQ(scene.models.data[1], c);
    ASSERT_EQ(scene.physics_groups[0].count, 2u);
    EXPECT_EQ(scene.physics_groups[0].data[0], a);
    EXPECT_EQ(scene.physics_groups[0].data[1], c);
    ASSERT_EQ(scene.physics_groups[1].count, 1u);
    EXPECT_EQ(scene.physics_groups[1].data[0], c);
    scene.RemoveSceneModel(nullptr);
}

TEST(qzscene, AddSceneModelMakesPointLightsOnlyWithALightRenderer)
{
    fakeservices services;
    services.build = [](qzmodel& model) { AddBoxNode(model, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}); };
    qzscene_modeldrawentry light;
    light.kind = qzscene_modeldrawentry::kPointLight;
    qzscene_modeldrawentry shape; // a visual-node object without a geometry
    services.draw_entries = {shape, light};
    modelscene scene;

    qzscenemodel* dark = Load(scene, "dark", {});
    ASSERT_NE(dark, nullptr);
    // With no light renderer in the scene, the light stays among the draw entries but gets no
    // point light and no ID.
    scene.AddSceneModel(dark, 0, 0, 0, 0);
    EXPECT_EQ(dark->light_ids.count, 0u);
    EXPECT_EQ(scene.point_lights.count, 0u);
    EXPECT_EQ(dark->draw_entries.count, 2u);
    EXPECT_EQ(scene.models.count, 1u);

    // Uninitialised and without a renderer current: the entries are made, unusable, with their IDs.
    qzscene_pointlightrenderer::Create(scene);
    qzscenemodel* lit = Load(scene, "lit", {});
    ASSERT_NE(lit, nullptr);
    scene.AddSceneModel(lit, 0, 0, 0, 0);
    ASSERT_EQ(lit->light_ids.count, 1u);
    ASSERT_EQ(scene.point_lights.count, 1u);
    const int32_t lightId = lit->light_ids.data[0];
    // The model's list and the scene's entry must agree on the ID, since hiding or removing the
    // model has to reach this same light.
    EXPECT_EQ(scene.point_lights.data[0].id, lightId);
    EXPECT_EQ(scene.point_lights.data[0].node, lit->model->GetVisualNodes().data[0]);
    lit->SetVisible(0);
    EXPECT_EQ(scene.point_lights.data[0].enabled, 0);
    scene.RemoveSceneModel(lit);
    EXPECT_EQ(scene.point_lights.count, 0u);
    // The light's ID went back to the pool: the next object takes it.
    qzscene_testing::probeobject object(nullptr);
    // The object is on the stack, so it is marked external before it is added, to keep the scene
    // from deleting it.
    object.external = 1;
    ASSERT_TRUE(scene.AddCustomObject(&object));
    EXPECT_EQ(object.id, lightId);
    scene.RemoveObject(object.id);
}

TEST(qzscene, AddSceneModelCompletesMaterialsAndReportsPatchesWithoutProgram)
{
    fakeservices services;
    // The patch keeps a plain pointer to this, so it is declared before the scene and outlives the
    // model.
    qzxglmaterial material;
    material.shader_hint = qzstring_u8("standard_hint");
    services.build = [&material](qzmodel& model)
    {
        std::unique_ptr<qzxglgeometry> geometry = qzscene_testing::MakeGeometry("hull", {{0.0, 0.0, 0.0}});
        qzxglpatch& patch = geometry->patch_list[0];
        patch.material = &material;
        patch.shaders[0] = new qzxglshader_lads_standard(nullptr);
        qzxglshader_description description;
        patch.shaders[0]->DescribeInterface(description);
        description.ComputeLayout();
        patch.shaders[0]->SetDescription(description); // laid out, but no program was ever built
        // release() gives the geometry up to the model's list; left in the unique_ptr, it would be
        // freed when the callback returns.
        model.GetGeometry().geometries.PushBack(geometry.release());
    };
    modelscene scene;
    qzscenemodel* model = Load(scene, "a", {});
    ASSERT_NE(model, nullptr);
    qztest_logcapture log;
    scene.AddSceneModel(model, 1, 0, 0, 0);
    // Adding the model gives the material a normal texture that it was not set up with.
    EXPECT_FALSE(material.GetTexture("normal").IsEmpty());
    EXPECT_TRUE(material.GetTexture("environment").IsEmpty()); // no cube map anywhere
    EXPECT_NE(log.GetText().find("geometry 'hull' and patch 'standard_hint' has no shader assigned\n"),
              std::string::npos);
    scene.RemoveSceneModel(model);
}
