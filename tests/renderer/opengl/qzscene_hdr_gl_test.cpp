/*
 * Draws a known pattern into the stage's own target, runs the stage's post-process, presents the
 * result on a second target and compares both with the pattern byte for byte. One command buffer
 * carries the two passes, and the targets are read back only after it has ended. Pattern, uploaded
 * texture and both targets share one size, so a byte offset means the same pixel in each.
 */
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/lights/qzscene_hdr.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sizes that are no power of two, so a half-texel shift or a row off shows at an edge; the width is a multiple of
// four, which the read-back keeps whole.
constexpr int32_t kHdrWidth = 60;
constexpr int32_t kHdrHeight = 37;

// Every pixel differs from its neighbours in each channel, bottom row first.
qzlist<uint8_t> HdrPattern()
{
    qzlist<uint8_t> pixels;
    for (int32_t y = 0; y < kHdrHeight; ++y)
    {
        for (int32_t x = 0; x < kHdrWidth; ++x)
        {
            // The sums wrap at 256 in the cast: at x 59, y 36 red is 236 + 1044 = 1280, stored as
            // 0. One step in x moves red by 4 and green by 53, one step in y by 29 and 7, so
            // neighbours stay distinct across a wrap.
            pixels.PushBack(uint8_t(x * 4 + y * 29));
            pixels.PushBack(uint8_t(x * 53 + y * 7));
            pixels.PushBack(uint8_t((x ^ y) * 17));
            pixels.PushBack(255);
        }
    }
    return pixels;
}

// Pixels of the target that differ from the pattern; the first few are reported.
int32_t HdrPixelsOff(const qzrenderer_framebuffer& target, const qzlist<uint8_t>& pattern, const char* what)
{
    int32_t width = kHdrWidth;
    int32_t height = kHdrHeight;
    qzlist<uint8_t> pixels;
    // The null test has to come first, and the count test guards the loop below, which indexes the
    // pattern by the read-back's count.
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        pixels.GetCount() != pattern.GetCount())
    {
        ADD_FAILURE() << what << ": not read back";
        // -1 differs from the 0 the caller expects, so an unreadable target cannot pass as a
        // perfect one.
        return -1;
    }
    int32_t off = 0;
    for (uint64_t p = 0; p < pixels.GetCount(); p += 4)
    {
        // The increment sits behind the comparison, so only differing pixels are counted; from the
        // fourth on they count without a report.
        if (std::memcmp(pixels.data + p, pattern.data + p, 4) != 0 && ++off <= 3)
        {
            // Four bytes make a pixel: byte offset 244 is pixel 61, reported as 1,1 with the width
            // of 60.
            const uint64_t at = p / 4;
            ADD_FAILURE() << what << " pixel " << at % kHdrWidth << "," << at / kHdrWidth << ": " << int(pixels[p])
                          << " " << int(pixels[p + 1]) << " " << int(pixels[p + 2]) << " expected " << int(pattern[p])
                          << " " << int(pattern[p + 1]) << " " << int(pattern[p + 2]);
        }
    }
    return off;
}
} // namespace

// The view's pass draws a pattern into "scene_hdr" (multisampled, as the program asks for it); Present puts it on a
// target of the same size, where every texel centre must land on its own pixel.
TEST(qzscene_hdr, PresentedImageEqualsTheDrawnPatternPixelForPixel)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const qzlist<uint8_t> pattern = HdrPattern();
            qzlist<uint8_t> upload = HdrPattern();
            const char name[] = "hdr_pattern";
            qztexture source(qztexture::kTypeRgba, qztexture::kTarget2d, kHdrWidth, kHdrHeight, 1, 0, 1, 1, false, 1,
                             0.0f, qzstring_path::ConstructFromChars(sizeof name - 1, name), upload);
            ASSERT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, source, 0, 0));

            qzscene_hdr stage;
            ASSERT_TRUE(stage.Resize(nullptr, kHdrWidth, kHdrHeight, 1));
            qzrenderer_framebuffer output;
            ASSERT_TRUE(output.Create(renderer.GetSharedObject(), qzstring_u8("hdr_output"), kHdrWidth, kHdrHeight, 1,
                                      qzrenderer_framebuffer::kColorAttachment, 2, 0, false, false, false, false));
            qzlist<uint8_t> bytes;
            bytes.Resize(qzscene_hdr::kQuadStride * qzscene_hdr::kQuadVertices);
            std::memcpy(bytes.data, qzscene_hdr::GetQuadVertices(), bytes.GetCount());
            qzxglvertexformat format;
            // The attributes must follow the layout of the copied vertices: two floats, then four.
            format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2);
            format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 4);
            format.Finish();
            qzrenderer_mesh quad;
            renderer.gl_MeshCreateNonIndexed(nullptr, qzstring_u8("hdr_pattern_quad"), quad, bytes, format, 2);
            qzxglshader_screen_texture shader;
            shader.SetTexture(&source);

            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            // Magenta stays wherever the quad does not reach, so a gap at an edge shows up in the
            // comparison.
            const float clear[4] = {1.0f, 0.0f, 1.0f, 1.0f};
            ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &stage.GetTarget(), 0, true, true, true, clear,
                                                    stage.GetViewport(), "simulator"));
            qzrenderer_pipelinestate state;
            state.cull_mode = 0;
            state.depth_test_disabled = 1;
            state.depth_write_disabled = 1;
            renderer.gl_PipelineStateSet(ctx, state);
            renderer.gl_DrawMesh(ctx, shader, quad, 0, 0);
            renderer.gl_RenderPassEnd(ctx);
            // Runs between the two passes, once the pattern is complete and before Present.
            stage.RenderPostProcess(ctx);
            ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &output, 0, true, false, false, clear, output.viewport, "2d"));
            stage.Present(ctx, nullptr);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);

            // Checked before the output: a mismatch here already arose ahead of Present, while one
            // in the output alone points at Present.
            EXPECT_EQ(HdrPixelsOff(stage.GetTarget(), pattern, "scene_hdr"), 0);
            EXPECT_EQ(HdrPixelsOff(output, pattern, "presented"), 0);
        });
}
