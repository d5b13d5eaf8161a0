/*
 * Checks the cirrus sheet and how a scene holds it, first as plain arithmetic and then through a
 * recording renderer. The grid, strip, scroll and modelview tests call the cirrus directly and
 * compare numbers that can be worked out by hand. Tests that load or draw make a cirrussetup
 * first, then read back the meshes, draws, uniforms and render states its renderer recorded. The
 * scene tests hand layer lists to UpdateClouds, look at which cloud slots are filled afterwards,
 * and check what DrawClouds passes on to the renderer.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/qzscene_skytesting.h"
#include "scene/sky/qzscene_cloud_cirrus.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// A working folder with or without the cloud textures (any picture does for the cirrus; the cumulus field's
// sprites are the shipped ones), the sky test renderer current.
struct cirrussetup
{
    // The members are built before this body runs, so the files are copied when the working folder
    // and renderer are already in place. That is early enough, because the tests make their cirrus
    // or scene only after the setup.
    explicit cirrussetup(bool withTexture)
        : folder("qzscene_cloud_cirrus_test")
    {
        if (withTexture)
        {
            qzscene_materialtexturestesting::CopyAsset("texture/sb_oc_color.bmp",
                                                       folder.GetPath() / "clouds" / "cloud_cirrus.bmp");
            for (const char* set : {"set01", "set02"})
            {
                std::error_code error;
                // The copy creates the set folder itself but not its parent, so the bitmap goes
                // into "clouds" first. The error_code overload does not throw; a failed copy shows
                // up later, in a test that needs the sprites.
                std::filesystem::copy(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "clouds" / set,
                                      folder.GetPath() / "clouds" / set, std::filesystem::copy_options::recursive,
                                      error);
            }
        }
    }

    // Declaration order matters: the folder must exist before "here" takes its path, and the
    // renderer before "current" takes its address. Destruction runs backwards, so the context goes
    // first and the folder last.
    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    qzscene_skyrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state ctx{qzstring_u8("global")};
};

// Makes a layer with a horizontal size that depends on its kind: 50 km for cirrus, 60 km for the
// others. The default height of 9000 is relied on further down, where the scene's cirrus must
// report exactly that height.
qzscene_cloudlayer Layer(int32_t kind, double density, double height = 9000.0)
{
    qzscene_cloudlayer layer;
    layer.kind = kind;
    layer.density = density;
    layer.height = height;
    layer.size_x = kind == qzscene_cloudlayer::kCirrus ? 50000.0 : 60000.0;
    layer.size_y = layer.size_x;
    return layer;
}

// Copies a vector into the list type UpdateClouds takes, so that test cases can be written as
// brace lists. The order is kept.
qzlist<qzscene_cloudlayer> LayerList(const std::vector<qzscene_cloudlayer>& layers)
{
    qzlist<qzscene_cloudlayer> list;
    for (const qzscene_cloudlayer& layer : layers)
    {
        list.PushBack(layer);
    }
    return list;
}

// Passed to the UpdateClouds calls as the clouds' place. The cumulus holder must carry its x over
// unchanged, so that comparison is exact.
const qzvector3d kCloudOrigin{4517590.878848932, 0.0, 4487348.40886592};

// The float at a byte offset of a draw's uniform bytes; NaN when they are too short.
float UniformAt(const qztest_nullrenderer::draw_record& draw, size_t offset)
{
    // NaN compares unequal to every number, so a draw with too few uniform bytes fails the
    // expectation instead of passing on a leftover value. Reading offset 24, for instance, needs
    // at least 28 bytes.
    float value = std::numeric_limits<float>::quiet_NaN();
    if (draw.uniforms.size() >= offset + sizeof value)
    {
        // The uniforms are raw bytes, so the float is copied out rather than read through a cast
        // pointer, which would break the aliasing and alignment rules.
        std::memcpy(&value, draw.uniforms.data() + offset, sizeof value);
    }
    return value;
}
} // namespace

// Checks the vertex layout of six floats: east, north, height, two texture coordinates and the
// fade. Fifty vertices span 300 km each way, so neighbours lie 300000 / 49, or about 6122 m,
// apart.
TEST(qzscene_cloud_cirrus, GridIsFiftyByFiftyCurvedWithTheEarthAndFadedToTheInscribedCircle)
{
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    qzscene_cloud_cirrus::BuildGrid(true, vertices, indices);
    ASSERT_EQ(vertices.count, 2500u * 6u);
    // Vertices are stored row by row, the column running fastest. Vertex (49, 49) is number 2499
    // and starts at float 14994, the last six of the 15000.
    const auto vertex = [&](int32_t row, int32_t column) { return &vertices[uint64_t(row * 50 + column) * 6]; };
    // The north-east corner: 150 km out each way, 212 km from the middle, where the ground has dropped 3.53 km.
    const float* corner = vertex(49, 49);
    EXPECT_FLOAT_EQ(corner[0], 150000.0f);
    EXPECT_FLOAT_EQ(corner[1], 150000.0f);
    // The drop fits distance squared over twice an earth radius of 6371 km: 2 x 150000² / 12742000
    // = 3531.6 m.
    EXPECT_NEAR(corner[2], -3531.62f, 0.01f);
    EXPECT_FLOAT_EQ(corner[3], 1.0f);
    EXPECT_FLOAT_EQ(corner[4], 1.0f);
    EXPECT_LT(corner[5], 0.0f) << "the corners lie outside the faded circle";
    const float* southWest = vertex(0, 0);
    EXPECT_FLOAT_EQ(southWest[0], -150000.0f);
    EXPECT_FLOAT_EQ(southWest[1], -150000.0f);
    EXPECT_FLOAT_EQ(southWest[3], 0.0f);
    // Fade 1 at the middle (between the middle vertices, so nearly 1), 0 where the circle meets the edges.
    EXPECT_NEAR(vertex(24, 24)[5], 1.0f, 0.03f);
    // Column 24 lies 3061 m west of the centre line, so this vertex is about 150031 m from the
    // middle, just past the circle. The tolerance covers that small overshoot.
    EXPECT_NEAR(vertex(0, 24)[5], 0.0f, 0.03f);
    EXPECT_FLOAT_EQ(vertex(49, 0)[1], 150000.0f) << "rows run north";
    EXPECT_LT(vertex(24, 24)[2], 0.0f);
    // The vertex is 3061 m off on both axes, 4329 m from the middle, which gives a drop of about
    // 1.5 m. It is therefore below zero but above -2.
    EXPECT_GT(vertex(24, 24)[2], -2.0f) << "the middle stays at the layer's height";
}

// With fifty rows there are 49 strips of 100 indices, and a join follows each strip, the last
// included: 49 x 101 = 4949 with restart and 49 x 102 = 4998 without.
TEST(qzscene_cloud_cirrus, StripsJoinByRestartOrByDegenerateTrianglesOnly)
{
    struct joincase
    {
        bool restart;
        uint64_t count;
        uint64_t joinLength;
    };

    for (const joincase& c : {joincase{true, 4949u, 1u}, joincase{false, 4998u, 2u}})
    {
        SCOPED_TRACE(c.restart);
        qzlist<float> vertices;
        qzlist<uint32_t> indices;
        qzscene_cloud_cirrus::BuildGrid(c.restart, vertices, indices);
        ASSERT_EQ(indices.count, c.count);
        // Distance from one strip's first index to the next one's: 100 indices of its own plus the
        // join, so 101 or 102.
        const uint64_t stride = 100u + c.joinLength;
        for (uint32_t s = 0; s < 49; ++s)
        {
            const uint64_t at = s * stride;
            EXPECT_EQ(indices[at], 50u * s);
            EXPECT_EQ(indices[at + 1], 50u * s + 50u);
            EXPECT_EQ(indices[at + 99], 50u * s + 99u);
            if (c.restart)
            {
                EXPECT_EQ(indices[at + 100], 0xFFFFFFFFu) << "strip " << s;
            }
            else
            {
                // The join repeats the strip's last vertex and then names the first vertex of the
                // next strip. For strip 0 the run is 49, 99, 99, 50, 50, 100, and each of the four
                // triangles across the seam has a repeated corner, so none covers any area.
                EXPECT_EQ(indices[at + 100], 50u * s + 99u) << "strip " << s;
                EXPECT_EQ(indices[at + 101], 50u * s + 50u) << "strip " << s;
            }
        }
        if (c.restart)
        {
            continue;
        }
        // Every triangle of the whole strip either has three different corners inside one row of quads or is
        // degenerate: none reaches across a row, where it would cover the sheet a second time.
        for (uint64_t i = 0; i + 2 < indices.count; ++i)
        {
            const uint32_t a = indices[i], b = indices[i + 1], d = indices[i + 2];
            if (a == b || b == d || a == d)
            {
                continue;
            }
            // Dividing an index by 50 gives its row and the remainder gives its column. A proper
            // triangle must touch exactly two neighbouring rows and two neighbouring columns.
            const uint32_t lowest = std::min({a, b, d}) / 50u;
            const uint32_t highest = std::max({a, b, d}) / 50u;
            EXPECT_EQ(highest, lowest + 1) << "triangle at " << i;
            const uint32_t left = std::min({a % 50u, b % 50u, d % 50u});
            const uint32_t right = std::max({a % 50u, b % 50u, d % 50u});
            EXPECT_EQ(right, left + 1) << "triangle at " << i << " spans columns " << left << " to " << right;
        }
    }
}

// The texture offset is the viewer's position in units of 300 km with whole turns dropped. The
// remainder keeps its sign: -360000 / 300000 = -1.2 becomes -0.2, not 0.8.
TEST(qzscene_cloud_cirrus, ScrollMovesAgainstTheViewerAndWrapsEvery300Kilometres)
{
    struct scrollcase
    {
        const char* what;
        std::vector<std::pair<double, double>> positions;
        double x;
        double y;
    };

    const scrollcase cases[] = {
        {"the first draw starts from (0, 0)", {{75000.0, -30000.0}}, 0.25, -0.1},
        {"300 km in x returns to the start",
         {{10000.0, 20000.0}, {310000.0, 20000.0}},
         10000.0 / 300000.0,
         20000.0 / 300000.0},
        {"negative offsets keep their sign", {{-360000.0, -90000.0}}, -0.2, -0.3},
        {"a long way round", {{0.0, 0.0}, {450000.0, 0.0}, {900000.0, 0.0}}, 0.0, 0.0},
    };
    for (const scrollcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzscene_cloud_cirrus* cirrus = nullptr;
        qzscene_cloud_cirrus::Create(cirrus);
        ASSERT_NE(cirrus, nullptr);
        for (const auto& [x, y] : c.positions)
        {
            cirrus->Scroll(x, y);
        }
        // Compared with a small tolerance because the divisions and the wrapping round. The last
        // position is stored as given, so it is compared exactly.
        EXPECT_NEAR(cirrus->texture_offset.x, c.x, 1e-12);
        EXPECT_NEAR(cirrus->texture_offset.y, c.y, 1e-12);
        EXPECT_EQ(cirrus->last_position.x, c.positions.back().first);
        // Destroy takes the pointer by reference and must leave it null, so the caller holds no
        // dangling cirrus.
        qzscene_cloud_cirrus::Destroy(cirrus);
        EXPECT_EQ(cirrus, nullptr);
    }
}

// The sheet is centred under or over the camera horizontally while its height is absolute. With
// the eye at 120 m and the layer at 9000 m, the sheet is lifted by 8880 m before the view's
// rotation.
TEST(qzscene_cloud_cirrus, ModelviewIsTheViewsRotationAfterALiftToTheLayerAboveTheCamera)
{
    qzscene_cloud_cirrus cirrus;
    cirrus.height = 9000.0;
    const qzvector3d eye{1.0e6, -2.0e6, 120.0};
    const qzcamera camera = qztest_camera::Perspective(eye, qzvector3d{0.6, 0.0, 0.8});
    const qzmatrix4d modelview = cirrus.ComputeModelview(camera);
    // A point of the sheet at (x, y, 0) ends where the world point (eye.x + x, eye.y + y, 9000) is seen.
    const qzvector3d sheet{300.0, -40.0, 0.0};
    const qzvector3d world{eye.x + sheet.x, eye.y + sheet.y, 9000.0};
    for (int32_t row = 0; row < 3; ++row)
    {
        const double* m = modelview.m;
        const double* v = camera.view.m;
        // Matrices are stored column by column, so element (row, column) is m[4 * column + row]
        // and the translation sits in m[12] to m[14]. Leaving out the translation here would hide
        // a wrong lift.
        const double fromSheet = m[row] * sheet.x + m[4 + row] * sheet.y + m[8 + row] * sheet.z + m[12 + row];
        const double fromWorld = v[row] * world.x + v[4 + row] * world.y + v[8 + row] * world.z + v[12 + row];
        EXPECT_NEAR(fromSheet, fromWorld, 1e-6) << row;
    }
}

// Each case breaks one thing only, and the log must hold that failure's line once and the other's
// not at all. The scene must end with a null cirrus rather than a half-made one.
TEST(qzscene_cloud_cirrus, MissingShaderOrTextureLogsItsLineAndLeavesNoCirrus)
{
    struct failcase
    {
        const char* what;
        bool texture;
        bool failShader;
    };

    const failcase cases[] = {{"no shader", true, true}, {"no texture", false, false}};
    const char* messages[] = {"(error loading cirrus cloud shader)", "(error loading cirrus cloud texture)"};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const failcase& c = cases[i];
        SCOPED_TRACE(c.what);
        cirrussetup s(c.texture);
        s.renderer.failing_program = c.failShader ? "sky_cloud_cirrus" : "";
        qzscene scene(&s.ctx);
        qztest_logcapture log;
        scene.UpdateClouds(&s.ctx, LayerList({Layer(qzscene_cloudlayer::kCirrus, 0.5)}), kCloudOrigin);
        EXPECT_EQ(scene.cloud_cirrus, nullptr);
        EXPECT_EQ(log.Count(messages[i]), 1);
        EXPECT_EQ(log.Count(messages[1 - i]), 0);
        EXPECT_TRUE(log.Contains("qzscene_cloud_cirrus:"));
        EXPECT_TRUE(log.Contains("ERROR"));
    }
}

// Init has to ask the renderer whether it can restart strips and pass the answer to the grid
// builder; the index count shows which form was made.
TEST(qzscene_cloud_cirrus, InitMakesTheSheetMeshWithTheRenderersRestartSupport)
{
    for (bool restart : {true, false})
    {
        SCOPED_TRACE(restart);
        cirrussetup s(true);
        s.renderer.restart = restart;
        qzscene_cloud_cirrus cirrus;
        ASSERT_TRUE(cirrus.Init(&s.ctx, 0.7, 8500.0));
        EXPECT_EQ(cirrus.density, 0.7);
        EXPECT_EQ(cirrus.height, 8500.0);
        EXPECT_TRUE(cirrus.texture);
        const qzscene_skyrenderer::mesh_record* mesh = s.renderer.FindMesh("clouds_cirrus");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->primitive, 2) << "triangle strip";
        // Six floats of four bytes make 24. The recorded vertices are counted in floats, so 2500
        // vertices give 15000.
        EXPECT_EQ(mesh->format.stride, 24u);
        EXPECT_EQ(mesh->vertices.size(), 15000u);
        EXPECT_EQ(mesh->indices.size(), restart ? 4949u : 4998u);
    }
}

// One Draw call must scroll the sheet, fill the uniforms, bind the texture and set the state. The
// cirrus is new, so its scroll starts from zero and the offset is simply the camera's position
// over 300 km.
TEST(qzscene_cloud_cirrus, DrawBlendsTheSheetOverTheSceneWithoutWritingDepth)
{
    cirrussetup s(true);
    qzscene_cloud_cirrus cirrus;
    ASSERT_TRUE(cirrus.Init(&s.ctx, 0.6, 9000.0));
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{30000.0, 60000.0, 100.0}, qzvector3d{1.0, 0.0, 0.0});
    cirrus.Draw(&s.ctx, camera, qzvector3d{0.5, 0.25, 0.125});
    ASSERT_EQ(s.renderer.draws.size(), 1u);
    const auto& draw = s.renderer.draws[0];
    EXPECT_EQ(draw.shader_name, "sky_cloud_cirrus");
    ASSERT_EQ(draw.textures.size(), 1u);
    EXPECT_EQ(draw.textures[0].first, 0u);
    EXPECT_EQ(draw.textures[0].second, cirrus.texture.Get());
    EXPECT_FLOAT_EQ(UniformAt(draw, 0), 0.1f); // 30 km of 300
    EXPECT_FLOAT_EQ(UniformAt(draw, 4), 0.2f);
    EXPECT_FLOAT_EQ(UniformAt(draw, 8), 0.6f);
    // The colour starts at byte 16, past the two offsets at 0 and 4 and the density at 8.
    EXPECT_FLOAT_EQ(UniformAt(draw, 16), 0.5f);
    EXPECT_FLOAT_EQ(UniformAt(draw, 20), 0.25f);
    EXPECT_FLOAT_EQ(UniformAt(draw, 24), 0.125f);
    const qzmatrix4d expected = cirrus.ComputeModelview(camera);
    for (int32_t k = 0; k < 16; ++k)
    {
        EXPECT_DOUBLE_EQ(draw.modelview.m[k], expected.m[k]) << k;
    }
    ASSERT_EQ(s.renderer.render_states.size(), 1u);
    const qzrenderer_pipelinestate& state = s.renderer.render_states[0];
    EXPECT_EQ(state.blend.blend_enabled, 1);
    EXPECT_EQ(state.blend.source_color, 4);      // source alpha
    EXPECT_EQ(state.blend.destination_color, 7); // one minus source alpha
    EXPECT_EQ(state.blend.source_alpha, 1);      // the source's alpha as it is
    EXPECT_EQ(state.blend.destination_alpha, 0);
    EXPECT_EQ(state.cull_mode, 0);
    EXPECT_EQ(state.depth_test_disabled, 0);
    // Depth is still tested, so nearer things already drawn hide the sheet, but nothing is
    // written, so the transparent sheet cannot hide what is drawn after it.
    EXPECT_EQ(state.depth_write_disabled, 1);
    EXPECT_EQ(state.depth_function, 0);
}

// Each case starts from a scene that has both cloud kinds, then applies its own list. A slot must
// therefore be emptied when the new list gives no valid layer for it, not merely left alone.
TEST(qzscene, UpdateCloudsBuildsTheLayersTheListAsks)
{
    struct cloudcase
    {
        const char* what;
        std::vector<qzscene_cloudlayer> layers;
        bool cirrus;
        bool cumulus;
    };

    // NaN makes any ordinary comparison false. A layer whose density or height is NaN must count
    // as not asked for.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const cloudcase cases[] = {
        {"a cirrus of 0.1001", {Layer(qzscene_cloudlayer::kCirrus, 0.1001)}, true, false},
        {"a cirrus of 0.05 is too thin", {Layer(qzscene_cloudlayer::kCirrus, 0.05)}, false, false},
        {"cumulus mediocris makes nothing", {Layer(qzscene_cloudlayer::kCumulusMediocris, 0.9)}, false, false},
        {"cumulus fills the holder", {Layer(qzscene_cloudlayer::kCumulus, 0.3)}, false, true},
        {"all three",
         {Layer(qzscene_cloudlayer::kCumulus, 0.3), Layer(qzscene_cloudlayer::kCumulusMediocris, 0.3),
          Layer(qzscene_cloudlayer::kCirrus, 0.3)},
         true,
         true},
        {"a density that is not a number", {Layer(qzscene_cloudlayer::kCirrus, nan)}, false, false},
        {"a height that is not a number",
         {Layer(qzscene_cloudlayer::kCirrus, 0.5, nan), Layer(qzscene_cloudlayer::kCumulus, 0.5, nan)},
         false,
         false},
        {"an empty list", {}, false, false},
    };
    for (const cloudcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        cirrussetup s(true);
        qzscene scene(&s.ctx);
        // Both layers first, so each case also shows what the list takes away.
        scene.UpdateClouds(
            &s.ctx, LayerList({Layer(qzscene_cloudlayer::kCirrus, 0.8), Layer(qzscene_cloudlayer::kCumulus, 0.8)}),
            kCloudOrigin);
        ASSERT_NE(scene.cloud_cirrus, nullptr);
        ASSERT_NE(scene.cumulus_holder, nullptr);
        scene.UpdateClouds(&s.ctx, LayerList(c.layers), kCloudOrigin);
        EXPECT_EQ(scene.cloud_cirrus != nullptr, c.cirrus);
        EXPECT_EQ(scene.cumulus_holder != nullptr, c.cumulus);
        if (scene.cloud_cirrus != nullptr)
        {
            // This works because the cases that expect a cirrus list it last; a new case has to
            // keep that order.
            EXPECT_EQ(scene.cloud_cirrus->density, c.layers.back().density);
            EXPECT_EQ(scene.cloud_cirrus->height, 9000.0);
        }
        if (scene.cumulus_holder != nullptr)
        {
            EXPECT_EQ(scene.cumulus_holder->density, 0.3);
            EXPECT_EQ(scene.cumulus_holder->scale, 100.0);
            EXPECT_EQ(scene.cumulus_holder->quality, 2);
            EXPECT_EQ(scene.cumulus_holder->position.x, kCloudOrigin.x);
        }
    }
}

// The holder is created by the scene but its build can fail, and a failed one must not stay in the
// slot.
TEST(qzscene, UpdateCloudsDropsACumulusFieldThatDoesNotBuild)
{
    // Without the sprites the field cannot build, and the scene keeps no cumulus slot for it.
    cirrussetup bare(false);
    qzscene scene(&bare.ctx);
    scene.UpdateClouds(&bare.ctx, LayerList({Layer(qzscene_cloudlayer::kCumulus, 0.5)}), kCloudOrigin);
    EXPECT_EQ(scene.cumulus_holder, nullptr);
}

// Applying the same list twice must not reuse the old cirrus. Addresses are not compared, since a
// new object may land where the old one was; the reset scroll is the evidence.
TEST(qzscene, EachApplicationMakesANewCirrusWhoseScrollStartsAgain)
{
    cirrussetup s(true);
    qzscene scene(&s.ctx);
    const qzlist<qzscene_cloudlayer> list = LayerList({Layer(qzscene_cloudlayer::kCirrus, 0.5)});
    scene.UpdateClouds(&s.ctx, list, kCloudOrigin);
    ASSERT_NE(scene.cloud_cirrus, nullptr);
    // Leaves an offset of 90000 / 300000 = 0.3, so a cirrus kept across the next call would be
    // noticed.
    scene.cloud_cirrus->Scroll(90000.0, 0.0);
    scene.UpdateClouds(&s.ctx, list, kCloudOrigin);
    ASSERT_NE(scene.cloud_cirrus, nullptr);
    EXPECT_EQ(scene.cloud_cirrus->texture_offset.x, 0.0);
    EXPECT_EQ(scene.cloud_cirrus->last_position.x, 0.0);
}

// Drawing needs three things at once: a cirrus, a sky to take the colour from and the cloud bit in
// the pass mask. The calls add them one at a time, and the recorder keeps its draws between calls,
// so an empty list also vouches for the earlier ones.
TEST(qzscene, CloudStepDrawsTheCirrusInTheSkysHorizonColourWhenThePassAsksForClouds)
{
    cirrussetup s(true);
    qzscene scene(&s.ctx);
    scene.UpdateClouds(&s.ctx, LayerList({Layer(qzscene_cloudlayer::kCirrus, 0.5)}), kCloudOrigin);
    ASSERT_NE(scene.cloud_cirrus, nullptr);
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{0.0, 0.0, 2.0}, qzvector3d{1.0, 0.0, 0.3});

    scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kMainView);
    EXPECT_TRUE(s.renderer.draws.empty()) << "drawn without a sky";
    scene.sky = new qzscene_sky();
    scene.sky->horizon_toward = qzvector3d{0.9, 0.8, 0.7};
    scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kMainView & ~qzscene_passmask::kClouds);
    EXPECT_TRUE(s.renderer.draws.empty()) << "drawn in a pass without clouds";
    EXPECT_EQ(scene.cirrus_draws, 0u);

    scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kMainView);
    ASSERT_EQ(s.renderer.draws.size(), 1u);
    EXPECT_EQ(scene.cirrus_draws, 1u);
    // The expected colour comes from the scene's own function, so this checks that the sky's
    // horizon and tone mapping values reach the uniforms, not the colour formula itself.
    const qzvector3d colour =
        qzscene::ComputeCirrusColour(scene.sky->horizon_toward, scene.sky->tonemap_a, scene.sky->tonemap_b);
    EXPECT_FLOAT_EQ(UniformAt(s.renderer.draws[0], 16), float(colour.x));
    EXPECT_FLOAT_EQ(UniformAt(s.renderer.draws[0], 24), float(colour.z));
    EXPECT_NE(std::find(s.renderer.markers.begin(), s.renderer.markers.end(), "qzscene render clouds begin"),
              s.renderer.markers.end());

    // Clearing the scenery takes the clouds with it.
    qzlist<int32_t> none;
    scene.ClearScenery(none);
    EXPECT_EQ(scene.cloud_cirrus, nullptr);
    EXPECT_EQ(scene.cumulus_holder, nullptr);
}
