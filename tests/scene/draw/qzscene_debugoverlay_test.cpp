/*
 * Draws the scene's debug views through a renderer that records instead of drawing, then checks
 * the recorded vertices, colours, matrices, pipeline states and order. Most tests fill the scene
 * of an overlayview, call Overlay with the bits of the wanted views and pick the draws of the
 * vertex-colour shader out of the record. The triangle tests call DrawDebugTriangles directly, and
 * one test goes through the scene's whole Draw to see where the overlay comes. Physics lines come
 * from the debug drawer behind qzdebugdraw::Get(), which physicslines fills and switches off
 * again.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzdebugdraw.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The debug views of a view, drawn through the recording renderer.
namespace qzscene_debugoverlay_testing
{
using draw_record = qztest_nullrenderer::draw_record;
using qzscene_testing::boxprobe;

// Draw runs the overlay only with this bit; the bit of a single view is not enough, as the test of
// the whole Draw shows.
constexpr uint64_t kOverlay = qzscene_passmask::kDebugOverlay;

// A scene drawn into one render state, with a camera at the origin looking along +x.
struct overlayview
{
    // The members exist before this body runs, so the scene is constructed while this renderer is
    // not yet the current one.
    overlayview() { qzrenderer::SetCurrent(&renderer); }

    ~overlayview()
    {
        qzrenderer::SetCurrent(nullptr);
        // Pointers to objects the scene does not own: the collision test puts a local object in
        // this list, and that object is already gone when the view is destroyed. The list is
        // emptied so that the scene's own destruction does not meet it.
        scene.graphics_objects.Clear();
        for (const qzlist<qzscene_object*>& list : scene.kind_lists)
        {
            // Takes the first entry until none is left, because RemoveObject shortens the list
            // being walked. The loop ends only as long as RemoveObject really takes the object out
            // of this list.
            while (list.count != 0)
            {
                scene.RemoveObject(list.data[0]->id);
            }
        }
    }

    void Overlay(uint64_t mask) { scene.DrawDebugOverlay(&ctx, camera, scene.lights, mask, 0); }

    // The draws of the overlay's vertex-colour shader.
    std::vector<draw_record> OverlayDraws() const
    {
        // Told apart by the shader's address, not its name. The records are copies, so they stay
        // valid when a test clears the renderer's list.
        std::vector<draw_record> draws;
        for (const draw_record& draw : renderer.draws)
        {
            if (draw.shader == &scene.shader_vcolor)
            {
                draws.push_back(draw);
            }
        }
        return draws;
    }

    // Declared first and therefore destroyed last: the state and the scene go while the renderer
    // still exists.
    qztest_recordingrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{nullptr};
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
};

// One collision mesh of count triangles: triangle i has the points 3i, 3i + 1 and 3i + 2, (i, 0, 0), (i, 1, 0)
// and (i, 0, 1).
void FillMesh(qzxglmesh& mesh, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x = float(i);
        mesh.point_list.PushBack(qzvector3f{x, 0.0f, 0.0f});
        mesh.point_list.PushBack(qzvector3f{x, 1.0f, 0.0f});
        mesh.point_list.PushBack(qzvector3f{x, 0.0f, 1.0f});
        for (uint32_t k = 0; k < 3; ++k)
        {
            mesh.face_indices_list.PushBack(3 * i + k);
        }
    }
}

// Writes only the translation and relies on a new matrix being the identity.
qzmatrix4d OverlayTranslation(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void ExpectSameMatrix(const qzmatrix4d& a, const qzmatrix4d& b)
{
    EXPECT_TRUE(qzmatrix4d::IsEqual(a, b, 1e-9));
}

// Compares blending, culling and the two depth switches only; states that differ elsewhere still
// count as the same.
bool SameSwitches(const qzrenderer_pipelinestate& a, const qzrenderer_pipelinestate& b)
{
    return a.blend.blend_enabled == b.blend.blend_enabled && a.cull_mode == b.cull_mode &&
           a.depth_test_disabled == b.depth_test_disabled && a.depth_write_disabled == b.depth_write_disabled;
}

// The physics debug lines of one recorded step, presented as the frame step does; switched off again at the end.
struct physicslines
{
    // The lines are added while recording is on. PresentFrame comes after recording has ended and
    // makes them the step that the overlay draws.
    physicslines()
    {
        qzdebugdraw& draw = qzdebugdraw::Get();
        draw.SetOn(true);
        draw.SetRecording(true);
        qzdebugdraw_Line({1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, qzdebugdraw_colour{1.0f, 0.0f, 0.0f, 1.0f});
        qzdebugdraw_Line({7.0, 8.0, 9.0}, {1.0, 1.0, 1.0}, qzdebugdraw_colour{0.0f, 0.0f, 1.0f, 1.0f});
        draw.SetRecording(false);
        draw.PresentFrame(true);
    }

    // The drawer is shared by all who call Get(), so lines left on here would turn up in the draws
    // of later tests.
    ~physicslines()
    {
        qzdebugdraw& draw = qzdebugdraw::Get();
        draw.SetOn(false);
        draw.PresentFrame(false);
    }
};

TEST(qzscene, DebugOverlayBitAloneOnlyCullsIntoTheDebugLists)
{
    overlayview v;
    auto* box = new boxprobe({1.0, -1.0, -1.0}, {3.0, 1.0, 1.0}); // the scene deletes it
    ASSERT_GE(v.scene.AddObject(0, box), 0);
    // The box lies in front of the camera, so it passes culling. It must land in the debug lists
    // alone and leave the main lists empty, and without the bit of a view nothing may be drawn or
    // any pipeline state set.
    v.Overlay(kOverlay | qzscene_passmask::kKindLists);
    EXPECT_EQ(v.scene.debug_drawlists.kinds[0].opaque.entries.count, 1u);
    EXPECT_EQ(v.scene.main_drawlists.kinds[0].opaque.entries.count, 0u);
    EXPECT_TRUE(v.renderer.draws.empty());
    EXPECT_TRUE(v.renderer.draw_states.empty());
    EXPECT_EQ(v.renderer.CountCalls("gl_StencilEnable"), 0);
    // The photo-scenery views have nothing to draw without photo spheres.
    v.Overlay(kOverlay | qzscene_passmask::kDebugPhotoCollision | qzscene_passmask::kDebugPhotoSphereWire);
    EXPECT_TRUE(v.renderer.draws.empty());
}

TEST(qzscene, DrawRunsTheDebugOverlayLastWhenItsBitIsSet)
{
    physicslines lines;
    for (const bool overlay : {false, true})
    {
        SCOPED_TRACE(overlay);
        overlayview v;
        // The view's bit is set in both rounds, so the overlay bit alone decides whether the lines
        // appear.
        const uint64_t views = qzscene_passmask::kDebugPhysicsLines;
        v.scene.Draw(&v.ctx, v.camera, qzscene_passmask::kMainView | views | (overlay ? kOverlay : 0), 0.0, 0.02,
                     qzscene_viewinfo());
        const std::vector<std::string>& markers = v.renderer.markers;
        const auto begin = std::find(markers.begin(), markers.end(), "qzscene debugoverlay begin");
        ASSERT_EQ(begin != markers.end(), overlay);
        EXPECT_EQ(v.OverlayDraws().size(), overlay ? 1u : 0u);
        if (overlay)
        {
            // Both iterators point into the same list of markers, so the smaller one is the
            // earlier event: the overlay begins after the scene's own drawing has ended.
            EXPECT_LT(std::find(markers.begin(), markers.end(), "qzscene render drawscene end"), begin);
            EXPECT_EQ(markers.end() - begin, 3) << "the overlay's two markers, then the end of the draw";
        }
    }
}

TEST(qzscene, DebugOverlayDrawsThePhysicsLinesOfTheLastStepWhileDebugDrawingIsOn)
{
    physicslines lines;
    overlayview v;
    v.Overlay(kOverlay | qzscene_passmask::kDebugPhysicsLines);
    const std::vector<draw_record> draws = v.OverlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].shader_name, "simple_vcolor");
    EXPECT_EQ(draws[0].primitive, 0) << "lines";
    // Both lines share one draw: points 0 and 1 are the first line, 2 and 3 the second.
    ASSERT_EQ(draws[0].points.size(), 4u);
    EXPECT_EQ(draws[0].points[1].position[0], 4.0f);
    EXPECT_EQ(draws[0].points[2].attribute2[2], 1.0f) << "the second line is blue";
    EXPECT_EQ(draws[0].points[3].position[3], 1.0f);
    // The lines are given in world coordinates, so the model-view matrix is the camera's view with
    // no object transform in it.
    ExpectSameMatrix(draws[0].modelview, v.camera.view);
    // Depth-tested lines, then the depth test off for the views drawn over them.
    ASSERT_EQ(v.renderer.draw_states.size(), 2u);
    EXPECT_TRUE(SameSwitches(v.renderer.draw_states[0], qzscene_drawstates::kOpaque));
    EXPECT_EQ(v.renderer.draw_states[1].depth_test_disabled, 1);
    EXPECT_EQ(v.renderer.draw_states[1].depth_write_disabled, 0);

    // The recorded lines are still there; the switch alone must keep them from being drawn. The
    // old draws are cleared first so that they are not counted again.
    qzdebugdraw::Get().SetOn(false);
    v.renderer.draws.clear();
    v.Overlay(kOverlay | qzscene_passmask::kDebugPhysicsLines);
    EXPECT_TRUE(v.OverlayDraws().empty());
}

TEST(qzscene, DebugTrianglesFlushBeyond8192VerticesInTheirShadedColours)
{
    overlayview v;
    qzxglmesh mesh;
    // 3000 triangles make 9000 vertices, more than one batch holds.
    FillMesh(mesh, 3000);
    const qzmatrix4d transform = OverlayTranslation(100.0, 0.0, 0.0);
    v.scene.DrawDebugTriangles(&v.ctx, mesh, transform, OverlayTranslation(0.0, 0.0, 10.0), v.camera,
                               v.scene.shader_vcolor, v.scene.debug_line_vertices);
    const std::vector<draw_record> draws = v.OverlayDraws();
    ASSERT_EQ(draws.size(), 2u);
    // 8193 is 3 × 2731, so the batch ends with a whole triangle and the second one begins with
    // triangle 2731. The remaining 807 vertices are 269 triangles.
    EXPECT_EQ(draws[0].points.size(), 8193u) << "the vertex beyond 8192 triggers the first batch";
    EXPECT_EQ(draws[1].points.size(), 9000u - 8193u);
    for (const draw_record& draw : draws)
    {
        EXPECT_EQ(draw.primitive, 1) << "triangles";
        ExpectSameMatrix(draw.modelview, qzscene::ComputeModelview(v.camera, transform));
    }
    // Triangles 9 and 10 stand on either side of the point where the shade starts again, 0.95 and
    // then 0.5. Triangle 2730 is the last of the first batch; its third point is vertex 8192.
    for (uint32_t i : {0u, 1u, 9u, 10u, 2730u})
    {
        SCOPED_TRACE(i);
        const qzrenderer_vertex1& p = draws[0].points[3 * i + 2];
        EXPECT_EQ(p.attribute2[0], 1.0f);
        EXPECT_FLOAT_EQ(p.attribute2[1], float(0.5 + 0.05 * (i % 10)));
        EXPECT_EQ(p.attribute2[2], 0.0f);
        EXPECT_EQ(p.attribute2[3], 1.0f);
        // The extra matrix moves the points; the object transform goes to the model-view.
        EXPECT_EQ(p.position[0], float(i));
        // The third point has z = 1 in the mesh, and the extra matrix adds 10.
        EXPECT_EQ(p.position[2], 11.0f);
    }
    // Once for the whole call, although it made two draws.
    EXPECT_EQ(v.renderer.CountCalls("gl_StencilEnable"), 1);
    EXPECT_TRUE(SameSwitches(v.renderer.draw_states.back(), qzscene_drawstates::kOpaque));
}

TEST(qzscene, DebugTrianglesSkipEmptyMeshesAndTrianglesOfMissingPoints)
{
    overlayview v;
    qzxglmesh empty;
    v.scene.DrawDebugTriangles(&v.ctx, empty, qzmatrix4d(), qzmatrix4d(), v.camera, v.scene.shader_vcolor,
                               v.scene.debug_line_vertices);
    qzxglmesh pointsOnly;
    pointsOnly.point_list.PushBack(qzvector3f{});
    v.scene.DrawDebugTriangles(&v.ctx, pointsOnly, qzmatrix4d(), qzmatrix4d(), v.camera, v.scene.shader_vcolor,
                               v.scene.debug_line_vertices);
    // Both meshes lack indices, one of them also points. The call has to return before it touches
    // the renderer, so not even a state change is recorded.
    EXPECT_TRUE(v.renderer.GetCalls().empty());

    qzxglmesh damaged;
    FillMesh(damaged, 3);
    // Three triangles have the points 0 to 8, and index 4 is the second corner of triangle 1. That
    // triangle has to be dropped as a whole, which leaves two triangles with 6 points.
    damaged.face_indices_list[4] = 1000;   // the second triangle names a point the mesh lacks
    damaged.face_indices_list.PushBack(0); // and a trailing index without its triangle
    v.scene.DrawDebugTriangles(&v.ctx, damaged, qzmatrix4d(), qzmatrix4d(), v.camera, v.scene.shader_vcolor,
                               v.scene.debug_line_vertices);
    const std::vector<draw_record> draws = v.OverlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].points.size(), 6u);
    EXPECT_EQ(draws[0].points[3].position[0], 2.0f) << "the third triangle follows the first";
    // The shade goes by the triangle's number in the mesh and not by how many were drawn: triangle
    // 2 gets 0.5 + 0.05 × 2 = 0.6.
    EXPECT_FLOAT_EQ(draws[0].points[3].attribute2[1], 0.6f) << "and keeps its own shade";
}

TEST(qzscene, CollisionViewShadesKindList3AndTheVisualNodeObjects)
{
    overlayview v;
    // Kind list 3: one mesh object in front of the camera, one without a collision mesh, one without geometry.
    std::unique_ptr<qzxglgeometry> withMesh = qzscene_testing::MakeGeometry("with_mesh", {{5.0, 0.0, 0.0}});
    FillMesh(withMesh->mesh_collision, 2);
    std::unique_ptr<qzxglgeometry> withoutMesh = qzscene_testing::MakeGeometry("without_mesh", {{5.0, 0.0, 0.0}});
    auto* meshObject = new qzscene_testing::probeobject(withMesh.get());
    meshObject->transform = OverlayTranslation(0.0, 3.0, 0.0);
    ASSERT_GE(v.scene.AddObject(3, meshObject), 0);
    ASSERT_GE(v.scene.AddObject(3, new qzscene_testing::probeobject(withoutMesh.get())), 0);
    // An object without geometry: the view must pass over it, not fail on it.
    ASSERT_GE(v.scene.AddObject(3, new boxprobe({4.0, -1.0, -1.0}, {6.0, 1.0, 1.0}, 8)), 0);

    // A visual-node object: its geometry's own matrix moves the mesh points, its transform places them.
    std::unique_ptr<qzxglgeometry> nodeGeometry = qzscene_testing::MakeGeometry("node", {{0.0, 0.0, 0.0}});
    FillMesh(nodeGeometry->mesh_collision, 1);
    nodeGeometry->matrix = OverlayTranslation(0.0, 0.0, 20.0);
    qzgraphics node;
    const qzmatrix4d nodeTransform = OverlayTranslation(5.0, 0.0, 0.0);
    qzscene_object_graphics nodeObject(qzstring_u8("node"), &node, nodeGeometry.get(), nodeTransform, true, {}, 1,
                                       false, nullptr, &v.scene.cull_settings);
    // Put into the list directly and not through AddObject, so the object stays the test's own.
    v.scene.graphics_objects.PushBack(&nodeObject);

    v.Overlay(kOverlay | qzscene_passmask::kDebugCollisionMeshes);
    const std::vector<draw_record> draws = v.OverlayDraws();
    // Of the four objects only two have both a geometry and collision triangles: the first in kind
    // list 3 and the node object. Each gets a draw of its own, kind list 3 first.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].points.size(), 6u);
    ExpectSameMatrix(draws[0].modelview, qzscene::ComputeModelview(v.camera, meshObject->transform));
    EXPECT_EQ(draws[0].points[3].position[0], 1.0f) << "identity as the extra matrix";
    ASSERT_EQ(draws[1].points.size(), 3u);
    ExpectSameMatrix(draws[1].modelview, qzscene::ComputeModelview(v.camera, nodeTransform));
    // The third mesh point has z = 1, and the geometry's own matrix adds 20. The object's shift of
    // 5 along x must appear in the model-view matrix only.
    EXPECT_EQ(draws[1].points[2].position[2], 21.0f);
}

TEST(qzscene, WorldBoxViewDrawsYellowEdgesKindListByKindList)
{
    overlayview v;
    // One box per kind list, at x = 10 + list, two in list 4; list 7 stays empty and draws nothing.
    for (const int32_t list : {0, 3, 4, 4, 5, 6, 9})
    {
        const double x = 10.0 + list;
        ASSERT_GE(v.scene.AddObject(list, new boxprobe({x, -1.0, -2.0}, {x + 0.5, 1.0, 2.0})), 0);
    }
    v.Overlay(kOverlay | qzscene_passmask::kDebugWorldBoxes);
    const std::vector<draw_record> draws = v.OverlayDraws();
    // The order in which the view goes through the kind lists, which is neither that of their
    // numbers nor that in which the boxes were added. Seven boxes give six draws, as the two in
    // list 4 share one.
    const std::vector<int32_t> expectedOrder = {3, 4, 9, 6, 5, 0};
    ASSERT_EQ(draws.size(), expectedOrder.size());
    for (size_t d = 0; d < draws.size(); ++d)
    {
        const int32_t list = expectedOrder[d];
        SCOPED_TRACE(list);
        const std::vector<qzrenderer_vertex1>& points = draws[d].points;
        // A box has twelve edges of two points each, so 24 points, and 48 for the two boxes of
        // list 4.
        EXPECT_EQ(points.size(), list == 4 ? 48u : 24u);
        EXPECT_EQ(draws[d].primitive, 0);
        ExpectSameMatrix(draws[d].modelview, v.camera.view);
        // Start values beyond any box, so the first point replaces them all.
        float lo[3] = {1e9f, 1e9f, 1e9f};
        float hi[3] = {-1e9f, -1e9f, -1e9f};
        double length = 0.0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(points[i].attribute2[0], 1.0f);
            EXPECT_EQ(points[i].attribute2[1], 1.0f);
            EXPECT_EQ(points[i].attribute2[2], 0.0f);
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], points[i].position[k]);
                hi[k] = std::max(hi[k], points[i].position[k]);
            }
            // Each odd point ends an edge that the point before it began. Stopping at 24 keeps the
            // second box of list 4 out of the sum.
            if (i % 2 == 1 && i < 24)
            {
                const float* a = points[i - 1].position;
                const float* b = points[i].position;
                // The edges run along the axes, so the sum of the absolute differences is the
                // length of the edge. A missing edge or a diagonal would change the total of 4 ×
                // 6.5 = 26.
                length += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            }
        }
        EXPECT_EQ(lo[0], float(10 + list));
        EXPECT_EQ(hi[0], float(10 + list) + 0.5f);
        EXPECT_EQ(lo[2], -2.0f);
        EXPECT_EQ(hi[1], 1.0f);
        EXPECT_DOUBLE_EQ(length, 4.0 * (0.5 + 2.0 + 4.0)) << "the twelve edges, four along each axis";
    }
}

TEST(qzscene, ContactPointViewMarksTheFirstGroupsContactPointsInGreen)
{
    overlayview v;
    qzscenemodel* flying = new qzscenemodel(&v.scene, qzstring_u8("flying"));
    flying->model = new qzmodel();
    flying->model->GetInformation().m_ContactPoints.PushBack(qzvector4d{1.0, 0.0, 0.0, 0.05});
    flying->model->GetInformation().m_ContactPoints.PushBack(qzvector4d{0.0, 0.0, -1.0, 0.05});
    // Turned 90° about z and standing at (10, 20, 30): the model's x axis points along world y.
    flying->state.position = qzvector3d{10.0, 20.0, 30.0};
    // The real part comes first. Half the angle is 45°, and both its cosine and its sine are √0.5.
    flying->state.orientation = qzquaterniond{std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
    qzscenemodel* bare = new qzscenemodel(&v.scene, qzstring_u8("bare")); // no model: an empty list
    qzscenemodel* other = new qzscenemodel(&v.scene, qzstring_u8("other"));
    other->model = new qzmodel();
    other->model->GetInformation().m_ContactPoints.PushBack(qzvector4d{});
    for (qzscenemodel* m : {flying, bare, other})
    {
        v.scene.AddSceneModel(m, 0, 0, 0, 0);
    }
    v.scene.physics_groups[0].PushBack(flying);
    v.scene.physics_groups[0].PushBack(bare);
    v.scene.physics_groups[1].PushBack(other); // not in the first group: not drawn

    v.Overlay(kOverlay | qzscene_passmask::kDebugContactPoints);
    const std::vector<draw_record> draws = v.OverlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<qzrenderer_vertex1>& points = draws[0].points;
    ASSERT_EQ(points.size(), 4u);
    // Each contact point gives a line from the point to 0.1 below it in world z. The model point
    // (1, 0, 0) turns into (0, 1, 0) and with the position becomes (10, 21, 30); (0, 0, -1) lies
    // on the axis of the turn and becomes (10, 20, 29).
    const float expected[4][3] = {
        {10.0f, 21.0f, 30.0f}, {10.0f, 21.0f, 29.9f}, {10.0f, 20.0f, 29.0f}, {10.0f, 20.0f, 28.9f}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(points[i].position[k], expected[i][k], 1e-5);
        }
        EXPECT_EQ(points[i].attribute2[0], 0.0f);
        EXPECT_EQ(points[i].attribute2[1], 1.0f);
    }
    ExpectSameMatrix(draws[0].modelview, v.camera.view);
    ASSERT_FALSE(v.renderer.draw_states.empty());
    // With the depth test off the marks show even where the model would cover them, and with depth
    // writes off they leave the depth buffer as it was.
    EXPECT_EQ(v.renderer.draw_states.back().depth_test_disabled, 1);
    EXPECT_EQ(v.renderer.draw_states.back().depth_write_disabled, 1);
    // The model without contact points counts too: it is visited like the other but produces no
    // draw.
    EXPECT_EQ(v.renderer.CountCalls("gl_StencilEnable"), 2) << "once for each model of the group";
    // The test has to do this itself: the destructor of overlayview empties only graphics_objects
    // and the kind lists.
    for (qzscenemodel* m : {flying, bare, other})
    {
        v.scene.RemoveSceneModel(m);
    }
}
} // namespace qzscene_debugoverlay_testing
