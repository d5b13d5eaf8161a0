#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/widgets/qzguipicture.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kPictureSide = 128;
constexpr std::array<uint8_t, 4> kPictureRed{230, 20, 20, 255};
constexpr std::array<uint8_t, 4> kPictureGreen{20, 200, 40, 255};
constexpr float kPictureClear = 0.4f; // 102 of 255 exactly

qzstring PictureText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// A shown child of the root with its lower-left corner at (x, y).
void AddPictureToRoot(qzguipicture* picture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto& root = *static_cast<qzguiframe*>(qzgui_Root);
    root.AddFreeChild(picture, 0, {});
    picture->SetSize(width, height);
    picture->Open();
    picture->SetPosition(x, y);
}

// Where a screen point lies in a turned w × h rectangle at (x0, y0) (the picture's transform, no scale or pivot):
// 1 inside by more than a pixel, 0 near an edge, -1 outside by more than a pixel.
int32_t InsideTurned(double px, double py, double x0, double y0, double w, double h, double angle)
{
    const double cx = x0 + w / 2.0;
    const double cy = y0 + h / 2.0;
    // Undo the clockwise turn: turn counter-clockwise back about the centre.
    const double a = angle * std::numbers::pi / 180.0;
    const double dx = px - cx;
    const double dy = py - cy;
    const double lx = dx * std::cos(a) - dy * std::sin(a) + w / 2.0;
    const double ly = dx * std::sin(a) + dy * std::cos(a) + h / 2.0;
    const double inside = std::min({lx, w - lx, ly, h - ly});
    return inside > 1.0 ? 1 : (inside < -1.0 ? -1 : 0);
}

void SavePictureFrame(const std::vector<uint8_t>& rgba)
{
    qzimage picture;
    picture.width = kPictureSide;
    picture.height = kPictureSide;
    picture.components = 3;
    picture.bits_per_component = 8;
    picture.data.Resize(size_t(kPictureSide) * kPictureSide * 3);
    // Both keep the bottom row first.
    for (size_t i = 0; i < size_t(kPictureSide) * kPictureSide; ++i)
    {
        std::copy_n(&rgba[i * 4], 3, &picture.data[i * 3]);
    }
    const std::string path = QZ_GUI_PICTURE_FRAME_PATH;
    EXPECT_EQ(qzimage::SaveBmp(picture, PictureText(path)), 1);
}

// A one-colour 32 x 16 picture file in the folder.
void WritePictureBmp(const std::string& path, std::array<uint8_t, 4> colour)
{
    qztest_tempfolder::Write(path,
                             qztexture_testing::MakeBmp(32, 16, 32, [colour](int32_t, int32_t) { return colour; }));
}

// The GUI drawn into the whole kPictureSide square window in its pixel projection, without the mouse pointer.
qzmatrix4d SetUpPictureScreen(qzrenderer_opengl& renderer, qzrenderer_state* state, const qzrenderer_rect& viewport)
{
    renderer.gl_ViewportSet(state, viewport);
    qzmatrix4d projection;
    renderer.SetOrthographicProjection(projection, state, 0.0, kPictureSide, 0.0, kPictureSide, 0.0, 2000.0);
    qzgui_SetScreenRect(0, 0, kPictureSide, kPictureSide);
    qzgui_PointerAlpha = 0.0f;
    return projection;
}
} // namespace

// A texture picture turned by 30 degrees with a blue-tinted shadow 4 pixels right and down, and an atlas-region
// picture, drawn by the GUI's render step with the real renderer: each covers its turned rectangle, the shadow shows
// beside the turned picture on the right and below, the rest stays clear. The frame is saved for a person to look at.
TEST(qzguipicture, TurnedTextureWithShadowAndAtlasRegionCoverTheirPixels)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const qztest_tempfolder folder("qzguipicture_gl");
            WritePictureBmp(folder.File("image.bmp"), kPictureRed);
            qztest_tempfolder::Write(
                folder.File("atlas.bmp"),
                qztexture_testing::MakeBmp(64, 32, 32, [](int32_t, int32_t) { return kPictureGreen; }));
            const qzstring atlas = PictureText(folder.File("atlas.png"));
            qzgui_Init();
            qzguitextureinfo row;
            row.width = 32;
            row.height = 32;
            row.texture_file = atlas;
            row.region_name = qzstring("quick");
            qzgui_LoadRegionTable(&row, 1);

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kPictureSide, kPictureSide, 1.0f};
            const qzmatrix4d projection = SetUpPictureScreen(renderer, state, viewport);

            auto* turned = new qzguipicture(PictureText(folder.File("image.png")));
            ASSERT_FALSE(turned->GetTexture().IsEmpty());
            AddPictureToRoot(turned, 24, 64, 48, 24);
            turned->angle = 30.0f;
            turned->shadow_x = 4.0f;
            turned->shadow_y = -4.0f;
            turned->shadow_colour = {0.0f, 0.0f, 1.0f, 1.0f};
            auto* region = new qzguipicture(atlas, qzstring("quick"));
            ASSERT_EQ(region->GetWidth(), 32);
            AddPictureToRoot(region, 84, 12, 32, 32);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), state);

            renderer.Clear(kPictureClear, kPictureClear, kPictureClear, 1.0f);
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPictureSide, kPictureSide);
            ASSERT_EQ(image.size(), size_t(kPictureSide * kPictureSide * 4));
            SavePictureFrame(image);

            const auto clear = int32_t(std::lround(kPictureClear * 255.0f));
            int32_t red = 0;
            int32_t blue = 0;
            int32_t green = 0;
            EXPECT_EQ(qztest_CountWrongPixels(image.data(), kPictureSide, kPictureSide,
                                              [&](int32_t x, int32_t y) -> std::array<int32_t, 4>
                                              {
                                                  // Read-back rows run from the bottom, as GUI y does.
                                                  const double px = x + 0.5;
                                                  const double py = y + 0.5;
                                                  const int32_t picture = InsideTurned(px, py, 24, 64, 48, 24, 30.0);
                                                  const int32_t shadow =
                                                      InsideTurned(px - 4.0, py + 4.0, 24, 64, 48, 24, 30.0);
                                                  const int32_t atlasRegion = InsideTurned(px, py, 84, 12, 32, 32, 0.0);
                                                  if (picture == 1)
                                                  {
                                                      ++red;
                                                      return {kPictureRed[0], kPictureRed[1], kPictureRed[2], -1};
                                                  }
                                                  if (picture == -1 && shadow == 1)
                                                  {
                                                      ++blue;
                                                      // The shadow colour tints the texture: its shape, not a plain
                                                      // rectangle.
                                                      return {0, 0, kPictureRed[2], -1};
                                                  }
                                                  if (atlasRegion == 1)
                                                  {
                                                      ++green;
                                                      return {kPictureGreen[0], kPictureGreen[1], kPictureGreen[2], -1};
                                                  }
                                                  if (picture == -1 && shadow == -1 && atlasRegion == -1)
                                                  {
                                                      return {clear, clear, clear, -1};
                                                  }
                                                  return {-1, -1, -1, -1};
                                              }),
                      0);
            EXPECT_GT(red, 800);
            EXPECT_GT(blue, 50);
            EXPECT_GT(green, 800);
            // Whatever is drawn after the pictures finds the frame's own view again.
            EXPECT_TRUE(qzmatrix4d::IsEqual(state->modelview, qzmatrix4d(), 1e-12));

            qzgui_Shutdown();
            qzgui_LoadRegionTable(nullptr, 0);
        });
}

// A picture shown before the renderer has made its texture (the creation queue runs later in the frame) leaves its
// rectangle clear, rather than drawing the texture an earlier picture left bound; once the texture exists it shows.
TEST(qzguipicture, PictureWhoseTextureIsNotMadeYetDrawsNothing)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const qztest_tempfolder folder("qzguipicture_notyet_gl");
            WritePictureBmp(folder.File("made.bmp"), kPictureRed);
            WritePictureBmp(folder.File("later.bmp"), kPictureGreen);
            qzgui_Init();
            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kPictureSide, kPictureSide, 1.0f};
            const qzmatrix4d projection = SetUpPictureScreen(renderer, state, viewport);

            AddPictureToRoot(new qzguipicture(PictureText(folder.File("made.png"))), 8, 8, 48, 48);
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), state);
            auto* later = new qzguipicture(PictureText(folder.File("later.png")));
            ASSERT_FALSE(later->GetTexture().IsEmpty());
            ASSERT_EQ(later->GetTexture()->renderer_object, nullptr);
            AddPictureToRoot(later, 72, 72, 48, 48);

            const auto clear = int32_t(std::lround(kPictureClear * 255.0f));
            const auto frame = [&]
            {
                renderer.Clear(kPictureClear, kPictureClear, kPictureClear, 1.0f);
                qzgui_Render(state, projection, qzmatrix4d(), viewport);
                renderer.gl_Finish();
                return qztest_ReadBackBuffer(kPictureSide, kPictureSide);
            };
            // The centre pixel of each picture.
            const auto at = [](const std::vector<uint8_t>& image, int32_t x, int32_t y)
            {
                const size_t i = (size_t(y) * kPictureSide + size_t(x)) * 4;
                return std::array<int32_t, 3>{image[i], image[i + 1], image[i + 2]};
            };
            const std::vector<uint8_t> before = frame();
            EXPECT_EQ(at(before, 32, 32), (std::array<int32_t, 3>{kPictureRed[0], kPictureRed[1], kPictureRed[2]}));
            EXPECT_EQ(at(before, 96, 96), (std::array<int32_t, 3>{clear, clear, clear}));

            renderer.ProcessPendingTextures(renderer.GetSharedObject(), state);
            const std::vector<uint8_t> after = frame();
            EXPECT_EQ(at(after, 96, 96),
                      (std::array<int32_t, 3>{kPictureGreen[0], kPictureGreen[1], kPictureGreen[2]}));

            qzgui_Shutdown();
        });
}
