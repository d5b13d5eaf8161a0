#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "sim/qzscene2d.h"
#include "support/qztest_glrenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(qzscene2d, BeginPassClearsEveryPixelOfTheTargetToTheColour)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            std::unique_ptr<qzscene2d> target = qzscene2d_Create(32, 16);
            ASSERT_TRUE(target);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
            // A new size: the target is recreated before the pass opens.
            target->BeginPass(ctx, 48, 24, colour);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            ASSERT_NE(target->framebuffer.GetObject(), nullptr);
            EXPECT_EQ(target->framebuffer.width, 48u);
            EXPECT_EQ(target->framebuffer.height, 24u);

            int32_t width = 48;
            int32_t height = 24;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(target->framebuffer.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(pixels.GetCount(), uint64_t(48) * 24 * 4);
            int64_t wrong = 0;
            for (uint64_t i = 0; i < pixels.GetCount(); i += 4)
            {
                const bool same =
                    pixels[i] == 51 && pixels[i + 1] == 102 && pixels[i + 2] == 153 && pixels[i + 3] == 255;
                wrong += same ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0);
        });
}
