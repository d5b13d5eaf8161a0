#pragma once
#include "core/strings/qzstring.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The start-up hand-over between the window thread and the render thread: one state value and a failure
// message under one mutex. The render thread's renderer code asks for a fresh window (1) and waits for it
// (2), reports a ready renderer (3), a failed one with its message (4) or none at all (5); 0 means nothing
// to report. Every access takes the mutex for one read or write; nobody waits while holding it. Any thread.
class qzsyswin_handover
{
public:
    enum state : int32_t
    {
        kNothing = 0,
        kRecreateWindow = 1,
        kWindowRecreated = 2,
        kRendererReady = 3,
        kRendererFailed = 4,
        kNoRenderer = 5,
    };

    static int32_t GetState();
    static void SetState(int32_t value);
    // Stores the message and the state 4 together.
    static void SetFailed(const qzstring& message);
    // Stores the state 3 and empties the message together.
    static void SetReady();
    static qzstring GetMessage();

    // Sets 1 and polls every millisecond until the window thread answers 2. Gives up (false) when stop is set,
    // so a render thread whose window thread has moved on can still be joined.
    static bool RequestNewWindow(const std::atomic<bool>* stop);

    // Runs body on a thread of its own, the render thread, while the calling thread plays the window thread's part:
    // each request for a fresh window (1) is answered by recreate, then 2. Returns the number of recreations, with
    // the state back at 0. For programs without the window thread (tools, tests, benchmarks).
    static int32_t RunAsRenderThread(const std::function<void()>& body, const std::function<void()>& recreate);
};
