#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "sim/qzscene2d.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qzxfont_glyph.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kTargetWidth = 48;
constexpr int32_t kTargetHeight = 24;
constexpr std::array<int32_t, 4> kClearPixel = {51, 102, 153, 255};
// The glyph's alpha is its coverage, written as it is by the opaque state.
constexpr std::array<int32_t, 4> kWhiteAnyAlpha = {255, 255, 255, -1};
} // namespace

// One context for the suite: the pass clears the whole target, and 2D drawn in the state the pass opens with shows.
// Text and overlay quads are laid out in the pixel projection with y up; the pass culls nothing, so they show
// whichever way a back end turns them.
TEST(qzscene2d, BeginPassClearsTheTargetAndTextDrawnInItsStateShows)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const std::string file = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
            qzrenderer_font font;
            ASSERT_TRUE(font.Load(qzstring_path::ConstructFromChars(file.size(), file.c_str()), 0));

            std::unique_ptr<qzscene2d> target = qzscene2d_Create(32, 16);
            ASSERT_TRUE(target);
            const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
            for (const bool withText : {false, true})
            {
                SCOPED_TRACE(withText ? "text" : "clear only");
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                // The first pass asks for a new size: the target is recreated before the pass opens.
                target->BeginPass(ctx, kTargetWidth, kTargetHeight, colour);
                constexpr int32_t kLeft = 3;
                constexpr int32_t kBase = 4;
                int32_t right = kLeft;
                if (withText)
                {
                    ctx->SetModelviewMatrix(qzmatrix4d());
                    // One glyph, all white: with the pass's opaque state its whole cell is written.
                    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
                    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
                    vertices.Clear();
                    indices.Clear();
                    ASSERT_EQ(
                        font.AddText(float(kLeft), float(kBase), 1.0f, qzstring::ConstructFromChars(1, "H"), white),
                        4u);
                    renderer.gl_DrawStreamedIndexedLayout4(ctx, font.GetShader(), 1, indices, vertices);
                    vertices.Clear();
                    indices.Clear();
                    right += int32_t(font.GetGlyphs()[uint64_t('H')].width);
                }
                renderer.gl_RenderPassEnd(ctx);
                renderer.gl_CommandBufferEnd(ctx, 0);
                renderer.gl_Finish();
                ASSERT_NE(target->framebuffer.GetObject(), nullptr);
                EXPECT_EQ(target->framebuffer.width, uint32_t(kTargetWidth));
                EXPECT_EQ(target->framebuffer.height, uint32_t(kTargetHeight));

                int32_t width = kTargetWidth;
                int32_t height = kTargetHeight;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(target->framebuffer.GetObject()->ReadPixelsRGBA(width, height, pixels));
                ASSERT_EQ(pixels.GetCount(), uint64_t(kTargetWidth) * kTargetHeight * 4);
                ASSERT_LE(kBase + font.height, kTargetHeight);
                const int32_t top = kBase + font.height;
                EXPECT_EQ(qztest_CountWrongPixels(&pixels[0], kTargetWidth, kTargetHeight,
                                                  [&](int32_t x, int32_t y)
                                                  {
                                                      const bool cell =
                                                          x >= kLeft && x < right && y >= kBase && y < top;
                                                      return cell ? kWhiteAnyAlpha : kClearPixel;
                                                  }),
                          0);
            }
            font.Unload();
            target.reset();
        });
}
