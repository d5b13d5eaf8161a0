#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "support/qztest_logcapture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// The render thread asks for the window to be shown while this thread runs the window thread's loop (its events, and
// the request among them); the render thread's answer.
bool ShowFromRenderThread()
{
    std::atomic<int> shown = -1;
    std::thread render([&shown] { shown.store(qzplatform_window::ShowIfHidden() ? 1 : 0); });
    while (shown.load() < 0)
    {
        qzplatform_video::WaitEvent(10);
        qzplatform_window::ApplyShowRequest();
    }
    render.join();
    return shown.load() == 1;
}
} // namespace

// The render thread's first picture must not map the window itself: SDL waits for the window system's answer among
// the window's events, and the window thread, reading them at the same time, may take it first, so the render
// thread waited for ever. It asks instead, and the window thread maps the window in its loop.
TEST(qzplatform_window, ShowFromAnotherThreadIsCarriedOutByTheWindowThread)
{
    ASSERT_TRUE(qzplatform_video::Start());
    ASSERT_TRUE(qzplatform_window::Create("show test", 0, 0, 160, 120, true));
    EXPECT_TRUE(ShowFromRenderThread());
    // Shown once: later pictures neither ask nor wait.
    std::atomic<int> shown = -1;
    std::thread again([&shown] { shown.store(qzplatform_window::ShowIfHidden() ? 2 : 0); });
    again.join();
    EXPECT_EQ(shown.load(), 2);
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}

// A window made full screen while hidden is mapped first and switched to full screen after the render thread is let
// go (SDL's switch waits for a window manager that may not exist): it must still end up full screen, of the same
// kind, covering the screen.
TEST(qzplatform_window, FullScreenWindowShownFromAnotherThreadEndsUpFullScreenOfItsKind)
{
    ASSERT_TRUE(qzplatform_video::Start());
    qzplatform_displaymode desktop;
    ASSERT_TRUE(qzplatform_video::GetDesktopMode(desktop));

    struct fullscreen_case
    {
        const char* name;
        uint32_t flag;
    };

    const fullscreen_case cases[] = {
        {"in the desktop's mode", SDL_WINDOW_FULLSCREEN},
        {"over the desktop", SDL_WINDOW_FULLSCREEN_DESKTOP},
    };
    for (const fullscreen_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qzplatform_window::Create("full screen show test", 0, 0, desktop.width, desktop.height, false));
        ASSERT_TRUE(c.flag == SDL_WINDOW_FULLSCREEN_DESKTOP ? qzplatform_window::SetDesktopFullscreen()
                                                            : qzplatform_window::SetFullscreenMode(desktop));
        EXPECT_TRUE(ShowFromRenderThread());
        SDL_Window* made = SDL_GetWindowFromID(qzplatform_window::GetId());
        ASSERT_NE(made, nullptr);
        const uint32_t flags = SDL_GetWindowFlags(made);
        EXPECT_EQ(flags & SDL_WINDOW_HIDDEN, 0u);
        EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, c.flag);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(qzplatform_window::GetClientSize(width, height));
        EXPECT_EQ(width, desktop.width);
        EXPECT_EQ(height, desktop.height);
        qzplatform_window::Destroy();
    }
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
