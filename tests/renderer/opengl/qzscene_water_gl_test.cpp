#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/draw/qzscene_viewinfo.h"
#include "scene/objects/qzscene_object_customdraw.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/water/qzscene_water.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The water on llvmpipe through the shipped shaders: the ocean seen from above fills the picture, and the two map
// passes show a square above the surface mirrored in the reflection map and one below it in the refraction map.
namespace
{
constexpr int32_t kWaterView = 64;
constexpr float kRedClear[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// A flat square of one colour, 10 m a side, facing up, drawn in every pass that reaches it.
class watersquare : public qzscene_object_customdraw
{
public:
    watersquare(const qzvector3d& centre, uint8_t red, uint8_t green, uint8_t blue)
        : qzscene_object_customdraw(qzstring_u8("square"), Placement(centre))
        , m_Colour{red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f}
    {
        local_radius = 8.0;
        SetTransform(Placement(centre));
        m_Shader.Load();
    }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch*,
                    int32_t, const qzrenderer_pipelinestate&, const qzxgltexture_set&) override
    {
        ctx->SetModelviewAndModelMatrix(entryTransform, qzscene::ComputeModelview(camera, entryTransform));
        qzrenderer_pipelinestate state;
        state.cull_mode = 0; // the mirror turns the winding
        qzrenderer::GetCurrent()->gl_PipelineStateSet(ctx, state);
        qzlist<qzrenderer_vertex1> vertices;
        const float corners[6][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, -5}, {5, 5}, {-5, 5}};
        for (const auto& c : corners)
        {
            vertices.PushBack(
                qzrenderer_vertex1{{m_Colour[0], m_Colour[1], m_Colour[2], m_Colour[3]}, {c[0], c[1], 0.0f, 1.0f}});
        }
        qzrenderer::GetCurrent()->gl_DrawStreamedLayout1(ctx, m_Shader, 1, vertices);
    }

private:
    static qzmatrix4d Placement(const qzvector3d& centre)
    {
        qzmatrix4d m;
        m.m[12] = centre.x;
        m.m[13] = centre.y;
        m.m[14] = centre.z;
        return m;
    }

    float m_Colour[4];
    qzxglshader_simple_vcolor m_Shader;
};

// The pixels of a target, bottom row first; empty when unreadable.
std::vector<uint8_t> ReadTarget(qzrenderer_framebuffer& target)
{
    int32_t width = int32_t(target.width);
    int32_t height = int32_t(target.height);
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels))
    {
        return {};
    }
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// How many pixels of the picture are near the colour.
int CountNear(const std::vector<uint8_t>& pixels, int red, int green, int blue)
{
    int count = 0;
    for (size_t p = 0; p + 3 < pixels.size(); p += 4)
    {
        count += std::abs(int(pixels[p]) - red) < 40 && std::abs(int(pixels[p + 1]) - green) < 40 &&
                         std::abs(int(pixels[p + 2]) - blue) < 40
                     ? 1
                     : 0;
    }
    return count;
}
} // namespace

TEST(qzscene_water, OceanSeenFromAboveFillsThePictureCentredUnderTheCamera)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_water_gl_test");
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzrenderer_state* global = renderer.GetGlobalState();
            qzscene scene(global);
            ASSERT_GT(scene.AddOcean(), 0);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("water_view"), kWaterView, kWaterView, 1,
                                      qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true, false, false));
            // 295 km out: the ring mesh reaches 290 km from its centre, so only a mesh centred under the camera
            // covers the ground below it; the frustum still reaches the 300 km of the visible water.
            qzcamera camera = qztest_camera::Perspective({295000.0, 0.0, 1000.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0},
                                                         1.0, 1.0, 1.0, 10000.0);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, kRedClear, target.viewport, "water"));
            scene.Draw(ctx, camera, qzscene_passmask::kWater, 0.0, 0.02, qzscene_viewinfo{});
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            renderer.gl_Finish();
            const std::vector<uint8_t> pixels = ReadTarget(target);
            ASSERT_EQ(pixels.size(), size_t(kWaterView * kWaterView * 4));
            EXPECT_EQ(CountNear(pixels, 255, 0, 0), 0) << "pixels left at the clear colour";
        });
}

TEST(qzscene_water, MapsShowWhatLiesAboveMirroredAndWhatLiesBelowRefracted)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_water_gl_test");
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzrenderer_state* global = renderer.GetGlobalState();
            qzscene scene(global);
            scene.water_quality[0] = 1;
            scene.water_quality[1] = 1;
            ASSERT_GT(scene.AddOcean(), 0);
            qzscene_water& water = *scene.water;
            ASSERT_NE(water.refraction_map.GetObject(), nullptr);
            ASSERT_NE(water.reflection_map.GetObject(), nullptr);
            renderer.gl_Finish();
            // Both maps read back opaque black after their creation.
            for (qzrenderer_framebuffer* map : {&water.reflection_map, &water.refraction_map})
            {
                const std::vector<uint8_t> pixels = ReadTarget(*map);
                ASSERT_EQ(pixels.size(), size_t(512 * 512 * 4));
                EXPECT_EQ(CountNear(pixels, 0, 0, 0), 512 * 512);
                EXPECT_EQ(pixels[3], 255);
            }
            // A green square 20 m above the water and a blue one 20 m below it, beside each other; the camera
            // 50 m up looks down at both.
            watersquare above({-8.0, 0.0, 20.0}, 0, 255, 0);
            watersquare below({8.0, 0.0, -20.0}, 0, 0, 255);
            ASSERT_TRUE(scene.AddCustomObject(&above));
            ASSERT_TRUE(scene.AddCustomObject(&below));
            scene.lights.PushBack(
                {qzvector3d{0.0, 0.0, 1.0}, qzvector4d{1.0, 1.0, 1.0, 1.0}, qzvector4d{1.0, 1.0, 1.0, 1.0}});
            qzcamera camera =
                qztest_camera::Perspective({0.0, 0.0, 50.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 1.0, 1.0, 1.0, 1000.0);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            scene.RenderWaterReflectionRefraction(ctx, camera, qzscene_passmask::kMainView, 0);
            renderer.gl_CommandBufferEnd(ctx, 0);
            renderer.gl_Finish();
            const std::vector<uint8_t> reflection = ReadTarget(water.reflection_map);
            const std::vector<uint8_t> refraction = ReadTarget(water.refraction_map);
            // The mirror sees the square above the water from below; the one under the surface is clipped away.
            EXPECT_GT(CountNear(reflection, 0, 255, 0), 1000);
            EXPECT_EQ(CountNear(reflection, 0, 0, 255), 0);
            // Under the surface: the blue square, and the green one clipped away.
            EXPECT_GT(CountNear(refraction, 0, 0, 255), 1000);
            EXPECT_EQ(CountNear(refraction, 0, 255, 0), 0);
            scene.RemoveObject(above.id);
            scene.RemoveObject(below.id);
        });
}
