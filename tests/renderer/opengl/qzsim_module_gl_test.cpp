/*
 * Renders a two-colour picture into one off-screen scene, hands it to a qzsim_module through a
 * stub simulator, and reads a second scene's pixels back to see what arrived. The first test takes
 * the drawing route, DrawScreen inside a render pass; the second takes the copying route,
 * CopyScreen ahead of the pass, after which DrawScreen has to leave the target as it is. In both,
 * the commands are recorded between gl_CommandBufferBegin and gl_CommandBufferEnd, and gl_Finish
 * comes before the read-back.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "shell/qzsim_module.h"
#include "sim/qzscene2d.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_nullsimulator.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kScreenWidth = 40;
constexpr int32_t kScreenHeight = 32;
constexpr float kImageColour[4] = {0.2f, 0.6f, 0.4f, 1.0f};
// kImageColour in bytes: 0.2 × 255 = 51, 0.6 × 255 = 153, 0.4 × 255 = 102. The three channels
// differ, so a swapped pair would show. Change both constants together.
constexpr std::array<int32_t, 4> kImagePixel = {51, 153, 102, 255};
constexpr float kCornerMarkColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr std::array<int32_t, 4> kCornerMarkPixel = {255, 0, 0, 255};
// The marker covers 8 × 8 of the 40 × 32 pixels, in one corner. A flipped or mirrored copy would
// move it and so give 128 wrong pixels: 64 where the marker is missing and 64 where it turns up.
constexpr int32_t kCornerMarkSide = 8;

// Only the screen image matters here: the composition target's shader and quad, as the program's simulator gives
// them.
class screenimagesimulator : public qztest_nullsimulator
{
public:
    explicit screenimagesimulator(qzscene2d& image)
        : m_Image(image)
    {
    }

    bool GetScreenImage(qzrenderer_state*, qzxglshader*& shader, qzrenderer_mesh*& quad) override
    {
        // The colour texture is set on the shader at the time of the request, so the scene's
        // framebuffer must exist by then. Both results point into the scene and stay owned by it.
        m_Image.shader.SetTexture(m_Image.framebuffer.GetColorTexture());
        shader = &m_Image.shader;
        quad = &m_Image.quad;
        return true;
    }

private:
    // Borrowed: the scene has to outlive the simulator, which is why the tests create their scenes
    // outside the inner block.
    qzscene2d& m_Image;
};

} // namespace

// The flight module puts the simulator's screen image on the screen pass with the image's clip-space quad, culling
// nothing: the whole pass shows the image, the right way up.
TEST(qzsim_module, DrawScreenCopiesTheScreenImageOntoTheWholePass)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // llvmpipe's anisotropic filter blurs even a copy of one texel a pixel; the marker's edges stay exact
            // without it.
            renderer.SetMaxAnisotropy(1.0f);
            const qztest_shippedshaders shippedShaders;
            std::unique_ptr<qzscene2d> image = qzscene2d_Create(kScreenWidth, kScreenHeight);
            std::unique_ptr<qzscene2d> screen = qzscene2d_Create(kScreenWidth, kScreenHeight);
            ASSERT_TRUE(image && screen);
            {
                // The inner block ends the module first and then the simulator it refers to, both
                // before the scenes are released.
                screenimagesimulator simulator(*image);
                qzsim_module module(simulator, nullptr);
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                image->BeginPass(ctx, kScreenWidth, kScreenHeight, kImageColour);
                // An OpenGL clear obeys the scissor rectangle, whose origin is the lower left, so
                // the next clear recolours the marker's corner and leaves the rest in
                // kImageColour.
                renderer.gl_ScissorEnable(ctx, qzrenderer_rect{0, 0, kCornerMarkSide, kCornerMarkSide, 1.0f});
                renderer.Clear(kCornerMarkColour[0], kCornerMarkColour[1], kCornerMarkColour[2], kCornerMarkColour[3]);
                // The scissor is context state and not tied to a pass; left on, it would clip the
                // screen pass to the corner too.
                renderer.gl_ScissorDisable(ctx);
                renderer.gl_RenderPassEnd(ctx);
                // Black is neither of the expected colours, so a pixel the module fails to cover
                // counts as wrong.
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                screen->BeginPass(ctx, kScreenWidth, kScreenHeight, black);
                module.DrawScreen(ctx);
                renderer.gl_RenderPassEnd(ctx);
                renderer.gl_CommandBufferEnd(ctx, 0);
                renderer.gl_Finish();
            }
            int32_t width = kScreenWidth;
            int32_t height = kScreenHeight;
            qzlist<uint8_t> pixels;
            ASSERT_NE(screen->framebuffer.GetObject(), nullptr);
            ASSERT_TRUE(screen->framebuffer.GetObject()->ReadPixelsRGBA(width, height, pixels));
            // 40 × 32 × 4 = 5120 bytes. The counting helper receives a bare pointer, so the size
            // has to be settled before it runs.
            ASSERT_EQ(pixels.GetCount(), uint64_t(kScreenWidth) * kScreenHeight * 4);
            // The marked corner stays in the lower left: the copy is neither mirrored nor flipped.
            EXPECT_EQ(qztest_CountWrongPixels(&pixels[0], kScreenWidth, kScreenHeight,
                                              [](int32_t x, int32_t y)
                                              {
                                                  // Row 0 is the bottom row: (7, 7) still belongs to
                                                  // the marker, (8, 7) already to the image.
                                                  const bool corner = x < kCornerMarkSide && y < kCornerMarkSide;
                                                  return corner ? kCornerMarkPixel : kImagePixel;
                                              }),
                      0);
            // The scenes are released inside the callback, while its renderer is still there.
            image.reset();
            screen.reset();
        });
}

// An image of the screen's size is copied pixel for pixel before the screen pass, the right way up, and the pass's
// draw then leaves the copy alone; an image of another size is not copied.
TEST(qzsim_module, CopyScreenTakesAnImageOfTheScreensSizeWithoutADraw)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            renderer.SetMaxAnisotropy(1.0f);
            const qztest_shippedshaders shippedShaders;
            std::unique_ptr<qzscene2d> image = qzscene2d_Create(kScreenWidth, kScreenHeight);
            std::unique_ptr<qzscene2d> screen = qzscene2d_Create(kScreenWidth, kScreenHeight);
            // One column more than the screen and the same height, so the width alone has to make
            // CopyScreen refuse it.
            std::unique_ptr<qzscene2d> wider = qzscene2d_Create(kScreenWidth + 1, kScreenHeight);
            ASSERT_TRUE(image && screen && wider);
            {
                // A simulator whose image draw would paint the screen black: a copy that was kept shows no black.
                class copyingsimulator : public screenimagesimulator
                {
                public:
                    using screenimagesimulator::screenimagesimulator;

                    qzrenderer_framebuffer* GetScreenFramebuffer() override { return target; }

                    // Borrowed, and switched between the CopyScreen calls to offer the same module
                    // first one image and then another.
                    qzrenderer_framebuffer* target = nullptr;
                };
                // The base class gets the wider scene, so DrawScreen's source is not the image
                // that is copied; the two routes can be told apart by colour.
                copyingsimulator simulator(*wider);
                qzsim_module module(simulator, nullptr);
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                image->BeginPass(ctx, kScreenWidth, kScreenHeight, kImageColour);
                renderer.gl_ScissorEnable(ctx, qzrenderer_rect{0, 0, kCornerMarkSide, kCornerMarkSide, 1.0f});
                renderer.Clear(kCornerMarkColour[0], kCornerMarkColour[1], kCornerMarkColour[2], kCornerMarkColour[3]);
                renderer.gl_ScissorDisable(ctx);
                renderer.gl_RenderPassEnd(ctx);
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                wider->BeginPass(ctx, kScreenWidth + 1, kScreenHeight, black);
                renderer.gl_RenderPassEnd(ctx);

                // The refused size is tried first, so the accepted copy is the last thing the
                // module has done when DrawScreen runs.
                simulator.target = &wider->framebuffer;
                EXPECT_FALSE(module.CopyScreen(screen->framebuffer)) << "another size";
                simulator.target = &image->framebuffer;
                ASSERT_TRUE(module.CopyScreen(screen->framebuffer));
                // The last argument must make the pass keep the target's contents: black is passed
                // here as well, and clearing to it would wipe the copy.
                screen->BeginPass(ctx, kScreenWidth, kScreenHeight, black, true);
                module.DrawScreen(ctx);
                renderer.gl_RenderPassEnd(ctx);
                renderer.gl_CommandBufferEnd(ctx, 0);
                renderer.gl_Finish();
            }
            int32_t width = kScreenWidth;
            int32_t height = kScreenHeight;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(screen->framebuffer.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(pixels.GetCount(), uint64_t(kScreenWidth) * kScreenHeight * 4);
            // Had the pass cleared the target or the module drawn its image, the picture would be
            // black and all 1280 pixels wrong.
            EXPECT_EQ(qztest_CountWrongPixels(&pixels[0], kScreenWidth, kScreenHeight,
                                              [](int32_t x, int32_t y)
                                              {
                                                  const bool corner = x < kCornerMarkSide && y < kCornerMarkSide;
                                                  return corner ? kCornerMarkPixel : kImagePixel;
                                              }),
                      0);
            image.reset();
            screen.reset();
            wider.reset();
        });
}
