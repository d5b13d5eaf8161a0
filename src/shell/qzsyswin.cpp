/*
 * Runs the program's window thread: it starts the video platform, creates the window and a render
 * thread for it, then pumps window events until the application asks for an exit. WindowThread
 * drives a loop in which one round is one application Init, one window and one render thread; any
 * exit request but quit starts another round. While the renderer starts, the two threads talk
 * through the qzsyswin_handover state, which WaitForRenderer polls. Window state, display modes,
 * keyboard, events and the frame mutex are single shared objects reached through the getters here.
 * The render thread is joined before its window is destroyed.
 */
#include "shell/qzsyswin.h"

#include "core/qzversion.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsysthread.h"
#include "platform/qzplatform_memory.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "shell/qzapplication.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzsyswin_displaymodes.h"
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_keyboard.h"
#include "shell/qzsyswin_mutex.h"
#include "shell/qzsyswin_renderthread.h"
#include "shell/qzsyswin_systemfacts.h"
#include "shell/qzsyswin_windowmath.h"
#include "shell/qzsyswin_windowstate.h"
#include "world/qzsim_log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr qzstring_view kSysWinModule = "qzsyswin";

// Null means the regular qzsyswin::RenderThread. It is read once when a render thread starts, so a
// body set later counts from the next thread on.
std::atomic<qzsyswin::render_thread_body> renderThreadBody = nullptr;
// Null means a plain one millisecond sleep. It is read anew at every wait, so a change takes
// effect while a hand-over is still in progress.
std::atomic<qzsyswin::wait_hook> waitHook = nullptr;

void Sleep1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The pause between two polls of the hand-over state. A hook replaces the sleep altogether and
// receives the state the caller read before the wait, which may have changed since.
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

// The shift by 20 turns bytes into megabytes: 8589934592 becomes 8192. The physical total is also
// kept in the application, so this does more than write a log line.
void LogMemory(qzapplication& application)
{
    qzplatform_memory_status memory;
    qzplatform_memory::Read(memory);
    qzsysdebug::Debug(false, kSysWinModule,
                      "memory=(physical=%uMB, avail=%uMB) (virtual=%uMB, avail=%uMB) (%u in use)\n",
                      uint32_t(memory.physical_total >> 20), uint32_t(memory.physical_available >> 20),
                      uint32_t(memory.swap_total >> 20), uint32_t(memory.swap_free >> 20), memory.load_percent);
    application.m_PhysicalMemory = int32_t(memory.physical_total >> 20);
}

// Starts the render thread's body and records its end, so that the hand-over wait cannot outlive it.
struct render_start
{
    // Points at the qzsysthread on WindowThread's stack and does not own it; the thread must be
    // joined before that object goes out of scope.
    qzsysthread* holder = nullptr;
    // Set after the body has returned, and polled by WaitForRenderer.
    std::atomic<bool> ended = false;
};

void RenderThreadEntry(render_start* start)
{
    qzsyswin::render_thread_body body = renderThreadBody.load();
    (body != nullptr ? body : &qzsyswin::RenderThread)(*start->holder);
    // Comes last, so that whoever sees the flag set also sees the final hand-over state the body
    // left behind.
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
        // The flag must be read before the state. Read the other way round, a render thread could
        // report ready and end between the two reads, and the stale state would look like an end
        // without a verdict.
        const bool ended = start.ended.load();
        const int32_t state = qzsyswin_handover::GetState();
        // The window is replaced on this thread, and the answer is set only after InitWindow has
        // returned, so the render thread does not go on with a window still being exchanged.
        if (state == qzsyswin_handover::kRecreateWindow)
        {
            qzsyswin::DestroyWindow();
            qzsyswin::InitWindow();
            qzsyswin_handover::SetState(qzsyswin_handover::kWindowRecreated);
            WaitForHandover(state);
            continue;
        }
        // Both verdicts end the wait with the text left in the hand-over; the other failures below
        // clear the message, as there is no text to show for them.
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
        // The render thread's first picture (the load screen) may come before it reports ready.
        qzplatform_window::ApplyShowRequest();
        WaitForHandover(state);
        if (state == qzsyswin_handover::kRendererReady)
        {
            // Ready counts only when it still stands after the wait. A renderer that reported
            // ready and then changed its state within that pause is treated as failed.
            if (qzsyswin_handover::GetState() == qzsyswin_handover::kRendererReady)
            {
                return handover_result::running;
            }
            message.Clear();
            return handover_result::failed;
        }
    }
}

// Handles events until the exit request is no longer kRun. The request stays in the application,
// where WindowThread reads it to choose between ending and another round.
void RunMessageLoop(qzapplication& application)
{
    while (application.GetExitRequest() == qzapplication::kRun)
    {
        const qzplatform_event event = qzplatform_video::WaitEvent();
        // Without a usable event there is nothing left to wait for, so this becomes a quit
        // request, which also keeps WindowThread from starting another round.
        if (event.type == qzplatform_event::kind::error || event.type == qzplatform_event::kind::none)
        {
            application.RequestExit(qzapplication::kQuit);
            break;
        }
        qzsyswin::WindowProc(event);
        Sleep1ms();
    }
}

// Rebuilds the list of full-screen modes from the display. The list is cleared first, so a
// repeated call does not add the modes twice.
void ListDisplayModes()
{
    qzsyswin_displaymodes& modes = qzsyswin::GetDisplayModes();
    const qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    modes.Clear();
    qzsysdebug::Debug(false, kSysWinModule, "fullscreen modes=");
    // The desktop's own size is always a choice: full screen over the whole desktop is never too small to use,
    // even on a screen below the window's minimum size.
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    qzplatform_video::GetDesktopSize(desktopWidth, desktopHeight);
    // A desktop size of 0 counts as unknown and leaves the minimum alone. With a minimum of 1200 x
    // 768 on a 1280 x 720 desktop the limits become 1200 x 720, so the desktop's own mode passes.
    const int32_t minWidth = desktopWidth > 0 ? std::min(state.min_client_width, desktopWidth) : state.min_client_width;
    const int32_t minHeight =
        desktopHeight > 0 ? std::min(state.min_client_height, desktopHeight) : state.min_client_height;
    const int32_t count = qzplatform_video::GetDisplayModeCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qzplatform_displaymode mode;
        if (!qzplatform_video::GetDisplayMode(i, mode))
        {
            // Ends the listing at the first mode that cannot be read; those added before it stay
            // and are sorted.
            break;
        }
        modes.Add(mode, minWidth, minHeight);
    }
    modes.Sort();
    qzsysdebug::Debug(false, kSysWinModule, "\n");
}

// The aspect is height over width: 1280 x 720 gives 0.5625. A width of 0 gives 1.0 instead of a
// division by zero; InitWindow passes 0 x 0 to drop a size that did not work.
void SetApplicationWindowSize(qzapplication* application, int32_t width, int32_t height)
{
    if (application != nullptr)
    {
        application->m_WindowWidth = width;
        application->m_WindowHeight = height;
        application->m_WindowAspect = width > 0 ? double(height) / double(width) : 1.0;
    }
}

// The UTF-8 text of box units that are each at most 255.
std::string UnitsToUtf8(const char16_t* units, bool unitsAreBytes)
{
    std::string text;
    for (const char16_t* unit = units; *unit != 0; ++unit)
    {
        // With unitsAreBytes the units already hold UTF-8 bytes, one each, and encoding them again
        // would garble the text. Otherwise the units are characters, and those below 0x80 are the
        // same in UTF-8.
        if (unitsAreBytes || *unit < 0x80)
        {
            text.push_back(char(*unit));
        }
        else
        {
            // Two bytes cover the range up to 255: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29
            // = 0xA9.
            text.push_back(char(0xC0 | (*unit >> 6)));
            text.push_back(char(0x80 | (*unit & 0x3F)));
        }
    }
    return text;
}

// The caption is made from a UTF-8 title and the text from a wide string, hence the different
// flags in the two conversions.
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
// The body of the window thread, from the first log lines to the stop of the video platform.
// Without an application instance it returns before anything has been started; otherwise every way
// out of the loop passes through the clean-up at the end.
void WindowThread()
{
    qzapplication* application = qzapplication::GetInstance();
    if (application == nullptr)
    {
        return;
    }
    qzsysdebug::Debug(false, kSysWinModule, "Program version %s\n", qzversion::GetVersionNumberText());
    qzsysdebug::Debug(false, kSysWinModule, QZ_PRODUCT_NAME " - a flight simulator for radio-controlled models\n");
    LogMemory(*application);
    DetectOperatingSystem();
    double monitorSize[2] = {0.0, 0.0};
    GetMonitorPhysicalSize(monitorSize);

    if (qzplatform_video::Start())
    {
        ListDisplayModes();
        qzplatform_video::DisableScreenSaver();
        for (;;)
        {
            // Init gets a fresh copy each round, so whatever it does with the array, the size
            // measured once above stays intact for the next round.
            double monitorCopy[2] = {monitorSize[0], monitorSize[1]};
            if (!application->Init(monitorCopy, qzstring_u8()))
            {
                break;
            }
            qzsyswin_CheckCompatibilityMode();
            // Init itself may have led to a quit request; it is tested first so that no window
            // appears just to be closed again.
            if (application->GetExitRequest() == qzapplication::kQuit || !InitWindow())
            {
                break;
            }
            qzsysthread render;
            render.name = qzstring("renderthread");
            render.stop.store(false);
            // The previous render thread has been joined; a verdict it left must not pass for the new one's.
            qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
            render_start start;
            // The start record and the thread holder are locals of this round while the new thread
            // uses both by address. Both ways on from here therefore join the thread before the
            // round ends, and a new exit path must do the same.
            start.holder = &render;
            render.thread = std::thread(&RenderThreadEntry, &start);

            qzstring message;
            if (WaitForRenderer(start, message) == handover_result::failed)
            {
                // The render thread ends before the window it may be drawing into goes away.
                application->RequestExit(qzapplication::kQuit);
                render.StopAndJoin();
                qzsim::LogText("FUNC Shutdown\n");
                DestroyWindow();
                ShowFailure(*application, message);
                qzsysdebug::Debug(true, kSysWinModule, "(fatal error initializing.)\n");
                break;
            }
            RunMessageLoop(*application);
            // The join comes before DestroyWindow, since the render thread may use the window
            // until it has ended.
            render.StopAndJoin();
            qzsim::LogText("FUNC Shutdown\n");
            DestroyWindow();
            // Any other exit request goes round again, with a new Init, a new window and a new
            // render thread.
            if (application->GetExitRequest() == qzapplication::kQuit)
            {
                break;
            }
        }
    }
    else
    {
        qzsysdebug::Debug(false, kSysWinModule, "fail\n");
    }

    // Reached also when the video platform did not start. The local application pointer must not
    // be used after this.
    qzapplication::DestroyInstance();
    // Destroying the window gave the desktop its mode back; the cursor is shown again for the desktop.
    qzsyswin_windowstate& state = GetWindowState();
    if (!state.cursor_visible && qzplatform_video::IsStarted())
    {
        // Needs a started video platform, so it comes before Stop; the flag below is reset in
        // either case.
        qzplatform_video::ShowCursor(true);
    }
    state.cursor_visible = true;
    qzplatform_video::Stop();
}

// Creates the window from the shared window state, for the first window of a round as well as for
// one the render thread asked to have re-created. A full-screen mode that cannot be set falls back
// to a normal window; false means that neither could be created.
bool InitWindow()
{
    qzapplication* application = qzapplication::GetInstance();
    qzsyswin_windowstate& state = GetWindowState();
    qzplatform_displaymode desktop;
    qzplatform_video::GetDesktopMode(desktop);
    qzsysdebug::Debug(false, kSysWinModule, "init window:  (mdf=%uHz)", uint32_t(desktop.frequency));
    // The graphics settings on the render thread choose between a mode of its own and the desktop's by this size.
    state.desktop_size[0] = desktop.width;
    state.desktop_size[1] = desktop.height;
    // The content scale needs the primary screen's width, which only this thread may ask the display for.
    if (application != nullptr && application->GetFrontEnd() != nullptr)
    {
        application->GetFrontEnd()->SetPrimaryScreenWidth(desktop.width);
    }
    // A screen smaller than the window's minimum size (1280 x 720 against 1200 x 768) lowers the minimum: a window
    // that runs off the screen cannot be used.
    int32_t area[4] = {};
    if (qzplatform_video::GetWorkArea(area))
    {
        // The lowered minimum stays in the shared state, so it holds for later windows too; it is
        // never raised again here. Without a work area the minimum is left as it is.
        state.min_client_width = std::min(state.min_client_width, area[2]);
        state.min_client_height = std::min(state.min_client_height, area[3]);
    }
    const char* title = application != nullptr ? application->m_Title.GetTerminatedData() : "";
    int32_t rect[4] = {};
    bool created = false;
    bool shrunk = false;
    int32_t wanted[2] = {};
    if (state.fullscreen)
    {
        int32_t width = application != nullptr ? application->m_WindowWidth : 0;
        int32_t height = application != nullptr ? application->m_WindowHeight : 0;
        // No size chosen means the desktop's size.
        if (width < 1 || height < 1)
        {
            width = desktop.width;
            height = desktop.height;
        }
        // The mode belongs to a window here, so the window comes first and takes the mode.
        created = qzplatform_window::Create(title, 0, 0, width, height, false);
        if (created && ChangeDisplayMode(width, height, state.fullscreen_frequency, state.monitor_id))
        {
            rect[2] = width;
            rect[3] = height;
        }
        else
        {
            qzsysdebug::Debug(true, kSysWinModule, "(couldn't set fullscreen mode, switching to window mode)\n");
            DestroyWindow();
            created = false;
            // Clearing the rate, the frame and the application's size wipes out the failed mode's
            // values, so the windowed branch below picks its default size instead of a window as
            // large as that mode.
            state.fullscreen_frequency = 0;
            state.frame[0] = state.frame[1] = state.frame[2] = state.frame[3] = 0;
            SetApplicationWindowSize(application, 0, 0);
            state.fullscreen = false;
        }
    }
    // Deliberately not an else: the failed full-screen attempt above clears the flag and continues
    // here.
    if (!state.fullscreen)
    {
        const int32_t width = application != nullptr ? application->m_WindowWidth : 0;
        const int32_t height = application != nullptr ? application->m_WindowHeight : 0;
        // The frame holds edges (left, top, right, bottom) while rect holds position and size: a
        // frame of 100, 50, 1380, 770 becomes 100, 50, 1280, 720. All zeros mean that no frame has
        // been stored yet.
        if (state.frame[0] != 0 || state.frame[1] != 0 || state.frame[2] != 0 || state.frame[3] != 0)
        {
            rect[0] = state.frame[0];
            rect[1] = state.frame[1];
            rect[2] = state.frame[2] - state.frame[0];
            rect[3] = state.frame[3] - state.frame[1];
        }
        else if (width >= 1 && height >= 1)
        {
            // The frame is the window manager's and unknown before the window exists; the client size is kept.
            rect[2] = std::max(width, state.min_client_width);
            rect[3] = std::max(height, state.min_client_height);
            state.frame[2] = rect[2];
            state.frame[3] = rect[3];
        }
        else
        {
            rect[2] = desktop.width > 0 ? desktop.width : 1280;
            // The default is the full desktop width and 92 percent of its height: on 1920 x 1080
            // it is 1920 x 993, the fraction being cut off.
            rect[3] = int32_t((desktop.height > 0 ? desktop.height : 1024) * 0.92);
            state.frame[2] = rect[2];
            state.frame[3] = rect[3];
        }
        // The line goes after the start line this function is in the middle of.
        wanted[0] = rect[2];
        wanted[1] = rect[3];
        const int32_t noBorders[4] = {};
        // The first fit assumes no borders, because they are unknown so far; the second one below
        // repeats it with the real ones.
        shrunk = FitWindowIntoWorkArea(rect, noBorders, false);
        created = qzplatform_window::Create(title, rect[0], rect[1], rect[2], rect[3], true);
        // The frame's borders are known once the window exists.
        int32_t borders[4] = {};
        if (created && qzplatform_window::GetBorders(borders[0], borders[1], borders[2], borders[3]))
        {
            const int32_t before[4] = {rect[0], rect[1], rect[2], rect[3]};
            // The call stands before the || so that it always runs. With the operands swapped, a
            // window already shrunk by the first fit would skip the correction for its borders.
            shrunk = FitWindowIntoWorkArea(rect, borders, false) || shrunk;
            if (rect[2] != before[2] || rect[3] != before[3])
            {
                qzplatform_window::SetSize(rect[2], rect[3]);
            }
            if (rect[0] != before[0] || rect[1] != before[1])
            {
                qzplatform_window::SetPosition(rect[0], rect[1]);
            }
        }
    }
    // Lifted before the result is checked, so the pause does not outlast a failed creation either.
    state.render_pause.store(false);
    if (!created)
    {
        qzsysdebug::Debug(false, kSysWinModule, "fail\n");
        return false;
    }
    qzplatform_window::SetMinimumSize(state.min_client_width, state.min_client_height);
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    qzplatform_window::GetBorders(left, top, right, bottom);
    // The last rectangle holds the outer edges, borders included. A client area at 100, 50 of 1280
    // x 720 with borders of 8 left, 31 top, 8 right and 8 bottom gives 92, 19, 1388, 778.
    state.last_rect[0] = rect[0] - left;
    state.last_rect[1] = rect[1] - top;
    state.last_rect[2] = rect[0] + rect[2] + right;
    state.last_rect[3] = rect[1] + rect[3] + bottom;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    // The application gets the size the window really has, which can differ from the one asked
    // for.
    qzplatform_window::GetClientSize(clientWidth, clientHeight);
    SetApplicationWindowSize(application, clientWidth, clientHeight);
    qzsysdebug::Debug(false, kSysWinModule, "  (window=%ux%ux%ux%u)", uint32_t(rect[0]), uint32_t(rect[1]),
                      uint32_t(rect[2]), uint32_t(rect[3]));
    qzsysdebug::Debug(false, kSysWinModule, "  (client=%dx%d)  (screen=%dx%d)  (%dbpp)  (%dHz)", clientWidth,
                      clientHeight, desktop.width, desktop.height, desktop.bits_per_pixel, desktop.frequency);
    qzsysdebug::Debug(false, kSysWinModule, "%s", state.fullscreen ? "  (fullscreen)\n" : "  (windowed mode)\n");
    if (shrunk)
    {
        qzsysdebug::Debug(false, kSysWinModule,
                          "WARNING: a window of %dx%d does not fit the desktop's work area of %dx%d: made %dx%d\n",
                          wanted[0], wanted[1], area[2], area[3], rect[2], rect[3]);
    }
    UpdateKeyboardGrab();
    return true;
}

// Fits rect (position and size of the client area) into the work area in place, and lowers the
// shared minimum size where needed. True means only that the window became smaller: after false,
// rect may still have changed, so a caller must compare it itself. logNow is false while another
// log line is still being written.
bool FitWindowIntoWorkArea(int32_t (&rect)[4], const int32_t (&borders)[4], bool logNow)
{
    qzsyswin_windowstate& state = GetWindowState();
    int32_t area[4] = {};
    if (!qzplatform_video::GetWorkArea(area))
    {
        return false;
    }
    // The minimum size never asks for more than the work area holds with the frame: the window procedure grows a
    // window back to it.
    state.min_client_width = std::max(std::min(state.min_client_width, area[2] - borders[0] - borders[2]), 1);
    // A minimum height of 768 in a work area 720 high with borders of 31 and 8 drops to 681. The
    // lower bound of 1 keeps the minimum positive even when the borders use up the whole area.
    state.min_client_height = std::max(std::min(state.min_client_height, area[3] - borders[1] - borders[3]), 1);
    const int32_t wanted[2] = {rect[2], rect[3]};
    if (!qzsyswin_windowmath::FitIntoWorkArea(rect, area, borders, state.min_client_width, state.min_client_height))
    {
        return false;
    }
    // A window grown to the minimum size fits: only one made smaller is worth the line.
    const bool shrunk = rect[2] < wanted[0] || rect[3] < wanted[1];
    if (shrunk && logNow)
    {
        qzsysdebug::Debug(false, kSysWinModule,
                          "WARNING: a window of %dx%d does not fit the desktop's work area of %dx%d: made %dx%d\n",
                          wanted[0], wanted[1], area[2], area[3], rect[2], rect[3]);
    }
    // Stored as edges, the form in which InitWindow reads the frame back.
    state.frame[0] = rect[0];
    state.frame[1] = rect[1];
    state.frame[2] = rect[0] + rect[2];
    state.frame[3] = rect[1] + rect[3];
    return shrunk;
}

// Puts the existing window into a full-screen mode. The listed modes are tried first, and the
// first match that the display accepts and the window takes wins; a frequency of 0 matches any
// rate. The shared state changes only on success, so after false the caller still has the old
// values.
bool ChangeDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t monitorId)
{
    const qzsyswin_displaymodes& modes = GetDisplayModes();
    bool changed = false;
    qzplatform_displaymode chosen;
    for (uint64_t i = 0; i < modes.GetRawModes().count && !changed; ++i)
    {
        const qzplatform_displaymode& mode = modes.GetRawModes()[i];
        if (mode.width == width && mode.height == height && (frequency == 0 || mode.frequency == frequency) &&
            qzplatform_video::TestDisplayMode(mode) && qzplatform_window::SetFullscreenMode(mode))
        {
            chosen = mode;
            changed = true;
        }
    }
    if (!changed)
    {
        // No listed mode worked, so the bare size and rate are tried once directly; this also
        // covers a mode that ListDisplayModes did not take into the list.
        chosen.width = width;
        chosen.height = height;
        chosen.frequency = frequency;
        if (!qzplatform_video::TestDisplayMode(chosen) || !qzplatform_window::SetFullscreenMode(chosen))
        {
            return false;
        }
    }
    qzsyswin_windowstate& state = GetWindowState();
    state.fullscreen = true;
    SetApplicationWindowSize(qzapplication::GetInstance(), chosen.width, chosen.height);
    // Keeps the rate asked for, not the chosen mode's, so 0 goes on meaning any rate when the
    // window is created again.
    state.fullscreen_frequency = frequency;
    state.monitor_id = monitorId;
    UpdateKeyboardGrab();
    return true;
}

void DestroyWindow()
{
    qzplatform_window::Destroy();
}

// The one window state of the program, made at the first call. Both the window thread and the
// render thread reach it here; render_pause is accessed as an atomic.
qzsyswin_windowstate& GetWindowState()
{
    static qzsyswin_windowstate state;
    return state;
}

qzsyswin_displaymodes& GetDisplayModes()
{
    static qzsyswin_displaymodes modes;
    return modes;
}

qzsyswin_keyboard& GetKeyboard()
{
    // Fetching the event list here has it constructed before the keyboard, and so destroyed after
    // it: the keyboard's reference stays valid for its whole life.
    static qzsyswin_keyboard keyboard(GetEvents());
    return keyboard;
}

qzsyswin_eventlist& GetEvents()
{
    static qzsyswin_eventlist events;
    return events;
}

qzsyswin_mutex& GetFrameMutex()
{
    static qzsyswin_mutex frame(qzsyswin_mutex::role::frame);
    return frame;
}

// Takes effect when the next render thread starts; null brings back the regular body.
void SetRenderThreadBody(render_thread_body body)
{
    renderThreadBody.store(body);
}

// Null brings back the one millisecond sleep.
void SetHandoverWaitHook(wait_hook hook)
{
    waitHook.store(hook);
}

// Copies at most 127 bytes of the title, one byte to a unit, and fills the rest with zeros, so the
// caption always ends in a zero.
void MakeCaption(const qzstring_u8& title, char16_t (&caption)[128])
{
    uint64_t i = 0;
    for (; i < title.GetLength() && i < 127; ++i)
    {
        // The step through uint8_t prevents sign extension: where char is signed, the byte 0xC3
        // would otherwise become 0xFFC3.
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
        // Units above 255 become a question mark, which keeps the text within the two-byte range
        // UnitsToUtf8 can encode. At most 2047 units are copied, leaving room for the closing
        // zero.
        text[i] = message[i] > 255 ? u'?' : message[i];
    }
    for (; i < 2048; ++i)
    {
        text[i] = 0;
    }
}
} // namespace qzsyswin
