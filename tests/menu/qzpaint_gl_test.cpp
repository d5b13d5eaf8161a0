#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_shellpainter.h"
#include "menu/qzpaint_style.h"
#include "menu/qzpaint_vertex.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "shell/loadscreen.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

// The painter's frames drawn by Mesa's software rasteriser into a 64 x 64 target and read back.
namespace
{
::testing::Environment* const glWindow = ::testing::AddGlobalTestEnvironment(new qztest_glwindow);

constexpr int32_t kSide = 64;

// A one-texel texture of the colour, created with the painter's first upload.
qztexture_ref OneColour(const char* name, std::array<uint8_t, 4> rgba)
{
    qzlist<uint8_t> pixels;
    for (const uint8_t c : rgba)
    {
        pixels.PushBack(c);
    }
    return qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(64, name), qztexture::kTypeRgba,
                                         qztexture::kTarget2d, 1, 1, 1, &pixels, true, 1, 1, 1, 0.0f, true, false);
}

// A vertex at (x, y) in painter units (0 to 1 across, 0 to 1 up on a square view) on the atlas's solid texel.
qzpaint_vertex At(float x, float y)
{
    qzpaint_vertex v;
    v.x = x;
    v.y = y;
    v.atlas_u = 0.5f * qzpaint::GetAtlasTexelSize();
    v.atlas_v = 0.5f * qzpaint::GetAtlasTexelSize();
    return v;
}

// One frame of the painter with draw's operations on a black target; the read-back RGBA, bottom row first.
std::vector<uint8_t> DrawFrame(qzrenderer_opengl& renderer, qzpaint& paint, const std::function<void()>& draw)
{
    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(nullptr, "paint_target", kSide, kSide, 1, 0, 2, 0, true, true, false, false));
    paint.Begin(target.viewport);
    draw();
    paint.FlushBatch();
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    paint.UploadTextures(ctx);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "paint"));
    EXPECT_TRUE(paint.GetCommandList()->Execute(ctx));
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    paint.RewindBuffers();
    int32_t width = kSide;
    int32_t height = kSide;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

std::array<int, 3> Rgb(const std::vector<uint8_t>& image, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * kSide + size_t(x)) * 4;
    return {image[at], image[at + 1], image[at + 2]};
}
} // namespace

// A white quad over the middle half covers exactly the pixels whose centres lie inside it.
TEST(qzpaint, AWhiteQuadCoversTheMiddleOfABlackView)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzpaint paint(qzstring("en"), false, false, false, false);
            qzpaint_style white;
            white.texture = OneColour("paint_test_white", {255, 255, 255, 255});
            const std::vector<uint8_t> image =
                DrawFrame(renderer, paint,
                          [&]
                          {
                              paint.SelectStyle(white);
                              paint.EmitQuad(At(0.25f, 0.25f), At(0.75f, 0.25f), At(0.75f, 0.75f), At(0.25f, 0.75f));
                          });
            ASSERT_EQ(image.size(), size_t(kSide) * kSide * 4);
            int32_t wrong = 0;
            for (int32_t y = 0; y < kSide; ++y)
            {
                for (int32_t x = 0; x < kSide; ++x)
                {
                    const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
                    const std::array<int, 3> pixel = Rgb(image, x, y);
                    const int expected = inside ? 255 : 0;
                    if (pixel[0] != expected || pixel[1] != expected || pixel[2] != expected)
                    {
                        ++wrong;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        });
}

// Red, then blue over its right half: two batches, played in call order, so blue shows where they overlap.
TEST(qzpaint, OverlappingQuadsOfTwoTexturesAppearInCallOrder)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzpaint paint(qzstring("en"), false, false, false, false);
            qzpaint_style red;
            red.texture = OneColour("paint_test_red", {255, 0, 0, 255});
            qzpaint_style blue;
            blue.texture = OneColour("paint_test_blue", {0, 0, 255, 255});
            const std::vector<uint8_t> image =
                DrawFrame(renderer, paint,
                          [&]
                          {
                              paint.SelectStyle(red);
                              paint.EmitQuad(At(0.0f, 0.0f), At(0.75f, 0.0f), At(0.75f, 1.0f), At(0.0f, 1.0f));
                              paint.SelectStyle(blue);
                              paint.EmitQuad(At(0.5f, 0.0f), At(1.0f, 0.0f), At(1.0f, 1.0f), At(0.5f, 1.0f));
                          });
            ASSERT_EQ(image.size(), size_t(kSide) * kSide * 4);
            EXPECT_EQ(paint.GetBatchesClosed(), 2u);
            for (const int32_t y : {2, 32, 61})
            {
                EXPECT_EQ(Rgb(image, 10, y), (std::array<int, 3>{255, 0, 0})) << y;
                EXPECT_EQ(Rgb(image, 40, y), (std::array<int, 3>{0, 0, 255})) << y;
                EXPECT_EQ(Rgb(image, 60, y), (std::array<int, 3>{0, 0, 255})) << y;
            }
        });
}

// A red-to-blue gradient over the whole view drawn through a clip rectangle: the band reaches the gradient
// texture, the parameter runs up the view, and nothing shows outside the rectangle.
TEST(qzpaint, ClippedGradientShowsItsBandInsideTheRectangleOnly)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzpaint paint(qzstring("en"), false, false, false, false);
            qzpaint_style style;
            style.texture = OneColour("paint_test_white", {255, 255, 255, 255});
            const float red[4] = {1, 0, 0, 1};
            const float blue[4] = {0, 0, 1, 1};
            style.gradient.AddColorStop(0.0f, red);
            style.gradient.AddColorStop(1.0f, blue);
            const float solid = 0.5f * qzpaint::GetAtlasTexelSize();
            const std::vector<uint8_t> image =
                DrawFrame(renderer, paint,
                          [&]
                          {
                              paint.SelectStyle(style);
                              paint.SetGradientAxis(0.0f, 0.0f, 0.0f, 1.0f, style);
                              paint.PushClipRect(0.25f, 0.25f, 0.5f, 0.5f);
                              paint.AddQuad({0, 0, solid, solid}, {1, 0, solid, solid}, {1, 1, solid, solid},
                                            {0, 1, solid, solid}, paint.PackColor(style), style);
                              paint.PopState();
                          });
            ASSERT_EQ(image.size(), size_t(kSide) * kSide * 4);
            for (const int32_t y : {17, 24, 32, 40, 46})
            {
                const float parameter = (float(y) + 0.5f) / float(kSide);
                const std::array<int, 3> pixel = Rgb(image, 32, y);
                EXPECT_NEAR(pixel[0], 255.0f * (1.0f - parameter), 4.0f) << y;
                EXPECT_EQ(pixel[1], 0) << y;
                EXPECT_NEAR(pixel[2], 255.0f * parameter, 4.0f) << y;
            }
            for (const std::array<int32_t, 2> outside : {std::array<int32_t, 2>{32, 8}, {32, 56}, {8, 32}, {56, 32}})
            {
                EXPECT_EQ(Rgb(image, outside[0], outside[1]), (std::array<int, 3>{0, 0, 0}))
                    << outside[0] << ", " << outside[1];
            }
        });
}

namespace
{
// The summed red channel over the image, in pixels: white shapes on black, so each pixel adds its coverage.
double CoveredPixels(const std::vector<uint8_t>& image)
{
    double sum = 0.0;
    for (size_t i = 0; i < image.size(); i += 4)
    {
        sum += image[i] / 255.0;
    }
    return sum;
}
} // namespace

// The anti-aliased fringes through the real shader and atlas: a filled shape covers its true area, and across
// an edge the coverage falls from full to none over two pixels.
TEST(qzpaint, ShapeFringesCoverTheTrueArea)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzpaint paint(qzstring("en"), false, false, false, false);
            qzpaint_style white;
            white.texture = OneColour("paint_test_white", {255, 255, 255, 255});
            const float pixel = 1.0f / float(kSide);

            const std::vector<uint8_t> circle =
                DrawFrame(renderer, paint, [&] { paint.FillCircle(0.5f, 0.5f, 20.0f * pixel, white); });
            // 20 pixels of radius make trunc(pi sqrt(40)) = 19 segments: the 19-gon through the radius is 1.8 %
            // short of the true circle, and the fringe covers just that polygon.
            const double segments = 19.0;
            const double polygon = segments / 2.0 * 400.0 * std::sin(2.0 * std::numbers::pi / segments);
            EXPECT_NEAR(CoveredPixels(circle), polygon, 0.01 * polygon);
            EXPECT_NEAR(CoveredPixels(circle), std::numbers::pi * 400.0, 0.02 * std::numbers::pi * 400.0);

            const std::vector<uint8_t> square =
                DrawFrame(renderer, paint,
                          [&] { paint.FillRect(20.25f * pixel, 30.5f * pixel, 10.5f * pixel, 10.5f * pixel, white); });
            EXPECT_NEAR(CoveredPixels(square), 110.25, 0.01 * 110.25);

            // A wide rectangle whose left edge runs through the centres of the pixels in column 16: the fringe
            // spans two pixels, and the atlas's filtered step between its rows 15 and 17 falls across the middle one.
            const std::vector<uint8_t> edge =
                DrawFrame(renderer, paint,
                          [&] { paint.FillRect(16.5f * pixel, 8.0f * pixel, 40.0f * pixel, 48.0f * pixel, white); });
            const float expected[4] = {0.0f, 0.0f, 0.5f, 1.0f}; // pixels 14 to 17
            for (int32_t i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(Rgb(edge, 14 + i, 32)[0] / 255.0f, expected[i], 0.06f) << "pixel " << 14 + i;
            }
        });
}

// The load screen through the shell's view of the real painter, with the shipped fonts and pictures: the panel
// where its place says, text inside it, the background picture around it.
TEST(qzpaint_shellpainter, LoadScreenShowsPanelTextAndBackground)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shipped;
            std::error_code error;
            const std::filesystem::path previous = std::filesystem::current_path(error);
            std::filesystem::current_path(QZ_SOURCE_DIR "/data", error);
            constexpr int32_t kWidth = 800;
            constexpr int32_t kHeight = 450;
            {
                qzpaint paint(qzstring("en"), true, false, false, false);
                ASSERT_EQ(paint.GetFontCount(), 1);
                ASSERT_FALSE(paint.GetFont(0).glyphs.IsEmpty());
                qzpaint_shellpainter shell(paint);
                qzrenderer_framebuffer target;
                ASSERT_TRUE(
                    target.Create(nullptr, "loadscreen_target", kWidth, kHeight, 1, 0, 2, 0, true, true, false, false));
                {
                    loadscreen screen(&target, &shell, "texture/menu_background_acft", nullptr);
                    screen.SetClock([] { return 0.0; });
                    screen.Begin(qzstring("loading scenery Default Field ..."));
                }
                int32_t width = kWidth;
                int32_t height = kHeight;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
                ASSERT_EQ(pixels.GetCount(), size_t(kWidth) * kHeight * 4);
                // Bottom row first. The panel: x from 1/6 to 5/6 of the width, 1/6 of the width high, centred.
                auto rgb = [&](int32_t x, int32_t y)
                {
                    const uint8_t* p = pixels.data + (size_t(y) * kWidth + size_t(x)) * 4;
                    return std::array<int, 3>{p[0], p[1], p[2]};
                };
                const int32_t left = kWidth / 6 + 2;
                const int32_t right = kWidth * 5 / 6 - 2;
                const int32_t bottom = kHeight / 2 - kWidth / 12 + 2;
                const int32_t top = kHeight / 2 + kWidth / 12 - 2;
                int32_t grey = 0;
                int32_t bright = 0;
                int32_t inside = 0;
                for (int32_t y = bottom; y < top; ++y)
                {
                    for (int32_t x = left; x < right; ++x)
                    {
                        const std::array<int, 3> c = rgb(x, y);
                        ++inside;
                        grey += c[0] < 70 && c[0] == c[1] && c[1] == c[2];
                        bright += c[0] > 180 && c[1] > 180 && c[2] > 180;
                    }
                }
                EXPECT_GT(grey, inside * 8 / 10) << "the panel's dark grey";
                EXPECT_GT(bright, 40) << "white text in the panel";
                // Text lies right of the symbol, from 0.287 of the width on, in the panel's middle row.
                int32_t textBright = 0;
                for (int32_t x = int32_t(0.28f * kWidth); x < right; ++x)
                {
                    for (int32_t y = kHeight / 2 - 4; y <= kHeight / 2 + 4; ++y)
                    {
                        textBright += rgb(x, y)[0] > 180;
                    }
                }
                EXPECT_GT(textBright, 30);
                // Around the panel the background picture: bluish, not the clear colour.
                const std::array<int, 3> corner = rgb(4, kHeight - 4);
                EXPECT_GT(corner[2], corner[0] + 20) << corner[0] << " " << corner[1] << " " << corner[2];
            }
            std::filesystem::current_path(previous, error);
        });
}
