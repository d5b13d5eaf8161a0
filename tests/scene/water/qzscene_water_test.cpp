/*
 * Tests the ocean and lake surface: its mesh, shader choice and uniforms, and the scene's part,
 * from adding and removing a water to the reflection and refraction passes. A recording renderer
 * replaces the graphics device, and the tests compare what it kept with values worked out by hand.
 * Water quality, refused framebuffer names and normal map files take effect when the water is
 * made, so they are set first, and recorded calls are often cleared afterwards to leave only the
 * step under test. In a frame, PreRender settles level and colour, the map passes follow, and then
 * the surface is drawn.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/qzscene_skytesting.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/water/qzscene_water.h"
#include "support/qztest_camera.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscene_water_testing
{
// The sky renderer (programs laid out, meshes kept) whose framebuffers are made unless refused by name, whose
// command buffers and passes open, and which keeps the textures whose mips it was asked for.
class waterrenderer : public qzscene_skyrenderer
{
public:
    // Every caller gets the one member context, so state set through one command buffer is still
    // there for the next.
    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool) override { return &state; }

    // Records a framebuffer and gives it an fbo object, unless its name equals refused. The check
    // comes after the base call, so a refused creation still reaches the base class; made lists
    // only the accepted ones, in order of creation.
    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t attachment, bool depth,
                              bool stencil) override
    {
        qzscene_skyrenderer::gl_FramebufferCreate(handle, framebuffer, attachment, depth, stencil);
        // The name is copied with its length, so it need not end in a terminator.
        const std::string name(framebuffer.name.GetData(), framebuffer.name.GetLength());
        if (name == refused)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        // The braces fill target by position, so a field added there must be added here in the
        // same place.
        made.push_back({name, framebuffer.width, framebuffer.height, framebuffer.multisample,
                        framebuffer.texture_option, depth, stencil});
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qzscene_skyrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColor, clearDepth, clearStencil,
                                                clearColour, viewport, passName);
        // A pass without a context leaves no entry, so clip_planes can be shorter than the list of
        // passes. The plane is read at the begin, because the end of the pass drops it.
        if (ctx != nullptr)
        {
            clip_planes.push_back(ctx->clipplane_active ? ctx->clipplane : qzvector4d{});
        }
        // True whatever the base class returned, so that callers go on and draw into the pass.
        return true;
    }

    void gl_RenderPassEnd(qzrenderer_state* ctx) override
    {
        qzscene_skyrenderer::gl_RenderPassEnd(ctx);
        if (ctx != nullptr)
        {
            // Ends the plane together with the pass that set it; the next pass on this context
            // would otherwise be clipped too. The shadow values are still the ones the pass ran
            // with.
            ctx->EndClipPlanePass();
            // The first offset and the last transform are read only when their counts are above
            // zero. The identity test has a tolerance of 0, so even a rounding error counts as a
            // difference.
            shadows.push_back({ctx->shadowmap_transform_count, ctx->shadowmap_zoffset_count,
                               ctx->shadowmap_zoffset_count > 0 ? ctx->shadowmap_zoffset[0] : 0.0,
                               ctx->shadowmap_max_distance, ctx->shadowmap_fade_scale,
                               ctx->shadowmap_transform_count > 0 &&
                                   qzmatrix4d::IsEqual(ctx->shadowmap_transform[ctx->shadowmap_transform_count - 1],
                                                       qzmatrix4d(), 0.0)});
        }
    }

    // The shadow values of a context at the end of a pass.
    struct shadowvalues
    {
        int32_t transforms = 0;
        int32_t offsets = 0;
        double first_offset = 0.0;
        double max_distance = 0.0;
        double fade_scale = 0.0;
        bool last_identity = false;
    };

    size_t CountDrawsOf(const std::string& shaderName) const
    {
        size_t count = 0;
        for (const draw_record& draw : draws)
        {
            count += draw.shader_name == shaderName ? 1 : 0;
        }
        return count;
    }

    struct target
    {
        std::string name;
        uint32_t width = 0;
        uint32_t height = 0;
        uint8_t multisample = 0;
        uint8_t texture_option = 0;
        bool depth = false;
        bool stencil = false;
    };

    qzrenderer_state state{qzstring_u8("cb")};
    std::string refused; // a framebuffer name the renderer refuses
    std::vector<target> made;
    std::vector<qzvector4d> clip_planes; // the context's view-space clip plane at each pass, zero when none
    std::vector<shadowvalues> shadows;   // at each pass end
};

// A working folder with the water normal maps (any small bitmap serves) and the water renderer current.
struct waterfixture
{
    explicit waterfixture(bool withNormalMaps = true)
        : folder("qzscene_water_test")
    {
        if (withNormalMaps)
        {
            // The ocean and the lake read different folders, so both get all four names. Without
            // them the water's normal maps stay empty.
            for (const char* subfolder : {"water_ocean", "water_lake"})
            {
                for (const char* file :
                     {"water_03_normal.bmp", "water_04_normal.bmp", "water_05_normal.bmp", "water_11_normal.bmp"})
                {
                    qzscene_materialtexturestesting::CopyAsset("texture/sb_oc_color.bmp",
                                                               folder.GetPath() / "texture" / subfolder / file);
                }
            }
        }
    }

    // The order matters: here uses the folder and current uses the renderer, and destruction runs
    // the other way round.
    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    waterrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state ctx{qzstring_u8("global")};
};

qzcamera LookingDown(const qzvector3d& position)
{
    // The up vector is +x, because z is parallel to the view direction here and would leave the
    // sideways axis undefined.
    return qztest_camera::Perspective(position, qzvector3d{0.0, 0.0, -1.0}, qzvector3d{1.0, 0.0, 0.0}, 1.0, 1.0, 0.1,
                                      10000.0);
}

// One float of a uniform in the bytes a draw recorded.
float UniformFloat(const qzxglshader& shader, const qztest_nullrenderer::draw_record& draw, uint32_t uniform,
                   uint32_t component)
{
    float value = 0.0f;
    // Offsets are in bytes and components lie four bytes apart. A uniform beyond the recorded
    // bytes reads as 0.
    const uint64_t at = uint64_t(shader.GetUniformOffsets()[uniform]) + 4 * component;
    if (at + 4 <= draw.uniforms.size())
    {
        std::memcpy(&value, draw.uniforms.data() + at, 4);
    }
    return value;
}

std::vector<uint32_t> BoundIndices(const qztest_nullrenderer::draw_record& draw)
{
    std::vector<uint32_t> indices;
    for (const auto& binding : draw.textures)
    {
        indices.push_back(binding.first);
    }
    return indices;
}

const void* BoundAt(const qztest_nullrenderer::draw_record& draw, uint32_t index)
{
    for (const auto& binding : draw.textures)
    {
        if (binding.first == index)
        {
            return binding.second;
        }
    }
    // Null covers two cases: the slot was not bound, or it was bound without a texture.
    // BoundIndices tells them apart.
    return nullptr;
}

// Normalised device x and y of a world point.
qzvector2d Project(const qzcamera& camera, const qzvector3d& p)
{
    qzmatrix4d clip;
    qzmatrix4d::Multiply(camera.projection, camera.view, clip);
    // The matrix is column-major: elements 12 to 15 are the translation column, and every fourth
    // element from 3 on gives w. A point behind the camera has a negative w and is divided all the
    // same; w must not be 0.
    const double* m = clip.m;
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return qzvector2d{x / w, y / w};
}

std::unique_ptr<qzxglgeometry> MakeLakeGeometry(int patches)
{
    qzlist<qzxglpatch> list;
    for (int i = 0; i < patches; ++i)
    {
        list.PushBack(qzscene_testing::MakePatch());
    }
    return std::make_unique<qzxglgeometry>(qzstring_u8("lake_water"), qzmatrix4d(), list);
}
} // namespace qzscene_water_testing

TEST(qzscene_water, OceanMeshIsSeventyRingsOfGrowingSquaresInTheStatedTriangleOrder)
{
    qzlist<float> points;
    qzlist<uint32_t> indices;
    qzscene_water::BuildOceanLists(points, indices);
    // 70 rings of four corners with two floats each. The centre square takes 6 indices, and each
    // of the 69 bands between rings takes four sides of two triangles, 24 indices: 6 + 69 x 24 =
    // 1662.
    ASSERT_EQ(points.count, 280u * 2u);
    ASSERT_EQ(indices.count, 1662u);
    // The half edges by repeated float multiplication; the last is 1.2^69 within float rounding.
    float s = 1.0f;
    for (uint64_t k = 0; k < 70; ++k)
    {
        // Ring k starts at float 8k. Repeating the same float multiplications allows an exact
        // comparison; std::pow could differ in the last bits.
        EXPECT_EQ(points[8 * k], s) << k;
        EXPECT_EQ(points[8 * k + 3], -s) << k;
        EXPECT_EQ(points[8 * k + 6], -s) << k;
        if (k < 69)
        {
            s *= 1.2f;
        }
    }
    EXPECT_NEAR(points[8 * 69], std::pow(1.2, 69.0), 0.001 * std::pow(1.2, 69.0));
    EXPECT_NEAR(points[8 * 69], 2.9e5, 0.01e5);
    // Vertices 0 to 3 are the innermost square and 4 to 7 the next ring. The first six indices
    // fill the square, the other 24 the four sides of the band around it.
    const uint32_t first[] = {0, 2, 1, 2, 0, 3, 0, 4, 7, 7, 3, 0, 1, 5, 4, 4, 0, 1, 2, 6, 5, 5, 1, 2, 3, 7, 6, 6, 2, 3};
    for (uint64_t i = 0; i < std::size(first); ++i)
    {
        EXPECT_EQ(indices[i], first[i]) << i;
    }
    // Every triangle faces up (counter-clockwise seen from above), so culling back faces keeps the surface.
    for (uint64_t t = 0; t < indices.count; t += 3)
    {
        const float* a = &points[2 * indices[t]];
        const float* b = &points[2 * indices[t + 1]];
        const float* c = &points[2 * indices[t + 2]];
        // The z part of the cross product of two edges, which is twice the signed area. Above zero
        // means counter-clockwise, and it also rules out triangles without area.
        const double cross = double(b[0] - a[0]) * double(c[1] - a[1]) - double(b[1] - a[1]) * double(c[0] - a[0]);
        ASSERT_GT(cross, 0.0) << "triangle " << t / 3;
    }
}

TEST(qzscene_water, OceanMeshIsMadeAsOneTwoFloatPositionTriangleList)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, false);
    const qzscene_skyrenderer::mesh_record* mesh = f.renderer.FindMesh("mwr");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices.size(), 560u);
    EXPECT_EQ(mesh->indices.size(), 1662u);
    EXPECT_EQ(mesh->primitive, 1);
    // Two floats per vertex: the height is not in the mesh but comes from the model matrix.
    EXPECT_EQ(mesh->format.stride, 8u);
}

TEST(qzscene_water, ShaderFollowsTheMapsAndTheSplashSwitch)
{
    using namespace qzscene_water_testing;

    // The reflection form needs both maps, the refraction form only the refraction map; without
    // that one the splash switch picks between the two remaining forms. Slot 0 takes the
    // refraction map, 1 the reflection map and 2 the splash texture. The refraction form binds
    // slot 2 even when there is no splash texture.
    const struct
    {
        bool refraction, reflection, splash;
        const char* refused;
        const char* shader;
        std::vector<uint32_t> ownSlots; // below 3
    } cases[] = {
        {false, false, false, "", "water_ocean", {}},
        {false, false, true, "", "water_ocean_splash", {2}},
        {true, false, true, "", "water_ocean_refraction", {0, 2}},
        {true, false, false, "", "water_ocean_refraction", {0, 2}}, // slot 2 empty: no splash texture
        {true, true, true, "", "water_ocean_reflection", {0, 1, 2}},
        // The reflection map alone (the refraction map refused): the forms that need neither map.
        {true, true, true, "refraction", "water_ocean_splash", {2}},
        {true, true, false, "refraction", "water_ocean", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shader + std::string(" refused ") + c.refused);
        waterfixture f;
        f.renderer.refused = c.refused;
        qzscene_water ocean;
        ocean.InitOcean(1, c.refraction, c.reflection, c.splash);
        EXPECT_EQ(ocean.splash_texture.IsEmpty(), !c.splash);
        EXPECT_EQ(ocean.refraction_map.GetObject() != nullptr, c.refraction && std::string(c.refused).empty());
        EXPECT_EQ(ocean.reflection_map.GetObject() != nullptr, c.reflection);
        // Making the water clears its maps in passes of their own. From here only the surface draw
        // is recorded.
        f.renderer.ClearCalls();
        ocean.Draw(&f.ctx, LookingDown(qzvector3d{0.0, 0.0, 100.0}), 1.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0,
                   qzxgltexture_set());
        ASSERT_EQ(f.renderer.draws.size(), 1u);
        EXPECT_EQ(f.renderer.draws[0].shader_name, c.shader);
        std::vector<uint32_t> slots = c.ownSlots;
        // Slots 3 to 7 are the five normal maps, bound in each case. They come after the form's
        // own slots, since BoundIndices keeps the order of binding.
        for (uint32_t i = 3; i <= 7; ++i)
        {
            slots.push_back(i);
        }
        EXPECT_EQ(BoundIndices(f.renderer.draws[0]), slots);
        if (c.splash && !c.ownSlots.empty() && c.ownSlots.back() == 2)
        {
            EXPECT_EQ(BoundAt(f.renderer.draws[0], 2), ocean.splash_texture.Get());
        }
    }
}

TEST(qzscene_water, NeutralSplashTextureIsSixteenSquareWithItsWholeChainAtRest)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, true);
    const qztexture_ref found = qztexturecache::Find("texture-water-spritzer");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.Get(), ocean.splash_texture.Get());
    EXPECT_EQ(found->width, 16);
    EXPECT_EQ(found->height, 16);
    EXPECT_EQ(found->mip_count, 5);
    // The mip chain 16, 8, 4, 2, 1 has 256 + 64 + 16 + 4 + 1 = 341 texels of four bytes.
    ASSERT_EQ(found->pixel_data.count, 341u * 4u);
    for (uint8_t value : found->pixel_data)
    {
        ASSERT_EQ(value, 127);
    }
    // Without a splash model the area is empty: position (0, 0), size 0.
    f.renderer.ClearCalls();
    ocean.Draw(&f.ctx, LookingDown(qzvector3d{0.0, 0.0, 100.0}), 1.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0,
               qzxgltexture_set());
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(UniformFloat(ocean.shader_splash, f.renderer.draws[0], 4, 0), 0.0f);
    EXPECT_EQ(UniformFloat(ocean.shader_splash, f.renderer.draws[0], 4, 1), 0.0f);
    EXPECT_EQ(UniformFloat(ocean.shader_splash, f.renderer.draws[0], 5, 0), 0.0f);
}

TEST(qzscene_water, NormalMapsComeFromTheWatersFolderWithTheLastFileTwice)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, false);
    const char* expected[] = {"texture/water_ocean/water_03_normal", "texture/water_ocean/water_04_normal",
                              "texture/water_ocean/water_05_normal", "texture/water_ocean/water_11_normal",
                              "texture/water_ocean/water_11_normal"};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(ocean.normal_maps[i]) << i;
        EXPECT_NE(qzscene_materialtexturestesting::NameOf(ocean.normal_maps[i]).find(expected[i]), std::string::npos)
            << qzscene_materialtexturestesting::NameOf(ocean.normal_maps[i]);
    }
    // Slots 3 and 4 of the array share one texture object, not two copies of the file, so the draw
    // binds the same pointer at 6 and 7.
    EXPECT_EQ(ocean.normal_maps[3].Get(), ocean.normal_maps[4].Get());
    EXPECT_NE(ocean.normal_maps[2].Get(), ocean.normal_maps[3].Get());
    ocean.Draw(&f.ctx, LookingDown(qzvector3d{0.0, 0.0, 100.0}), 1.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0,
               qzxgltexture_set());
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(BoundAt(f.renderer.draws[0], 7), BoundAt(f.renderer.draws[0], 6));

    qzscene_water lake;
    auto geometry = MakeLakeGeometry(1);
    lake.InitLake(2, geometry.get(), qzmatrix4d(), false, false, false);
    EXPECT_NE(qzscene_materialtexturestesting::NameOf(lake.normal_maps[0]).find("texture/water_lake/water_03_normal"),
              std::string::npos);
}

TEST(qzscene_water, MissingNormalMapsStayEmptyAndTheDrawBindsWhatExists)
{
    using namespace qzscene_water_testing;
    waterfixture f(false);
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, false);
    for (const qztexture_ref& map : ocean.normal_maps)
    {
        EXPECT_FALSE(map);
    }
    // A missing file does not stop the surface: the draw goes out with the same shader, and slot 3
    // has no texture.
    ocean.Draw(&f.ctx, LookingDown(qzvector3d{0.0, 0.0, 100.0}), 1.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0,
               qzxgltexture_set());
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(f.renderer.draws[0].shader_name, "water_ocean");
    EXPECT_EQ(BoundAt(f.renderer.draws[0], 3), nullptr);
}

TEST(qzscene_water, UniformsCarryTheWaveTimeWeightsOffsetAndZenithColour)
{
    using namespace qzscene_water_testing;

    // The fraction is cut towards zero and keeps its sign: -1.25 gives -0.25, where subtracting
    // the floor would give 0.75.
    const struct
    {
        double time;
        double fraction;
    } times[] = {{2.75, 0.75}, {-1.25, -0.25}, {0.0, 0.0}};

    for (const auto& c : times)
    {
        SCOPED_TRACE(c.time);
        waterfixture f;
        qzscene_water ocean;
        ocean.InitOcean(1, true, true, true);
        const qzcamera camera = LookingDown(qzvector3d{120.0, -40.0, 100.0});
        ocean.Draw(&f.ctx, camera, c.time, qzvector3d{0.1, 0.2, 0.3}, nullptr, qzvector2d{5.0, 6.0}, 7.0,
                   qzxgltexture_set());
        ASSERT_EQ(f.renderer.draws.size(), 1u);
        const auto& draw = f.renderer.draws[0];
        // All three switches are on and no map is refused, so the reflection form draws and its
        // offsets apply.
        const qzxglshader& shader = ocean.shader_reflection;
        // Uniform 0 carries the camera's x and y, the same shift that ComputeModelMatrix gives the
        // ocean mesh. A lake, which stays where it is, gets zeros.
        EXPECT_EQ(UniformFloat(shader, draw, 0, 0), 120.0f);
        EXPECT_EQ(UniformFloat(shader, draw, 0, 1), -40.0f);
        EXPECT_FLOAT_EQ(UniformFloat(shader, draw, 1, 0), float(c.fraction));
        EXPECT_FLOAT_EQ(UniformFloat(shader, draw, 1, 1), float(c.time));
        // The phases are thirds of a full turn. At time 0 the weights are 0, 0.433 and -0.433, and
        // at other times too the three sum to nearly 0, for both wave speeds.
        const double phases[3] = {0.0, 2.0944, 4.18879};
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(UniformFloat(shader, draw, 2, i), 0.5 * std::sin(1.5 * c.time + phases[i]), 1e-6);
            EXPECT_NEAR(UniformFloat(shader, draw, 3, i), 0.5 * std::sin(5.0 * c.time + phases[i]), 1e-6);
        }
        EXPECT_EQ(UniformFloat(shader, draw, 4, 0), 5.0f);
        EXPECT_EQ(UniformFloat(shader, draw, 4, 1), 6.0f);
        EXPECT_EQ(UniformFloat(shader, draw, 5, 0), 7.0f);
        EXPECT_FLOAT_EQ(UniformFloat(shader, draw, 6, 2), 0.3f);
    }
}

TEST(qzscene_water, OceanFollowsTheCameraWhileALakeStaysOnItsMatrixAndDrawsItsFirstPatch)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    const qzcamera camera = LookingDown(qzvector3d{300.0, 200.0, 50.0});
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, false);
    ocean.SetLevel(2.0);
    // The mesh is centred under the camera at the ocean's own level, so only x and y come from the
    // camera.
    const qzmatrix4d oceanModel = ocean.ComputeModelMatrix(camera);
    EXPECT_EQ(oceanModel.m[12], 300.0);
    EXPECT_EQ(oceanModel.m[13], 200.0);
    EXPECT_EQ(oceanModel.m[14], 2.0);
    ocean.Draw(&f.ctx, camera, 0.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0, qzxgltexture_set());
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(f.renderer.draws[0].call, "gl_DrawMesh");
    // Camera-relative: the surface straight below the camera, 48 m ahead along the view axis.
    EXPECT_NEAR(f.renderer.draws[0].modelview.m[12], 0.0, 1e-9);
    EXPECT_NEAR(f.renderer.draws[0].modelview.m[13], 0.0, 1e-9);
    EXPECT_NEAR(f.renderer.draws[0].modelview.m[14], -48.0, 1e-9);

    qzscene scene(nullptr);
    auto geometry = MakeLakeGeometry(2);
    qzmatrix4d matrix;
    matrix.m[12] = 10.0;
    matrix.m[14] = 3.5;
    const int32_t id = scene.AddLake(*geometry, matrix);
    ASSERT_GT(id, 0);
    qzscene_water& lake = *scene.water;
    // A lake's level is the height in its matrix, here 3.5, and SetLevel leaves it there, while
    // the ocean above took the 2.0 it was given.
    EXPECT_EQ(lake.water_level, 3.5);
    lake.SetLevel(9.0); // a lake keeps its level
    EXPECT_EQ(lake.water_level, 3.5);
    const qzmatrix4d lakeModel = lake.ComputeModelMatrix(camera);
    EXPECT_EQ(lakeModel.m[12], 10.0);
    EXPECT_EQ(lakeModel.m[14], 3.5);
    f.renderer.ClearCalls();
    lake.Draw(&f.ctx, camera, 0.0, qzvector3d{}, nullptr, qzvector2d{}, 0.0, qzxgltexture_set());
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(f.renderer.draws[0].call, "gl_DrawSubMesh");
    // The geometry has two patches, but only one draw goes out, with the mesh data of the first.
    EXPECT_EQ(f.renderer.draws[0].sub_mesh.mesh_data, geometry->patch_list[0].mesh_data.get());
    EXPECT_EQ(UniformFloat(lake.shader_plain, f.renderer.draws[0], 0, 0), 0.0f);
    EXPECT_EQ(UniformFloat(lake.shader_plain, f.renderer.draws[0], 0, 1), 0.0f);
    // The lake holds a plain pointer to the geometry. That was declared after the scene and is
    // destroyed before it, so the lake has to go first.
    scene.RemoveObject(id);
}

TEST(qzscene_water, VisibleOnlyWhileTheFrustumReachesTheSurfaceNearTheOrigin)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene_water ocean;
    ocean.InitOcean(1, false, false, false);

    // The mesh reaches about 290 km from its centre, and visibility is tested against a surface
    // around the origin. A camera 400 km out is past that edge and looks away, so the ocean is
    // hidden, although its model matrix would follow the camera there.
    const struct
    {
        const char* name;
        qzcamera camera;
        bool visible;
    } cases[] = {
        {"down from 1000 m", LookingDown(qzvector3d{0.0, 0.0, 1000.0}), true},
        {"level from 2 m",
         qztest_camera::Perspective({0.0, 0.0, 2.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0, 0.1, 100000.0), true},
        {"straight up", qztest_camera::Perspective({0.0, 0.0, 10.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}), false},
        {"400 km out looking away",
         qztest_camera::Perspective({400000.0, 0.0, 100.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0, 0.1, 50000.0),
         false},
    };

    for (const auto& c : cases)
    {
        qzcamera camera = c.camera;
        EXPECT_EQ(ocean.IsVisible(camera), c.visible) << c.name;
    }
    // The box is the current level's: a short camera sees the surface only at its own height.
    qzcamera shortSight =
        qztest_camera::Perspective({0.0, 0.0, 1.3}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 1.0, 1.0, 0.1, 0.5);
    // From a height of 1.3 looking down, with a depth range of 0.1 to 0.5, the camera sees heights
    // from 1.2 down to 0.8. Level 1.0 lies inside, 0.5 below.
    ocean.SetLevel(1.0);
    EXPECT_TRUE(ocean.IsVisible(shortSight));
    ocean.SetLevel(0.5);
    EXPECT_FALSE(ocean.IsVisible(shortSight));
}

TEST(qzscene_water, ACameraFarFromTheOriginDrawsNoWaterAndRendersNoMap)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    // Set before AddOcean, which requests the maps. With the maps requested, the empty lists below
    // mean that the passes were skipped for the camera's sake.
    scene.water_quality[0] = 1;
    scene.water_quality[1] = 1;
    ASSERT_GT(scene.AddOcean(), 0);
    qzcamera camera =
        qztest_camera::Perspective({400000.0, 0.0, 100.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0, 1.0, 0.1, 50000.0);
    f.renderer.ClearCalls();
    scene.RenderWaterReflectionRefraction(&f.ctx, camera, qzscene_passmask::kMainView, 0);
    scene.DrawWater(&f.ctx, camera, *scene.water, 1.0);
    EXPECT_TRUE(f.renderer.render_passes.empty());
    EXPECT_TRUE(f.renderer.draws.empty());
}

TEST(qzscene_water, SceneKeepsOneWaterAndRemovingItByIdClearsIt)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    auto geometry = MakeLakeGeometry(1);
    const int32_t ocean = scene.AddOcean();
    ASSERT_GT(ocean, 0);
    ASSERT_NE(scene.water, nullptr);
    EXPECT_EQ(scene.water->id, ocean);
    EXPECT_TRUE(scene.water->IsOcean());
    // While a water exists, a second one of either kind is refused with -1, and the one in place
    // is unchanged.
    EXPECT_EQ(scene.AddOcean(), -1);
    EXPECT_EQ(scene.AddLake(*geometry, qzmatrix4d()), -1);
    EXPECT_EQ(scene.waters.count, 1u);
    EXPECT_TRUE(scene.water->IsOcean());
    scene.RemoveObject(ocean);
    EXPECT_EQ(scene.water, nullptr);
    EXPECT_EQ(scene.waters.count, 0u);
    const int32_t lake = scene.AddLake(*geometry, qzmatrix4d());
    EXPECT_EQ(lake, ocean); // the ID went back to the pool
    ASSERT_NE(scene.water, nullptr);
    EXPECT_FALSE(scene.water->IsOcean());
    EXPECT_EQ(scene.water->lake_geometry, geometry.get());
    scene.RemoveObject(lake);
    scene.RemoveObject(lake); // a second removal frees nothing
    EXPECT_EQ(scene.water, nullptr);
}

TEST(qzscene_water, MapsAreRequestedByTheQualityAndClearedToOpaqueBlackOnce)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    scene.water_quality[0] = 1;
    scene.water_quality[1] = 1;
    ASSERT_GT(scene.AddOcean(), 0);
    ASSERT_EQ(f.renderer.made.size(), 2u);
    EXPECT_EQ(f.renderer.made[0].name, "refraction");
    EXPECT_EQ(f.renderer.made[1].name, "reflection");
    for (const auto& map : f.renderer.made)
    {
        EXPECT_EQ(map.width, 512u);
        EXPECT_EQ(map.height, 512u);
        EXPECT_EQ(map.multisample, 1);
        EXPECT_EQ(map.texture_option, 0); // the whole mip chain
        EXPECT_TRUE(map.depth);
        EXPECT_TRUE(map.stencil);
    }
    // Each map is cleared once when it is made, in colour, depth and stencil, so its contents are
    // defined before its first real pass.
    ASSERT_EQ(f.renderer.render_passes.size(), 2u);
    for (const auto& pass : f.renderer.render_passes)
    {
        EXPECT_EQ(pass.name, "pre render for clear");
        EXPECT_EQ(pass.clear_colour, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(pass.clears, (std::array<bool, 3>{true, true, true}));
    }
}

TEST(qzscene_water, MapPassesRunOnlyForTheirBitsAndExistingMaps)
{
    using namespace qzscene_water_testing;

    // A map pass needs three things: the water bit, the bit of that map, and the map itself. The
    // water bit alone starts nothing, and the map bits without it start nothing either. With no
    // pass to run, no marker is written. When both run, reflection comes before refraction.
    const struct
    {
        uint64_t flags;
        const char* refused;
        std::vector<std::string> passes;
        bool markers;
    } cases[] = {
        {qzscene_passmask::kMainView, "", {"reflection", "refraction"}, true},
        {qzscene_passmask::kWater, "", {}, false},
        {qzscene_passmask::kWaterReflection | qzscene_passmask::kWaterRefraction, "", {}, false},
        {qzscene_passmask::kWater | qzscene_passmask::kWaterReflection, "", {"reflection"}, true},
        {qzscene_passmask::kWater | qzscene_passmask::kWaterRefraction, "", {"refraction"}, true},
        {qzscene_passmask::kMainView, "reflection", {"refraction"}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " refused " << c.refused);
        waterfixture f;
        // The refusal must be known before AddOcean, because the maps are created there.
        f.renderer.refused = c.refused;
        qzscene scene(nullptr);
        scene.water_quality[0] = 1;
        scene.water_quality[1] = 1;
        ASSERT_GT(scene.AddOcean(), 0);
        f.renderer.ClearCalls();
        qzcamera camera = qztest_camera::Perspective({0.0, 0.0, 20.0}, {1.0, 0.0, -0.3});
        scene.RenderWaterReflectionRefraction(&f.ctx, camera, c.flags, 0);
        std::vector<std::string> passes;
        for (const auto& pass : f.renderer.render_passes)
        {
            passes.push_back(pass.name);
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(!f.renderer.markers.empty(), c.markers);
        if (c.markers)
        {
            EXPECT_EQ(f.renderer.markers.front(), "qzscene render water reflection/refraction begin");
            EXPECT_EQ(f.renderer.markers.back(), "qzscene render water reflection/refraction end");
        }
        // Each pass regenerates its map's mips; the clip plane lapses at its end.
        EXPECT_FALSE(f.ctx.clipplane_active);
    }
}

TEST(qzscene, MirroredCameraSeesTheMirroredWorldUpsideDown)
{
    using namespace qzscene_water_testing;
    const double h = 3.0;
    qzcamera view;
    // The window is shifted off centre by 0.05 and 0.12. With a centred window the sign change of
    // window_center_y would be invisible.
    view.CreatePerspective(0.8, 0.6, 0.1, 5000.0, 0.05, 0.12, qzvector3d{10.0, -20.0, 40.0},
                           qzvector3d{0.6, 0.7, -0.39}, qzvector3d{0.0, 0.0, 1.0}, false);
    const qzcamera mirrored = qzscene::BuildMirroredCamera(view, h);
    EXPECT_EQ(mirrored.position.x, 10.0);
    EXPECT_EQ(mirrored.position.y, -20.0);
    EXPECT_DOUBLE_EQ(mirrored.position.z, 2.0 * h - 40.0);
    EXPECT_NEAR(mirrored.direction.x, view.direction.x, 1e-12);
    EXPECT_NEAR(mirrored.direction.y, view.direction.y, 1e-12);
    EXPECT_NEAR(mirrored.direction.z, -view.direction.z, 1e-12);
    EXPECT_EQ(mirrored.window_center_y, -view.window_center_y);
    // The mirror M(x, y, z) = (x, y, 2h - z) maps the view camera C onto the mirrored camera C' with its up axis
    // reversed: C' = (M d, M l, -M u) at M p. For a point P, C' has eye coordinates (r, -s, t) of MP where C has
    // (r, s, t), so with the window's vertical offset negated C' puts P in C's column of MP and the negated row.
    std::mt19937 random(297);
    std::uniform_real_distribution<double> across(-300.0, 300.0);
    // The points start 0.5 above the surface, since the mirror shows what lies above the water.
    // Their mirror images are therefore all below it.
    std::uniform_real_distribution<double> height(h + 0.5, 200.0);
    int inside = 0;
    for (int i = 0; i < 200; ++i)
    {
        const qzvector3d p{across(random), across(random), height(random)};
        const qzvector3d mp{p.x, p.y, 2.0 * h - p.z};
        const qzvector2d a = Project(mirrored, p);
        const qzvector2d b = Project(view, mp);
        // The tolerance grows with the value, because points near the plane of the camera have a
        // small w and project very far out.
        EXPECT_NEAR(a.x, b.x, 1e-9 * (1.0 + std::fabs(b.x)));
        EXPECT_NEAR(a.y, -b.y, 1e-9 * (1.0 + std::fabs(b.y)));
        inside += std::fabs(b.x) <= 1.0 && std::fabs(b.y) <= 1.0 ? 1 : 0;
    }
    EXPECT_GT(inside, 10); // the identity held for points on screen, not only far off it
}

TEST(qzscene, WaterClipPlanesLieOnePercentOfTheHeightBelowAndAboveTheSurface)
{
    const double h = 2.0;

    // A plane keeps the points where its normal dot p is at least w. So the reflection's w is the
    // height itself, and the refraction's, with its normal pointing down, is the height negated.
    // From 100 m above, the margin is 1 m, which gives 1 and 3. From 10 m below, the reflection
    // height uses the signed distance, 2 + 0.1, and the refraction height the absolute one, also
    // 2.1.
    const struct
    {
        double cameraZ;
        double reflectionZ;
        double refractionZ;
    } cases[] = {
        {102.0, 1.0, 3.0}, // 100 m above: 1 m below and above
        {2.0, 2.0, 2.0},   // at the surface: on it
        {-8.0, 2.1, 2.1},  // 10 m below: the reflection clip above the surface too
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cameraZ);
        const qzvector4d reflection = qzscene::ComputeReflectionClipPlane(h, c.cameraZ);
        const qzvector4d refraction = qzscene::ComputeRefractionClipPlane(h, c.cameraZ);
        EXPECT_EQ(reflection.z, 1.0);
        EXPECT_NEAR(reflection.w, c.reflectionZ, 1e-12); // z >= this is kept
        EXPECT_EQ(refraction.z, -1.0);
        EXPECT_NEAR(-refraction.w, c.refractionZ, 1e-12); // z <= this is kept
    }
}

TEST(qzscene_water, PassesClipAtTheCurrentLevelWithTheirClearColoursAndShadowSettings)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    scene.InitSunAndMoon(nullptr);
    ASSERT_NE(scene.sky, nullptr);
    // Three different values show the factor of each channel in the reflection's clear colour: 0.5
    // x 0.7 = 0.35, 0.6 x 0.72 = 0.432 and 0.8 x 0.75 = 0.6.
    scene.sky->horizon_away_tonemapped = qzvector3d{0.5, 0.6, 0.8};
    scene.lights.PushBack({qzvector3d{0.0, 0.0, 1.0}, qzvector4d{1.0, 1.0, 1.0, 1.0}, qzvector4d{0.5, 0.5, 0.5, 1.0}});
    scene.water_quality[0] = 1;
    scene.water_quality[1] = 1;
    ASSERT_GT(scene.AddOcean(), 0);
    scene.SetOceanLevel(1.5);
    // The refraction clears to 4c / (3c + 1) per channel: 0 stays 0, 1 stays 1, and 0.2 becomes
    // 0.8 / 1.6 = 0.5.
    scene.water->water_colour = qzvector3d{0.0, 1.0, 0.2};
    f.renderer.ClearCalls();
    // These two lists belong to waterrenderer, which does not override ClearCalls, so they are
    // emptied by hand. An entry left from making the maps would shift the indices used below.
    f.renderer.clip_planes.clear();
    f.renderer.shadows.clear();
    qzcamera camera = qztest_camera::Perspective({5.0, 5.0, 51.5}, {1.0, 0.0, -0.3});
    scene.RenderWaterReflectionRefraction(&f.ctx, camera, qzscene_passmask::kMainView, 0);
    ASSERT_EQ(f.renderer.render_passes.size(), 2u);
    const auto& reflection = f.renderer.render_passes[0];
    EXPECT_EQ(reflection.name, "reflection");
    EXPECT_FLOAT_EQ(reflection.clear_colour[0], 0.35f);
    EXPECT_FLOAT_EQ(reflection.clear_colour[1], 0.432f);
    EXPECT_FLOAT_EQ(reflection.clear_colour[2], 0.6f);
    EXPECT_EQ(reflection.clear_colour[3], 1.0f);
    const auto& refraction = f.renderer.render_passes[1];
    EXPECT_EQ(refraction.name, "refraction");
    EXPECT_FLOAT_EQ(refraction.clear_colour[0], 0.0f);
    EXPECT_FLOAT_EQ(refraction.clear_colour[1], 1.0f);
    EXPECT_FLOAT_EQ(refraction.clear_colour[2], float(0.8 / 1.6));
    // The planes the passes set, in each camera's view space, against those the level of 1.5 m gives.
    qzrenderer_state expected{qzstring_u8("expected")};
    // The camera is 50 m above the level of 1.5, a margin of 0.5 m. The reflection keeps z >= 1.0
    // and the refraction z <= 2.0, which is written as -z >= -2.
    expected.SetClipPlane(qzscene::BuildMirroredCamera(camera, 1.5), qzvector4d{0.0, 0.0, 1.0, 1.0}, 1.5);
    ASSERT_EQ(f.renderer.clip_planes.size(), 2u);
    EXPECT_NEAR(f.renderer.clip_planes[0].w, expected.clipplane.w, 1e-9);
    EXPECT_NEAR(f.renderer.clip_planes[0].y, expected.clipplane.y, 1e-9);
    expected.SetClipPlane(camera, qzvector4d{0.0, 0.0, -1.0, -2.0}, 1.5);
    EXPECT_NEAR(f.renderer.clip_planes[1].w, expected.clipplane.w, 1e-9);
    EXPECT_NEAR(f.renderer.clip_planes[1].y, expected.clipplane.y, 1e-9);
    // No shadows in the mirror: every map transform is the identity and every point lies in front of its map
    // (the renderer keeps as many of the twelve as it has cascades).
    ASSERT_EQ(f.renderer.shadows.size(), 2u);
    const auto& mirror = f.renderer.shadows[0];
    EXPECT_EQ(mirror.transforms, qzrenderer_state::kMaxShadowCascades);
    EXPECT_EQ(mirror.offsets, qzrenderer_state::kMaxShadowCascades);
    EXPECT_TRUE(mirror.last_identity);
    // fabs leaves the sign open; only the size of the offset is fixed here.
    EXPECT_EQ(std::fabs(mirror.first_offset), 1.0e10);
    EXPECT_EQ(mirror.max_distance, 0.0);
    EXPECT_EQ(mirror.fade_scale, 1.0);
    // The refraction pass lights without the specular colour.
    ASSERT_EQ(scene.water_lights.count, 1u);
    // water_lights is a separate copy: the specular colour is zeroed there while its w stays 1,
    // and the scene's own light keeps its 0.5.
    EXPECT_EQ(scene.water_lights[0].specular.x, 0.0);
    EXPECT_EQ(scene.water_lights[0].specular.w, 1.0);
    EXPECT_EQ(scene.lights[0].specular.x, 0.5);
}

TEST(qzscene_water, OceanLevelRisesAndFallsAboutItsBaseEveryFourPiSeconds)
{
    const double base = 1.0;
    const double delta = 0.5;
    const double period = 4.0 * M_PI;
    // The level is base + delta x sin(t / 2), whose period is 4 pi, about 12.57 s. It peaks at 1.5
    // after pi seconds and is lowest, 0.5, after 3 pi. The step of 0.37 does not divide the
    // period, so the three rounds sample different points of the wave.
    for (double t = 0.0; t < 3.0 * period; t += 0.37)
    {
        const double level = qzscene::ComputeOceanLevel(base, delta, t);
        EXPECT_GE(level, 0.5 - 1e-12);
        EXPECT_LE(level, 1.5 + 1e-12);
        EXPECT_NEAR(qzscene::ComputeOceanLevel(base, delta, t + period), level, 1e-9);
    }
    EXPECT_NEAR(qzscene::ComputeOceanLevel(base, delta, M_PI), 1.5, 1e-12);
    EXPECT_NEAR(qzscene::ComputeOceanLevel(base, delta, 3.0 * M_PI), 0.5, 1e-12);
}

TEST(qzscene_water, PreparationCopiesTheLevelAndColoursTheVisibleWaterFromTheSky)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    ASSERT_GT(scene.AddOcean(), 0);
    int splashSteps = 0;
    // The hook counts how often the preparation gets as far as the splash step, which here happens
    // only for visible water.
    scene.prepare_water = [&splashSteps](const qzcamera&, double) { ++splashSteps; };
    scene.water->water_level = 1.25; // as the frame step leaves it
    // Without a sky the fallback colour.
    scene.PreRender(LookingDown(qzvector3d{0.0, 0.0, 100.0}), 1.0, qzscene::kFlagWater, -1);
    EXPECT_EQ(scene.water->ocean_transform.m[14], 1.25);
    EXPECT_EQ(scene.water->water_colour.x, qzscene::kWaterFallbackColour.x);
    EXPECT_EQ(splashSteps, 1);
    // Looking up: nothing changes.
    scene.water->water_level = 0.75;
    // The surface is out of view, so the preparation leaves it alone. The transform keeps 1.25,
    // and the new level of 0.75 arrives with the next visible frame, checked at the end.
    scene.PreRender(qztest_camera::Perspective({0.0, 0.0, 10.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}), 2.0,
                    qzscene::kFlagWater, -1);
    EXPECT_EQ(scene.water->ocean_transform.m[14], 1.25);
    EXPECT_EQ(splashSteps, 1);
    // With a sky: (ambient + light × max(0, sun z)) × (0.00525, 0.0077, 0.00945). PreRender renews the sky's own
    // values first, so they are read after it.
    scene.InitSunAndMoon(nullptr);
    ASSERT_NE(scene.sky, nullptr);
    scene.PreRender(LookingDown(qzvector3d{0.0, 0.0, 100.0}), 3.0, qzscene::kFlagWater, -1);
    // A sun below the horizon has a negative z and counts as 0, so it takes nothing away from the
    // ambient part.
    const double up = std::max(0.0, scene.sky->sun_disc_direction.z);
    EXPECT_NEAR(scene.water->water_colour.x, (scene.sky->ambient_colour.x + scene.sky->light_colour.x * up) * 0.00525,
                1e-12);
    EXPECT_NEAR(scene.water->water_colour.z, (scene.sky->ambient_colour.z + scene.sky->light_colour.z * up) * 0.00945,
                1e-12);
    EXPECT_EQ(scene.water->ocean_transform.m[14], 0.75);
}

TEST(qzscene_water, DrawSceneDrawsTheWaterAfterTheOpaqueObjectsWithDepthOnAndNoBlending)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    ASSERT_GT(scene.AddOcean(), 0);
    f.renderer.ClearCalls();
    qzcamera camera = LookingDown(qzvector3d{0.0, 0.0, 1000.0});
    scene.Draw(&f.ctx, camera, qzscene_passmask::kMainView, 0.0, 0.02, qzscene_viewinfo{});
    ASSERT_EQ(f.renderer.CountDrawsOf("water_ocean"), 1u);
    // The water is the one thing this scene draws, so the last recorded draw state is the water's.
    ASSERT_FALSE(f.renderer.draw_states.empty());
    const qzrenderer_pipelinestate& state = f.renderer.draw_states.back();
    EXPECT_EQ(state.blend.blend_enabled, 0);
    EXPECT_EQ(state.cull_mode, 2);
    EXPECT_EQ(state.depth_test_disabled, 0);
    EXPECT_EQ(state.depth_write_disabled, 0);
    EXPECT_EQ(state.depth_function, 0);
    f.renderer.ClearCalls();
    // Only the water bit is taken away, and the list of draws stays empty.
    scene.Draw(&f.ctx, camera, qzscene_passmask::kMainView & ~qzscene_passmask::kWater, 0.0, 0.02, qzscene_viewinfo{});
    EXPECT_TRUE(f.renderer.draws.empty());
}

TEST(qzscene_water, ALakeWithoutASkyTakesTheFallbackColours)
{
    using namespace qzscene_water_testing;
    waterfixture f;
    qzscene scene(nullptr);
    scene.water_quality[0] = 1;
    scene.water_quality[1] = 1;
    auto geometry = MakeLakeGeometry(1);
    ASSERT_GT(scene.AddLake(*geometry, qzmatrix4d()), 0);
    // Without InitSunAndMoon there is no sky, so both the preparation and the passes must manage
    // with the fallback values.
    ASSERT_EQ(scene.sky, nullptr);
    qzcamera camera = qztest_camera::Perspective({5.0, 5.0, 20.0}, {1.0, 0.0, -0.3});
    // PreRender has to come first: it sets the water colour from which the refraction pass derives
    // its clear colour.
    scene.PreRender(camera, 1.0, qzscene::kFlagWater, -1);
    const qzvector3d water = scene.water->water_colour;
    EXPECT_EQ(water.y, qzscene::kWaterFallbackColour.y);
    f.renderer.ClearCalls();
    scene.RenderWaterReflectionRefraction(&f.ctx, camera, qzscene_passmask::kMainView, 0);
    ASSERT_EQ(f.renderer.render_passes.size(), 2u);
    const qzvector3d& horizon = qzscene::kWaterFallbackHorizon;
    EXPECT_FLOAT_EQ(f.renderer.render_passes[0].clear_colour[0], float(horizon.x * 0.7));
    // The factors are the same as with a sky, 0.7 for x and 0.75 for z, applied to the fallback
    // horizon. The refraction clear uses 4c / (3c + 1) again, on the fallback water colour.
    EXPECT_FLOAT_EQ(f.renderer.render_passes[0].clear_colour[2], float(horizon.z * 0.75));
    EXPECT_FLOAT_EQ(f.renderer.render_passes[1].clear_colour[1], float(4.0 * water.y / (3.0 * water.y + 1.0)));
    // The surface's zenith colour is the fallback horizon too.
    EXPECT_EQ(scene.GetWaterZenithColour().x, horizon.x);
    // Removed while the geometry it points to still exists.
    scene.RemoveObject(scene.water->id);
}
