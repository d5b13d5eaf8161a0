/*
 * Draws the cirrus sheet twice into the same offscreen target, first with a mesh whose strips are
 * joined by restart indices and then with one that joins them by repeated indices, and compares
 * the two images byte for byte. For each pass the mesh is rebuilt, the sheet's texture state is
 * reset, one frame is drawn and its pixels are read back. A count of lit pixels guards against two
 * images that agree because they are both blank or both full.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_cloud_cirrus.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr int32_t kCirrusSide = 64;

// The target's pixels, RGBA rows from the bottom; empty when it cannot be read.
qzlist<uint8_t> CirrusPixels(const qzrenderer_framebuffer& target)
{
    int32_t width = kCirrusSide;
    int32_t height = kCirrusSide;
    qzlist<uint8_t> pixels;
    // A full image is 64 × 64 × 4 = 16384 bytes; any other count is treated as a failed read, so a
    // caller that finds the list not empty may index all of it.
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != uint64_t(kCirrusSide) * kCirrusSide * 4)
    {
        pixels.Clear();
    }
    return pixels;
}

// The sheet alone over black.
void CirrusFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, qzscene_cloud_cirrus& cirrus,
                 const qzcamera& camera)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "simulator"));
    cirrus.Draw(ctx, camera, qzvector3d{1.0, 1.0, 1.0});
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    // The frame is finished here, before the caller reads the target back.
    renderer.gl_Finish();
}

// The sheet's mesh made anew with or without restart indices.
void RemakeCirrusMesh(qzrenderer_opengl& renderer, qzscene_cloud_cirrus& cirrus, bool restart)
{
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    qzscene_cloud_cirrus::BuildGrid(restart, vertices, indices);
    qzxglvertexformat format;
    // The format has to match the floats BuildGrid writes: two attributes of three floats each, at
    // locations 0 and 4.
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 3);
    format.Finish();
    qzlist<uint8_t> bytes;
    // The mesh takes raw bytes, while vertices.count counts floats: 6 floats become 24 bytes. The
    // copy below takes its length from the resized list.
    bytes.Resize(vertices.count * sizeof(float));
    std::memcpy(bytes.data, vertices.data, bytes.count);
    renderer.gl_MeshCreateIndexed(renderer.GetSharedObject(), qzstring_u8("clouds_cirrus"), cirrus.mesh, bytes, format,
                                  2, indices);
}
} // namespace

// The cirrus sheet on llvmpipe, looked at from the ground up toward the horizon: it shows its texture over the
// black, and the strips joined by restart indices draw exactly what the strips joined by repeated indices draw.
TEST(qzscene_cloud_cirrus, SheetDrawsTheSameWithAndWithoutPrimitiveRestart)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qztest_tempfolder folder("qzscene_cloud_cirrus_gl_test");
            std::error_code error;
            std::filesystem::create_directories(folder.GetPath() / "clouds", error);
            std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "data/clouds/cloud_cirrus.bmp",
                                       folder.GetPath() / "clouds/cloud_cirrus.bmp",
                                       std::filesystem::copy_options::overwrite_existing, error);
            // Set before Init, so that the sheet's relative texture path is looked up in the
            // temporary folder. Being declared after folder, it is also destroyed before it.
            qzscene_materialtexturestesting::workingfolder here(folder.GetPath());
            qzscene_cloud_cirrus cirrus;
            ASSERT_TRUE(cirrus.Init(renderer.GetGlobalState(), 1.0, 9000.0));
            // The textures Init left pending are uploaded before the first frame, so that both
            // passes draw with them.
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(renderer.GetSharedObject(), qzstring_u8("cirrus_target"), kCirrusSide,
                                      kCirrusSide, 1, qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true, false,
                                      false));
            // The view direction rises 0.4 over a horizontal run of about 1.04, some 21° above the
            // horizon.
            const qzcamera camera =
                qztest_camera::Perspective(qzvector3d{1000.0, 2000.0, 2.0}, qzvector3d{1.0, 0.3, 0.4},
                                           qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 1.0, 400000.0);
            qzlist<uint8_t> images[2];
            for (int32_t pass = 0; pass < 2; ++pass)
            {
                const bool restart = pass == 0;
                RemakeCirrusMesh(renderer, cirrus, restart);
                // Both passes start from the same offset and last position; whatever the first
                // Draw left there would otherwise be able to shift the texture in the second
                // image.
                cirrus.texture_offset = qzvector2d{};
                cirrus.last_position = qzvector2d{};
                CirrusFrame(renderer, target, cirrus, camera);
                images[pass] = CirrusPixels(target);
                ASSERT_FALSE(images[pass].IsEmpty()) << "restart " << restart;
            }
            uint64_t lit = 0;
            uint64_t differing = 0;
            // One step is one RGBA pixel. Both lists passed the check above and so have the same
            // length, which lets one index serve for both.
            for (uint64_t i = 0; i < images[0].GetCount(); i += 4)
            {
                // Red alone decides whether a pixel is lit: the clear colour has red 0, and values
                // up to 8 of 255 still count as black. Alpha is no help, as the clear already sets
                // it to 1.
                lit += images[0][i] > 8 ? 1 : 0;
                differing += std::memcmp(&images[0][i], &images[1][i], 4) != 0 ? 1 : 0;
            }
            // Of 4096 pixels, more than 1024 and fewer than 4096 must be lit.
            EXPECT_GT(lit, uint64_t(kCirrusSide) * kCirrusSide / 4) << "the sheet hardly shows";
            EXPECT_LT(lit, uint64_t(kCirrusSide) * kCirrusSide) << "no sky shows between the clouds";
            EXPECT_EQ(differing, 0u);
        });
}
