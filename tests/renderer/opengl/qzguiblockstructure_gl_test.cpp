/*
 * Builds a small atlas on disk, registers its nine regions, draws them as one frame in two states
 * and checks the window pixel by pixel. The order matters: the region table and the texture must
 * be loaded before the matrix resolves its regions, and the frame draws through that matrix.
 * Drawing goes straight to the frame, so the test itself supplies the projection, the GUI shader
 * and the global render context. These globals are cleared again at the end, after the pixels have
 * been read.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kSide = 64;
constexpr int32_t kCell = 8;

// Cell (c, r) of the atlas's 3 × 3 sprite, r counted from the top of the image.
std::array<uint8_t, 4> CellColour(int32_t c, int32_t r)
{
    // Red gives the column and green the row, so a swapped or flipped cell shows: (2, 0) is {200,
    // 40, 30} and (1, 1) is {120, 120, 220}. No cell has three equal channels, so a grey pixel
    // can't come from the atlas unchanged.
    return {uint8_t(40 + 80 * c), uint8_t(40 + 80 * r), uint8_t(c == r ? 220 : 30), 255};
}

qzguitextureinfo Row(const qzstring& atlas, int32_t c, int32_t r)
{
    qzguitextureinfo row;
    row.column = c;
    row.row = r;
    // The rectangle is in atlas pixels from the top left; cell (2, 1) starts at x 16, y 8.
    row.x = c * kCell;
    row.y = r * kCell;
    row.width = kCell;
    row.height = kCell;
    row.texture_file = atlas;
    // All nine rows share one region name, and only column and row tell them apart.
    row.region_name = qzstring::ConstructFromChars(5, "frame");
    return row;
}
} // namespace

// A nine-part frame with a distinct colour in every cell, drawn into the window with the real renderer at its natural
// size: each cell's colour fills its pixel square with the atlas's top row at the top of the screen, and the frame
// drawn disabled comes out grey.
TEST(qzguiblockstructure, DrawShowsEachCellUprightAndTheDisabledStateGrey)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const qztest_tempfolder folder("qzguiblockstructure_gl");
            // Only a .bmp is written, while the atlas is named .png below, so the texture load has
            // to find the bitmap under the other extension.
            qztest_tempfolder::Write(folder.File("frames.bmp"),
                                     qztexture_testing::MakeBmp(3 * kCell, 3 * kCell, 32,
                                                                [](int32_t x, int32_t y)
                                                                { return CellColour(x / kCell, y / kCell); }));
            const std::string name = folder.File("frames.png");
            const qzstring atlas = qzstring::ConstructFromChars(name.size(), name.c_str());
            std::vector<qzguitextureinfo> rows;
            for (int32_t r = 0; r < 3; ++r)
            {
                for (int32_t c = 0; c < 3; ++c)
                {
                    rows.push_back(Row(atlas, c, r));
                }
            }
            qzgui_LoadRegionTable(rows.data(), rows.size());
            {
                // The inner block ends the matrix and the frame before the region table and the
                // texture cache are released. The frame is declared after the matrix it points to,
                // so it is destroyed first.
                qzguitexturematrix matrix(rows[0].region_name);
                ASSERT_TRUE(qzgui_LoadMenuTexture(atlas, 0));
                matrix.ResolveRegions(atlas);
                ASSERT_TRUE(matrix.IsResolved());
                qzguiblockstructure frame(&matrix);
                // 24 by 24 is the sprite's own size, so each cell covers 8 by 8 pixels unstretched
                // and its colour can be compared exactly.
                frame.SetSize(3 * kCell, 3 * kCell);

                qzrenderer_state* state = renderer.GetGlobalState();
                renderer.gl_ViewportSet(state, qzrenderer_rect{0, 0, kSide, kSide, 1.0f});
                renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
                qzmatrix4d projection;
                // One unit is one pixel, with y growing upwards from the bottom of the window.
                renderer.SetOrthographicProjection(projection, state, 0.0, kSide, 0.0, kSide, 0.0, 2000.0);
                state->SetModelviewMatrix(qzmatrix4d());
                qzxglshader_gui::CreateGlobal();
                ASSERT_TRUE(qzxglshader_gui::GetGlobal()->Load());
                qzgui_RenderContext = state;
                // The third argument picks the state, 0 for normal and 1 for disabled. The squares
                // cover pixels 4 to 27 and 36 to 59 on both axes, so they neither overlap nor
                // leave the 64-pixel window.
                frame.Draw(4, 4, 0, 0, {1.0f, 1.0f, 1.0f, 1.0f});
                frame.Draw(36, 36, 1, 0, {1.0f, 1.0f, 1.0f, 1.0f});
                renderer.gl_Finish();
                const std::vector<uint8_t> image = qztest_ReadBackBuffer(kSide, kSide);
                ASSERT_EQ(image.size(), size_t(kSide * kSide * 4));

                int32_t greyPixels = 0;
                EXPECT_EQ(qztest_CountWrongPixels(
                              image.data(), kSide, kSide,
                              [&](int32_t x, int32_t y) -> std::array<int32_t, 4>
                              {
                                  // The read-back's rows run from the bottom; the image's top row is at the top.
                                  if (x >= 4 && x < 4 + 3 * kCell && y >= 4 && y < 4 + 3 * kCell)
                                  {
                                      // For y = 4 the row is 2 - 0 = 2, the atlas's bottom row;
                                      // for y = 27 it is 2 - 23 / 8 = 0, the top one. The -1
                                      // leaves alpha unchecked.
                                      const std::array<uint8_t, 4> c = CellColour((x - 4) / kCell, 2 - (y - 4) / kCell);
                                      return {c[0], c[1], c[2], -1};
                                  }
                                  if (x >= 36 && x < 36 + 3 * kCell && y >= 36 && y < 36 + 3 * kCell)
                                  {
                                      const uint8_t* pixel = &image[(size_t(y) * kSide + size_t(x)) * 4];
                                      const bool grey = pixel[0] == pixel[1] && pixel[1] == pixel[2];
                                      // The black background also has equal channels, so a pixel
                                      // must be brighter than 0 to count as drawn.
                                      greyPixels += grey && pixel[0] > 0 ? 1 : 0;
                                      return {-1, -1, -1, -1};
                                  }
                                  // Everything outside both squares must still be the clear
                                  // colour, which catches a frame that spills over its edges.
                                  return {0, 0, 0, -1};
                              }),
                          0);
                // All 576 pixels of the disabled frame must be grey, so one missing cell fails the
                // test.
                EXPECT_EQ(greyPixels, 3 * kCell * 3 * kCell);
                qzgui_RenderContext = nullptr;
                qzxglshader_gui::DestroyGlobal();
            }
            qzgui_LoadRegionTable(nullptr, 0);
            qzgui_ReleaseTextureCache();
        });
}
