#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_ppm.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_vulkan.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/textures/qztexture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The same draws through both back ends, each read back from a 64 × 64 target: the OpenGL back end on llvmpipe is
// the outside reference for the Vulkan one on lavapipe. Both drivers rasterise with Mesa's one software rasteriser,
// so away from the triangles' edges (where the two APIs' pixel-centre and top-left rules may give a pixel to either
// side) every channel agrees within one level.
static ::testing::Environment* const qzreference_window = ::testing::AddGlobalTestEnvironment(new qztest_glwindow);

namespace
{
constexpr int32_t kRefSize = 64;

qzstring_u8 RefText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A 4 × 4 texture of sixteen distinct colours, sampled nearest, bottom row first as the back ends store it.
std::unique_ptr<qztexture> RefCheckerTexture()
{
    qzlist<uint8_t> pixels;
    for (int32_t texel = 0; texel < 16; ++texel)
    {
        for (const int32_t value : {texel * 16 + 8, 255 - texel * 16, (texel * 53) & 255, 255})
        {
            pixels.PushBack(uint8_t(value));
        }
    }
    return std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f,
                                       qzstring_path::ConstructFromChars(11, "ref_checker"), pixels);
}

// What a picture is drawn with: a triangle in per-vertex colours over the left half, and the checker texture on a
// quad over the right half.
struct refscene
{
    qzxglshader_simple_vcolor vcolor;
    qzxglshader_screen_texture screen;
    std::unique_ptr<qztexture> checker = RefCheckerTexture();
    qzrenderer_mesh triangle;
    qzrenderer_mesh quad;
};

void RefMakeMeshes(qzrenderer& renderer, refscene& scene)
{
    void* shared = renderer.GetSharedObject();
    // Position and colour per vertex: three distinct corners so the interpolation shows.
    const float triangle[3][7] = {{-0.9f, -0.8f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f},
                                  {-0.1f, -0.8f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
                                  {-0.5f, 0.8f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f}};
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof(triangle));
    std::memcpy(bytes.data, triangle, sizeof(triangle));
    qzxglvertexformat vcolorFormat;
    vcolorFormat.Clear();
    vcolorFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    vcolorFormat.AddAttribute(2, qzxglvertexformat::kTypeFloat, 4);
    vcolorFormat.Finish();
    renderer.gl_MeshCreateNonIndexed(shared, RefText("ref_triangle"), scene.triangle, bytes, vcolorFormat, 1);

    // Clip-space corners and texture coordinates of the right half, as a strip.
    const float quad[4][4] = {
        {0.1f, -0.8f, 0.0f, 0.0f}, {0.9f, -0.8f, 1.0f, 0.0f}, {0.1f, 0.8f, 0.0f, 1.0f}, {0.9f, 0.8f, 1.0f, 1.0f}};
    bytes.Resize(sizeof(quad));
    std::memcpy(bytes.data, quad, sizeof(quad));
    qzxglvertexformat screenFormat;
    screenFormat.Clear();
    screenFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2);
    screenFormat.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2);
    screenFormat.Finish();
    renderer.gl_MeshCreateNonIndexed(shared, RefText("ref_quad"), scene.quad, bytes, screenFormat, 2);
}

// One frame through the interface alone: the texture queued and made at the staging bracket's end, a target
// cleared to opaque dark blue, both draws, the frame submitted, the target read back (RGBA, bottom row first).
std::vector<uint8_t> RefDrawPicture(qzrenderer& renderer)
{
    void* shared = renderer.GetSharedObject();
    refscene scene;
    EXPECT_TRUE(scene.vcolor.Load());
    EXPECT_TRUE(scene.screen.Load());
    renderer.gl_StagingBuffersBegin(shared);
    qzrenderer::QueueTexture(scene.checker.get(), nullptr, 0, false);
    RefMakeMeshes(renderer, scene);
    renderer.gl_StagingBuffersEnd(shared);
    scene.screen.SetTexture(scene.checker.get());

    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(shared, RefText("fb_reference"), kRefSize, kRefSize, 1,
                              qzrenderer_framebuffer::kColorAttachment, 2, 0, true, false, false, true));
    qzrenderer_commandbuffer commands(RefText("cb_reference"));
    renderer.gl_FrameBegin();
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(shared, &commands, true);
    renderer.SetProjectionMatrix(ctx, qzmatrix4d());
    ctx->SetModelviewMatrix(qzmatrix4d());
    const float clear[4] = {0.0f, 0.0f, 0.2f, 1.0f};
    if (renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "reference"))
    {
        qzrenderer_pipelinestate state;
        state.cull_mode = 0;
        state.depth_test_disabled = 1;
        state.depth_write_disabled = 1;
        renderer.gl_PipelineStateSet(ctx, state);
        renderer.gl_DrawMesh(ctx, scene.vcolor, scene.triangle, 0, 0);
        renderer.gl_DrawMesh(ctx, scene.screen, scene.quad, 0, 0);
        renderer.gl_RenderPassEnd(ctx);
    }
    else
    {
        ADD_FAILURE() << "the reference pass did not open";
    }
    renderer.gl_CommandBufferEnd(ctx, 0);
    renderer.gl_FrameEnd();
    renderer.gl_SwapBuffer();
    renderer.gl_Finish();

    int32_t width = kRefSize;
    int32_t height = kRefSize;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject() != nullptr && target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    EXPECT_EQ(width, kRefSize);
    EXPECT_EQ(height, kRefSize);
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

std::vector<uint8_t> RefOpenGLPicture()
{
    std::vector<uint8_t> picture;
    qztest_WithOpenGLRenderer(
        [&](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shaders; // after the start, which names the program's own folder
            picture = RefDrawPicture(renderer);
        });
    return picture;
}

std::vector<uint8_t> RefVulkanPicture()
{
    std::vector<uint8_t> picture;
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    qzxglshader_folder::Set(RefText(QZ_SHADER_VULKAN_DIR "/"));
    {
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        if (renderer.Init(qzstring::ConstructFromChars(4096, QZ_SHADER_VULKAN_DIR "/"), qzstring(), false, true))
        {
            // The driver keeps a little of what drawing needs until the process ends; kept loaded, its name
            // stays on those allocations and the leak check's list of system libraries covers them.
            dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
            qzrenderer::SetCurrent(&renderer);
            picture = RefDrawPicture(renderer);
            renderer.gl_Finish();
            qzrenderer::SetCurrent(nullptr);
        }
        else
        {
            ADD_FAILURE() << "lavapipe did not start";
        }
    }
    qzxglshader_folder::Set(RefText("shader_opengl/"));
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return picture;
}

// Whether a pixel lies within two pixels of a triangle's or the quad's edge, where the two rasterisers may differ.
bool RefNearAnEdge(int32_t x, int32_t y)
{
    // Pixel centres in clip space, y up (rows are bottom first).
    const double cx = (x + 0.5) / kRefSize * 2.0 - 1.0;
    const double cy = (y + 0.5) / kRefSize * 2.0 - 1.0;
    const double margin = 2.0 * 2.0 / kRefSize;
    const auto nearLine = [&](double ax, double ay, double bx, double by)
    {
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        return std::abs((cx - ax) * dy - (cy - ay) * dx) / length < margin;
    };
    return nearLine(-0.9, -0.8, -0.1, -0.8) || nearLine(-0.1, -0.8, -0.5, 0.8) || nearLine(-0.5, 0.8, -0.9, -0.8) ||
           nearLine(0.1, -0.8, 0.9, -0.8) || nearLine(0.9, -0.8, 0.9, 0.8) || nearLine(0.9, 0.8, 0.1, 0.8) ||
           nearLine(0.1, 0.8, 0.1, -0.8) || nearLine(0.5, -0.8, 0.5, 0.8) || nearLine(0.1, 0.0, 0.9, 0.0) ||
           nearLine(0.3, -0.8, 0.3, 0.8) || nearLine(0.7, -0.8, 0.7, 0.8) || nearLine(0.1, -0.4, 0.9, -0.4) ||
           nearLine(0.1, 0.4, 0.9, 0.4);
}
} // namespace

TEST(qzrenderer_vulkan, TheTriangleAndTexturedQuadMatchTheOpenGLBackEnd)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    const std::vector<uint8_t> reference = RefOpenGLPicture();
    const std::vector<uint8_t> picture = RefVulkanPicture();
    qztest_WritePpm(reference, kRefSize, kRefSize, "reference_opengl.ppm", true);
    qztest_WritePpm(picture, kRefSize, kRefSize, "reference_vulkan.ppm", true);
    ASSERT_EQ(reference.size(), size_t(kRefSize) * kRefSize * 4);
    ASSERT_EQ(picture.size(), reference.size());

    // The reference itself shows what is compared: the triangle's blended colours and the checker's texels.
    const auto at = [](const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    { return &rgba[(y * kRefSize + x) * 4]; };
    EXPECT_GT(int(at(reference, 16, 32)[0]) + at(reference, 16, 32)[1] + at(reference, 16, 32)[2], 200);
    EXPECT_EQ(at(reference, 2, 62)[0], 0);
    int32_t compared = 0;
    int32_t wrong = 0;
    for (int32_t y = 0; y < kRefSize; ++y)
    {
        for (int32_t x = 0; x < kRefSize; ++x)
        {
            if (RefNearAnEdge(x, y))
            {
                continue;
            }
            ++compared;
            for (int32_t channel = 0; channel < 4; ++channel)
            {
                const int32_t difference = int32_t(at(picture, x, y)[channel]) - at(reference, x, y)[channel];
                if (std::abs(difference) > 1)
                {
                    if (++wrong <= 5)
                    {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << channel << ": vulkan "
                                      << int(at(picture, x, y)[channel]) << ", opengl "
                                      << int(at(reference, x, y)[channel]);
                    }
                    break;
                }
            }
        }
    }
    EXPECT_GT(compared, kRefSize * kRefSize / 3); // the edges and texel borders take the rest
    EXPECT_EQ(wrong, 0);
}
