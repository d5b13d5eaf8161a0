#pragma once
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "support/qztest_glwindow.h"

#include <gtest/gtest.h>

#include <functional>

// Runs body on a render thread with an initialised OpenGL renderer that is current, on the window of
// qztest_glwindow (registered once in the program). Tests only; main thread.
inline void qztest_WithOpenGLRenderer(const std::function<void(qzrenderer_opengl&)>& body)
{
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            ASSERT_TRUE(renderer.Init(false));
            qzrenderer::SetCurrent(&renderer);
            body(renderer);
            qzrenderer::SetCurrent(nullptr);
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}
