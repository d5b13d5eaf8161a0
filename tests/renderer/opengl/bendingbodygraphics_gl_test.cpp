/*
 * Draws a bending node's strip before and after its second body is turned and compares where the
 * green pixels lie. The strip is written to a file and loaded back, given to the node, and its
 * renderer meshes are made before the first picture. Draw then repeats the view pass by hand for
 * the node's current pose, with shadow inputs that leave the strip lit, and GreenRows reduces each
 * picture to one height per column. The level picture has to be taken first, because the turn
 * stays in the node once its message is handled.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "file/qz2file.h"
#include "graphics/bodies/bendingbodygraphics.h"
#include "renderer/opengl/graphicsnode_gltesting.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/draw/qzscene_renderpatchlist.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "sim/qzsim_loadmodel.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/qztexture_testing.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using graphicsnode_gltesting::AddMaterial;
using graphicsnode_gltesting::AddPatch;
using graphicsnode_gltesting::AddVertex;
using graphicsnode_gltesting::ConstantTexture;
using graphicsnode_gltesting::vertex;

// A bending node's mesh drawn the way the scene's view pass draws them, on llvmpipe: a camera at the origin looks
// along +x at a level green strip 2 m ahead that runs along y, the axis the bending profile follows.
namespace
{
constexpr int32_t kBendingTargetSide = 32; // pixels; the view is 2 m across, 16 pixels a metre
constexpr double kStripX = 2.0;            // m
constexpr double kStripHalfSpan = 0.8;     // m, along y
// The strip is 0.1 m high in all, 1.6 pixels, so each column it crosses has at least one pixel
// centre inside it.
constexpr double kStripHalfWidth = 0.05;   // m, along z

// A green strip of 16 quads along y (so the profile has vertices to bend), facing the camera.
void WriteStripFile(const qztest_tempfolder& folder)
{
    // The material below names this bitmap without a folder, so it is written beside the mesh
    // file. Every vertex has the texture coordinates (0.5, 0.5), so one colour is enough.
    qztest_tempfolder::Write(folder.File("strip_color.bmp"),
                             qztexture_testing::MakeBmp(2, 2, 24,
                                                        [](int32_t, int32_t) {
                                                            return std::array<uint8_t, 4>{0, 255, 0, 255};
                                                        }));
    qzxglscene scene;
    AddMaterial(scene, "strip", "strip_color.bmp");
    qzxglpatch& strip = AddPatch(scene, "strip", 0);
    constexpr uint32_t kCells = 16;
    for (uint32_t i = 0; i <= kCells; ++i)
    {
        // Runs from y = 0.8 down to −0.8 in steps of 0.1 m. Each step adds the lower vertex and
        // then the upper one, so even indices lie on the lower edge and odd ones on the upper.
        const double y = kStripHalfSpan - 2.0 * kStripHalfSpan * double(i) / double(kCells);
        AddVertex(strip, {kStripX, y, -kStripHalfWidth});
        AddVertex(strip, {kStripX, y, kStripHalfWidth});
    }
    for (uint32_t i = 0; i < kCells; ++i)
    {
        const uint32_t a = 2 * i;
        // Two triangles a quad; the first quad gives 0, 2, 3 and 0, 3, 1. Both wind so that their
        // face normal points along −x, towards the camera, as the normals stored by AddVertex do.
        for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1})
        {
            strip.index_list.PushBack(k);
        }
    }
    // The face count is a field of its own beside the index list and must agree with it: 32
    // triangles for 96 indices.
    strip.num_faces = 2 * kCells;
    const qz2file saver{};
    // ASSERT needs a function that returns void, and a failure leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE(saver.SaveFile(qztexture_testing::ToPath(folder.File("strip.qzb")),
                               qztyped_pointer{&qztype::Get<qzxglscene>(), &scene}));
    scene.Destroy();
}

// Shadow maps that shadow nothing, so the lit surfaces show their sunlit colour.
struct bendingshadow
{
    // Makes the map, the lookup texture and the matrix, and puts both textures in the set that
    // Draw takes. The set is given plain pointers to textures held by this object, so the object
    // has to outlive each Draw that uses them.
    bool Build(qzrenderer_opengl& renderer)
    {
        if (!map.Create(nullptr, "bending_shadow_map", 4, 4, 1, qzrenderer_framebuffer::kDepthAttachment, 23, 3, false,
                        false, false, false))
        {
            return false;
        }
        qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!renderer.gl_RenderPassBegin(ctx, &map, 0, false, true, false, none, map.viewport, "bending_shadow"))
        {
            return false;
        }
        // Nothing is drawn between the pass's begin and end, so no caster enters the map.
        renderer.gl_RenderPassEnd(ctx);
        renderer.gl_CommandBufferEnd(ctx, 0);
        lookup = ConstantTexture(renderer, "bending_shadow_lookup", 0); // cascade 0 at every depth
        qzmatrix4d middle;
        // With the diagonal at zero and 0.5 as the translation, every position lands on the same
        // point: (2, −0.5, 0.05) and (2, 0.5, −0.05) both become (0.5, 0.5, 0.5), the middle of
        // the map. The bent strip therefore gets the same shadow lookup as the level one.
        for (int i : {0, 5, 10})
        {
            middle.m[i] = 0.0;
        }
        middle.m[12] = 0.5;
        middle.m[13] = 0.5;
        middle.m[14] = 0.5;
        const double offset = 0.000001;
        renderer.SetShadowMaps(renderer.GetGlobalState(), &middle, 1, 100.0, 100.0, 0.0, &offset, 4);
        textures.Add(uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_map_array"))), map.GetColorTexture());
        textures.Add(uint32_t(qzrenderer::GetTextureIndex(qzstringhash("shadowmap_lookup"))), lookup.get());
        return map.GetColorTexture() != nullptr;
    }

    qzrenderer_framebuffer map;
    std::unique_ptr<qztexture> lookup;
    qzxgltexture_set textures;
};

// The node's geometries drawn in the colour pass at the node's current pose and fade, blended over black.
std::vector<uint8_t> Draw(qzrenderer_opengl& renderer, bendingbodygraphics& node, const qzxgltexture_set& passTextures)
{
    qzcamera camera = qztest_camera::Orthographic(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0);
    qzrenderer_state* state = renderer.GetGlobalState();
    state->light0_exposure = qzvector3d{40000.0, 1.0, 0.025};
    state->light0_contrast_factor = 0.0;
    // The light's direction equals the strip's normal, (−1, 0, 0), so the strip is lit head on.
    state->SetLight0(qzvector3d{-1.0, 0.0, 0.0}, qzvector4d(0.0, 0.0, 0.0, 1.0), qzvector4d(0.6, 0.6, 0.6, 1.0),
                     qzvector4d(0.4, 0.4, 0.4, 1.0), camera.view);
    // Must run before GetTransform is read for the entries below, so that the second picture
    // follows the pose set since the first.
    node.UpdateTransform();

    // Owns the mesh objects that the draw entries point to. They have to live until the list is
    // drawn, and holding them by unique_ptr keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<qzscene_object_mesh>> objects;
    qzscene_drawlist list;
    qzlist<qzxglgeometry_base*> geometries;
    node.CollectGeometries(geometries);
    for (qzxglgeometry_base* base : geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        if (!node.IsGeometryVisible(geometry, qzcamera_insideview{}))
        {
            continue;
        }
        objects.push_back(std::make_unique<qzscene_object_mesh>(geometry, qzmatrix4d(), 0, false,
                                                                qzscene_object::kPartsByPatch, false));
        qzscene_drawentry& entry = *list.entries.EmplaceBack();
        entry.object = objects.back().get();
        // One entry for each geometry is enough, because AddPatch gives a geometry a single patch.
        entry.patch = &geometry->patch_list[0];
        entry.pass_keys = entry.patch->shader_ids;
        qzmatrix4d::Multiply(node.GetTransform(), geometry->matrix, entry.transform);
    }
    // Comes after the loop, when the entries are complete and no more will be added.
    list.BuildIndex();

    qzrenderer_framebuffer target;
    // EXPECT is used here because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(target.Create(nullptr, "bending_target", kBendingTargetSide, kBendingTargetSide, 1, 0, 2, 0, true,
                              false, false, false));
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, black, target.viewport, "bending"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    qzrenderer_pipelinestate drawState;
    // The strip is the only thing drawn over the cleared target, so it needs no depth test.
    drawState.depth_test_disabled = 1;
    drawState.depth_write_disabled = 1;
    drawState.blend = qzrenderer_blendstate::Alpha();
    helper_RenderPatchList(ctx, list, camera, 0, passTextures, drawState);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);

    int32_t width = kBendingTargetSide;
    int32_t height = kBendingTargetSide;
    qzlist<uint8_t> pixels;
    // The pixels are read only after the command buffer has ended. A full picture is 32 x 32 x 4 =
    // 4096 bytes.
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// Mean row of the green pixels of each column (-1 where there are none).
std::vector<double> GreenRows(const std::vector<uint8_t>& pixels)
{
    std::vector<double> rows(kBendingTargetSide, -1.0);
    for (int32_t column = 0; column < kBendingTargetSide; ++column)
    {
        double sum = 0.0;
        int count = 0;
        for (int32_t row = 0; row < kBendingTargetSide; ++row)
        {
            // Four bytes a pixel, row by row: row 16, column 4 starts at (16 * 32 + 4) * 4 = 2064.
            const uint64_t at = uint64_t(row * kBendingTargetSide + column) * 4;
            // The size check turns a short or empty readback into columns without green instead of
            // a read past the end. Requiring little red as well keeps white or grey pixels out.
            if (at + 3 < pixels.size() && pixels[at + 1] > 40 && pixels[at] < 20)
            {
                sum += row;
                ++count;
            }
        }
        // The mean may fall between rows: green in rows 15 and 16 gives 15.5. Since −1 is no
        // possible row, it can mark an empty column.
        rows[size_t(column)] = count > 0 ? sum / count : -1.0;
    }
    return rows;
}
} // namespace

// With the second body turned by 0.2 rad about x the profile lifts the strip by h (y − 1)(y − 2), h = −sin 0.2:
// 0.75 m at y = −0.5 against 0.15 m at y = 0.5, so the strip is drawn tilted where the unbent one lies level.
TEST(bendingbodygraphics, TurnedSecondBodyDisplacesTheDrawnTip)
{
    // The test's body is a lambda, so a failed ASSERT leaves the lambda and control returns to the
    // helper that supplied the renderer.
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("bendingbodygraphics_gl_test");
            WriteStripFile(folder);
            qzxglscene scene;
            ASSERT_TRUE(qzsim::LoadObjectGeometry(qzstring::ConstructFromChars(1024, folder.File("strip.qzb").c_str()),
                                                  scene, false));
            ASSERT_EQ(scene.geometries.GetCount(), 1u);
            bendingbodygraphics node;
            // Ties the node's orientation to the message sent with id 4 below.
            node.m_OrientationID1.id = 4;
            // The node needs its geometry before AfterLoading and SetUp run, and these come before
            // the renderer meshes are made, so that the shader checked below is the one for this
            // node.
            node.GetGeometries().PushBack(scene.geometries[0]);
            node.AfterLoading();
            node.SetUp(qzstring());
            auto* geometry = static_cast<qzxglgeometry*>(scene.geometries[0]);
            qzxglpatch_CreateRendererMeshes(renderer, renderer.GetSharedObject(), geometry->patch_list,
                                            geometry->GetName(), false, false, false);
            ASSERT_NE(geometry->patch_list[0].shaders[0], nullptr);
            // Without this check a shader that failed to build would show up only as missing green
            // pixels.
            ASSERT_NE(geometry->patch_list[0].shaders[0]->GetProgram().GetRecord(), nullptr)
                << "the node's shader did not build";
            bendingshadow shadow;
            ASSERT_TRUE(shadow.Build(renderer));

            const std::vector<double> level = GreenRows(Draw(renderer, node, shadow.textures));
            const double turn = 0.2;
            // A quaternion in the order w, x, y, z holds half the angle: a turn of 0.2 rad about x
            // is about (0.995, 0.0998, 0, 0).
            const double wxyz[4] = {std::cos(turn / 2.0), std::sin(turn / 2.0), 0.0, 0.0};
            ASSERT_TRUE(node.HandleMessage({4, wxyz, sizeof(wxyz)}));
            const std::vector<double> bent = GreenRows(Draw(renderer, node, shadow.textures));

            // 16 pixels a metre: the strip spans columns 3 to 28 and is under a pixel high unbent.
            double largest = 0.0;
            int drawn = 0;
            // Leaves out columns 3 and 28, where the strip ends.
            for (int32_t column = 4; column < 28; ++column)
            {
                // Stops at an empty column, because its −1 would otherwise be taken for a height
                // in the comparisons below.
                ASSERT_GE(level[size_t(column)], 0.0) << "column " << column;
                EXPECT_NEAR(level[size_t(column)], level[4], 1.0) << "column " << column;
                // At y = −0.8 the lift is 5.04 * 0.199, about 1 m, which is half the picture's
                // height, so the bent strip can reach the border. A column without green is
                // therefore passed over and not counted as a failure.
                if (bent[size_t(column)] >= 0.0)
                {
                    ++drawn;
                    largest = std::max(largest, std::abs(bent[size_t(column)] - level[size_t(column)]));
                }
            }
            // Tells a bent picture with no strip in it from one whose strip did not move; largest
            // would be 0 in both.
            EXPECT_GT(drawn, 0);
            // Eight pixels are 0.5 m. At y = 0 the lift is 2 * 0.199 = 0.40 m, 6.4 pixels, so only
            // the part of the strip at negative y can pass this limit.
            EXPECT_GT(largest, 8.0); // the tip at y = −0.5 and beyond moves 12 pixels and more
            // The node draws the scene's own geometry, so the scene may be destroyed only after
            // the last Draw.
            scene.Destroy();
        });
}
