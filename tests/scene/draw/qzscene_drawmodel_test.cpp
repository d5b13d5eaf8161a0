/*
 * Draws one scene model through a recording renderer and checks which patches come out, in which
 * order and with which blend state and colour mask. The modelview fixture sets up renderer, scene,
 * model and probe objects; DrawSceneModel reaches a probe's DrawCustom, which appends the patch's
 * name, the state and the current mask to a shared log. Opaque patches are expected by shader key,
 * then the blended ones from far to near, once for coverage and once for colour. Further tests
 * cover the choice of parts by model and the ambient colour passed to the render context.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// One scene model drawn alone, through the recording renderer: which parts draw, in which order and state.
namespace qzscene_drawmodel_testing
{
// A visual-node object that records each of its draws: its parts draw themselves, so no mesh is needed.
class partprobe : public qzscene_object_graphics
{
public:
    struct drawn
    {
        std::string part; // the object's name and the patch's index
        qzrenderer_pipelinestate state;
        std::array<bool, 4> mask; // the colour mask at the draw
    };

    // Keeps a reference to the log, so the log must outlive the probe. modelId decides which
    // model's draw the part belongs to.
    partprobe(const char* objectName, qzgraphics& graphicsNode, qzxglgeometry& objectGeometry,
              const qzmatrix4d& placement, int32_t modelId, std::vector<drawn>& log)
        : qzscene_object_graphics(qzstring_u8::ConstructFromCString(objectName), &graphicsNode, &objectGeometry,
                                  placement, true, Always(), modelId, false, nullptr, nullptr)
        , m_Log(log)
    {
    }

    // Without a renderer the logged mask stays all true, as DrawCustom has nothing to read it
    // from.
    void Watch(const qztest_nullrenderer& renderer) { m_Renderer = &renderer; }

    bool HasCustomDraw() const override { return true; }

    // Finds the patch by address, so it must be the element in the geometry's own list and not a
    // copy; for a foreign pointer the search would end with the list's count as the index. The
    // second patch of "far" is logged as "far.1".
    void DrawCustom(qzrenderer_state*, const qzcamera&, const qzmatrix4d&, qzxglpatch* patch, int32_t passIndex,
                    const qzrenderer_pipelinestate& state, const qzxgltexture_set&) override
    {
        EXPECT_EQ(passIndex, 1);
        uint64_t index = 0;
        while (index < geometry->patch_list.count && &geometry->patch_list[index] != patch)
        {
            ++index;
        }
        drawn entry;
        entry.part = std::string(name.GetData(), name.GetLength()) + "." + std::to_string(index);
        entry.state = state;
        entry.mask = {true, true, true, true};
        // The last mask the renderer recorded is the one in force. An empty record means that none
        // was set, so all four channels count as open.
        if (m_Renderer != nullptr && !m_Renderer->color_masks.empty())
        {
            entry.mask = m_Renderer->color_masks.back();
        }
        m_Log.push_back(entry);
    }

private:
    // Accepts whatever patch and view it gets, so a part missing from the log was dropped by the
    // scene's own selection and not by this callback.
    static visibilitycallback Always()
    {
        return [](qzscene_object_graphics&, qzxglpatch*, const qzcamera&, int32_t) { return true; };
    }

    std::vector<drawn>& m_Log;
    const qztest_nullrenderer* m_Renderer = nullptr;
};

// A geometry of cube patches: each opaque or blended, with or without a pass-1 shader of a given sort key.
struct partgeometry
{
    // The key takes effect only together with shader; without it the recipe's value is ignored.
    struct patchrecipe
    {
        bool blended;
        bool shader;
        uint32_t key;
    };

    explicit partgeometry(std::initializer_list<patchrecipe> recipes)
    {
        geometry.name = "parts";
        for (const patchrecipe& recipe : recipes)
        {
            qzxglpatch patch = qzscene_testing::MakePatch();
            patch.transparent = recipe.blended ? 1 : 0;
            if (recipe.shader)
            {
                // Owned by the patch; without a built program the scene's shader check lets it pass.
                patch.shaders[1] = new qzscene_testing::programshader("part", {}, {}, false);
                patch.shader_ids[1] = recipe.key;
            }
            geometry.patch_list.PushBack(std::move(patch));
        }
    }

    qzxglgeometry geometry;
};

qzmatrix4d ModelPartTranslation(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Compares the blend factors, culling and depth switches alone; a difference in another field of
// the state goes unnoticed.
bool SameBlendAndSwitches(const qzrenderer_pipelinestate& a, const qzrenderer_pipelinestate& b)
{
    return a.blend.blend_enabled == b.blend.blend_enabled && a.blend.source_color == b.blend.source_color &&
           a.blend.destination_color == b.blend.destination_color && a.blend.source_alpha == b.blend.source_alpha &&
           a.blend.destination_alpha == b.blend.destination_alpha && a.cull_mode == b.cull_mode &&
           a.depth_test_disabled == b.depth_test_disabled && a.depth_write_disabled == b.depth_write_disabled;
}

// A scene with one model, looking along +x from the origin.
struct modelview
{
    modelview()
    {
        // The renderer is made current before the model is created and stays so until the
        // destructor has removed the model.
        qzrenderer::SetCurrent(&renderer);
        model = new qzscenemodel(&scene, qzstring_u8("own"));
        scene.AddSceneModel(model, 0, 0, 0, 0);
    }

    ~modelview()
    {
        // Runs before the members are destroyed, so the model leaves the scene while the objects
        // its list points to still exist.
        scene.RemoveSceneModel(model);
        qzrenderer::SetCurrent(nullptr);
    }

    // The objects vector owns the probes. Each sits in its own allocation, so the raw pointers in
    // the model's list and the returned reference stay valid when the vector grows.
    partprobe& Add(const char* objectName, qzxglgeometry& geometry, const qzmatrix4d& transform, int32_t modelId)
    {
        objects.push_back(std::make_unique<partprobe>(objectName, node, geometry, transform, modelId, log));
        objects.back()->Watch(renderer);
        model->graphics_object_list.PushBack(objects.back().get());
        return *objects.back();
    }

    qztest_recordingrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    qzscenemodel* model = nullptr;
    qzgraphics node;
    std::vector<std::unique_ptr<partprobe>> objects;
    std::vector<partprobe::drawn> log;
};

// Expected states of the two blended steps: coverage is drawn first with only the alpha channel
// open, then colour with the other three.
const qzrenderer_pipelinestate kCoverage = qzscene_MakeDrawState(1, 0, 1, 0, 1, 1, 2, 0, 1, 0);
const qzrenderer_pipelinestate kColour = qzscene_MakeDrawState(1, 0, 4, 7, 1, 0, 2, 0, 1, 0);

TEST(qzscene, SceneModelDrawsOpaquePartsByShaderThenBlendedPartsFarToNearInTwoSteps)
{
    modelview v;
    // Opaque parts with sort keys 7 and 3, a part without a pass-1 shader, and blended parts at 5 m and 20 m.
    partgeometry near({{false, true, 7}, {true, true, 1}, {false, false, 0}});
    partgeometry far({{true, true, 2}, {false, true, 3}});
    v.Add("near", near.geometry, ModelPartTranslation(5.0, 0.0, 0.0), v.model->id);
    v.Add("far", far.geometry, ModelPartTranslation(20.0, 0.0, 0.0), v.model->id);

    v.scene.DrawSceneModel(&v.ctx, v.model->id, v.camera);
    std::vector<std::string> order;
    for (const partprobe::drawn& d : v.log)
    {
        order.push_back(d.part);
    }
    // Key 3 (far.1) precedes key 7 (near.0), although "near" was added first. near.2 has no pass-1
    // shader and is left out. The blended parts go from 20 m to 5 m, and the pair is drawn for
    // coverage before it repeats for colour, giving 2 + 2 + 2 entries.
    EXPECT_EQ(order, (std::vector<std::string>{"far.1", "near.0", "far.0", "near.1", "far.0", "near.1"}));
    ASSERT_EQ(v.log.size(), 6u);
    const std::array<bool, 4> all = {true, true, true, true};
    const std::array<bool, 4> alphaOnly = {false, false, false, true};
    const std::array<bool, 4> colourOnly = {true, true, true, false};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(SameBlendAndSwitches(v.log[i].state, qzscene_drawstates::kOpaque));
        EXPECT_EQ(v.log[i].mask, all);
    }
    for (size_t i = 2; i < 4; ++i)
    {
        EXPECT_TRUE(SameBlendAndSwitches(v.log[i].state, kCoverage));
        EXPECT_EQ(v.log[i].mask, alphaOnly);
    }
    for (size_t i = 4; i < 6; ++i)
    {
        EXPECT_TRUE(SameBlendAndSwitches(v.log[i].state, kColour));
        EXPECT_EQ(v.log[i].mask, colourOnly);
    }
    ASSERT_FALSE(v.renderer.color_masks.empty());
    // The full mask is set again at the end; otherwise the colour-only mask would carry over to
    // later draws.
    EXPECT_EQ(v.renderer.color_masks.back(), all);
    EXPECT_EQ(v.renderer.markers.front(), "qzscene drawscenemodel begin");
}

TEST(qzscene, SceneModelSkipsOtherModelsPartsButNotPartsOutsideTheView)
{
    modelview v;
    partgeometry parts({{false, true, 1}});
    // Fifty units behind a camera that looks along +x, and still drawn: a part outside the view is
    // not culled on this path.
    v.Add("behind", parts.geometry, ModelPartTranslation(-50.0, 0.0, 0.0), v.model->id);
    v.Add("foreign", parts.geometry, ModelPartTranslation(5.0, 0.0, 0.0), v.model->id + 1); // another model's object
    qzscene_testing::boxprobe notVisualNode({4.0, -1.0, -1.0}, {6.0, 1.0, 1.0}); // neither a node nor a geometry
    v.model->graphics_object_list.PushBack(&notVisualNode);
    v.scene.DrawSceneModel(&v.ctx, v.model->id, v.camera);
    ASSERT_EQ(v.log.size(), 1u);
    EXPECT_EQ(v.log[0].part, "behind.0");

    v.log.clear();
    v.renderer.draw_states.clear();
    for (const int32_t unknown : {v.model->id + 7, -1, 0})
    {
        v.scene.DrawSceneModel(&v.ctx, unknown, v.camera);
    }
    EXPECT_TRUE(v.log.empty());
    EXPECT_TRUE(v.renderer.draw_states.empty());
}

TEST(qzscene, SceneModelWithoutSkyOrPhotoSphereKeepsTheAmbientColour)
{
    modelview v;
    v.scene.ambient_colour = qzvector4d{0.1, 0.2, 0.3, 1.0};
    qzscene_light light;
    light.direction = qzvector3d{0.0, 0.0, 1.0};
    light.diffuse = qzvector4d{0.5, 0.5, 0.5, 1.0};
    v.scene.lights.PushBack(light);
    v.scene.time = 12.5;
    // With neither a sky nor a photo sphere in the scene, the ambient colour and time set above
    // must reach ctx unchanged.
    v.scene.DrawSceneModel(&v.ctx, v.model->id, v.camera);
    EXPECT_EQ(v.scene.ambient_colour.x, 0.1);
    EXPECT_EQ(v.scene.ambient_colour.z, 0.3);
    EXPECT_EQ(v.ctx.light0_exposure.x, 40000.0);
    EXPECT_EQ(v.ctx.time_absolute, 12.5);
    EXPECT_EQ(v.ctx.light0_ambient.y, 0.2) << "light 0 takes the kept colour";
}
} // namespace qzscene_drawmodel_testing
