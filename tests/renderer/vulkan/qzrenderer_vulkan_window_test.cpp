/*
 * Tests the Vulkan back end against a real X11 window: swap chain choices, the colour that reaches
 * the screen, following a resize, and what happens when an image cannot be acquired. Frames go
 * through the same calls as the front end: begin a presenting record, open a pass on the window's
 * framebuffer, end both, swap, and resize when the swap returns non-zero. One helper owns the
 * video, window and renderer start-up and tear-down for the later tests. Another replaces entries
 * in the global Vulkan function table to count calls and fake acquire results, so it must live
 * within the renderer's lifetime.
 */
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The first test also checks this size as the literal text "extent=320x240" in the log, so a
// change here needs one there.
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
    // Reading the root window rather than the test's own gives what is really on screen. The image
    // is a single pixel, so it is fetched at (0, 0) below whatever x and y were.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay(display);
        return false;
    }
    // The shifts assume red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. A pixel of
    // 0x4099BF comes out as 64, 153, 191.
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

// A renderer on a 320 × 240 lavapipe window, with the window's framebuffer record; null without lavapipe or display.
struct vulkanwindow_setup
{
    // Returns early with renderer still null when the test cannot run. Callers must check that
    // before using anything else here and skip.
    vulkanwindow_setup()
    {
        if (!qztest_vulkan::HasLavapipe() || std::getenv("DISPLAY") == nullptr)
        {
            return;
        }
        setenv("RCSIM_HEADLESS", "1", 1);
        EXPECT_TRUE(qzplatform_video::Start());
        EXPECT_TRUE(
            qzplatform_window::Create("rcsim vulkan test", 0, 0, kVulkanWindowWidth, kVulkanWindowHeight, true));
        // Init runs inside the handover because it can need the window replaced while it works;
        // the second callback does that.
        qzsyswin_handover::RunAsRenderThread(
            [this]
            {
                renderer = std::make_unique<qzrenderer_vulkan>();
                EXPECT_TRUE(
                    renderer->Init(qzstring::ConstructFromChars(32, "shader_vulkan/"), qzstring(), false, true));
            },
            &RecreateVulkanWindow);
        std::unique_ptr<qzrenderer_fbo> window;
        renderer->gl_FramebufferCreateForSwapChain(window);
        screen.fbo = std::move(window);
    }

    // Tears down in reverse order of start-up: the framebuffer record goes before the renderer
    // that made it, the renderer before its window, and the window before the video system. A null
    // renderer means nothing was started, so there is nothing to stop.
    ~vulkanwindow_setup()
    {
        if (renderer == nullptr)
        {
            return;
        }
        renderer->gl_Finish();
        screen.fbo.reset();
        renderer.reset();
        qzplatform_window::SetVulkanKind(false);
        qzplatform_window::Destroy();
        qzplatform_video::Stop();
    }

    vulkanwindow_setup(const vulkanwindow_setup&) = delete;
    vulkanwindow_setup& operator=(const vulkanwindow_setup&) = delete;

    // Begins the presenting record, clears the window in a pass when it can, and ends; whether the pass opened.
    bool PresentPass(qzrenderer_commandbuffer& record)
    {
        qzrenderer_state* state = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &record, true);
        EXPECT_NE(state, nullptr);
        const float colour[4] = {0.25f, 0.6f, 0.75f, 1.0f};
        const qzrenderer_rect viewport = {0, 0, kVulkanWindowWidth, kVulkanWindowHeight, 1.0f};
        // With no acquired image the pass does not open, and then it must not be ended either. The
        // command buffer is ended in both cases, so the work recorded so far still goes out.
        const bool opened = renderer->gl_RenderPassBegin(state, &screen, 0, true, true, true, colour, viewport, "win");
        if (opened)
        {
            renderer->gl_RenderPassEnd(state);
        }
        renderer->gl_CommandBufferEnd(state, 0);
        return opened;
    }

    std::unique_ptr<qzrenderer_vulkan> renderer;
    qzrenderer_framebuffer screen;
};

// Watches the queue and the fences, and makes the next acquires report a chosen result. VK_SUBOPTIMAL_KHR still
// acquires through the loaded function; VK_SUCCESS is the loaded function alone; anything else acquires nothing.
class vulkanwindow_spy
{
public:
    // The whole table is copied before any entry is replaced, so m_Saved holds the functions in
    // use at that moment. Construct the spy after the renderer has been initialised, as the tests
    // do, since the replacements forward to that copy.
    vulkanwindow_spy()
        : m_Saved(qzvk)
    {
        Current() = this;
        qzvk.vkAcquireNextImageKHR = &Acquire;
        qzvk.vkQueueSubmit = &Submit;
        qzvk.vkQueuePresentKHR = &Present;
        qzvk.vkWaitForFences = &WaitForFences;
    }

    // Puts back just the four replaced entries, then clears the current spy. A replacement called
    // after this would dereference null, so the table is restored first.
    ~vulkanwindow_spy()
    {
        qzvk.vkAcquireNextImageKHR = m_Saved.vkAcquireNextImageKHR;
        qzvk.vkQueueSubmit = m_Saved.vkQueueSubmit;
        qzvk.vkQueuePresentKHR = m_Saved.vkQueuePresentKHR;
        qzvk.vkWaitForFences = m_Saved.vkWaitForFences;
        Current() = nullptr;
    }

    vulkanwindow_spy(const vulkanwindow_spy&) = delete;
    vulkanwindow_spy& operator=(const vulkanwindow_spy&) = delete;

    // Can be set at any time before an acquire; it applies to every acquire until changed.
    VkResult acquire_result = VK_SUCCESS;
    // Counts VkSubmitInfo batches, not calls: one vkQueueSubmit with two batches adds two.
    uint32_t submits = 0;
    uint32_t semaphore_waits = 0;
    uint32_t presents = 0;
    // Grows over the spy's whole life; a test interested in one step clears it just before.
    std::vector<VkFence> waited_fences;

private:
    // Vulkan entry points are plain function pointers with no room for an object, so the
    // replacements find their spy here. Only one spy can be active at a time.
    static vulkanwindow_spy*& Current()
    {
        static vulkanwindow_spy* current = nullptr;
        return current;
    }

    static VkResult Acquire(VkDevice device, VkSwapchainKHR swapchain, uint64_t timeout, VkSemaphore semaphore,
                            VkFence fence, uint32_t* index)
    {
        vulkanwindow_spy& spy = *Current();
        if (spy.acquire_result == VK_SUCCESS || spy.acquire_result == VK_SUBOPTIMAL_KHR)
        {
            const VkResult acquired =
                spy.m_Saved.vkAcquireNextImageKHR(device, swapchain, timeout, semaphore, fence, index);
            // Only a plain success is replaced by the chosen result. If the real acquire fails,
            // that failure is passed on, so a test does not mistake it for the faked case.
            return acquired == VK_SUCCESS ? spy.acquire_result : acquired;
        }
        // Here the index is left unwritten and the semaphore unsignalled, as with a real failure,
        // so a submission waiting on that semaphore would have nothing to signal it.
        return spy.acquire_result;
    }

    static VkResult Submit(VkQueue queue, uint32_t count, const VkSubmitInfo* submits, VkFence fence)
    {
        vulkanwindow_spy& spy = *Current();
        for (uint32_t i = 0; i < count; ++i)
        {
            ++spy.submits;
            spy.semaphore_waits += submits[i].waitSemaphoreCount;
        }
        return spy.m_Saved.vkQueueSubmit(queue, count, submits, fence);
    }

    static VkResult Present(VkQueue queue, const VkPresentInfoKHR* info)
    {
        ++Current()->presents;
        return Current()->m_Saved.vkQueuePresentKHR(queue, info);
    }

    static VkResult WaitForFences(VkDevice device, uint32_t count, const VkFence* fences, VkBool32 all,
                                  uint64_t timeout)
    {
        // Fences are noted before the wait is forwarded, so they are listed even if the wait times
        // out.
        Current()->waited_fences.insert(Current()->waited_fences.end(), fences, fences + count);
        return Current()->m_Saved.vkWaitForFences(device, count, fences, all, timeout);
    }

    qzvk_functions m_Saved;
};
} // namespace

// Does its start-up by hand instead of through vulkanwindow_setup, because it checks the
// handover's return value and captures the log from before Init.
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
    // Mode 3 is VK_PRESENT_MODE_FIFO_RELAXED_KHR, and a maximum of 0 is Vulkan's way of saying
    // there is no limit.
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
    // Each frame clears to the same colour, so the pixel read below does not depend on which image
    // is on screen.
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
    // The clear colour scaled to 8 bits: 0.25 × 255 = 63.75 gives 64, 0.6 × 255 = 153, and 0.75 ×
    // 255 = 191.25 gives 191. The UNORM format stores these without an sRGB curve.
    EXPECT_EQ(rgb[0], 64);
    EXPECT_EQ(rgb[1], 153);
    EXPECT_EQ(rgb[2], 191);

    qzplatform_window::SetSize(400, 300);
    // The new size arrives through window events, so it may take several rounds. The limit of 200
    // turns a resize that does not arrive into a failed expectation instead of a hang.
    for (int frame = 0; frame < 200 && renderer->swapchain_extent.width != 400; ++frame)
    {
        qzplatform_video::WaitEvent(1);
        // As the front end answers: a swap that asks for a new swap chain gets a resize to the window's size.
        if (renderer->gl_SwapBuffer() != 0)
        {
            int32_t width = 0;
            int32_t height = 0;
            // The size is asked for rather than assumed to be 400 × 300, since the window may not
            // have changed yet.
            qzplatform_window::GetClientSize(width, height);
            renderer->gl_Resize(false, width, height);
        }
    }
    EXPECT_EQ(renderer->swapchain_extent.width, 400u);
    EXPECT_EQ(renderer->swapchain_extent.height, 300u);
    // The record's state and the framebuffer came from the renderer, so they are released before
    // it is deleted.
    record.state.reset();
    screen.fbo.reset();
    delete renderer;
    qzplatform_window::SetVulkanKind(false);
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}

TEST(qzrenderer_vulkan, AnImageThatCannotBePresentedIsNotDrawnAndTheSwapAsksForANewSwapChain)
{
    struct acquirecase
    {
        const char* what;
        VkResult acquire;
        // Expected: the pass opened on the window, semaphore waits, presents, the swap's result.
        bool drawn;
        // One wait means the submission waits for the acquire's semaphore; without an image there
        // must be none.
        uint32_t waits;
        uint32_t presents;
        // 1 asks the caller for a new swap chain, 0 does not. A suboptimal image is still drawn
        // and presented, yet asks for one.
        int32_t swap;
    };

    const acquirecase cases[] = {
        {"out of date", VK_ERROR_OUT_OF_DATE_KHR, false, 0, 0, 1},
        {"a failed acquire", VK_ERROR_SURFACE_LOST_KHR, false, 0, 0, 1},
        {"suboptimal", VK_SUBOPTIMAL_KHR, true, 1, 1, 1},
        {"acquired", VK_SUCCESS, true, 1, 1, 0},
    };
    vulkanwindow_setup window;
    if (window.renderer == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or no display";
    }
    // Declared after the window helper, so it is destroyed first, while the renderer still exists.
    qzrenderer_commandbuffer record(qzstring_u8("present"));
    for (const acquirecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint64_t generation = window.renderer->swapchain_generation;
        // A new spy for each case starts the counts at zero. All cases share one renderer, so each
        // also shows that it recovered from the one before.
        vulkanwindow_spy spy;
        spy.acquire_result = c.acquire;
        EXPECT_EQ(window.PresentPass(record), c.drawn);
        EXPECT_EQ(window.renderer->gl_SwapBuffer(), c.swap);
        EXPECT_GE(spy.submits, 1u); // the recorded work runs either way
        EXPECT_EQ(spy.semaphore_waits, c.waits);
        EXPECT_EQ(spy.presents, c.presents);
        // The caller answers a request with a resize to the same size, which makes the swap chain again.
        window.renderer->gl_Resize(false, kVulkanWindowWidth, kVulkanWindowHeight);
        // The generation must change exactly when the swap returned 1. After the "acquired" case
        // the same resize call leaves the swap chain alone.
        EXPECT_EQ(window.renderer->swapchain_generation != generation, c.swap == 1);
    }
    ASSERT_NE(window.renderer->swapchain, nullptr);
}

TEST(qzrenderer_vulkan, ThePresentingContextRecordsIntoTheRingEntryOfTheAcquiredImage)
{
    vulkanwindow_setup window;
    if (window.renderer == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or no display";
    }
    qzrenderer_commandbuffer present(qzstring_u8("present"));
    qzrenderer_commandbuffer scene(qzstring_u8("scene"));
    vulkanwindow_spy spy;
    uint32_t reusedEntries = 0;
    for (int frame = 0; frame < 8; ++frame)
    {
        SCOPED_TRACE(frame);
        // Another context cycles through its ring whatever the image.
        qzrenderer_state* other =
            window.renderer->gl_CommandBufferBegin(window.renderer->GetSharedObject(), &scene, false);
        ASSERT_NE(other, nullptr);
        auto& sceneContext = static_cast<qzrenderer_vulkan_drawcontext&>(*other);
        // The position advances by one on each begin and wraps: with three entries, frames 0 to 3
        // use 1, 2, 0, 1.
        EXPECT_EQ(sceneContext.ring_position, uint32_t(frame + 1) % uint32_t(sceneContext.ring.GetCount()));
        window.renderer->gl_CommandBufferEnd(other, 1);

        // Noted before the begin below, which can change the flags. On the first frame the record
        // has no state yet, the cast gives null and the list stays empty.
        std::vector<bool> pendingBefore;
        if (auto* context = dynamic_cast<qzrenderer_vulkan_drawcontext*>(present.state.get()))
        {
            for (const std::unique_ptr<qzrenderer_vulkan_framecb>& entry : context->ring)
            {
                pendingBefore.push_back(entry->fence_pending);
            }
        }
        // Drops the waits made by the other context and the previous swap, so a fence found later
        // was waited on by the presenting begin.
        spy.waited_fences.clear();
        qzrenderer_state* state =
            window.renderer->gl_CommandBufferBegin(window.renderer->GetSharedObject(), &present, true);
        ASSERT_NE(state, nullptr);
        auto& context = static_cast<qzrenderer_vulkan_drawcontext&>(*state);
        // The presenting begin acquires the image, and the image's index, not a running count,
        // picks the ring entry.
        EXPECT_EQ(context.ring_position, window.renderer->swapchain_image_index);
        const qzrenderer_vulkan_framecb& entry = *context.ring[context.ring_position];
        // The size test covers the first frame, when nothing was noted.
        if (context.ring_position < pendingBefore.size() && pendingBefore[context.ring_position])
        {
            // The entry's last frame must be done before it records again.
            EXPECT_NE(std::find(spy.waited_fences.begin(), spy.waited_fences.end(), entry.fence),
                      spy.waited_fences.end());
            ++reusedEntries;
        }
        EXPECT_TRUE(entry.recording);
        window.renderer->gl_CommandBufferEnd(state, 0);
        EXPECT_EQ(window.renderer->gl_SwapBuffer(), 0);
    }
    // Without a reused entry the fence check above would not have run at all, and the test would
    // pass without proving it.
    EXPECT_GT(reusedEntries, 0u); // eight frames on three images come back to a used entry
}
