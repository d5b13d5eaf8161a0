#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr int32_t kVulkanWindowWidth = 320;
constexpr int32_t kVulkanWindowHeight = 240;

// The window's pixel at (x, y) as the X server shows it (the window sits at the screen's corner: Xvfb has no
// window manager).
bool ReadScreenPixel(int x, int y, int (&rgb)[3])
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return false;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay(display);
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    rgb[0] = int((pixel & image->red_mask) >> 16);
    rgb[1] = int((pixel & image->green_mask) >> 8);
    rgb[2] = int(pixel & image->blue_mask);
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

// The window thread's part of the start-up: a new window of the kind asked for on each request.
void RecreateVulkanWindow()
{
    qzplatform_window::Destroy();
    EXPECT_TRUE(qzplatform_window::Create("rcsim vulkan test", 0, 0, kVulkanWindowWidth, kVulkanWindowHeight, true));
}
} // namespace

TEST(qzrenderer_vulkan, ClearsTheWindowAndFollowsItsSize)
{
    if (!qztest_vulkan::HasLavapipe() || std::getenv("DISPLAY") == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or no display";
    }
    setenv("RCSIM_HEADLESS", "1", 1);
    ASSERT_TRUE(qzplatform_video::Start());
    ASSERT_TRUE(qzplatform_window::Create("rcsim vulkan test", 0, 0, kVulkanWindowWidth, kVulkanWindowHeight, true));
    qztest_logcapture log;
    qzrenderer_vulkan* renderer = nullptr;
    const int32_t recreations = qzsyswin_handover::RunAsRenderThread(
        [&renderer]
        {
            renderer = new qzrenderer_vulkan();
            EXPECT_TRUE(renderer->Init(qzstring::ConstructFromChars(32, "shader_vulkan/"), qzstring(), false, true));
        },
        &RecreateVulkanWindow);
    EXPECT_EQ(recreations, 1);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->swapchain, nullptr);
    EXPECT_TRUE(log.Contains("swap chain:  extent=320x240"));
    // The rules applied to what vulkaninfo reports for lavapipe's X11 surface: formats B8G8R8A8_SRGB, then
    // B8G8R8A8_UNORM (the first of ours); modes IMMEDIATE, MAILBOX, FIFO, FIFO_RELAXED (relaxed with vsync);
    // at least three images and no maximum (three).
    EXPECT_EQ(renderer->swapchain_format, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_TRUE(log.Contains("present_mode=3  min/max si=3/0")) << log.GetText();
    EXPECT_EQ(renderer->swapchain_image_count, 3u);

    // The front end's frame: the presenting record begun, a pass on the window's framebuffer, ended, swapped.
    qzrenderer_framebuffer screen;
    screen.fbo.reset();
    std::unique_ptr<qzrenderer_fbo> window;
    renderer->gl_FramebufferCreateForSwapChain(window);
    screen.fbo = std::move(window);
    qzrenderer_commandbuffer record(qzstring_u8("present"));
    const float colour[4] = {0.25f, 0.6f, 0.75f, 1.0f};
    const qzrenderer_rect viewport = {0, 0, kVulkanWindowWidth, kVulkanWindowHeight, 1.0f};
    for (int frame = 0; frame < 3; ++frame)
    {
        qzrenderer_state* state = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &record, true);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(renderer->gl_RenderPassBegin(state, &screen, 0, true, true, true, colour, viewport, "present"));
        renderer->gl_RenderPassEnd(state);
        renderer->gl_CommandBufferEnd(state, 0);
        EXPECT_EQ(renderer->gl_SwapBuffer(), 0);
    }
    renderer->gl_Finish();
    int rgb[3] = {};
    ASSERT_TRUE(ReadScreenPixel(kVulkanWindowWidth / 2, kVulkanWindowHeight / 2, rgb));
    EXPECT_EQ(rgb[0], 64);
    EXPECT_EQ(rgb[1], 153);
    EXPECT_EQ(rgb[2], 191);

    qzplatform_window::SetSize(400, 300);
    for (int frame = 0; frame < 200 && renderer->swapchain_extent.width != 400; ++frame)
    {
        qzplatform_video::WaitEvent(1);
        renderer->gl_SwapBuffer();
    }
    EXPECT_EQ(renderer->swapchain_extent.width, 400u);
    EXPECT_EQ(renderer->swapchain_extent.height, 300u);
    record.state.reset();
    screen.fbo.reset();
    delete renderer;
    qzplatform_window::SetVulkanKind(false);
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}
