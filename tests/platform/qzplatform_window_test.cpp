#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The render thread's first picture must not map the window itself: SDL waits for the window system's answer among
// the window's events, and the window thread, reading them at the same time, may take it first, so the render
// thread waited for ever. It asks instead, and the window thread maps the window in its loop.
TEST(qzplatform_window, ShowFromAnotherThreadIsCarriedOutByTheWindowThread)
{
    ASSERT_TRUE(qzplatform_video::Start());
    ASSERT_TRUE(qzplatform_window::Create("show test", 0, 0, 160, 120, true));
    std::atomic<int> shown = -1;
    std::thread render([&shown] { shown.store(qzplatform_window::ShowIfHidden() ? 1 : 0); });
    // The window thread's loop: its events, and the request among them.
    while (shown.load() < 0)
    {
        qzplatform_video::WaitEvent(10);
        qzplatform_window::ApplyShowRequest();
    }
    render.join();
    EXPECT_EQ(shown.load(), 1);
    // Shown once: later pictures neither ask nor wait.
    std::thread again([&shown] { shown.store(qzplatform_window::ShowIfHidden() ? 2 : 0); });
    again.join();
    EXPECT_EQ(shown.load(), 2);
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}
