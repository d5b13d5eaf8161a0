/*
 * Exercises the photo sphere marker from construction to removal. The first tests work on a marker
 * directly: its bounds, the conditions under which Cull refuses it, and the size that DrawCustom
 * writes into the shader's uniform buffer. The last two go through the scenery bridge, which
 * creates markers in the scene, stores each pointer in its photo sphere and later removes the
 * objects by id. The scene's current view id, compared with the marker's sphere index at cull
 * time, links the two halves.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object_billboard.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzscenery_testing.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
qzcamera MarkerCamera(double x = 0.0)
{
    return qztest_camera::Perspective(qzvector3d{x, 0.0, 0.0}, qzvector3d{1.0, 0.0, 0.0});
}

// Reads one float back from the shader's uniform buffer, at the uniform's byte offset plus 4 bytes
// per component. The offsets exist only once a description with a computed layout has been set on
// the shader. Copying the bytes avoids reading the buffer through a float pointer.
float MarkerUniformAt(qzxglshader& shader, uint32_t uniform, uint32_t component)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[uniform] + 4 * component, 4);
    return value;
}
} // namespace

TEST(qzscene_object_billboard, ConstructionPlacesTheMarkerAndMakesItsQuad)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzscene_object_billboard marker(nullptr, qztexture_ref(), {5.0, 6.0, 7.0}, {0.15, 0.15, 0.15}, 2);
    EXPECT_EQ(marker.name, qzstring_u8("billboard"));
    EXPECT_EQ(marker.kind_flags, 64u | qzscene_object::kSelfDrawnBlended);
    qzvector3d boxMin;
    qzvector3d boxMax;
    marker.GetWorldBox(boxMin, boxMax);
    EXPECT_EQ(boxMin.x, 5.0);
    // The box starts at the marker's position and reaches one size further, 7.0 + 0.15 = 7.15,
    // while the sphere below is centred on the position itself.
    EXPECT_NEAR(boxMax.z, 7.15, 1e-12);
    qzvector3d centre;
    double radius = 0.0;
    marker.GetWorldSphere(centre, radius);
    EXPECT_EQ(centre.y, 6.0);
    EXPECT_EQ(radius, 0.15);
}

TEST(qzscene_object_billboard, HiddenOnlyInTheViewFromItsOwnPhotoSphere)
{
    qzscene scene(nullptr);
    qzcamera camera = MarkerCamera();

    const struct
    {
        int32_t sphere;
        int32_t view;
        // A marker is hidden when its sphere equals the view, but -1 stands for no sphere: the
        // pair -1, -1 matches and is still drawn. The pair 0, 0 shows that index 0 counts as a
        // real sphere.
        bool drawn;
    } cases[] = {{3, 3, false}, {3, 4, true}, {3, -1, true}, {-1, -1, true}, {0, 0, false}};

    for (const auto& c : cases)
    {
        qzscene_object_billboard marker(&scene, qztexture_ref(), {10.0, 0.0, 0.0}, {0.15, 0.15, 0.15}, c.sphere);
        scene.current_view_id = c.view;
        // Fresh lists for each case, so the blended count can only be 0 or 1 and has to agree with
        // what Cull returned.
        qzscene_drawlists lists;
        lists.Init();
        EXPECT_EQ(marker.Cull(camera, camera, false, false, 0.0, &lists, 8), c.drawn) << c.sphere << " " << c.view;
        EXPECT_EQ(lists.kinds[8].blended.entries.count, c.drawn ? 1u : 0u);
    }
}

TEST(qzscene_object_billboard, TransparentMarkerIsCulled)
{
    qzcamera camera = MarkerCamera();
    qzscene_object_billboard marker(nullptr, qztexture_ref(), {10.0, 0.0, 0.0}, {0.15, 0.15, 0.15}, -1);
    // The cut-off for the alpha value lies between 0.004 and 0.005; just below it the marker is
    // dropped before any drawing.
    marker.color.w = 0.004;
    EXPECT_FALSE(marker.Cull(camera, camera, true, false, 0.0, nullptr, 8));
    marker.color.w = 0.005;
    EXPECT_TRUE(marker.Cull(camera, camera, true, false, 0.0, nullptr, 8));
}

TEST(qzscene_object_billboard, WorldSizeGrowsWithDistanceSoTheScreenSizeStays)
{
    qzscene_object_billboard marker(nullptr, qztexture_ref(), {0.0, 0.0, 0.0}, {0.15, 0.3, 0.15}, -1);
    // The layout has to be computed before the description is handed to the shader, because
    // MarkerUniformAt finds its values through the resulting offsets.
    qzxglshader_description description;
    marker.shader.DescribeInterface(description);
    description.ComputeLayout();
    marker.shader.SetDescription(description);
    qzrenderer_state ctx(qzstring_u8("global"));
    const qzcamera near = MarkerCamera(-10.0);
    marker.DrawCustom(&ctx, near, marker.transform, nullptr, 0, qzrenderer_pipelinestate{}, qzxgltexture_set{});
    const float nearWidth = MarkerUniformAt(marker.shader, 1, 0);
    const float nearHeight = MarkerUniformAt(marker.shader, 1, 1);
    // World width is distance times size times the tangent of a quarter of window_width. The
    // camera stands at x = -10 and the marker at the origin, so the distance is 10.
    EXPECT_NEAR(nearWidth, 10.0 * 0.15 * std::tan(near.window_width * 0.25), 1e-5);
    // The height follows size.y, and 0.3 is twice 0.15.
    EXPECT_NEAR(nearHeight, 2.0 * nearWidth, 1e-5);
    const qzcamera far = MarkerCamera(-20.0);
    marker.DrawCustom(&ctx, far, marker.transform, nullptr, 0, qzrenderer_pipelinestate{}, qzxgltexture_set{});
    // At distance 20 the world width doubles, which cancels the perspective shrinking and leaves
    // the width on screen unchanged.
    EXPECT_NEAR(MarkerUniformAt(marker.shader, 1, 0), 2.0f * nearWidth, 1e-5);
    EXPECT_FLOAT_EQ(MarkerUniformAt(marker.shader, 2, 3), 1.0f);
}

TEST(qzscene_object_billboard, MissingTextureDrawsNoMarker)
{
    qztest_recordingrenderer renderer;
    // With the recording renderer current, a marker that was drawn would leave an entry in draws,
    // so the empty list below means that the missing texture stopped it.
    qztest_currentrenderer current(&renderer);
    qzscene_object_billboard marker(nullptr, qztexture_ref(), {10.0, 0.0, 0.0}, {0.15, 0.15, 0.15}, -1);
    qzrenderer_state ctx(qzstring_u8("global"));
    marker.DrawCustom(&ctx, MarkerCamera(), marker.transform, nullptr, 0, qzrenderer_pipelinestate{},
                      qzxgltexture_set{});
    EXPECT_TRUE(renderer.draws.empty());
}

TEST(qzscene_object_billboard, SceneryBridgeStoresEachMarkerInItsSphere)
{
    qzscene scene(nullptr);
    // The bridge is not handed the scene, yet its markers are expected to land in this one, so the
    // scene has to exist before the first marker is added.
    qzscene_sceneryscene bridge;
    photo_sphere first;
    first.index = 0;
    photo_sphere second;
    second.index = 1;
    const int32_t a = bridge.AddPhotoMarker(first, qztexture_ref(), {1.0, 2.0, 3.0});
    const int32_t b = bridge.AddPhotoMarker(second, qztexture_ref(), {4.0, 5.0, 6.0});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(first.marker_object, scene.FindObject(a));
    EXPECT_EQ(second.marker_object, scene.FindObject(b));
    ASSERT_NE(second.marker_object, nullptr);
    EXPECT_EQ(second.marker_object->photo_sphere_index, 1);
    EXPECT_EQ(second.marker_object->size.x, 0.15);
    EXPECT_EQ(second.marker_object->scene, &scene);
    qzlist<int32_t> ids;
    ids.PushBack(a);
    ids.PushBack(b);
    // Clearing takes the object ids, not the spheres, and both markers must then be gone from the
    // scene's lookup.
    bridge.ClearScenery(ids);
    EXPECT_EQ(scene.FindObject(a), nullptr);
    EXPECT_EQ(scene.FindObject(b), nullptr);
}

TEST(qzscene_object_billboard, PhotoSceneryLoadedThroughTheBridgeGetsOneMarkerPerSphere)
{
    qzscenery_testing::objects_field field;
    qzscene scene(nullptr);
    qzscene_sceneryscene bridge;
    // Loading reaches the scene through this globally set pointer, so the bridge has to be in
    // place before Load runs.
    qzscenery_scene::Set(&bridge);
    // Two spheres share one texture but differ in position, so a marker placed for the wrong
    // sphere shows up in the x = -5 check below.
    const qzscenery* scenery = field.Load("<[int32][photoscene][0]\n"
                                          "<[string8][sphere][]<[qzvector3d][viewposition][1 2 1.7]>"
                                          "<[string8][textures][pano]><[int32][tilex][2]><[int32][tiley][1]>>\n"
                                          "<[string8][sphere][]<[qzvector3d][viewposition][-5 6 2]>"
                                          "<[string8][textures][pano]><[int32][tilex][2]><[int32][tiley][1]>>\n"
                                          ">\n");
    ASSERT_NE(scenery, nullptr);
    ASSERT_EQ(scenery->photo_spheres.count, 2u);
    std::vector<int32_t> markers;
    for (uint64_t i = 0; i < scenery->photo_spheres.count; ++i)
    {
        const qzscene_object_billboard* marker = scenery->photo_spheres[i].marker_object;
        ASSERT_NE(marker, nullptr) << i;
        EXPECT_EQ(marker->photo_sphere_index, scenery->photo_spheres[i].index);
        EXPECT_EQ(scene.FindObject(marker->id), marker);
        // The ids are copied out now because, after clearing, the lookup by id is what proves that
        // the markers are gone.
        markers.push_back(marker->id);
    }
    EXPECT_EQ(scenery->photo_spheres[1].marker_object->world_bounds.centre.x, -5.0);
    bridge.ClearScenery(scenery->GetObjectIds());
    for (const int32_t id : markers)
    {
        EXPECT_EQ(scene.FindObject(id), nullptr);
    }
    // Puts the field's own scene back, since the global pointer would otherwise still refer to the
    // local bridge after this test ends.
    qzscenery_scene::Set(&field.scene);
}
