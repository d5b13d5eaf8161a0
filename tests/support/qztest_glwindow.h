#pragma once
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// The program window for OpenGL suites, on the display of the X server the test runner starts: a GoogleTest
// environment opens the video system and a window once per program. Register it in one source file:
//     static ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new qztest_glwindow);
// Headless, so a failure box is logged instead of shown. Tests only; main thread.
class qztest_glwindow : public ::testing::Environment
{
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;

    void SetUp() override
    {
        setenv("RCSIM_HEADLESS", "1", 1);
        ASSERT_TRUE(qzplatform_video::Start());
        ASSERT_TRUE(qzplatform_window::Create("rcsim test", 0, 0, kWidth, kHeight, false));
    }

    void TearDown() override
    {
        qzplatform_window::Destroy();
        qzplatform_video::Stop();
    }

    // Runs body on a thread of its own, the render thread, while the calling thread plays the window thread's
    // part of the start-up hand-over: on 1 it re-creates the window and answers 2. Returns the number of
    // re-creations. body must release any context it made before it returns.
    static int32_t RunAsRenderThread(const std::function<void()>& body)
    {
        return qzsyswin_handover::RunAsRenderThread(
            body,
            []
            {
                qzplatform_window::Destroy();
                EXPECT_TRUE(qzplatform_window::Create("rcsim test", 0, 0, kWidth, kHeight, false));
            });
    }
};
