/*
 * Checks the scene's PreRender step and the graphics objects it works on. Journal nodes write
 * their messages, view steps and transform updates into one shared list, so the order across
 * models can be compared as plain strings. PreRender delivers queued messages before it runs the
 * nodes; it also sets the light and, if asked, runs the water step. The light comes from the sky
 * if there is one, else from the photo sphere of the given index, else it stays as it was. The
 * last test covers how AddGraphicsObject names, registers and links an object.
 */
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene.h"
#include "scene/qzscene_modeltesting.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_camera.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscene_prerender_testing
{
using namespace qzscene_modeltesting;

// A node that writes what happens to it into a shared journal.
class journalnode : public qzgraphics
{
public:
    // The journal is held by reference and must outlive the node's calls. The label prefixes the
    // entries and also becomes the node's name, which AddGraphicsObject uses.
    journalnode(std::vector<std::string>& journal, const char* label)
        : m_Journal(journal)
        , m_Label(label)
    {
        SetName(qzstring::ConstructFromChars(std::char_traits<char>::length(label), label));
    }

    bool HandleMessage(const qzgraphics_message& message) override
    {
        m_Journal.push_back(m_Label + " message " + std::to_string(message.id));
        return true;
    }

    void PrepareView(const qzcamera&) override { m_Journal.push_back(m_Label + " view"); }

    void UpdateTransform() override
    {
        m_Journal.push_back(m_Label + " transform");
        // A recognisable value, so a test can tell whether the node's transform has reached its
        // scene object.
        m_Transform.m[12] = 7.0;
    }

private:
    std::vector<std::string>& m_Journal;
    std::string m_Label;
};

// Logs the simulation time of each Update, which shows both how often and with what time PreRender
// called it.
class trainingaid : public qzscene_testing::probeobject
{
public:
    trainingaid()
        : probeobject(nullptr, kPartsByPatch, nullptr, false, false)
    {
    }

    void Update(const qzcamera&, double simulationTime) override { times.push_back(simulationTime); }

    std::vector<double> times;
};

// Two models of one journal node each, drawing one cube geometry of their own.
struct twomodels
{
    twomodels()
    {
        // Runs during LoadModel, and built tells which of the two loads is under way: 0 gives
        // label a, 1 gives b. It captures this, so the fixture must stay where it was constructed.
        services.build = [this](qzmodel& model)
        {
            const char* label = built == 0 ? "a" : "b";
            std::unique_ptr<qzxglgeometry> geometry = qzscene_testing::MakeGeometry(label, {{0.0, 0.0, 0.0}});
            qzscene_modeldrawentry entry;
            entry.geometry = geometry.get();
            entry.node = new journalnode(journal, label);
            entry.node->GetGeometries().PushBack(geometry.get());
            // The model takes the geometry over; entry.geometry and the node's list keep plain
            // pointers to it.
            model.GetGeometry().geometries.PushBack(geometry.release());
            model.GetVisualNodes().PushBack(entry.node);
            services.draw_entries = {entry};
            ++built;
        };
        for (int i = 0; i < 2; ++i)
        {
            qzscenemodel* model =
                scene.LoadModel(Path(i == 0 ? "a" : "b"), Path(""), {}, {}, qzstring_path(), 1.0, 1.0, 1.0, 0, 0, 0, 0);
            EXPECT_NE(model, nullptr);
            // A failed load is left out of models, so a test must check the size before it
            // indexes.
            if (model != nullptr)
            {
                scene.AddSceneModel(model, 1, 0, 0, 0);
                models.push_back(model);
            }
        }
    }

    fakeservices services;
    modelscene scene;
    std::vector<std::string> journal;
    std::vector<qzscenemodel*> models;
    int built = 0;
};

qzcamera PreRenderCamera()
{
    return qztest_camera::Perspective({-5.0, 1.0, 2.0}, {1.0, 0.0, 0.0});
}
} // namespace qzscene_prerender_testing

TEST(qzscene, PreRenderDeliversEveryModelsMessagesBeforeAnyNodeUpdates)
{
    using namespace qzscene_prerender_testing;
    twomodels fixture;
    ASSERT_EQ(fixture.models.size(), 2u);
    ASSERT_EQ(fixture.scene.graphics_objects.count, 2u);
    const int32_t value = 1;
    fixture.models[0]->model->QueueMessage(11, sizeof(value), &value);
    fixture.models[1]->model->QueueMessage(12, sizeof(value), &value);
    trainingaid aid;
    ASSERT_GE(fixture.scene.AddTrainingAidObject(&aid), 0);

    fixture.scene.PreRender(PreRenderCamera(), 3.5, 0, -1);
    // Both messages come first: a loop that finished model a before turning to b would put "a
    // view" ahead of "b message 12". Within a node the view step precedes the transform.
    const std::vector<std::string> expected = {"a message 11", "b message 12", "a view",
                                               "a transform",  "b view",       "b transform"};
    EXPECT_EQ(fixture.journal, expected);
    EXPECT_EQ(aid.times, std::vector<double>{3.5});
    EXPECT_EQ(fixture.scene.graphics_objects[0]->transform.m[12], 7.0);
    EXPECT_EQ(fixture.scene.prerender_camera_position.z, 2.0);

    // Without bounds an object only runs its node's view step.
    auto* object = static_cast<qzscene_object_graphics*>(fixture.scene.graphics_objects[0]);
    object->local_bounds.radius = -1.0;
    // Reset, so that a transform update in the second call would show as 7.0 again. The other
    // object keeps its bounds and still runs both steps.
    object->transform.m[12] = 0.0;
    fixture.journal.clear();
    fixture.scene.PreRender(PreRenderCamera(), 4.0, 0, -1);
    EXPECT_EQ(fixture.journal, (std::vector<std::string>{"a view", "b view", "b transform"}));
    EXPECT_EQ(object->transform.m[12], 0.0);
    // aid is declared after fixture and so is destroyed before the scene; it has to leave the
    // scene first.
    fixture.scene.RemoveObject(aid.id);
}

TEST(qzscene, PreRenderTakesTheLightFromTheSkyOrTheViewsPhotoSphere)
{
    using namespace qzscene_prerender_testing;
    modelscene scene;
    const qzcamera camera = PreRenderCamera();
    const qzvector4d previousAmbient{0.3, 0.2, 0.1, 1.0};

    // Neither a sky nor a sphere of that index: the previous light and ambient colour stay.
    for (int32_t index : {-1, 0, 5})
    {
        SCOPED_TRACE(index);
        scene.lights.Clear();
        scene.lights.PushBack({{0.0, 0.6, 0.8}, {1.0, 1.0, 1.0, 1.0}, {0.5, 0.5, 0.5, 1.0}});
        scene.ambient_colour = previousAmbient;
        if (index == 5)
        {
            scene.photo_spheres.EmplaceBack();
        }
        scene.PreRender(camera, 0.0, 0, index);
        ASSERT_EQ(scene.lights.count, 1u);
        EXPECT_EQ(scene.lights[0].direction.y, 0.6);
        EXPECT_EQ(scene.ambient_colour.x, previousAmbient.x);
        // Follows the kept light, even when neither a sky nor a sphere supplies a new one.
        EXPECT_EQ(scene.light_direction.z, 0.8);
    }

    // The loop above left one sphere at index 0, so this one gets index 1, the index passed below.
    qzscene_photosphere& second = *scene.photo_spheres.EmplaceBack();
    second.light_direction = {0.0, 0.0, -1.0, 1.0};
    second.diffuse_colour = {0.7, 0.7, 0.7, 1.0};
    second.specular_colour = {0.2, 0.2, 0.2, 1.0};
    second.ambient_scene_colour = {0.05, 0.06, 0.07, 1.0};
    // The second pass shows that the light is replaced and not appended: the count stays 1.
    for (int pass = 0; pass < 2; ++pass)
    {
        scene.PreRender(camera, 0.0, 0, 1);
        ASSERT_EQ(scene.lights.count, 1u);
        EXPECT_EQ(scene.lights[0].direction.z, -1.0);
        EXPECT_EQ(scene.lights[0].diffuse.x, 0.7);
        EXPECT_EQ(scene.lights[0].specular.x, 0.2);
        EXPECT_EQ(scene.ambient_colour.z, 0.07);
        EXPECT_EQ(scene.light_direction.z, -1.0);
    }

    // A sky wins over the spheres.
    scene.sky = new qzscene_sky();
    // Index 1 still names a valid sphere, so the values below can show the sky's precedence.
    scene.PreRender(camera, 0.0, 0, 1);
    ASSERT_EQ(scene.lights.count, 1u);
    EXPECT_EQ(scene.lights[0].direction.x, scene.sky->light_direction.x);
    EXPECT_EQ(scene.lights[0].direction.z, scene.sky->light_direction.z);
    EXPECT_EQ(scene.lights[0].diffuse.y, scene.sky->light_colour.y);
    EXPECT_EQ(scene.lights[0].specular.z, scene.sky->light_specular.z);
    EXPECT_EQ(scene.ambient_colour.x, scene.sky->ambient_colour.x);
    EXPECT_EQ(scene.light_direction.y, scene.sky->light_direction.y);
}

TEST(qzscene, PreRenderRunsTheWaterStepOnlyWithTheWaterFlag)
{
    using namespace qzscene_prerender_testing;
    qztest_nullrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    modelscene scene;
    ASSERT_GT(scene.AddOcean(), 0); // the hook runs once per visible water
    renderer.markers.clear();
    std::vector<double> times;
    scene.prepare_water = [&times](const qzcamera&, double time) { times.push_back(time); };
    // Sets each flag bit but water. The hook must stay silent, which shows later when times holds
    // 2.0 alone.
    scene.PreRender(PreRenderCamera(), 1.0, ~qzscene::kFlagWater, -1);
    EXPECT_EQ(renderer.markers, (std::vector<std::string>{"qzscene prerender begin", "qzscene prerender end"}));
    renderer.markers.clear();
    scene.PreRender(PreRenderCamera(), 2.0, qzscene::kFlagWater, -1);
    EXPECT_EQ(times, std::vector<double>{2.0});
    EXPECT_EQ(renderer.markers, (std::vector<std::string>{"qzscene prerender begin", "qzscene render watermaps begin",
                                                          "qzscene render watermaps end", "qzscene prerender end"}));
    // The renderer is a local, so it must stop being the current one before it goes out of scope.
    qzrenderer::SetCurrent(nullptr);
}

TEST(qzscene, AddGraphicsObjectNamesAndListsTheObjectAndAppliesTheScenesRule)
{
    using namespace qzscene_prerender_testing;
    twomodels fixture;
    ASSERT_EQ(fixture.models.size(), 2u);
    qzscenemodel& model = *fixture.models[0];
    ASSERT_EQ(model.graphics_objects.count, 1u);
    auto* object = static_cast<qzscene_object_graphics*>(model.graphics_objects[0].object);
    // Node and geometry were both made with the label a, and the object's name joins the two with
    // an underscore.
    EXPECT_EQ(object->name, qzstring_u8("a_a"));
    EXPECT_EQ(fixture.scene.FindObject(model.graphics_objects[0].id), object);
    EXPECT_EQ(model.graphics_object_list[0], object);
    EXPECT_EQ(model.model->GetSceneObjectIDs()[0], model.graphics_objects[0].id);
    EXPECT_EQ(fixture.scene.GetKindListCount(6), 2u);
    EXPECT_EQ(object->model_id, model.id);
    EXPECT_EQ(object->model, &model);
    EXPECT_EQ(object->settings, &fixture.scene.cull_settings);

    // The callback follows the scene's settings as they are at draw time.
    qzcamera camera = PreRenderCamera();
    EXPECT_TRUE(object->PrepareDraw(nullptr, object->parts[0].patch, camera, 2));
    object->parts[0].interior = 1;
    // The object holds the address of the scene's settings, so a change made after its creation
    // takes effect at the next PrepareDraw. With the part marked interior, pass 2 now refuses it.
    fixture.scene.cull_settings.ShadowSkipInterior = true;
    EXPECT_FALSE(object->PrepareDraw(nullptr, object->parts[0].patch, camera, 2));

    // A node without a geometry keeps its own name; a null node makes nothing.
    journalnode bare(fixture.journal, "bare");
    const int32_t bareId = fixture.scene.AddGraphicsObject(&bare, nullptr, qzmatrix4d(), 0, true, model);
    ASSERT_GE(bareId, 0);
    EXPECT_EQ(fixture.scene.FindObject(bareId)->name, qzstring_u8("bare"));
    EXPECT_EQ(fixture.scene.AddGraphicsObject(nullptr, nullptr, qzmatrix4d(), 0, true, model), -1);
    fixture.scene.RemoveObject(bareId);
    // Back to the two model objects: the null node added nothing and bare's object is gone.
    EXPECT_EQ(fixture.scene.graphics_objects.count, 2u);
}
