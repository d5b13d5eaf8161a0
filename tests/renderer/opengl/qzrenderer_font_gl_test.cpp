/*
 * Checks a font on a live GL renderer, from loading the shipped console font to the pixels it
 * draws. The first test looks at the texture and shader that loading makes and unloading drops.
 * The second loads the font twice, once to draw with and once to get the atlas pixels back, then
 * builds the expected image from those pixels on the CPU and compares it with the read-back. Glyph
 * vertices and indices gather in lists shared through static accessors, so AddText fills them, the
 * draw call takes them, and the test clears them before and after.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxfont_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

TEST(qzrenderer_font, LoadingForDrawingMakesTheAtlasTextureAndTheShader)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            // Made before the font and kept for the whole body, because font.Load makes the shader
            // too.
            const qztest_shippedshaders shippedShaders;
            const std::string file = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
            const qzstring_path path = qzstring_path::ConstructFromChars(file.size(), file.c_str());
            // The two options differ in the mipmaps checked below. The font is a new object in
            // each round, so nothing carries over from option 0 to option 1.
            for (int32_t option : {0, 1})
            {
                SCOPED_TRACE(option);
                qzrenderer_font font;
                ASSERT_TRUE(font.Load(path, option));
                const qztexture* texture = font.GetTexture().Get();
                ASSERT_NE(texture, nullptr);
                EXPECT_EQ(texture->type, 0);
                EXPECT_EQ(uint32_t(texture->width), font.texture_width);
                EXPECT_EQ(uint32_t(texture->height), font.texture_height);
                EXPECT_EQ(texture->mipmapped, option == 1);
                const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(texture->renderer_object.get());
                ASSERT_NE(object, nullptr);
                EXPECT_NE(object->GetTextureName(), 0u);
                EXPECT_NE(font.GetShader().GetBoundProgramId(), qzxglshader::kNoProgram);
                ASSERT_EQ(font.GetShader().GetTextureSet().GetCount(), 1u);
                EXPECT_EQ(font.GetShader().GetTextureSet().GetBinding(0).texture, texture);
                font.Unload();
                // Unloading has to drop the shader's binding along with the font's own reference;
                // a binding left behind would still count as 1 here.
                EXPECT_TRUE(font.GetTexture().IsEmpty());
                EXPECT_EQ(font.GetShader().GetTextureSet().GetCount(), 0u);
            }
        });
}

namespace
{
// Side in pixels of the viewport, the projection and the read-back alike, so that one unit of text
// position is one pixel.
constexpr int kHelloSide = 64;

// The atlas coverage byte under a pixel of a glyph drawn at scale 1: column c from the pen side, row r from the
// line-height edge.
int FontAtlasCoverage(const qzrenderer_font& atlas, const qzlist<uint8_t>& pixels, const qzxfont_glyph& glyph, int c,
                      int r)
{
    // Texture coordinates are fractions of the atlas, and rounding brings them back to whole texel
    // edges. With tx1 = 0.25 in an atlas 256 wide the edge is 64: if tx2 is larger, columns run
    // 64, 65 and on; if it is smaller, 64 is the right-hand edge and they run 63, 62 and down.
    // Rows work the same way with ty1 and ty2.
    const int w = int(atlas.texture_width);
    const int h = int(atlas.texture_height);
    const int column = int(std::lround(glyph.tx1 * float(w))) + (glyph.tx2 > glyph.tx1 ? c : -1 - c);
    const int row = int(std::lround(glyph.ty1 * float(h))) + (glyph.ty2 > glyph.ty1 ? r : -1 - r);
    return pixels[uint64_t(row) * uint64_t(w) + uint64_t(column)];
}
} // namespace

// White "Hello" through the glyph batch and one streamed indexed draw, blended onto black: every pixel of each
// glyph's cell is the atlas coverage of its texel, upright (the line-height edge at the top), and nothing is drawn
// outside the cells.
TEST(qzrenderer_font, HelloDrawsTheAtlasCoverageUprightInWhite)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const std::string file = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
            const qzstring_path path = qzstring_path::ConstructFromChars(file.size(), file.c_str());
            qzrenderer_font font;
            ASSERT_TRUE(font.Load(path, 0));
            qzrenderer_font atlas;
            qzlist<uint8_t> pixels;
            uint32_t atlasWidth = 0;
            uint32_t atlasHeight = 0;
            ASSERT_TRUE(atlas.Load(path, 0, &pixels, &atlasWidth, &atlasHeight));
            // FontAtlasCoverage scales the texture coordinates by these two fields and uses the
            // width as row stride, so they must hold the size of the pixel block just returned.
            atlas.texture_width = atlasWidth;
            atlas.texture_height = atlasHeight;

            qzrenderer_state* state = renderer.GetGlobalState();
            renderer.gl_ViewportSet(state, qzrenderer_rect{0, 0, kHelloSide, kHelloSide, 2.0f});
            renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
            qzmatrix4d projection;
            renderer.SetOrthographicProjection(projection, state, 0.0, kHelloSide, 0.0, kHelloSide, 0.0, 1.0);
            state->SetModelviewMatrix(qzmatrix4d());
            qzrenderer_blendstate blend;
            // White text over black makes the blended channels equal to the coverage: 128 gives
            // 128 plus nothing from the black behind it. That is why the read-back can be compared
            // directly with the atlas bytes.
            blend.blend_enabled = 1;
            blend.source_color = 4;      // source alpha
            blend.destination_color = 7; // one minus source alpha
            blend.source_alpha = 1;
            blend.destination_alpha = 0;
            renderer.gl_PipelineStateSetParts(state, blend, 0, true, true, 0);

            constexpr int kLeft = 3;
            constexpr int kBase = 20;
            const std::string hello = "Hello";
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
            qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
            // Glyphs left here by an earlier user would be drawn together with this text.
            vertices.Clear();
            indices.Clear();
            // Five letters with four vertices each make the 20.
            ASSERT_EQ(font.AddText(float(kLeft), float(kBase), 1.0f,
                                   qzstring::ConstructFromChars(hello.size(), hello.c_str()), white),
                      20u);
            renderer.gl_DrawStreamedIndexedLayout4(state, font.GetShader(), 1, indices, vertices);
            vertices.Clear();
            indices.Clear();
            renderer.gl_Finish();
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kHelloSide, kHelloSide);
            ASSERT_EQ(image.size(), size_t(kHelloSide * kHelloSide * 4));

            // The expected red of every pixel: coverage inside the cells, 0 elsewhere.
            std::vector<int> expected(size_t(kHelloSide * kHelloSide), 0);
            int x = kLeft;
            int covered = 0;
            for (char ch : hello)
            {
                // The list is indexed by character code; going through uint8_t keeps a char above
                // 127 from becoming a negative number and then a huge index.
                const qzxfont_glyph& glyph = atlas.glyph_list[uint64_t(uint8_t(ch))];
                for (int r = 0; r < font.height; ++r)
                {
                    for (int c = 0; c < int(glyph.width); ++c)
                    {
                        const int value = FontAtlasCoverage(atlas, pixels, glyph, c, r);
                        // Rows of a glyph count down from the top of the line, while rows of the
                        // image count up from the bottom. With a font height of 16, r = 0 lands on
                        // y = 35 and r = 15 on y = 20, which is kBase.
                        expected[size_t((kBase + font.height - 1 - r) * kHelloSide + x + c)] = value;
                        covered += value > 0 ? 1 : 0;
                    }
                }
                // The cells stand side by side without a gap, so no pixel is written by two
                // letters.
                x += int(glyph.width);
            }
            // Keeps the comparison from passing on blank cells, where an empty picture would match
            // an empty expectation.
            EXPECT_GT(covered, 40);
            int wrong = 0;
            for (int p = 0; p < kHelloSide * kHelloSide; ++p)
            {
                const uint8_t* pixel = &image[size_t(p) * 4];
                const bool grey = pixel[0] == pixel[1] && pixel[1] == pixel[2];
                // A difference of up to 2 is let through for rounding. The increment sits behind
                // the test for a bad pixel, so wrong counts them in full while the report stops
                // after five.
                if ((std::abs(int(pixel[0]) - expected[size_t(p)]) > 2 || !grey) && ++wrong <= 5)
                {
                    ADD_FAILURE() << "pixel " << p % kHelloSide << "," << p / kHelloSide << ": " << int(pixel[0])
                                  << " expected " << expected[size_t(p)];
                }
            }
            EXPECT_EQ(wrong, 0);
        });
}
