/*
 * Passes start-up requests and results between two threads through one record, guarded by a mutex
 * and made on first use. RequestNewWindow posts a request and polls for the answer, which
 * RunAsRenderThread's loop, or other code in that role, gives once the window is remade. The lock
 * is dropped between polls, so the other side can write.
 */
#include "platform/qzsyswin_handover.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
struct handover
{
    std::mutex mutex;
    int32_t state = qzsyswin_handover::kNothing;
    qzstring message;
};

handover& Get()
{
    static handover instance;
    return instance;
}
} // namespace

int32_t qzsyswin_handover::GetState()
{
    handover& h = Get();
    std::lock_guard lock(h.mutex);
    return h.state;
}

void qzsyswin_handover::SetState(int32_t value)
{
    handover& h = Get();
    std::lock_guard lock(h.mutex);
    h.state = value;
}

void qzsyswin_handover::SetFailed(const qzstring& message)
{
    handover& h = Get();
    std::lock_guard lock(h.mutex);
    h.message = message;
    h.state = kRendererFailed;
}

void qzsyswin_handover::SetReady()
{
    handover& h = Get();
    std::lock_guard lock(h.mutex);
    h.message.Clear();
    h.state = kRendererReady;
}

qzstring qzsyswin_handover::GetMessage()
{
    handover& h = Get();
    std::lock_guard lock(h.mutex);
    return h.message;
}

bool qzsyswin_handover::RequestNewWindow(const std::atomic<bool>* stop)
{
    SetState(kRecreateWindow);
    while (GetState() != kWindowRecreated)
    {
        if (stop != nullptr && stop->load())
        {
            // The request itself is not withdrawn when the wait is given up.
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int32_t qzsyswin_handover::RunAsRenderThread(const std::function<void()>& body, const std::function<void()>& recreate)
{
    // A request left over from an earlier run would otherwise be answered before body has asked.
    SetState(kNothing);
    std::atomic<bool> done = false;
    int32_t recreations = 0;
    std::thread render(
        [&]
        {
            body();
            done.store(true);
        });
    while (!done.load())
    {
        if (GetState() == kRecreateWindow)
        {
            // Runs with the mutex free and before the answer is set, so the waiting thread goes on
            // only after recreate has returned.
            recreate();
            ++recreations;
            SetState(kWindowRecreated);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    render.join();
    SetState(kNothing);
    return recreations;
}
