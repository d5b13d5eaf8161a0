#include "shell/qzsyswin_renderthread.h"

#include "core/qzsysdebug.h"
#include "core/qzsysthread.h"
#include "platform/qzplatform_video.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace qzsyswin
{
int32_t RenderThread(qzsysthread& holder)
{
    qzapplication* application = qzapplication::GetInstance();
    auto* renderer = new qzrenderer_opengl();
    qzrenderer::SetCurrent(renderer);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    const bool verticalSync = application->m_FrameRateLimit == 0;
    if (!renderer->Init(verticalSync, &holder.stop))
    {
        // The failure and its message are with the window thread already (hand-over state 4).
        qzrenderer::SetCurrent(nullptr);
        delete renderer;
        application->RequestExit(qzapplication::kQuit);
        return -1;
    }
    // TODO: the front end's frame replaces this clear once the user interface exists; pacing by sleep is
    // enough for one colour, and swap intervals are not honoured by every display.
    constexpr auto kFramePeriod = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    qzsyswin_windowstate& state = GetWindowState();
    while (application->GetExitRequest() == qzapplication::kRun && !holder.stop.load())
    {
        if (state.render_pause.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        {
            std::lock_guard frame(GetFrameMutex());
            renderer->Clear(0.25f, 0.5f, 0.75f, 1.0f);
            renderer->Present();
        }
        next += kFramePeriod;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
        {
            next = now; // after a stall, pace from now instead of racing to catch up
        }
        std::this_thread::sleep_until(next);
    }
    qzrenderer::SetCurrent(nullptr);
    delete renderer;
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // Ends the window thread's wait for its next event.
    qzplatform_video::PostWake();
    qzsysdebug::Debug(false, "qzsyswin", "render thread exited\n");
    return 1;
}
} // namespace qzsyswin
