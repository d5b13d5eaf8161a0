#include "core/memory/qzfunction.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/rcsim_frontend.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kFillColor[4] = {0.2f, 0.6f, 0.4f, 1.0f};
constexpr uint8_t kFillPixel[4] = {51, 153, 102, 255};
constexpr uint8_t kBlackPixel[4] = {0, 0, 0, 255};
// A marker in the lower-left corner of the module's viewport, so that a mirrored copy shows.
constexpr float kMarkerColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr uint8_t kMarkerPixel[4] = {255, 0, 255, 255};
constexpr int32_t kMarkerSide = 8;

// Clears the viewport the module manager gave it to one colour and its lower-left corner to another, inside the
// screen pass.
class fillmodule : public qzprogrammodule
{
public:
    void Frame(const qzprogrammodule_frame& frame) override
    {
        m_Viewport = qzrenderer_rect{frame.x, frame.y, frame.width, frame.height, 1.0f};
    }

    void DrawScreen(qzrenderer_state* ctx) override
    {
        qzrenderer_opengl* renderer = qzrenderer_opengl::GetCurrentOpenGL();
        renderer->gl_ScissorEnable(ctx, m_Viewport);
        renderer->Clear(kFillColor[0], kFillColor[1], kFillColor[2], kFillColor[3]);
        renderer->gl_ScissorEnable(ctx, qzrenderer_rect{m_Viewport.x, m_Viewport.y, kMarkerSide, kMarkerSide, 1.0f});
        renderer->Clear(kMarkerColor[0], kMarkerColor[1], kMarkerColor[2], kMarkerColor[3]);
        renderer->gl_ScissorDisable(ctx);
    }

    qzrenderer_rect m_Viewport{};
};

// Keeps the back buffer as it is just before each swap.
class swapreadrenderer : public qzrenderer_opengl
{
public:
    int32_t gl_SwapBuffer() override
    {
        qzgl().glFinish();
        back_buffers.push_back(qztest_ReadBackBuffer(qztest_glwindow::kWidth, qztest_glwindow::kHeight));
        return qzrenderer_opengl::gl_SwapBuffer();
    }

    std::vector<std::vector<uint8_t>> back_buffers;
};

// The pixels of a back buffer (bottom row first) that differ from the marker in rect's lower-left corner, from the
// fill colour in the rest of rect and from opaque black outside it; the first few are reported.
int32_t CountWrongPixels(const std::vector<uint8_t>& pixels, const qzrenderer_rect& rect)
{
    constexpr int32_t kWidth = qztest_glwindow::kWidth;
    int32_t wrong = 0;
    for (int32_t y = 0; y < qztest_glwindow::kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            const bool marker = inside && x < rect.x + kMarkerSide && y < rect.y + kMarkerSide;
            const uint8_t* expected = marker ? kMarkerPixel : (inside ? kFillPixel : kBlackPixel);
            const uint8_t* pixel = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
            if (!std::equal(pixel, pixel + 4, expected) && ++wrong <= 3)
            {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                              << int(pixel[2]) << " " << int(pixel[3]);
            }
        }
    }
    return wrong;
}

// A front end over a registry whose screen "menu" factory makes, with a screen framebuffer of the test window's size,
// the screen quad and the log strip. Render thread, with a renderer current.
class frontendrig
{
public:
    explicit frontendrig(qzfunction<qzprogrammodule*()> factory)
    {
        modules.RegisterModule(qzstring_view::FromCString("menu"), std::move(factory));
        modules.Request(qzstring_u8::ConstructFromCString("menu"));
        frontend = std::make_unique<rcsim_frontend>(modules);
        frontend->SetScreenQuadMesh(&quad);
        frontend->SetLogStripMesh(&strip);
        frontend->SetPrimaryScreenWidth(qztest_glwindow::kWidth);
        frontend->SetScreenSize(qztest_glwindow::kWidth, qztest_glwindow::kHeight, 500.0, 300.0);
    }

    qzprogrammodule_registry modules;
    qzrenderer_mesh quad;
    qzrenderer_mesh strip;
    std::unique_ptr<rcsim_frontend> frontend;
};

// Runs body on the render thread with a swap-reading renderer current and the tree's shaders; the back buffers of
// the swaps it caused.
std::vector<std::vector<uint8_t>> RunWithSwapReadRenderer(const std::function<void()>& body)
{
    std::vector<std::vector<uint8_t>> backBuffers;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            swapreadrenderer renderer;
            ASSERT_TRUE(renderer.Init(false));
            // llvmpipe's anisotropic filter blurs even a copy of one texel a pixel by a fifth of a texel each way;
            // without it the copy is exact, as on hardware.
            renderer.SetMaxAnisotropy(1.0f);
            qzrenderer::SetCurrent(&renderer);
            const qztest_shippedshaders shippedShaders;
            body();
            backBuffers = renderer.back_buffers;
            qzrenderer::SetCurrent(nullptr);
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return backBuffers;
}
} // namespace

TEST(rcsim_frontend, ScreenPassReachesTheBackBufferThroughThePresentPass)
{
    constexpr int32_t kWidth = qztest_glwindow::kWidth;
    constexpr int32_t kHeight = qztest_glwindow::kHeight;
    qzrenderer_rect viewport{};
    const std::vector<std::vector<uint8_t>> backBuffers = RunWithSwapReadRenderer(
        [&]
        {
            fillmodule* module = nullptr;
            qzprogrammodule_registry* registry = nullptr;
            frontendrig rig(
                [&registry, &module]() -> qzprogrammodule*
                {
                    // A wide screen in a taller window: the viewport is a band with black above and below. A switch
                    // resets the limits before the factory runs, so they are set here, as the program's screens do.
                    registry->SetAspectLimits(0.5f, 0.5f);
                    module = new fillmodule;
                    return module;
                });
            registry = &rig.modules; // the factory runs at the first frame's switch
            ASSERT_NE(rig.frontend->GetScreenFramebuffer().GetObject(), nullptr);
            // The second frame starts from the state the first one left in the renderer's cache.
            rig.frontend->Frame(1.0, 0.02);
            rig.frontend->Frame(1.02, 0.02);
            ASSERT_NE(module, nullptr);
            viewport = module->m_Viewport;
        });
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 40);
    EXPECT_EQ(viewport.width, kWidth);
    EXPECT_EQ(viewport.height, 160);
    ASSERT_EQ(backBuffers.size(), 2u);
    for (size_t frame = 0; frame < backBuffers.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(backBuffers[frame].size(), size_t(kWidth) * size_t(kHeight) * 4);
        EXPECT_EQ(CountWrongPixels(backBuffers[frame], viewport), 0);
    }
}

// The on-screen log over a screen filled with one colour: the strip (white, alpha 0.8; taller than this window, so
// it covers all of it) blends over the fill, and the two log lines come out reddened in the two text rows at the top,
// and nowhere below them.
TEST(rcsim_frontend, LogStripAndItsRedLinesReachTheBackBuffer)
{
    constexpr int32_t kWidth = qztest_glwindow::kWidth;
    constexpr int32_t kHeight = qztest_glwindow::kHeight;
    int32_t lineHeight = 0;
    const std::vector<std::vector<uint8_t>> backBuffers = RunWithSwapReadRenderer(
        [&]
        {
            frontendrig rig([] { return new fillmodule; });
            const std::string font = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
            ASSERT_TRUE(rig.frontend->LoadConsoleFont(rig.frontend->GetScreenFramebuffer().viewport,
                                                      qzstring_path::ConstructFromChars(font.size(), font.c_str())));
            lineHeight = rig.frontend->GetConsoleFont().height;
            rig.frontend->SetDebugSwitches(false, true);
            const qztest_logcapture log; // the log starts empty: just these two lines
            qzsysdebug::Debug(false, "test", "WWWWWWWWWWWWWWWW\n");
            qzsysdebug::Debug(false, "test", "WWWWWWWWWWWWWWWW\n");
            rig.frontend->Frame(1.0, 0.02);
        });
    ASSERT_EQ(backBuffers.size(), 1u);
    const std::vector<uint8_t>& image = backBuffers[0];
    ASSERT_EQ(image.size(), size_t(kWidth) * size_t(kHeight) * 4);
    ASSERT_GT(lineHeight, 0);
    ASSERT_GT(20 * lineHeight, kHeight);
    // The strip over the fill (and over the fill module's marker), by hand: white at alpha 0.8 "over", the strip's
    // alpha written.
    const auto stripOver = [](const uint8_t under[4])
    {
        std::array<int, 4> blended{};
        for (int c = 0; c < 3; ++c)
        {
            blended[size_t(c)] = int(std::lround(255.0f * 0.8f + float(under[c]) * 0.2f));
        }
        blended[3] = int(std::lround(255.0f * 0.8f));
        return blended;
    };
    const std::array<int, 4> strip = stripOver(kFillPixel);
    const std::array<int, 4> stripOverMarker = stripOver(kMarkerPixel);
    // Per band (the first line's row, the second's, everything below): pixels the text touched at all, and those
    // it clearly reddened. Text only blends towards red; its quads also write their coverage as alpha.
    int32_t touched[3] = {0, 0, 0};
    int32_t reddened[3] = {0, 0, 0};
    int32_t otherColour = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        const int32_t band = std::min((kHeight - 1 - y) / lineHeight, 2);
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = &image[(size_t(y) * kWidth + size_t(x)) * 4];
            const std::array<int, 4>& under = x < kMarkerSide && y < kMarkerSide ? stripOverMarker : strip;
            bool isStrip = true;
            for (size_t c = 0; c < 4; ++c)
            {
                isStrip = isStrip && std::abs(int(p[c]) - under[c]) <= 1;
            }
            const bool towardsRed = p[0] >= under[0] - 1 && p[1] <= under[1] + 1 && p[2] <= under[2] + 1;
            touched[band] += isStrip ? 0 : 1;
            reddened[band] += towardsRed && p[1] < under[1] - 32 ? 1 : 0;
            otherColour += towardsRed ? 0 : 1;
        }
    }
    EXPECT_GT(reddened[0], 20);
    EXPECT_GT(reddened[1], 20);
    EXPECT_EQ(touched[2], 0);
    EXPECT_EQ(otherColour, 0);
}
