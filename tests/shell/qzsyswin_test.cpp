#include "core/threads/qzsysthread.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "shell/qzapplication.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzsyswin.h"
#include "support/qztest_application.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
void Sleep1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stand-in render threads poll the exit request as the real one does between frames.
void WaitForExitRequest(const qzsysthread& holder)
{
    while (qzapplication::GetInstance()->GetExitRequest() == qzapplication::kRun && !holder.stop.load())
    {
        Sleep1ms();
    }
}

void PostToWindow(qzplatform_event::kind kind, int32_t key = 0)
{
    qzplatform_event event;
    event.type = kind;
    event.key = key;
    // The event is addressed to the window that exists now. Posted before a window is recreated,
    // it would carry the old window's number.
    event.window_id = qzplatform_window::GetId();
    qzplatform_video::PostEvent(event);
}

// The state is cleared before the wake-up is posted, so a window thread woken by it already finds
// the new state.
void EndLikeRenderThread()
{
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    qzplatform_video::PostWake();
}

// What the stand-ins saw, for the test body to check after the window thread returned.
struct observed
{
    static inline uint32_t firstWindow = 0;
    static inline uint32_t secondWindow = 0;
    static inline bool secondExists = false;
    static inline int32_t handoverAfterRequest = 0;
    static inline std::atomic<int> passes = 0;
    static inline int32_t exitRequestAtEnd = 0;
    static inline std::atomic<bool> sawReadyInWait = false;
};

// Plays a renderer that needs another window. The first number has to be read before the request,
// because afterwards GetId names the new window. Only then does it report ready and post the close
// event, which thus goes to the second window and ends the run.
int32_t RecreateThenRun(qzsysthread& holder)
{
    observed::firstWindow = qzplatform_window::GetId();
    qzsyswin_handover::RequestNewWindow(&holder.stop);
    observed::handoverAfterRequest = qzsyswin_handover::GetState();
    observed::secondWindow = qzplatform_window::GetId();
    observed::secondExists = qzplatform_window::Exists();
    qzsyswin_handover::SetState(qzsyswin_handover::kRendererReady);
    PostToWindow(qzplatform_event::kind::close);
    WaitForExitRequest(holder);
    EndLikeRenderThread();
    return 1;
}

// Posts no close event, so the exit request it waits for has to come from the window thread
// itself.
int32_t ReadyThenWait(qzsysthread& holder)
{
    qzsyswin_handover::SetState(qzsyswin_handover::kRendererReady);
    WaitForExitRequest(holder);
    observed::exitRequestAtEnd = qzapplication::GetInstance()->GetExitRequest();
    return 1;
}

// The window thread's gate: having seen "ready", it finds it withdrawn when it looks again.
void WithdrawReadyWhileHeld(int32_t stateSeen)
{
    // Acts only on the ready state; for any other state the hook just sleeps, and the wait goes
    // on.
    if (stateSeen == qzsyswin_handover::kRendererReady)
    {
        observed::sawReadyInWait = true;
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }
    Sleep1ms();
}

int32_t FailWithMessage(qzsysthread& holder)
{
    qzstring message("Driver missing: ");
    // A character outside Latin-1, which has to turn into a question mark in the message box text.
    message.PushBack(u'\u4E2D');
    message.AppendChars(4, " end");
    qzsyswin_handover::SetFailed(message);
    WaitForExitRequest(holder);
    observed::exitRequestAtEnd = qzapplication::GetInstance()->GetExitRequest();
    return -1;
}

// The first pass asks for a restart and the second closes the window. The counter is raised before
// it is read, so the passes are numbered 1 and 2.
int32_t RestartOnceThenClose(qzsysthread& holder)
{
    const int pass = ++observed::passes;
    qzsyswin_handover::SetState(qzsyswin_handover::kRendererReady);
    if (pass == 1)
    {
        // The wake-up of this pass is still queued when the next pass starts pumping.
        qzapplication::GetInstance()->RequestExit(qzapplication::kRestart);
        qzplatform_video::PostWake();
        return 1;
    }
    PostToWindow(qzplatform_event::kind::close);
    WaitForExitRequest(holder);
    EndLikeRenderThread();
    return 1;
}

// Result of the present hook; pixels holds four bytes for each of width x height pixels.
struct readback
{
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool done = false;
};

// The hook may be called for many frames but acts on the first alone. Without the done flag, later
// frames would replace the pixels and post further close events.
void ReadFirstFrameThenLeave(void* user)
{
    auto* frame = static_cast<readback*>(user);
    if (frame->done)
    {
        return;
    }
    frame->done = true;
    qzplatform_window::GetClientSize(frame->width, frame->height);
    frame->pixels = qztest_ReadBackBuffer(frame->width, frame->height);
    PostToWindow(qzplatform_event::kind::close);
}

// Gives npos when the part is missing. As that is the largest size_t, callers must rule it out
// before they compare positions.
size_t Find(const std::string& text, const std::string& part)
{
    return text.find(part);
}
} // namespace

TEST(qzsyswin, FailureBoxTextsAreCutAndNarrowed)
{
    char16_t caption[128];
    qzstring_u8 title;
    // 200 characters are more than the 128 of the buffer, so 127 remain and the terminator takes
    // the last place.
    for (int i = 0; i < 200; ++i)
    {
        title.AppendChars(1, "t");
    }
    qzsyswin::MakeCaption(title, caption);
    EXPECT_EQ(caption[126], u't');
    EXPECT_EQ(caption[127], 0);

    char16_t text[2048];
    qzstring message;
    message.AppendChars(2, "ab");
    message.PushBack(u'\u00E9');
    message.PushBack(u'\u4E2D');
    qzsyswin::MakeMessageText(message, text);
    // U+00E9 fits into one byte and stays, while U+4E2D does not and becomes a question mark.
    EXPECT_EQ(std::u16string(text), u"ab\u00E9?");
    qzstring longMessage;
    for (int i = 0; i < 3000; ++i)
    {
        longMessage.AppendChars(1, "m");
    }
    // The same cut for the larger buffer: of 3000 characters 2047 remain, at 0 to 2046, with the
    // terminator at 2047.
    qzsyswin::MakeMessageText(longMessage, text);
    EXPECT_EQ(text[2046], u'm');
    EXPECT_EQ(text[2047], 0);
}

TEST(qzsyswin, WindowRequestGetsFreshWindowThenRuns)
{
    qztest_application test;
    qzsyswin::SetRenderThreadBody(&RecreateThenRun);
    qztest_logcapture log;
    qzsyswin::WindowThread();
    EXPECT_EQ(observed::handoverAfterRequest, qzsyswin_handover::kWindowRecreated);
    EXPECT_NE(observed::firstWindow, 0u);
    EXPECT_NE(observed::secondWindow, observed::firstWindow);
    EXPECT_TRUE(observed::secondExists);
    EXPECT_FALSE(qzplatform_window::Exists());
    EXPECT_EQ(qzapplication::GetInstance(), nullptr);
    // One window for the start and one for the request, but a single shutdown: getting a new
    // window does not restart the application.
    EXPECT_EQ(log.Count("init window:"), 2);
    EXPECT_EQ(log.Count("FUNC Shutdown"), 1);
    EXPECT_FALSE(log.Contains("(fatal error initializing.)"));
}

TEST(qzsyswin, ReadyWithdrawnWithinTheWaitTakesFailurePathWithEmptyMessage)
{
    qztest_application test;
    qzsyswin::SetRenderThreadBody(&ReadyThenWait);
    qzsyswin::SetHandoverWaitHook(&WithdrawReadyWhileHeld);
    observed::sawReadyInWait = false;
    qztest_logcapture log;
    qzsyswin::WindowThread();
    // Shows that the hook really met the ready state; without this, a run that failed for another
    // reason could pass.
    EXPECT_TRUE(observed::sawReadyInWait.load());
    EXPECT_EQ(observed::exitRequestAtEnd, qzapplication::kQuit);
    EXPECT_TRUE(log.Contains("message box 'rcsim test': '' (OK taken)"));
    EXPECT_TRUE(log.Contains("ERROR:  (fatal error initializing.)"));
    EXPECT_EQ(log.Count("FUNC Shutdown"), 1);
    EXPECT_FALSE(qzplatform_window::Exists());
}

TEST(qzsyswin, RendererFailureShowsItsMessageAndQuits)
{
    qztest_application test;
    qzsyswin::SetRenderThreadBody(&FailWithMessage);
    // An earlier test may have left kQuit here, which would make the check below pass by itself.
    observed::exitRequestAtEnd = 0;
    qztest_logcapture log;
    qzsyswin::WindowThread();
    EXPECT_EQ(observed::exitRequestAtEnd, qzapplication::kQuit); // set before the render thread was joined
    const std::string text = log.GetText();
    const size_t box = Find(text, "message box 'rcsim test': 'Driver missing: ? end' (OK taken)");
    const size_t fatal = Find(text, "(fatal error initializing.)");
    ASSERT_NE(box, std::string::npos);
    ASSERT_NE(fatal, std::string::npos);
    // The user sees the renderer's own message before the general error is logged.
    EXPECT_LT(box, fatal);
    EXPECT_EQ(qzapplication::GetInstance(), nullptr);
}

TEST(qzsyswin, RestartRunsInitAgainAndSurvivesTheWakeUp)
{
    qztest_application test;
    qzsyswin::SetRenderThreadBody(&RestartOnceThenClose);
    // Static so that the lambda can count without a capture. It keeps its value when the test is
    // repeated in one process, hence the reset.
    static std::atomic<int> frontEnds = 0;
    frontEnds = 0;
    qzapplication::SetFrontEndFactory(
        [](const qzstring_u8&, bool) -> qzshell_frontend*
        {
            ++frontEnds;
            return new qzshell_frontend();
        });
    observed::passes = 0;
    qztest_logcapture log;
    qzsyswin::WindowThread();
    // Two passes mean two front ends, two language lines and two shutdowns, so a restart goes
    // through the whole start and end again.
    EXPECT_EQ(observed::passes.load(), 2);
    EXPECT_EQ(frontEnds.load(), 2);
    EXPECT_EQ(log.Count("preferred language = "), 2);
    EXPECT_EQ(log.Count("FUNC Shutdown"), 2);
    EXPECT_FALSE(log.Contains("(fatal error initializing.)"));
}

// Escape is the flight module's key command now, not the window's: closing the window ends the run.
TEST(qzsyswin, FirstPictureIsClearedAndCloseEndsTheRun)
{
    {
        qztest_application test;
        readback frame;
        qzrenderer_opengl::SetPresentHook(&ReadFirstFrameThenLeave, &frame);
        qztest_logcapture log;
        qzsyswin::WindowThread();
        // Taken out before the first ASSERT, which can leave the test early, so that the hook
        // never keeps a pointer to a frame that is gone.
        qzrenderer_opengl::SetPresentHook(nullptr, nullptr);

        ASSERT_TRUE(frame.done);
        ASSERT_GT(frame.width, 0);
        // The loop below reads four bytes at a time, so the size has to be exact; 2 x 2 pixels
        // would be 16 bytes.
        ASSERT_EQ(frame.pixels.size(), size_t(frame.width) * size_t(frame.height) * 4);
        // Counted rather than checked one by one, so a wrong picture gives one message with its
        // first pixel instead of one for each pixel.
        size_t wrong = 0;
        for (size_t i = 0; i < frame.pixels.size(); i += 4)
        {
            const bool match = frame.pixels[i] == 64 && frame.pixels[i + 1] == 128 && frame.pixels[i + 2] == 191 &&
                               frame.pixels[i + 3] == 255;
            wrong += match ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0u) << int(frame.pixels[0]) << " " << int(frame.pixels[1]) << " " << int(frame.pixels[2])
                             << " " << int(frame.pixels[3]);
        const std::string text = log.GetText();
        const size_t exited = Find(text, "render thread exited");
        const size_t shutdown = Find(text, "FUNC Shutdown");
        ASSERT_NE(exited, std::string::npos);
        ASSERT_NE(shutdown, std::string::npos);
        // The render thread has to be finished before the application shuts down.
        EXPECT_LT(exited, shutdown);
        EXPECT_FALSE(log.Contains("(fatal error initializing.)"));
        EXPECT_FALSE(qzplatform_window::Exists());
        EXPECT_EQ(qzapplication::GetInstance(), nullptr);
    }
}

TEST(qzsyswin, VideoOrWindowFailureLogsFailAndEnds)
{
    // An unknown driver does not start; the dummy driver has no OpenGL, so its window cannot be made.
    const std::pair<const char*, const char*> cases[] = {{"SDL_VIDEODRIVER", "nosuchdriver"},
                                                         {"SDL_VIDEODRIVER", "dummy"}};
    for (const auto& [variable, value] : cases)
    {
        SCOPED_TRACE(variable);
        const char* old = std::getenv(variable);
        // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
        // whether the variable was set at all.
        const std::string saved = old != nullptr ? old : "";
        qztest_application test;
        setenv(variable, value, 1);
        qztest_logcapture log;
        qzsyswin::WindowThread();
        // A variable that was not set is removed again rather than left empty, so that later tests
        // find the environment as it was.
        if (old != nullptr)
        {
            setenv(variable, saved.c_str(), 1);
        }
        else
        {
            unsetenv(variable);
        }
        EXPECT_TRUE(log.Contains("fail\n"));
        // The failure comes before there is an application to shut down, but video must not be
        // left running.
        EXPECT_FALSE(log.Contains("FUNC Shutdown"));
        EXPECT_EQ(qzapplication::GetInstance(), nullptr);
        EXPECT_FALSE(qzplatform_video::IsStarted());
    }
}
