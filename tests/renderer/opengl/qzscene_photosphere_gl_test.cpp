/*
 * Writes one small bitmap per tile into a temporary folder, loads them as a photo sphere through
 * the scene, and draws the sphere from its own centre into an offscreen target. For each view only
 * the middle pixel is read back and compared with the colour written for the tile in that
 * direction. The bitmaps must exist before the scene loads them, and the tile directions used for
 * aiming come from the loaded sphere. One tile has a white upper half, which shows whether
 * pictures stand upright.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_photosphere.h"
#include "scene/sky/qzscene_phototileloader.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// A panorama of 8 × 4 tiles, each one solid colour, loaded through the scene and drawn on llvmpipe: looking along
// a tile's centre direction shows that tile's colour in the middle of the picture, which checks the tile's
// azimuth and polar angle, its texture coordinates and the choice of tiles together.
namespace
{
constexpr int32_t kPhotoSide = 64;
constexpr int32_t kPhotoTileX = 8;
constexpr int32_t kPhotoTileY = 4;

// Red encodes the column and green the row: column 2, row 1 gives 80, 100, 200. The largest values
// are 230 and 220, so nothing wraps, and the steps of 30 and 60 are far wider than the tolerance
// of 3 used in the comparisons.
std::array<uint8_t, 3> PhotoTileColour(int32_t column, int32_t row)
{
    return {uint8_t(20 + 30 * column), uint8_t(40 + 60 * row), uint8_t(column % 2 == 0 ? 200 : 60)};
}

// Differs from every tile colour by at least 20 in each channel, so the white half cannot be
// mistaken for a tile's own colour.
constexpr std::array<uint8_t, 3> kPhotoTopColour{250, 250, 250};

// An 8 × 8 24-bit bitmap of one colour, its upper half white when asked.
void WriteSolidPhotoBitmap(const std::string& file, const std::array<uint8_t, 3>& colour, bool whiteTop = false)
{
    constexpr int32_t kPhotoBitmapSide = 8;
    // The header takes 54 bytes and the pixels 8 * 8 * 3 = 192, 246 in all. A row of 24 bytes is
    // already a multiple of four, so no row padding is written; another side length may need it.
    std::vector<uint8_t> bytes(54 + kPhotoBitmapSide * kPhotoBitmapSide * 3, 0);
    // Stores the low byte first, as the bitmap header wants it: 246 becomes 246, 0, 0, 0.
    const auto put32 = [&bytes](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kPhotoBitmapSide);
    put32(22, kPhotoBitmapSide);
    // Both header fields are two bytes wide; their high bytes stay 0 from the vector's fill.
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, kPhotoBitmapSide * kPhotoBitmapSide * 3);
    for (size_t at = 54; at < bytes.size(); at += 3)
    {
        // Bitmaps store the bottom row first.
        const bool top = whiteTop && (at - 54) / (kPhotoBitmapSide * 3) >= kPhotoBitmapSide / 2;
        // The row index reaches 4 at byte 54 + 4 * 24 = 150, where the upper half starts.
        const std::array<uint8_t, 3>& c = top ? kPhotoTopColour : colour;
        // Bitmap pixels are stored blue, green, red.
        bytes[at] = c[2];
        bytes[at + 1] = c[1];
        bytes[at + 2] = c[0];
    }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An unreadable target gives -1 in each channel, which no expected colour comes within 3 of, so
// the caller's comparison fails.
std::array<int, 3> PhotoCentrePixel(const qzrenderer_framebuffer& target)
{
    int32_t width = kPhotoSide;
    int32_t height = kPhotoSide;
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(kPhotoSide) * kPhotoSide * 4)
    {
        return {-1, -1, -1};
    }
    // Column 32 of row 32: pixel 32 * 64 + 32 = 2080, byte 8320.
    const uint64_t at = (uint64_t(kPhotoSide / 2) * kPhotoSide + kPhotoSide / 2) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}
} // namespace

TEST(qzscene_photosphere, EachTileShowsItsColourAlongItsCentreDirection)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_photosphere_gl_test");
            for (int32_t column = 0; column < kPhotoTileX; ++column)
            {
                for (int32_t row = 0; row < kPhotoTileY; ++row)
                {
                    const qzstring_path name = qzscene_phototileloader::MakeTileName(
                        qzstring_path::ConstructFromChars(1000, (folder.GetPath().string() + "/").c_str()),
                        qzstring("pano"), column, row);
                    std::string file;
                    for (uint64_t i = 0; i < name.GetLength(); ++i)
                    {
                        file.push_back(char(name[i]));
                    }
                    // The extension is added here, since MakeTileName is given only folder, name,
                    // column and row.
                    WriteSolidPhotoBitmap(file + ".bmp", PhotoTileColour(column, row), column == 2 && row == 1);
                }
            }
            qzrenderer_state* global = renderer.GetGlobalState();
            qzscene scene(global);
            const qzvector4d grey{0.5, 0.5, 0.5, 1.0};
            ASSERT_TRUE(scene.LoadPhotoSphere(
                qzstring("pano"), qzstring_path::ConstructFromChars(1000, (folder.GetPath().string() + "/").c_str()),
                qzmatrix4d(), kPhotoTileX, kPhotoTileY, 500.0, qzvector3d{10.0, 20.0, 2.0}, qzvector3d{10.0, 20.0, 2.0},
                grey, grey, grey, grey, grey, qzvector4d{0.0, 0.0, 1.0, 1.0}));
            qzscene_photosphere& sphere = scene.photo_spheres[0];
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("photo_target"), kPhotoSide, kPhotoSide,
                                      1, qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true, false, false));
            // The centre pixel looking along a direction from the sphere's centre.
            const auto drawAlong = [&](const qzvector3d& direction)
            {
                // The eye stands at the position given to LoadPhotoSphere, so a tile's direction
                // can serve as the view direction unchanged.
                const qzcamera camera = qztest_camera::Perspective(qzvector3d{10.0, 20.0, 2.0}, direction,
                                                                   qzvector3d{0.0, 0.0, 1.0}, 0.2, 1.0, 0.1, 1.0e4);
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                // Black is no tile's colour, so a tile that is not drawn fails the comparison.
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                EXPECT_TRUE(
                    renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "photo"));
                renderer.SetProjectionMatrix(ctx, camera.projection);
                qzrenderer_pipelinestate state;
                state.cull_mode = 0;
                state.depth_test_disabled = 1;
                state.depth_write_disabled = 1;
                renderer.gl_PipelineStateSet(ctx, state);
                sphere.DrawTiles(ctx, camera, true, false, scene.shader_photosphere_rgb, scene.shader_photosphere_am);
                renderer.gl_RenderPassEnd(ctx);
                renderer.gl_CommandBufferEnd(ctx, 0);
                renderer.gl_Finish();
                return PhotoCentrePixel(target);
            };
            for (int32_t column = 0; column < kPhotoTileX; ++column)
            {
                for (int32_t row = 0; row < kPhotoTileY; ++row)
                {
                    // Tiles are stored column by column: column 2, row 1 is 2 * 4 + 1 = 9.
                    const uint64_t tile = uint64_t(column) * kPhotoTileY + uint64_t(row);
                    SCOPED_TRACE(tile);
                    // Stops at a tile whose bitmap gave no texture, before its colour is judged.
                    ASSERT_FALSE(sphere.tiles[tile].texture.IsEmpty());
                    if (column == 2 && row == 1)
                    {
                        continue; // its centre lies on the edge of its white half: looked at below
                    }
                    const std::array<int, 3> seen = drawAlong(sphere.tiles[tile].direction);
                    const std::array<uint8_t, 3> expected = PhotoTileColour(column, row);
                    for (int c = 0; c < 3; ++c)
                    {
                        EXPECT_NEAR(seen[size_t(c)], expected[size_t(c)], 3) << "channel " << c;
                    }
                }
            }
            // Tile column 2, row 1 (polar 45 to 90 degrees) is white in its upper half: 10 degrees above its centre
            // the picture's top shows, 10 degrees below its own colour.
            const qzvector3d centre = sphere.tiles[2 * kPhotoTileY + 1].direction;
            // Length of the horizontal part; dividing x and y by it leaves the azimuth alone. It
            // is not zero here, as this tile lies well away from the vertical.
            const double level = std::hypot(centre.x, centre.y);
            for (const double tilt : {10.0, -10.0})
            {
                SCOPED_TRACE(tilt);
                // The polar angle is measured down from +z, so a positive tilt is subtracted to
                // look higher: from 67.5 degrees the two views go to 57.5 and 77.5, both still
                // inside the tile's 45 to 90.
                const double polar = std::atan2(level, centre.z) - tilt * std::numbers::pi / 180.0;
                const qzvector3d look{centre.x / level * std::sin(polar), centre.y / level * std::sin(polar),
                                      std::cos(polar)};
                const std::array<int, 3> seen = drawAlong(look);
                const std::array<uint8_t, 3> expected = tilt > 0.0 ? kPhotoTopColour : PhotoTileColour(2, 1);
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_NEAR(seen[size_t(c)], expected[size_t(c)], 3) << "channel " << c;
                }
            }
            // Clears the scene while the renderer is still at hand; sphere refers into the scene's
            // list and is not used after this.
            qzlist<int32_t> none;
            scene.ClearScenery(none);
        });
}
