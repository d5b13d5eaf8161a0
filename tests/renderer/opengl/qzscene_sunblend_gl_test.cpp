#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_sunblend.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int32_t kFlareTargetSide = 64;

// One view's pass on the target: optionally an opaque wall 50 m ahead that fills the view, then the flare.
void FlareFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, qzscene_sunblend& flare, qzcamera& camera,
                const qzvector3d& sun, bool wall)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "simulator"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    if (wall)
    {
        // The flare's own quad, 1 km across, written into the depth buffer.
        qzmatrix4d modelview = camera.view;
        modelview.m[12] = 0.0;
        modelview.m[13] = 0.0;
        modelview.m[14] = -50.0;
        ctx->SetModelviewMatrix(modelview);
        const qzrenderer_blendstate opaque;
        renderer.gl_PipelineStateSetParts(ctx, opaque, 0, false, false, 0);
        flare.shader.SetTextureAndFadeSize(flare.occlusion_texture.Get(), 1.0, 1000.0);
        renderer.gl_DrawMesh(ctx, flare.shader, flare.quad, 0, 0);
    }
    flare.Draw(ctx, camera, sun, 0.01, true);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    renderer.gl_Finish();
}
} // namespace

// The occlusion query on llvmpipe: an open sky lets the sun's quad through and the flare fades in; an opaque wall
// in front gives a query of no samples and the flare fades out. One context for the whole suite.
TEST(qzscene_sunblend, QueryFollowsWhatHidesTheSun)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_sunblend_gl_test");
            qzscene_materialtexturestesting::CopyAsset("texture/sb_oc_color.bmp",
                                                       folder.GetPath() / "texture" / "sb_oc_color.bmp");
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzscene_sunblend flare;
            ASSERT_TRUE(flare.Init(renderer.GetGlobalState()));
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("flare_target"), kFlareTargetSide,
                                      kFlareTargetSide, 1, qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true,
                                      false, false));
            qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0},
                                                         qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 0.1, 1.0e6);
            const qzvector3d sun{0.8, 0.0, 0.6};

            // Results arrive a few frames late; ten frames leave room for that.
            for (int frame = 0; frame < 10; ++frame)
            {
                FlareFrame(renderer, target, flare, camera, sun, false);
            }
            EXPECT_EQ(flare.sun_visible, 1) << "the open sky hid the sun";
            EXPECT_GT(flare.fade, 0.0);

            double previous = flare.fade;
            for (int frame = 0; frame < 10; ++frame)
            {
                previous = flare.fade;
                FlareFrame(renderer, target, flare, camera, sun, true);
            }
            EXPECT_EQ(flare.sun_visible, 0) << "the wall let the sun's quad through";
            EXPECT_LT(flare.fade, previous) << "the fade does not fall";
            EXPECT_LT(flare.fade, 1.0);
        });
}
