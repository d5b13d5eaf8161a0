#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "scene/qzscene_bounds.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
constexpr int32_t kCumulusSide = 64;

// The target's pixels, RGBA rows from the bottom; empty when it cannot be read.
qzlist<uint8_t> CumulusPixels(const qzrenderer_framebuffer& target)
{
    int32_t width = kCumulusSide;
    int32_t height = kCumulusSide;
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(kCumulusSide) * kCumulusSide * 4)
    {
        pixels.Clear();
    }
    return pixels;
}

// The field alone over black.
void CumulusFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, qzscene_cloud_cumulus& field,
                  const qzcamera& camera)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "simulator"));
    // The sprites are lit by the sun's light and the ambient light.
    ctx->SetLight0(qzvector3d{0.0, 0.0, 1.0}, qzvector4d{0.3, 0.3, 0.3, 1.0}, qzvector4d{0.7, 0.7, 0.7, 1.0},
                   qzvector4d{}, camera.view);
    field.Draw(ctx, camera, 1);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    renderer.gl_Finish();
}

// Takes the field off its indirect path, as a build does where the driver offers none.
void DropCumulusIndirectPath(qzscene_cloud_cumulus& field)
{
    for (qzrenderer_resource* buffer : field.indirect_ring)
    {
        delete buffer;
    }
    field.indirect_ring.FreeAll();
    for (qzrenderer_texturebuffer* buffer : field.info_ring)
    {
        delete buffer;
    }
    field.info_ring.FreeAll();
}
} // namespace

// The cumulus field on llvmpipe, looked at from under the layer toward the horizon: the one indirect draw of the
// mcumulus shader shows the clouds over the black as the draws of the scumulus shader one cloud at a time do.
TEST(qzscene_cloud_cumulus, IndirectDrawShowsWhatTheDrawsOneByOneShow)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_cloud_cumulus_gl_test");
            std::error_code error;
            std::filesystem::copy(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "clouds", folder.GetPath() / "clouds",
                                  std::filesystem::copy_options::recursive, error);
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzscene_cloud_cumulus field;
            ASSERT_TRUE(field.Build(renderer.GetGlobalState(), 2000.0, 0.6, 2));
            ASSERT_TRUE(field.HasIndirectPath()) << "llvmpipe offers shader draw parameters";
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("cumulus_target"), kCumulusSide,
                                      kCumulusSide, 1, qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true,
                                      false, false));
            qzcamera camera = qztest_camera::Perspective(qzvector3d{1000.0, 2000.0, 300.0}, qzvector3d{1.0, 0.3, 0.25},
                                                         qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 1.0, 100000.0);
            qzscene_bounds::RefreshFrustum(camera);
            qzlist<uint8_t> images[2];
            for (int32_t pass = 0; pass < 2; ++pass)
            {
                if (pass == 1)
                {
                    DropCumulusIndirectPath(field);
                }
                CumulusFrame(renderer, target, field, camera);
                images[pass] = CumulusPixels(target);
                ASSERT_FALSE(images[pass].IsEmpty()) << pass;
            }
            ASSERT_GT(field.stat_visible, 0u);
            uint64_t lit = 0;
            uint64_t differing = 0;
            for (uint64_t i = 0; i < images[0].GetCount(); i += 4)
            {
                lit += images[0][i] > 8 ? 1 : 0;
                for (uint64_t c = 0; c < 3; ++c)
                {
                    // The two shaders place the puffs in float from differently split sums: allow a level or two.
                    differing += std::abs(int(images[0][i + c]) - int(images[1][i + c])) > 3 ? 1 : 0;
                }
            }
            EXPECT_GT(lit, uint64_t(kCumulusSide) * kCumulusSide / 20) << "the clouds hardly show";
            EXPECT_LT(lit, uint64_t(kCumulusSide) * kCumulusSide) << "no sky shows between the clouds";
            EXPECT_LT(differing, uint64_t(kCumulusSide) * kCumulusSide * 3 / 100);
        });
}
