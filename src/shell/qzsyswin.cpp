#include "shell/qzsyswin.h"

#include "core/qzstring_view.h"
#include "core/qzsysdebug.h"
#include "core/qzsysthread.h"
#include "platform/qzplatform_memory.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "shell/qzapplication.h"
#include "shell/qzsyswin_renderthread.h"
#include "shell/qzsyswin_windowstate.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr qzstring_view kModule = "qzsyswin";

std::atomic<qzsyswin::render_thread_body> renderThreadBody = nullptr;
std::atomic<qzsyswin::wait_hook> waitHook = nullptr;

void Sleep1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WaitForHandover(int32_t stateSeen)
{
    qzsyswin::wait_hook hook = waitHook.load();
    if (hook != nullptr)
    {
        hook(stateSeen);
        return;
    }
    Sleep1ms();
}

// TODO: the simulator's text log (module "sim") takes this line once the simulator library exists.
void LogSimText(const char* text)
{
    qzsysdebug::Debug(false, "sim", "%s", text);
}

void LogMemory(qzapplication& application)
{
    qzplatform_memory_status memory;
    qzplatform_memory::Read(memory);
    qzsysdebug::Debug(false, kModule, "memory=(physical=%uMB, avail=%uMB) (virtual=%uMB, avail=%uMB) (%u in use)\n",
                      uint32_t(memory.physical_total >> 20), uint32_t(memory.physical_available >> 20),
                      uint32_t(memory.swap_total >> 20), uint32_t(memory.swap_free >> 20), memory.load_percent);
    application.m_PhysicalMemory = int32_t(memory.physical_total >> 20);
}

// Starts the render thread's body and records its end, so that the hand-over wait cannot outlive it.
struct render_start
{
    qzsysthread* holder = nullptr;
    std::atomic<bool> ended = false;
};

void RenderThreadEntry(render_start* start)
{
    qzsyswin::render_thread_body body = renderThreadBody.load();
    (body != nullptr ? body : &qzsyswin::RenderThread)(*start->holder);
    start->ended.store(true);
}

enum class handover_result
{
    running,
    failed,
};

// Waits until the render thread reports a ready renderer or a failure, re-creating the window on request.
handover_result WaitForRenderer(const render_start& start, qzstring& message)
{
    for (;;)
    {
        const bool ended = start.ended.load();
        const int32_t state = qzsyswin_handover::GetState();
        if (state == qzsyswin_handover::kRecreateWindow)
        {
            qzsyswin::DestroyWindow();
            qzsyswin::InitWindow();
            qzsyswin_handover::SetState(qzsyswin_handover::kWindowRecreated);
            WaitForHandover(state);
            continue;
        }
        if (state == qzsyswin_handover::kRendererFailed || state == qzsyswin_handover::kNoRenderer)
        {
            message = qzsyswin_handover::GetMessage();
            return handover_result::failed;
        }
        // A render thread that ended without a verdict would leave this loop waiting for ever.
        if (ended && state != qzsyswin_handover::kRendererReady)
        {
            message.Clear();
            return handover_result::failed;
        }
        WaitForHandover(state);
        if (state == qzsyswin_handover::kRendererReady)
        {
            if (qzsyswin_handover::GetState() == qzsyswin_handover::kRendererReady)
            {
                return handover_result::running;
            }
            message.Clear();
            return handover_result::failed;
        }
    }
}

void RunMessageLoop(qzapplication& application)
{
    while (application.GetExitRequest() == qzapplication::kRun)
    {
        const qzplatform_event event = qzplatform_video::WaitEvent();
        switch (event.type)
        {
        case qzplatform_event::kind::error:
        case qzplatform_event::kind::none:
        case qzplatform_event::kind::quit:
            application.RequestExit(qzapplication::kQuit);
            break;
        case qzplatform_event::kind::close:
            // A close left over from a window that has been replaced is not the user's.
            if (event.window_id == qzplatform_window::GetId())
            {
                application.RequestExit(qzapplication::kQuit);
            }
            break;
        case qzplatform_event::kind::key_down:
            // TODO: keys go to the front end once it takes them; until then Escape is the way out.
            if (event.key == qzplatform_video::kKeyEscape)
            {
                application.RequestExit(qzapplication::kQuit);
            }
            break;
        case qzplatform_event::kind::wake: // the render thread ended; a pending restart stays a restart
        case qzplatform_event::kind::key_up:
        case qzplatform_event::kind::other:
            break;
        }
        Sleep1ms();
    }
}

// The UTF-8 text of box units that are each at most 255.
std::string UnitsToUtf8(const char16_t* units, bool unitsAreBytes)
{
    std::string text;
    for (const char16_t* unit = units; *unit != 0; ++unit)
    {
        if (unitsAreBytes || *unit < 0x80)
        {
            text.push_back(char(*unit));
        }
        else
        {
            text.push_back(char(0xC0 | (*unit >> 6)));
            text.push_back(char(0x80 | (*unit & 0x3F)));
        }
    }
    return text;
}

void ShowFailure(qzapplication& application, const qzstring& message)
{
    char16_t caption[128];
    char16_t text[2048];
    qzsyswin::MakeCaption(application.m_Title, caption);
    qzsyswin::MakeMessageText(message, text);
    qzplatform_video::ShowErrorBox(UnitsToUtf8(caption, true).c_str(), UnitsToUtf8(text, false).c_str());
}
} // namespace

namespace qzsyswin
{
void WindowThread()
{
    qzapplication* application = qzapplication::GetInstance();
    if (application == nullptr)
    {
        return;
    }
    qzsysdebug::Debug(false, kModule, "Program version 9.00.01.00\n");
    qzsysdebug::Debug(false, kModule, "rcsim - a flight simulator for radio-controlled models\n");
    LogMemory(*application);
    // TODO: the monitor's physical size is measured once the system facts exist; 0 × 0 means "not measured".
    double monitorSize[2] = {0.0, 0.0};

    if (qzplatform_video::Start())
    {
        for (;;)
        {
            double monitorCopy[2] = {monitorSize[0], monitorSize[1]};
            if (!application->Init(monitorCopy, qzstring_u8()) ||
                application->GetExitRequest() == qzapplication::kQuit || !InitWindow())
            {
                break;
            }
            qzsysthread render;
            render.name = qzstring("renderthread");
            render.stop.store(false);
            // The previous render thread has been joined; a verdict it left must not pass for the new one's.
            qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
            render_start start;
            start.holder = &render;
            render.thread = std::thread(&RenderThreadEntry, &start);

            qzstring message;
            if (WaitForRenderer(start, message) == handover_result::failed)
            {
                // The render thread ends before the window it may be drawing into goes away.
                application->RequestExit(qzapplication::kQuit);
                render.StopAndJoin();
                LogSimText("FUNC Shutdown\n");
                DestroyWindow();
                ShowFailure(*application, message);
                qzsysdebug::Debug(true, kModule, "(fatal error initializing.)\n");
                break;
            }
            RunMessageLoop(*application);
            render.StopAndJoin();
            LogSimText("FUNC Shutdown\n");
            DestroyWindow();
            if (application->GetExitRequest() == qzapplication::kQuit)
            {
                break;
            }
        }
    }
    else
    {
        qzsysdebug::Debug(false, kModule, "fail\n");
    }

    qzapplication::DestroyInstance();
    qzplatform_video::Stop();
}

bool InitWindow()
{
    qzapplication* application = qzapplication::GetInstance();
    qzsysdebug::Debug(false, kModule, "init window: ");
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    qzplatform_video::GetDesktopSize(screenWidth, screenHeight);
    // TODO: full screen and stored frames arrive with the display modes; the first window is the width of the
    // desktop and 92 % of its height, which leaves room for the desktop's panels.
    const int32_t width = screenWidth > 0 ? screenWidth : 1280;
    const int32_t height = screenHeight > 0 ? int32_t(screenHeight * 0.92) : 960;
    const char* title = application != nullptr ? application->m_Title.GetTerminatedData() : "";
    if (!qzplatform_window::Create(title, 0, 0, width, height, true))
    {
        qzsysdebug::Debug(false, kModule, "fail\n");
        return false;
    }
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    qzplatform_window::GetClientSize(clientWidth, clientHeight);
    if (application != nullptr)
    {
        application->m_WindowWidth = clientWidth;
        application->m_WindowHeight = clientHeight;
        application->m_WindowAspect = clientWidth > 0 ? double(clientHeight) / double(clientWidth) : 1.0;
    }
    qzsysdebug::Debug(false, kModule, " (window=%ux%ux%ux%u)  (client=%dx%d)  (screen=%dx%d)  (windowed mode)\n", 0u,
                      0u, uint32_t(width), uint32_t(height), clientWidth, clientHeight, screenWidth, screenHeight);
    return true;
}

void DestroyWindow()
{
    qzplatform_window::Destroy();
}

qzsyswin_windowstate& GetWindowState()
{
    static qzsyswin_windowstate state;
    return state;
}

void SetRenderThreadBody(render_thread_body body)
{
    renderThreadBody.store(body);
}

void SetHandoverWaitHook(wait_hook hook)
{
    waitHook.store(hook);
}

void MakeCaption(const qzstring_u8& title, char16_t (&caption)[128])
{
    uint64_t i = 0;
    for (; i < title.GetLength() && i < 127; ++i)
    {
        caption[i] = char16_t(uint8_t(title[i]));
    }
    for (; i < 128; ++i)
    {
        caption[i] = 0;
    }
}

void MakeMessageText(const qzstring& message, char16_t (&text)[2048])
{
    uint64_t i = 0;
    for (; i < message.GetLength() && i < 2047; ++i)
    {
        text[i] = message[i] > 255 ? u'?' : message[i];
    }
    for (; i < 2048; ++i)
    {
        text[i] = 0;
    }
}
} // namespace qzsyswin
