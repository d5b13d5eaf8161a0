/*
 * Checks the renderer that draws point lights in two passes: spheres with colour writes off inside
 * occlusion queries, then additive flare sprites for the lights that count as visible. Query
 * results reach the flares in a later Draw, so a light fades out over several views instead of at
 * once. The remaining tests follow the renderer inside a scene: when it is kept, how models add
 * and remove light entries, and which pass masks and visibility settings let the lights through.
 */
#include "graphics/values/graphics_pointlight.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_modeltesting.h"
#include "scene/qzscene_pointlighttesting.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using qzscene_pointlighttesting::lightsetup;
using qzscene_pointlighttesting::scriptedquery;

namespace
{
qzcamera CameraAlongX()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 0.1,
                                      1.0e6);
}

// A light node at a place, shining back along -x toward a camera at the origin.
void PlaceLight(graphics_pointlight& node, double x, double y, double z)
{
    // The matrix is reset first, so nothing from an earlier placement stays in it.
    node.m_BodyTransform = qzmatrix4d();
    node.m_BodyTransform.m[12] = x;
    node.m_BodyTransform.m[13] = y;
    node.m_BodyTransform.m[14] = z;
    node.m_X0 = {-1.0, 0.0, 0.0};
}

// Reads one float at a byte offset in the uniform data a draw recorded. If the data is too short
// it returns 0, so a missing uniform shows up as a wrong value and not as a read past the end. The
// copy through memcpy avoids an unaligned float access.
float FloatAt(const qztest_nullrenderer::draw_record& draw, size_t offset)
{
    float value = 0.0f;
    if (draw.uniforms.size() >= offset + sizeof value)
    {
        std::memcpy(&value, draw.uniforms.data() + offset, sizeof value);
    }
    return value;
}

// Names are compared whole, so asking for "point_light" does not also return "point_light_oc"
// draws. The result points into renderer.draws and must not be used once that list is cleared or
// grows.
std::vector<const qztest_nullrenderer::draw_record*> DrawsOf(const qztest_nullrenderer& renderer,
                                                             const std::string& shader)
{
    std::vector<const qztest_nullrenderer::draw_record*> found;
    for (const qztest_nullrenderer::draw_record& draw : renderer.draws)
    {
        if (draw.shader_name == shader)
        {
            found.push_back(&draw);
        }
    }
    return found;
}
} // namespace

TEST(qzscene_pointlightrenderer, SceneKeepsTheRendererOnlyWhenShadersAndSphereLoad)
{
    struct setup
    {
        const char* what;
        bool sphere;
        const char* failingProgram;
        bool kept;
    };

    // One ingredient is taken away per row, so each failure has a single cause. Any one of them is
    // enough for the scene to keep no renderer.
    const setup cases[] = {
        {"everything", true, "", true},
        {"no sphere file", false, "", false},
        {"no sprite shader", true, "point_light", false},
        {"no occlusion shader", true, "point_light_oc", false},
    };
    for (const setup& c : cases)
    {
        SCOPED_TRACE(c.what);
        lightsetup s(true, c.sphere);
        // This has to be set before the scene is made, because the scene constructor already tries
        // to set up the point light renderer.
        s.renderer.failing_program = c.failingProgram;
        qztest_logcapture log;
        qzscene scene(&s.ctx);
        EXPECT_EQ(scene.point_light_renderer != nullptr, c.kept);
        // The message belongs to the missing sphere alone; the two shader failures must not log
        // it.
        EXPECT_EQ(log.Contains("gave no geometry; no point lights"), !c.sphere) << log.GetText();
        if (c.kept)
        {
            EXPECT_GE(scene.point_light_renderer->GetSphereGeometryCount(), 1u);
            const qzscene_skyrenderer::mesh_record* quad = s.renderer.FindMesh("graphics_pl_vb");
            ASSERT_NE(quad, nullptr);
            // Four x, y corners of a unit square centred on the origin, in strip order: top left,
            // bottom left, top right, bottom right.
            EXPECT_EQ(quad->vertices, (std::vector<float>{-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f}));
            EXPECT_EQ(quad->primitive, 2) << "triangle strip";
        }
    }
}

TEST(qzscene_pointlightrenderer, WithoutARendererTheSceneAddsNoLightEntries)
{
    // The second argument withholds the sphere, so no point light renderer can be set up from this
    // setup.
    lightsetup s(true, false);
    qzscene_modeltesting::fakeservices services;
    services.build = [](qzmodel& model) { model.GetVisualNodes().PushBack(new graphics_pointlight()); };
    qzscene_modeldrawentry light;
    light.kind = qzscene_modeldrawentry::kPointLight;
    services.draw_entries = {light};
    qzscene_modeltesting::modelscene scene;
    // This is the condition under test: the model does contain a light node, but there is no
    // renderer to draw it.
    ASSERT_EQ(scene.point_light_renderer, nullptr);
    qzlist<qzstring_path> none;
    qzscenemodel* model =
        scene.LoadModel(qzstring_path("lit"), qzstring_path(), none, none, qzstring_path(), 1.0, 1.0, 1.0, 0, 0, 0, 0);
    ASSERT_NE(model, nullptr);
    scene.AddSceneModel(model, 0, 0, 0, 0);
    EXPECT_EQ(scene.point_lights.count, 0u);
    // The model must not hold ids either, since they would refer to entries the scene never made.
    EXPECT_EQ(model->light_ids.count, 0u);
}

TEST(qzscene_pointlightrenderer, OcclusionPassThenAdditiveFlaresWithoutDepthTest)
{
    lightsetup s;
    qzscene_pointlightrenderer lights;
    ASSERT_TRUE(lights.Init(&s.renderer));
    graphics_pointlight near;
    graphics_pointlight far;
    PlaceLight(near, 10.0, 0.0, 0.0);
    // The two distances fall on either side of the minimum radius: 10 * 2 * 0.001 = 0.02 is raised
    // to the size 0.05, while about 1000.2 * 2 * 0.001 gives roughly 2.0004.
    PlaceLight(far, 1000.0, 20.0, 0.0);
    near.m_Size = 0.05;
    far.m_Size = 0.05;
    qzlist<qzscene_pointlight> list;
    list.EmplaceBack(1, &near);
    list.EmplaceBack(2, &far);
    // Setting up the renderer and the lights made calls of its own. Clearing them here lets the
    // counts below speak for Draw alone.
    s.renderer.ClearCalls();
    qzcamera camera = CameraAlongX();
    lights.Draw(&s.ctx, camera, 2000.0, list);

    // Colour writes off for the queries, on again for the flares.
    ASSERT_EQ(s.renderer.color_masks.size(), 2u);
    EXPECT_EQ(s.renderer.color_masks[0], (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(s.renderer.color_masks[1], (std::array<bool, 4>{true, true, true, true}));
    ASSERT_EQ(s.renderer.render_states.size(), 2u);
    const qzrenderer_pipelinestate& occlusion = s.renderer.render_states[0];
    EXPECT_EQ(occlusion.blend.blend_enabled, 0);
    EXPECT_EQ(occlusion.cull_mode, 2);
    // The depth test stays on so that scenery in front of the sphere makes the query fail. Depth
    // writes are off so that the invisible spheres do not hide anything drawn later.
    EXPECT_EQ(occlusion.depth_test_disabled, 0);
    EXPECT_EQ(occlusion.depth_write_disabled, 1);
    const qzrenderer_pipelinestate& flare = s.renderer.render_states[1];
    EXPECT_EQ(flare.blend.blend_enabled, 1);
    EXPECT_EQ(flare.blend.source_color, 4);
    EXPECT_EQ(flare.blend.destination_color, 1);
    EXPECT_EQ(flare.blend.source_alpha, 1);
    EXPECT_EQ(flare.blend.destination_alpha, 0);
    EXPECT_EQ(flare.cull_mode, 2);
    // The flares ignore depth, because the query results have already decided whether a light
    // shows; a depth test would cut the sprite where it overlaps nearer geometry.
    EXPECT_EQ(flare.depth_test_disabled, 1);
    EXPECT_EQ(flare.depth_write_disabled, 1);

    // One query each, around the sphere drawn at the radius its distance gives (never below the light's size).
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 2);
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryEnd"), 2);
    const auto spheres = DrawsOf(s.renderer, "point_light_oc");
    // At least two, since the sphere may consist of several geometries, each with its own draw.
    // The first draw belongs to the near light and the last to the far one, following the list
    // order.
    ASSERT_GE(spheres.size(), 2u);
    EXPECT_FLOAT_EQ(FloatAt(*spheres.front(), 0), 0.05f);
    const double farDistance = std::sqrt(1000.0 * 1000.0 + 20.0 * 20.0);
    EXPECT_FLOAT_EQ(FloatAt(*spheres.back(), 0), float(farDistance * 2.0 * 0.001));
    // The sphere stands camera-relative at the light.
    EXPECT_NEAR(spheres.front()->modelview.m[14], -10.0, 1e-9);

    // Both flares: the glow texture, the colour and the glow size.
    const auto sprites = DrawsOf(s.renderer, "point_light");
    ASSERT_EQ(sprites.size(), 2u);
    ASSERT_EQ(sprites[0]->textures.size(), 1u);
    EXPECT_EQ(sprites[0]->textures[0].second, list[0].colour_texture.Get());
    // Uniform layout as read here: four floats of colour from byte 0, with alpha at 12, and then
    // the glow size at 16.
    EXPECT_FLOAT_EQ(FloatAt(*sprites[0], 0), float(list[0].colour.x));
    EXPECT_FLOAT_EQ(FloatAt(*sprites[0], 12), 1.0f) << "alpha";
    EXPECT_FLOAT_EQ(FloatAt(*sprites[0], 16), float(list[0].size));
    EXPECT_NEAR(sprites[0]->modelview.m[14], -10.0, 1e-9);
}

TEST(qzscene_pointlightrenderer, NothingHappensWhenNoLightIsInView)
{
    lightsetup s;
    qzscene_pointlightrenderer lights;
    ASSERT_TRUE(lights.Init(&s.renderer));
    graphics_pointlight behind;
    PlaceLight(behind, -10.0, 0.0, 0.0);
    qzlist<qzscene_pointlight> list;
    list.EmplaceBack(1, &behind);
    s.renderer.ClearCalls();
    qzcamera camera = CameraAlongX();
    lights.Draw(&s.ctx, camera, 2000.0, list);
    // Not even a colour mask or render state may be set, so a view without lights costs no
    // renderer calls.
    EXPECT_TRUE(s.renderer.GetCalls().empty());
}

TEST(qzscene_pointlightrenderer, HiddenLightLosesItsFlareWithTheThirdFailedResult)
{
    lightsetup s;
    qzscene_pointlightrenderer lights;
    ASSERT_TRUE(lights.Init(&s.renderer));
    graphics_pointlight node;
    PlaceLight(node, 10.0, 0.0, 0.0);
    qzlist<qzscene_pointlight> list;
    list.EmplaceBack(1, &node);
    // Starting from full visibility makes the number of failures needed a fixed one.
    list[0].visibility = 1.0f;
    auto* query = static_cast<scriptedquery*>(list[0].query.get());
    qzcamera camera = CameraAlongX();
    // The first view has no result yet and keeps 1. Three failures then give 0.5, 0.25 and 0.125,
    // and only the last is below a quarter, so the flare goes in the fourth view.
    const uint8_t flares[] = {1, 1, 1, 0};
    for (int view = 0; view < 4; ++view)
    {
        SCOPED_TRACE(view);
        // Nothing has been issued before the first Draw, so there is no query to answer yet. Later
        // rounds answer the one begun in the round before.
        if (view > 0)
        {
            query->Answer(0);
        }
        // Cleared for each view, so the number of sprite draws belongs to this Draw alone.
        s.renderer.draws.clear();
        lights.Draw(&s.ctx, camera, 2000.0, list);
        EXPECT_EQ(list[0].draw_flare, flares[view]);
        EXPECT_EQ(DrawsOf(s.renderer, "point_light").size(), size_t(flares[view]));
    }
    EXPECT_EQ(list[0].visibility, 0.125f);
    // A query still waiting is not begun again.
    const int begun = s.renderer.CountCalls("gl_QueryBegin");
    // The fourth Draw began a query that nobody has answered, so this Draw must leave it running.
    lights.Draw(&s.ctx, camera, 2000.0, list);
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), begun);
}

TEST(qzscene_pointlightrenderer, SceneDrawsItsLightsWithTheirBitAndCountsThem)
{
    lightsetup s;
    qzscene_modeltesting::fakeservices services;
    services.build = [](qzmodel& model)
    {
        auto* node = new graphics_pointlight();
        PlaceLight(*node, 10.0, 0.0, 0.0);
        model.GetVisualNodes().PushBack(node);
    };
    qzscene_modeldrawentry entry;
    entry.kind = qzscene_modeldrawentry::kPointLight;
    services.draw_entries = {entry};
    qzscene_modeltesting::modelscene scene;
    // The model scene was made without a render context; the renderer is made again for this one.
    ASSERT_TRUE(qzscene_pointlightrenderer::Create(scene)->Init(&s.renderer));
    qzlist<qzstring_path> none;
    qzscenemodel* model =
        scene.LoadModel(qzstring_path("lit"), qzstring_path(), none, none, qzstring_path(), 1.0, 1.0, 1.0, 0, 0, 0, 0);
    ASSERT_NE(model, nullptr);
    scene.AddSceneModel(model, 0, 0, 0, 0);
    ASSERT_EQ(scene.point_lights.count, 1u);
    EXPECT_TRUE(scene.point_lights[0].IsUsable());
    scene.lights.PushBack(qzscene_light{qzvector3d{0.0, 0.0, 1.0}, qzvector4d{0.1, 0.1, 0.1, 1.0}, qzvector4d{}});

    qzcamera camera = CameraAlongX();
    qzscene_viewinfo info;
    // Draws the scene once with the given mask and returns the number of flare sprites. Draws and
    // markers are cleared first, so a marker check after a call sees that call only.
    const auto flares = [&](uint64_t mask)
    {
        s.renderer.draws.clear();
        s.renderer.markers.clear();
        scene.Draw(&s.ctx, camera, mask, 0.0, 0.02, info);
        return DrawsOf(s.renderer, "point_light").size();
    };
    EXPECT_EQ(flares(qzscene_passmask::kMainView & ~qzscene_passmask::kPointLights), 0u);
    // No query has been answered yet, so a new light is shown until results say otherwise.
    EXPECT_EQ(flares(qzscene_passmask::kMainView), 1u);
    EXPECT_NE(std::find(s.renderer.markers.begin(), s.renderer.markers.end(), "qzscene render pointlight begin"),
              s.renderer.markers.end());
    EXPECT_EQ(flares(qzscene_passmask::kCubeMapFace), 0u) << "cube faces draw no lights";

    qztest_logcapture log;
    scene.LogStatistics();
    EXPECT_TRUE(log.Contains("(graphicspl=1)")) << log.GetText();

    // A hidden model's lights are not drawn; removing it removes its entry.
    model->SetVisible(0);
    EXPECT_EQ(flares(qzscene_passmask::kMainView), 0u);
    // Shown again, it waits for its next query result, since hiding marked it occluded.
    model->SetVisible(1);
    // The query begun by the earlier main view is still open. A pass moves visibility halfway to
    // 1, so it reaches at least 0.5 whatever it was before, which is enough for the flare.
    static_cast<scriptedquery*>(scene.point_lights[0].query.get())->Answer(10);
    EXPECT_EQ(flares(qzscene_passmask::kMainView), 1u);
    scene.RemoveSceneModel(model);
    // Removing the model takes its light entry with it, so no entry is left that points at a node
    // of a removed model.
    EXPECT_EQ(scene.point_lights.count, 0u);
    EXPECT_EQ(flares(qzscene_passmask::kMainView), 0u);
}

TEST(qzscene_pointlightrenderer, UnusableEntryIsStillRemovedWithItsModel)
{
    // The sphere loads but the colour texture does not. The renderer therefore exists and the
    // scene adds an entry, unlike the case without a renderer, but that entry can never be drawn.
    lightsetup s(false, true);
    qzscene_modeltesting::fakeservices services;
    services.build = [](qzmodel& model) { model.GetVisualNodes().PushBack(new graphics_pointlight()); };
    qzscene_modeldrawentry entry;
    entry.kind = qzscene_modeldrawentry::kPointLight;
    services.draw_entries = {entry};
    qzscene_modeltesting::modelscene scene;
    ASSERT_TRUE(qzscene_pointlightrenderer::Create(scene)->Init(&s.renderer));
    qzlist<qzstring_path> none;
    qzscenemodel* model =
        scene.LoadModel(qzstring_path("lit"), qzstring_path(), none, none, qzstring_path(), 1.0, 1.0, 1.0, 0, 0, 0, 0);
    ASSERT_NE(model, nullptr);
    scene.AddSceneModel(model, 0, 0, 0, 0);
    ASSERT_EQ(scene.point_lights.count, 1u);
    EXPECT_FALSE(scene.point_lights[0].IsUsable());
    EXPECT_GT(scene.point_lights[0].id, 0);
    // The id links the scene's entry to the model, so even an unusable light needs a valid one for
    // its removal.
    EXPECT_EQ(scene.point_lights[0].id, model->light_ids[0]);
    qzcamera camera = CameraAlongX();
    s.renderer.ClearCalls();
    scene.point_light_renderer->Draw(&s.ctx, camera, 2000.0, scene.point_lights);
    // The unusable light has to be skipped before any pass is set up.
    EXPECT_TRUE(s.renderer.GetCalls().empty());
    scene.RemoveSceneModel(model);
    EXPECT_EQ(scene.point_lights.count, 0u);
}
