#include "core/strings/qzstring_u8.h"
#include "graphics/values/graphics_pointlight.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
constexpr int32_t kLightTargetSide = 64;
constexpr float kGrey = 0.25f; // the background the flare adds to

// The pixel's red, green and blue (x, y from the lower left); all -1 when the target cannot be read.
std::array<int, 3> Pixel(const qzrenderer_framebuffer& target, int32_t x, int32_t y)
{
    int32_t width = kLightTargetSide;
    int32_t height = kLightTargetSide;
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(kLightTargetSide) * kLightTargetSide * 4)
    {
        return {-1, -1, -1};
    }
    const uint64_t at = (uint64_t(y) * kLightTargetSide + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// One view on a grey background: optionally an opaque black wall 5 m ahead filling the view (drawn with the
// sprite shader, depth written), then the point lights.
void LightFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, qzscene_pointlightrenderer& lights,
                qzlist<qzscene_pointlight>& list, qzcamera& camera, bool wall)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float grey[4] = {kGrey, kGrey, kGrey, 1.0f};
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, grey, target.viewport, "simulator"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    if (wall)
    {
        qzmatrix4d modelview;
        modelview.m[14] = -5.0;
        ctx->SetModelviewMatrix(modelview);
        renderer.gl_PipelineStateSetParts(ctx, qzrenderer_blendstate(), 0, false, false, 0);
        lights.shader.SetTextureColorAndSize(list[0].colour_texture.Get(), qzvector4d{0.0, 0.0, 0.0, 1.0}, 100.0);
        renderer.gl_DrawMesh(ctx, lights.shader, lights.quad, 0, 0);
    }
    lights.Draw(ctx, camera, 2000.0, list);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    renderer.gl_Finish();
}

void CopyData(const std::string& relative, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories((folder / relative).parent_path(), error);
    std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "data" / relative, folder / relative,
                               std::filesystem::copy_options::overwrite_existing, error);
}
} // namespace

// The occlusion queries on llvmpipe: a light in the open is found visible and its flare added to the grey
// background around the light only; behind an opaque wall its query passes no samples and the flare goes with the
// third failed result, though until then it shows over the wall (no depth test). One context for the whole suite.
TEST(qzscene_pointlightrenderer, QueriesDecideTheFlareAndTheFlareIgnoresDepth)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_pointlightrenderer_gl_test");
            CopyData("objects/pointlight/pointlight_color.bmp", folder.GetPath());
            CopyData("objects/pointlight/pointlight_sphere.qzb", folder.GetPath());
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzscene_pointlightrenderer lights;
            ASSERT_TRUE(lights.Init(&renderer));
            graphics_pointlight node;
            node.m_BodyTransform.m[12] = 20.0;
            node.m_X0 = {-1.0, 0.0, 0.0}; // toward the camera
            node.m_Size = 0.1;
            qzlist<qzscene_pointlight> list;
            list.EmplaceBack(1, &node);
            ASSERT_TRUE(list[0].IsUsable());
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("light_target"), kLightTargetSide,
                                      kLightTargetSide, 1, qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true,
                                      false, false));
            // A narrow view (about 11 degrees), so the glow covers the middle of the target.
            qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0},
                                                         qzvector3d{0.0, 0.0, 1.0}, 0.1, 1.0, 0.1, 1.0e4);
            const int32_t mid = kLightTargetSide / 2;
            const int grey = int(kGrey * 255.0f + 0.5f);

            // In the open: results come a few polls late; ten views leave room for that.
            for (int view = 0; view < 10; ++view)
            {
                LightFrame(renderer, target, lights, list, camera, false);
            }
            EXPECT_EQ(list[0].in_view, 1);
            EXPECT_GE(list[0].visibility, 0.5f) << "the open view hid the light";
            EXPECT_EQ(list[0].draw_flare, 1);
            const std::array<int, 3> centre = Pixel(target, mid, mid);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_GT(centre[size_t(c)], grey + 20) << "the flare does not add to the background: " << c;
            }
            EXPECT_EQ(Pixel(target, 1, 1), (std::array<int, 3>{grey, grey, grey})) << "lit away from the light";

            // Behind the wall: the visibility halves with each failed result; the flare shows over the wall until
            // the third.
            list[0].visibility = 1.0f;
            list[0].occluded = 0;
            int failed = 0;
            int sawOverWall = 0;
            for (int view = 0; view < 40 && failed < 3; ++view)
            {
                const float before = list[0].visibility;
                LightFrame(renderer, target, lights, list, camera, true);
                if (list[0].visibility < before)
                {
                    ++failed;
                    if (failed < 3)
                    {
                        EXPECT_EQ(list[0].draw_flare, 1) << "failed result " << failed;
                        sawOverWall += Pixel(target, mid, mid)[0] > 20 ? 1 : 0;
                    }
                }
            }
            ASSERT_EQ(failed, 3) << "the wall did not fail the query";
            EXPECT_EQ(list[0].visibility, 0.125f);
            EXPECT_EQ(list[0].draw_flare, 0);
            EXPECT_EQ(sawOverWall, 2) << "the flare was depth tested against the wall";
            EXPECT_EQ(Pixel(target, mid, mid), (std::array<int, 3>{0, 0, 0})) << "the hidden flare is still drawn";
        });
}
