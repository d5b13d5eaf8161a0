#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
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

// A display that never answers: every try but the last is a plain line, and only the start that gives up is an error
// (a start that gets through on a later try leaves no error behind).
TEST(qzplatform_video, StartThatNeverGetsThroughGivesUpWithOneErrorAfterFiveTries)
{
    ASSERT_FALSE(qzplatform_video::IsStarted());
    const char* before = std::getenv("DISPLAY");
    const std::string display = before != nullptr ? before : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string waylandDisplay = wayland != nullptr ? wayland : "";
    setenv("DISPLAY", ":9973", 1);
    unsetenv("WAYLAND_DISPLAY");
    bool started = true;
    std::string text;
    {
        const qztest_logcapture log;
        started = qzplatform_video::Start();
        text = log.GetText();
    }
    if (!display.empty())
    {
        setenv("DISPLAY", display.c_str(), 1);
    }
    if (!waylandDisplay.empty())
    {
        setenv("WAYLAND_DISPLAY", waylandDisplay.c_str(), 1);
    }
    EXPECT_FALSE(started);
    EXPECT_FALSE(qzplatform_video::IsStarted());
    for (int tried = 1; tried <= 4; ++tried)
    {
        EXPECT_NE(text.find("video system did not start (try " + std::to_string(tried) + " of 5: "), std::string::npos)
            << text;
    }
    size_t errors = 0;
    for (size_t at = text.find("ERROR"); at != std::string::npos; at = text.find("ERROR", at + 1))
    {
        ++errors;
    }
    EXPECT_EQ(errors, 1u) << text;
    EXPECT_NE(text.find("(video system failed to start: "), std::string::npos) << text;
}
