#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "file/qz2file.h"
#include "graphics/rotors/propellergraphics.h"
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

// A propeller node's sharp blade and disc drawn the way the scene's view pass draws them, on llvmpipe: a camera at
// the origin looks along +x at the propeller, whose shaft is the view axis, 2 m ahead.
namespace
{
constexpr int32_t kPropellerTargetSide = 32; // pixels; the view is 2 m across, 16 pixels a metre
constexpr double kShaftX = 2.0;              // m
constexpr double kPropellerRadius = 0.6;     // m
// The blade is 0.12 m high, 0.96 pixels either side of the shaft, so it covers the centres of
// pixel rows 15 and 16 and no others.
constexpr double kBladeHalfWidth = 0.06;     // m

// A white disc of 32 segments about the shaft and a green blade across it, 0.2 m nearer; both face the camera
// (counter-clockwise as it sees them: its right is −y, its up +z).
void WritePropellerFile(const qztest_tempfolder& folder)
{
    // Each bitmap is a single flat colour, so the result doesn't depend on where a vertex samples
    // it.
    const auto colour = [](uint8_t r, uint8_t g, uint8_t b)
    {
        return qztexture_testing::MakeBmp(2, 2, 24,
                                          [=](int32_t, int32_t) {
                                              return std::array<uint8_t, 4>{r, g, b, 255};
                                          });
    };
    qztest_tempfolder::Write(folder.File("disc_color.bmp"), colour(255, 255, 255));
    qztest_tempfolder::Write(folder.File("blade_color.bmp"), colour(0, 255, 0));
    qzxglscene scene;
    AddMaterial(scene, "blade", "blade_color.bmp");
    AddMaterial(scene, "disc", "disc_color.bmp");

    // The blade goes in before the disc: the test takes the loaded geometry 0 as the blade and
    // geometry 1 as the disc.
    qzxglpatch& blade = AddPatch(scene, "blade", 0);
    const double h = kBladeHalfWidth;
    // The camera's right is −y, so the corners run lower left, lower right, upper right, upper
    // left.
    for (const auto& [y, z] :
         {std::pair{kPropellerRadius, -h}, {-kPropellerRadius, -h}, {-kPropellerRadius, h}, {kPropellerRadius, h}})
    {
        AddVertex(blade, {kShaftX - 0.2, y, z});
    }
    // Two triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
    // corners.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        blade.index_list.PushBack(i);
    }
    // The face count is set by hand and has to agree with the indices: 6 indices / 3 = 2.
    blade.num_faces = 2;

    qzxglpatch& disc = AddPatch(scene, "disc", 1);
    constexpr uint32_t kSegments = 32;
    AddVertex(disc, {kShaftX, 0.0, 0.0});
    // The rim takes 33 vertices, at indices 1 to 33, because the last repeats the first one's
    // position at a full turn. The final triangle (0, 32, 33) therefore closes the disc without
    // wrapping its index.
    for (uint32_t i = 0; i <= kSegments; ++i)
    {
        const double a = 2.0 * std::numbers::pi * double(i) / double(kSegments);
        // The minus sign on y starts the rim at the camera's right; a quarter turn later it is at
        // the top, which makes the fan counter-clockwise in the picture.
        AddVertex(disc, {kShaftX, -kPropellerRadius * std::cos(a), kPropellerRadius * std::sin(a)});
    }
    for (uint32_t i = 1; i <= kSegments; ++i)
    {
        for (uint32_t k : {0u, i, i + 1})
        {
            disc.index_list.PushBack(k);
        }
    }
    disc.num_faces = kSegments;
    const qz2file saver{};
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to
    // return void.
    ASSERT_TRUE(saver.SaveFile(qztexture_testing::ToPath(folder.File("propeller.qzb")),
                               qztyped_pointer{&qztype::Get<qzxglscene>(), &scene}));
    scene.Destroy();
}

// Shadow maps that shadow nothing, so the lit surfaces show their sunlit colour.
struct propellershadow
{
    // Fills the depth map and the lookup texture, sets the shadow state on the renderer's global
    // state and registers both textures under the shader's names. Returns false when the map or
    // its render pass can't be made, and the caller must not draw then.
    bool Build(qzrenderer_opengl& renderer)
    {
        if (!map.Create(nullptr, "propeller_shadow_map", 4, 4, 1, qzrenderer_framebuffer::kDepthAttachment, 23, 3,
                        false, false, false, false))
        {
            return false;
        }
        qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Nothing is drawn between the begin and the end of this pass, so no caster ever gets into
        // the map.
        if (!renderer.gl_RenderPassBegin(ctx, &map, 0, false, true, false, none, map.viewport, "propeller_shadow"))
        {
            return false;
        }
        renderer.gl_RenderPassEnd(ctx);
        renderer.gl_CommandBufferEnd(ctx, 0);
        lookup = ConstantTexture(renderer, "propeller_shadow_lookup", 0); // cascade 0 at every depth
        // With the diagonal scale at 0 and the translation at 0.5, any world point lands on (0.5,
        // 0.5, 0.5): x = 0 · px + 0.5, and likewise for y and z. Every surface thus reads the same
        // spot in the middle of the map, and 4 × 4 texels are enough. This counts on a new matrix
        // having zeros off its diagonal.
        qzmatrix4d middle;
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

    // The set is given plain pointers to the map's texture and the lookup, so this object has to
    // outlive the draws that use it. Members are destroyed in reverse order, so the set goes
    // before the textures it refers to.
    qzrenderer_framebuffer map;
    std::unique_ptr<qztexture> lookup;
    qzxgltexture_set textures;
};

// The node's geometries drawn in the colour pass at the node's current pose and fade, blended over black.
std::vector<uint8_t> DrawPropeller(qzrenderer_opengl& renderer, propellergraphics& node,
                                   const qzxgltexture_set& passTextures)
{
    // The projection is orthographic, so the blade at 1.8 m and the disc at 2 m have the same
    // scale and one metre is 16 pixels for both.
    qzcamera camera = qztest_camera::Orthographic(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0);
    qzrenderer_state* state = renderer.GetGlobalState();
    state->light0_exposure = qzvector3d{40000.0, 1.0, 0.025};
    state->light0_contrast_factor = 0.0;
    // The light lies along the view axis, square to the blade and disc, and its colours are grey.
    // A white surface therefore stays neutral, which the test's comparison of the channels relies
    // on.
    state->SetLight0(qzvector3d{-1.0, 0.0, 0.0}, qzvector4d(0.0, 0.0, 0.0, 1.0), qzvector4d(0.6, 0.6, 0.6, 1.0),
                     qzvector4d(0.4, 0.4, 0.4, 1.0), camera.view);
    // Comes before GetTransform is read below, so that the entries get the pose that follows from
    // the latest messages.
    node.UpdateTransform();

    // Owns the objects while the draw list holds plain pointers to them. Growing the vector moves
    // the unique_ptrs but not the objects, so earlier entries stay valid; it has to live until the
    // list has been rendered.
    std::vector<std::unique_ptr<qzscene_object_mesh>> objects;
    qzscene_drawlist list;
    qzlist<qzxglgeometry_base*> geometries;
    node.CollectGeometries(geometries);
    for (qzxglgeometry_base* base : geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        // The node itself decides what is shown; a hidden geometry gets no entry at all, and that
        // is how the disc is missing from the resting image.
        if (!node.IsGeometryVisible(geometry, qzcamera_insideview{}))
        {
            continue;
        }
        objects.push_back(std::make_unique<qzscene_object_mesh>(geometry, qzmatrix4d(), 0, false,
                                                                qzscene_object::kPartsByPatch, false));
        qzscene_drawentry& entry = *list.entries.EmplaceBack();
        entry.object = objects.back().get();
        entry.patch = &geometry->patch_list[0];
        entry.pass_keys = entry.patch->shader_ids;
        // The geometry's own matrix is applied first, then the node's transform.
        qzmatrix4d::Multiply(node.GetTransform(), geometry->matrix, entry.transform);
    }
    // Built once all entries are in and before the list is rendered.
    list.BuildIndex();

    qzrenderer_framebuffer target;
    // EXPECT is used in this function because ASSERT can't be used where a value is returned; a
    // failure is recorded and the code runs on.
    EXPECT_TRUE(target.Create(nullptr, "propeller_target", kPropellerTargetSide, kPropellerTargetSide, 1, 0, 2, 0, true,
                              false, false, false));
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, black, target.viewport, "propeller"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    qzrenderer_pipelinestate drawState;
    // Depth is neither tested nor written, so the nearer blade doesn't hide the disc by distance;
    // where they overlap, draw order and alpha blending settle the colour.
    drawState.depth_test_disabled = 1;
    drawState.depth_write_disabled = 1;
    drawState.blend = qzrenderer_blendstate::Alpha();
    helper_RenderPatchList(ctx, list, camera, 0, passTextures, drawState);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);

    int32_t width = kPropellerTargetSide;
    int32_t height = kPropellerTargetSide;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// Returns red, green and blue and leaves out alpha. Column 16 of row 10 starts at byte (10 · 32 +
// 16) · 4 = 1344. An empty or short read-back records a failure and gives black, so the dark
// checks can't pass unnoticed. The column must lie in 0 to 31, as the check covers only the buffer
// as a whole.
std::array<int, 3> ImagePixel(const std::vector<uint8_t>& pixels, int32_t column, int32_t row)
{
    const uint64_t at = uint64_t(row * kPropellerTargetSide + column) * 4;
    if (at + 3 >= pixels.size())
    {
        ADD_FAILURE() << "no pixel " << column << "," << row;
        return {0, 0, 0};
    }
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}
} // namespace

// At speed the disc covers the propeller's circle (off the blade, inside the radius: lit white; outside: black);
// at rest the sharp blade is drawn and the disc is not.
TEST(propellergraphics, DiscCoversTheCircleAtSpeedAndOnlyTheBladeShowsAtRest)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("propellergraphics_gl_test");
            WritePropellerFile(folder);
            qzxglscene scene;
            ASSERT_TRUE(qzsim::LoadObjectGeometry(
                qzstring::ConstructFromChars(1024, folder.File("propeller.qzb").c_str()), scene, false));
            ASSERT_EQ(scene.geometries.GetCount(), 2u);
            propellergraphics node;
            // The two ids are arbitrary but must differ and match those sent below: 1 carries the
            // angle, 2 the rotation speed.
            node.m_AngleID.id = 1;
            node.m_RotationSpeedID.id = 2;
            node.m_Pivot = {kShaftX, 0.0, 0.0};
            node.m_Radius = kPropellerRadius;
            node.GetGeometries().PushBack(scene.geometries[0]);
            node.m_GeometryDisk.PushBack(scene.geometries[1]);
            node.AfterLoading();
            node.SetUp(qzstring());
            for (qzxglgeometry_base* base : scene.geometries)
            {
                auto* geometry = static_cast<qzxglgeometry*>(base);
                qzxglpatch_CreateRendererMeshes(renderer, renderer.GetSharedObject(), geometry->patch_list,
                                                geometry->GetName(), false, false, false);
                // Checked first because the next line reads through this pointer.
                ASSERT_NE(geometry->patch_list[0].shaders[0], nullptr);
                ASSERT_NE(geometry->patch_list[0].shaders[0]->GetProgram().GetRecord(), nullptr)
                    << "the node's shader did not build";
            }
            propellershadow shadow;
            ASSERT_TRUE(shadow.Build(renderer));

            // 16 pixels a metre from the middle: column 16 and rows 10 and 21 lie 0.34 m above and below the shaft,
            // on the disc and off the level blade; column 21 lies 0.34 m to the side, on the blade.
            const auto send = [&node](uint32_t id, double value) { node.HandleMessage({id, &value, sizeof(value)}); };
            // Angle 0 leaves the blade level, as it was modelled. Only the speed is sent again
            // before the second image, so any difference between the two comes from the speed.
            send(1, 0.0);
            send(2, 200.0);
            const std::vector<uint8_t> running = DrawPropeller(renderer, node, shadow.textures);
            send(2, 0.0);
            const std::vector<uint8_t> resting = DrawPropeller(renderer, node, shadow.textures);

            // The pixel centres 10.5 and 21.5 are both 5.5 pixels from the middle at 16, so the
            // pair gives the same check whether the image's rows run from the top or the bottom.
            for (int32_t row : {10, 21})
            {
                const auto disc = ImagePixel(running, 16, row);
                // A loose lower bound: it asks that the disc is clearly lit, without fixing its
                // fade or exact brightness.
                EXPECT_GT(disc[0], 40) << "row " << row;
                EXPECT_NEAR(disc[0], disc[1], 3) << "row " << row; // white, lit
                EXPECT_NEAR(disc[2], disc[1], 3) << "row " << row;
                const auto still = ImagePixel(resting, 16, row);
                EXPECT_LT(still[0] + still[1] + still[2], 6) << "row " << row; // the disc is not drawn
            }
            for (const auto& pixels : {running, resting})
            {
                const auto corner = ImagePixel(pixels, 2, 2); // 0.86 m out on both axes: beyond the circle
                EXPECT_LT(corner[0] + corner[1] + corner[2], 6);
            }
            // This pixel's centre is 5.5 pixels to the side, within the 9.6 of the radius, and 0.5
            // off the shaft's height, within the blade's 0.96. Green alone shows that the blade's
            // texture is seen, not the white disc.
            const auto blade = ImagePixel(resting, 21, 16);
            EXPECT_GT(blade[1], 40);
            EXPECT_LT(blade[0], 10);
            EXPECT_LT(blade[2], 10);
            // Left until after the last draw, because the node's lists and the drawn objects refer
            // to this scene's geometries.
            scene.Destroy();
        });
}
