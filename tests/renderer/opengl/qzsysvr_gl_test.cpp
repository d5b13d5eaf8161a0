/*
 * Runs the headset path on a scripted back end and checks the pixels it produces. A framebuffer of
 * one colour supplies the panel's texture. The first test renders both eyes from it and reads the
 * eye targets; the second notes the centre of eye target 0, hands the holder to an rcsim_frontend,
 * runs one frame and compares the window's back buffer with that centre. The second test copies
 * its results out of the render thread and judges them afterwards.
 */
#include "core/memory/qzlist.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/rcsim_frontend.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_vrbackend.h"
#include "system/qzsysvr.h"
#include "system/qzsysvr_holder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Green is absent from the eye pass's clear colour, which has red and blue alone, so panel and
// background cannot be confused.
constexpr float kPanelColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kVrScreenColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// A target of one colour standing in for the front end's screen, whose colour texture the panel shows.
void FillTarget(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target, const float (&colour)[4])
{
    // The helper returns void because gtest's ASSERT macros require it; the result reaches the
    // caller through target.
    ASSERT_TRUE(target.Create(nullptr, "vr_test_screen", 32, 32, 1, 0, 2, 0, false, false, false, false));
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    // The clear at the start of the pass is the entire drawing, so the pass ends at once.
    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, false, false, colour, target.viewport, "fill"));
    renderer.gl_RenderPassEnd(ctx);
}

std::array<uint8_t, 4> VrPixelAt(const qzlist<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
{
    // Four bytes a pixel, rows without gaps: (32, 26) in a 64-wide image starts at (26 × 64 + 32)
    // × 4 = 6784. The point must lie inside the image.
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// A session on the scripted back end with its eye meshes, two 64 × 64 targets and a square panel. Render thread.
struct vrsession
{
    vrsession()
    {
        holder->Start(0);
        holder->CreateEyeMeshes();
        // A constructor cannot return a result or use ASSERT, so success is kept in created for
        // the test to check.
        created = holder->CreateRenderTargets(1.0, 0, true, 0);
        // The 0.6 and the −0.1 are the distance and height from which the eye test works out the
        // row it samples.
        const float overlay[5] = {1.0f, 0.6f, 0.4f, 0.1f, -0.1f};
        holder->CreateOverlay(overlay);
    }

    // Declaration order matters: the back end is registered before the holder is built, and on
    // destruction the holder goes first, while registration and script still exist.
    std::shared_ptr<qztest_vrscript> script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    std::unique_ptr<qzsysvr_holder> holder = std::make_unique<qzsysvr_holder>();
    bool created = false;
};

// Clears its viewport to one colour inside the screen pass.
class vrfillmodule : public qzprogrammodule
{
public:
    void DrawScreen(qzrenderer_state* ctx) override
    {
        // Finds the renderer through the current one, so SetCurrent must have been called before a
        // frame runs.
        qzrenderer_opengl* renderer = qzrenderer_opengl::GetCurrentOpenGL();
        // A clear obeys the scissor rectangle; one still active would limit the fill to part of
        // the viewport.
        renderer->gl_ScissorDisable(ctx);
        renderer->Clear(0.2f, 0.6f, 0.4f, 1.0f);
    }
};

// Keeps the back buffer as it is just before each swap.
class vrswaprenderer : public qzrenderer_opengl
{
public:
    int32_t gl_SwapBuffer() override
    {
        // The read must come before the swap, since OpenGL leaves the back buffer's contents
        // undefined afterwards.
        qzgl().glFinish();
        back_buffers.push_back(qztest_ReadBackBuffer(qztest_glwindow::kWidth, qztest_glwindow::kHeight));
        return qzrenderer_opengl::gl_SwapBuffer();
    }

    // One image per swap, so its length also tells how many times a frame was presented.
    std::vector<std::vector<uint8_t>> back_buffers;
};

} // namespace

TEST(qzsysvr, EyePassShowsThePanelOverTheClearColour)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            renderer.SetMaxAnisotropy(1.0f);
            vrsession session;
            ASSERT_TRUE(session.created);
            qzrenderer_framebuffer screen;
            FillTarget(renderer, screen, kPanelColour);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float brightness = 0.5f;
            session.holder->RenderEyes(ctx, screen.GetColorTexture(), brightness, 0.5f);
            renderer.gl_Finish();
            // The clear colour is scaled by the brightness: 0.05 × 0.5 × 255 = 6.375 gives 6, and
            // 0.4 × 0.5 × 255 gives 51. The panel is expected at its full 255 all the same.
            const std::array<uint8_t, 4> clear = {uint8_t(std::lround(0.05f * brightness * 255.0f)), 0,
                                                  uint8_t(std::lround(0.4f * brightness * 255.0f)), 255};
            const std::array<uint8_t, 4> panel = {0, 255, 0, 255};
            for (const int32_t eye : {0, 1})
            {
                SCOPED_TRACE(eye);
                const qzrenderer_framebuffer& target = session.holder->GetEyeRenderTarget(eye);
                ASSERT_NE(target.GetObject(), nullptr);
                int32_t width = 64;
                int32_t height = 64;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
                // The panel's centre lies 0.1 m below eye height at 0.6 m: tangent −1/6, row 26 of 64.
                EXPECT_EQ(VrPixelAt(pixels, width, 32, 26), panel);
                // The four corners lie outside the panel and show the clear colour. A difference
                // of one is allowed because values such as 6.375 may be rounded differently.
                for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}})
                {
                    const std::array<uint8_t, 4> corner = VrPixelAt(pixels, width, x, y);
                    for (size_t c = 0; c < 4; ++c)
                    {
                        EXPECT_NEAR(corner[c], clear[c], 1) << x << "," << y;
                    }
                }
            }
        });
}

TEST(qzsysvr, FlightFrameShowsEyeTargetZeroOnTheWindow)
{
    std::array<uint8_t, 4> eyeCentre{};
    std::vector<std::vector<uint8_t>> backBuffers;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            vrswaprenderer renderer;
            ASSERT_TRUE(renderer.Init(false));
            renderer.SetMaxAnisotropy(1.0f);
            qzrenderer::SetCurrent(&renderer);
            const qztest_shippedshaders shippedShaders;
            {
                vrsession session;
                ASSERT_TRUE(session.created);
                qzrenderer_framebuffer screen;
                FillTarget(renderer, screen, kVrScreenColour);
                // What the simulator's eye pass would have left in eye target 0.
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                session.holder->RenderEyes(ctx, screen.GetColorTexture(), 1.0f, 0.5f);
                int32_t width = 64;
                int32_t height = 64;
                qzlist<uint8_t> pixels;
                // Read now, because the holder is moved into the front end further down and
                // session.holder is null from then on.
                ASSERT_TRUE(session.holder->GetEyeRenderTarget(0).GetObject()->ReadPixelsRGBA(width, height, pixels));
                eyeCentre = VrPixelAt(pixels, width, 32, 32);

                qzprogrammodule_registry modules;
                // The module fills with 51, 153, 102. Should that fill be what the window shows,
                // its centre would not match the yellow of the eye target.
                modules.RegisterModule(qzstring_view::FromCString("sim"),
                                       []() -> qzprogrammodule* { return new vrfillmodule; });
                modules.Request(qzstring_u8::ConstructFromCString("sim"));
                // Declared ahead of the front end, which receives their addresses, and therefore
                // destroyed after it.
                qzrenderer_mesh quad;
                qzrenderer_mesh strip;
                rcsim_frontend frontend(modules);
                frontend.SetScreenQuadMesh(&quad);
                frontend.SetLogStripMesh(&strip);
                frontend.SetPrimaryScreenWidth(qztest_glwindow::kWidth);
                frontend.SetScreenSize(qztest_glwindow::kWidth, qztest_glwindow::kHeight, 500.0, 300.0);
                frontend.SetVrHolder(std::move(session.holder));
                frontend.Frame(1.0, 0.02);
                // Takes the holder out of the front end while the session's registration and
                // script are still alive.
                frontend.SetVrHolder(nullptr);
            }
            backBuffers = renderer.back_buffers;
            qzrenderer::SetCurrent(nullptr);
        });
    // The handover state is static, so it is set back for whatever test runs next in this process.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // Checked by itself first: the comparison at the end would also hold if both pixels were
    // black.
    EXPECT_EQ(eyeCentre, (std::array<uint8_t, 4>{255, 255, 0, 255}));
    // One call of Frame must present exactly once.
    ASSERT_EQ(backBuffers.size(), 1u);
    const std::vector<uint8_t>& image = backBuffers[0];
    const size_t at =
        (size_t(qztest_glwindow::kHeight / 2) * qztest_glwindow::kWidth + qztest_glwindow::kWidth / 2) * 4;
    ASSERT_GT(image.size(), at + 3);
    EXPECT_EQ((std::array<uint8_t, 4>{image[at], image[at + 1], image[at + 2], image[at + 3]}), eyeCentre);
}
