#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_keyboard.h"
#include "shell/qzsyswin_mutex.h"
#include "shell/qzsyswin_windowmath.h"
#include "shell/qzsyswin_windowmode.h"
#include "shell/qzsyswin_windowstate.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
constexpr int32_t kCaptureOn = 1;
constexpr int32_t kCaptureOff = 2;
constexpr int32_t kLeftReleaseCode = 2; // the mouse event of a left button release

constexpr char kWindowModule[] = "qzsyswin";

// The newest window-mode request, waiting for the window thread.
struct pending_windowmode
{
    std::mutex mutex;
    qzsyswin_windowmode mode;
};

pending_windowmode& GetPendingWindowMode()
{
    static pending_windowmode pending;
    return pending;
}

// A window manager makes a full-screen window cover the screen; without one the window must be put there itself,
// while it is still a window (a full-screen window keeps its size).
void PlaceOverScreen(int32_t width, int32_t height)
{
    qzplatform_window::SetPosition(0, 0);
    qzplatform_window::SetSize(width, height);
}

bool GoDesktopFullscreen(qzsyswin_windowstate& state)
{
    qzplatform_displaymode desktop;
    if (qzplatform_video::GetDesktopMode(desktop) && desktop.width > 0 && desktop.height > 0)
    {
        PlaceOverScreen(desktop.width, desktop.height);
    }
    if (!qzplatform_window::SetDesktopFullscreen())
    {
        qzsysdebug::Debug(true, kWindowModule, "(full screen on the desktop refused; the window stays as it was)\n");
        return false;
    }
    state.fullscreen = true;
    state.fullscreen_frequency = 0;
    state.monitor_id = 0;
    qzsysdebug::Debug(false, kWindowModule, "window mode: full screen on the desktop\n");
    return true;
}

// Back to a framed window where a new window would stand: the stored frame, else the desktop's width and 92 % of
// its height.
void GoWindowed(qzsyswin_windowstate& state)
{
    qzplatform_window::LeaveFullscreen();
    qzplatform_window::SetFramed(true);
    int32_t rect[4] = {state.frame[0], state.frame[1], state.frame[2], state.frame[3]};
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0)
    {
        qzplatform_displaymode desktop;
        qzplatform_video::GetDesktopMode(desktop);
        rect[2] = desktop.width > 0 ? desktop.width : 1280;
        rect[3] = int32_t((desktop.height > 0 ? desktop.height : 1024) * 0.92);
    }
    int32_t client[4] = {rect[0], rect[1], std::max(rect[2] - rect[0], state.min_client_width),
                         std::max(rect[3] - rect[1], state.min_client_height)};
    int32_t borders[4] = {};
    qzplatform_window::GetBorders(borders[0], borders[1], borders[2], borders[3]);
    qzsyswin::FitWindowIntoWorkArea(client, borders, true);
    qzplatform_window::SetSize(client[2], client[3]);
    qzplatform_window::SetPosition(client[0], client[1]);
    state.fullscreen = false;
    qzsysdebug::Debug(false, kWindowModule, "window mode: window %d %d %dx%d\n", client[0], client[1], client[2],
                      client[3]);
}

// Minimising waits for the frame being drawn, so that no frame draws into a window on its way out. The render
// thread may be waiting in that frame for the window to be shown, which only this thread can do: it does so
// while it waits.
void PauseRendering(qzsyswin_windowstate& state)
{
    state.render_pause.store(true);
    qzsyswin_mutex& frame = qzsyswin::GetFrameMutex();
    while (!frame.try_lock())
    {
        qzplatform_window::ApplyShowRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frame.unlock();
}

void HandleResize(qzapplication& application, qzsyswin_windowstate& state)
{
    if (application.GetExitRequest() != qzapplication::kRun || !application.IsRunning() || state.render_pause.load() ||
        state.left_button_held)
    {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (!qzplatform_window::GetPosition(x, y) || !qzplatform_window::GetClientSize(width, height))
    {
        return;
    }
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    qzplatform_window::GetBorders(left, top, right, bottom);
    int32_t rect[4] = {x - left, y - top, x + width + right, y + height + bottom};
    if (state.last_rect[0] == state.last_rect[2])
    {
        for (int i = 0; i < 4; ++i)
        {
            state.last_rect[i] = rect[i];
        }
        return;
    }
    if (rect[0] == state.last_rect[0] && rect[1] == state.last_rect[1] && rect[2] == state.last_rect[2] &&
        rect[3] == state.last_rect[3])
    {
        return;
    }
    if (!state.fullscreen && (width < state.min_client_width || height < state.min_client_height))
    {
        // The window manager let the window shrink below the minimum: grow it back at the edge that moved.
        const int32_t edge = qzsyswin_windowmath::FindDraggedEdge(state.last_rect, rect);
        qzsyswin_windowmath::ApplyMinimumSize(edge, rect, state.min_client_width, state.min_client_height, left + right,
                                              top + bottom);
        width = rect[2] - rect[0] - left - right;
        height = rect[3] - rect[1] - top - bottom;
        qzplatform_window::SetSize(width, height);
        qzplatform_window::SetPosition(rect[0] + left, rect[1] + top);
    }
    for (int i = 0; i < 4; ++i)
    {
        state.last_rect[i] = rect[i];
    }
    qzsyswin_event event;
    if (state.fullscreen)
    {
        event.kind = qzsyswin_event::kFullscreenSize;
        event.value[0] = width;
        event.value[1] = height;
        event.value[2] = state.fullscreen_frequency;
        event.value[3] = state.monitor_id;
    }
    else
    {
        event.kind = qzsyswin_event::kWindowResized;
        for (int i = 0; i < 4; ++i)
        {
            event.value[i] = rect[i];
        }
        event.value[4] = width;
        event.value[5] = height;
    }
    qzsyswin::GetEvents().PostReplacing(event);
}

void PostPointer(const qzsyswin_windowstate& state, int32_t dx, int32_t dy, int32_t wheel, int32_t code)
{
    qzsyswin_event event;
    event.kind = qzsyswin_event::kMouse;
    event.value[0] = state.mouse_x;
    event.value[1] = state.mouse_y;
    event.value[2] = dx;
    event.value[3] = dy;
    event.value[4] = wheel;
    event.value[6] = code;
    qzsyswin::GetEvents().Post(event);
}

void HandlePointerMove(const qzplatform_event& moved, qzapplication& application, qzsyswin_windowstate& state)
{
    if (!application.IsRunning())
    {
        return;
    }
    if (moved.x == state.last_raw[0] && moved.y == state.last_raw[1])
    {
        return;
    }
    state.last_raw[0] = moved.x;
    state.last_raw[1] = moved.y;
    if (state.hide_cursor && state.cursor_visible)
    {
        qzplatform_video::ShowCursor(false);
        state.cursor_visible = false;
    }
    const qzsyswin_pointerstep step =
        qzsyswin_windowmath::MovePointer(moved.x, moved.y, application.m_WindowWidth, application.m_WindowHeight,
                                         state.fullscreen, state.mouse_captured, state.mouse_in_client);
    const int32_t dx = moved.x - state.mouse_x;
    const int32_t dy = (application.m_WindowHeight - moved.y) - state.mouse_y;
    if (step.warp)
    {
        qzplatform_window::WarpPointer(step.warp_x, step.warp_y);
        // The warp reports itself as a move; it is where the cursor was put, not a move of the user's.
        state.last_raw[0] = step.warp_x;
        state.last_raw[1] = step.warp_y;
    }
    state.mouse_x = step.x;
    state.mouse_y = step.y;
    state.mouse_in_client = step.in_client;
    PostPointer(state, dx, dy, 0, 0);
}

void HandleButton(const qzplatform_event& pressed, qzapplication& application, qzsyswin_windowstate& state)
{
    const int32_t code = qzsyswin_windowmath::ButtonCode(pressed.button, pressed.down, pressed.clicks);
    if (code == 0)
    {
        return;
    }
    if (!pressed.down && pressed.button == 1 && state.left_release_posted)
    {
        // Its release was posted when the focus went; the capture a press took still ends here.
        state.left_release_posted = false;
        if (!state.mouse_captured)
        {
            qzplatform_window::CapturePointer(false);
        }
        return;
    }
    if (pressed.down)
    {
        qzplatform_window::CapturePointer(true);
        state.left_button_held = state.left_button_held || pressed.button == 1;
        state.left_release_posted = state.left_release_posted && pressed.button != 1;
    }
    else
    {
        if (!state.mouse_captured)
        {
            qzplatform_window::CapturePointer(false);
        }
        if (pressed.button == 1)
        {
            state.left_button_held = false;
        }
    }
    const int32_t x = pressed.x;
    const int32_t y = application.m_WindowHeight - pressed.y;
    const int32_t dx = x - state.mouse_x;
    const int32_t dy = y - state.mouse_y;
    state.mouse_x = x;
    state.mouse_y = y;
    PostPointer(state, dx, dy, 0, code);
}

void HandleActivation(bool active, qzapplication& application, qzsyswin_windowstate& state)
{
    state.application_active = active;
    qzsyswin::UpdateKeyboardGrab();
    // A left button held when the focus goes is let go: its release would go to the other window, and a drag in
    // the simulator would keep the pointer captured.
    if (!active && state.left_button_held)
    {
        state.left_button_held = false;
        state.left_release_posted = true;
        if (!state.mouse_captured)
        {
            qzplatform_window::CapturePointer(false);
        }
        PostPointer(state, 0, 0, 0, kLeftReleaseCode);
    }
    if (application.GetExitRequest() == qzapplication::kQuit)
    {
        return;
    }
    if (active)
    {
        if (!application.IsRunning())
        {
            application.SetRunning(true);
        }
        return;
    }
    if (application.IsRunning())
    {
        qzsyswin::GetKeyboard().ReleaseHeldKeys();
    }
}

void HandleKey(const qzplatform_event& event, qzapplication& application, const qzsyswin_windowstate& state)
{
    // A system key that reaches a grabbing full-screen window is the program's alone: it does nothing.
    if (qzsyswin_keyboard::HoldsOffKey(state.fullscreen, state.application_active.load(), event.key))
    {
        return;
    }
    const bool down = event.type == qzplatform_event::kind::key_down;
    qzsyswin::GetKeyboard().HandleKey(down, event.key, event.character, event.alt_held, application.IsRunning());
}

void HandleExtraButton(const qzplatform_event& pressed)
{
    // The window system counts the extra buttons after left, middle and right.
    qzsyswin::GetKeyboard().HandleExtraButton(pressed.button - 3, pressed.down, pressed.down && pressed.clicks == 2);
}
} // namespace

namespace qzsyswin
{
void WindowProc(const qzplatform_event& event)
{
    qzapplication* application = qzapplication::GetInstance();
    if (application == nullptr)
    {
        return;
    }
    qzsyswin_windowstate& state = GetWindowState();
    qzplatform_window::ApplyShowRequest();
    ApplyMouseCapture();
    ApplyWindowMode();
    if (state.cursor_visible && state.mouse_in_client && state.hide_cursor)
    {
        qzplatform_video::ShowCursor(false);
        state.cursor_visible = false;
    }
    using kind = qzplatform_event::kind;
    switch (event.type)
    {
    case kind::quit:
        application->RequestExit(qzapplication::kQuit);
        break;
    case kind::close:
        // A close left over from a window that has been replaced is not the user's.
        if (event.window_id == qzplatform_window::GetId())
        {
            application->RequestExit(qzapplication::kQuit);
        }
        break;
    case kind::size_changed:
    case kind::moved:
        HandleResize(*application, state);
        break;
    case kind::minimized:
        PauseRendering(state);
        break;
    case kind::restored:
        state.render_pause.store(false);
        break;
    case kind::focus_gained:
    case kind::focus_lost:
        HandleActivation(event.type == kind::focus_gained, *application, state);
        break;
    case kind::pointer_left:
        if (!state.cursor_visible)
        {
            qzplatform_video::ShowCursor(true);
            state.cursor_visible = true;
        }
        state.mouse_in_client = false;
        break;
    case kind::pointer_move:
        HandlePointerMove(event, *application, state);
        break;
    case kind::pointer_button:
        if (event.button == 4 || event.button == 5)
        {
            HandleExtraButton(event);
        }
        else
        {
            HandleButton(event, *application, state);
        }
        break;
    case kind::pointer_wheel:
        if (application->IsRunning())
        {
            PostPointer(state, 0, 0, qzsyswin_windowmath::WheelValue(event.value), 10);
        }
        break;
    case kind::device_change:
    {
        qzsyswin_event changed;
        changed.kind = qzsyswin_event::kDeviceChange;
        GetEvents().Post(changed);
        break;
    }
    case kind::key_down:
    case kind::key_up:
        HandleKey(event, *application, state);
        break;
    case kind::error: // the message loop handles a failed retrieval
    case kind::none:
    case kind::wake: // the render thread ended; a pending restart stays a restart
    case kind::other:
        break;
    }
}

void RequestMouseCapture(bool capture)
{
    qzsyswin_windowstate& state = GetWindowState();
    state.mouse_captured.store(capture);
    state.capture_request.store(capture ? kCaptureOn : kCaptureOff);
    // Without a started video system there is no window to hold: the request waits for the next event.
    qzplatform_video::PostWake();
}

void ApplyMouseCapture()
{
    qzsyswin_windowstate& state = GetWindowState();
    const int32_t request = state.capture_request.exchange(0);
    if (request == kCaptureOn)
    {
        state.saved_cursor[0] = state.last_raw[0];
        state.saved_cursor[1] = state.last_raw[1];
        qzplatform_window::SetPointerGrab(true);
        qzplatform_window::CapturePointer(true);
    }
    else if (request == kCaptureOff)
    {
        qzplatform_window::SetPointerGrab(false);
        if (!state.left_button_held)
        {
            qzplatform_window::CapturePointer(false);
        }
        // A cursor the window system never reported stays where it is.
        if (state.saved_cursor[0] >= 0 && state.saved_cursor[1] >= 0)
        {
            qzplatform_window::WarpPointer(state.saved_cursor[0], state.saved_cursor[1]);
            state.last_raw[0] = state.saved_cursor[0];
            state.last_raw[1] = state.saved_cursor[1];
            // The next move counts from where the cursor now is, not from where the steering left it.
            const qzapplication* application = qzapplication::GetInstance();
            state.mouse_x = state.saved_cursor[0];
            state.mouse_y = (application != nullptr ? application->m_WindowHeight : 0) - state.saved_cursor[1];
        }
        // Clicks that follow the release land where the pointer now is: a script driving the window waits for this.
        qzsysdebug::Debug(false, "qzsyswin", "pointer released at %d %d\n", state.saved_cursor[0],
                          state.saved_cursor[1]);
    }
}

void RequestWindowMode(const qzsyswin_windowmode& mode)
{
    {
        pending_windowmode& pending = GetPendingWindowMode();
        std::lock_guard lock(pending.mutex);
        pending.mode = mode;
    }
    qzplatform_video::PostWake();
}

void ApplyWindowMode()
{
    qzsyswin_windowmode mode;
    {
        pending_windowmode& pending = GetPendingWindowMode();
        std::lock_guard lock(pending.mutex);
        mode = pending.mode;
        pending.mode = qzsyswin_windowmode();
    }
    qzsyswin_windowstate& state = GetWindowState();
    switch (mode.mode)
    {
    case qzsyswin_windowmode::kind::none:
        return;
    case qzsyswin_windowmode::kind::exclusive:
        if (!state.fullscreen)
        {
            PlaceOverScreen(mode.width, mode.height);
        }
        if (ChangeDisplayMode(mode.width, mode.height, mode.frequency, mode.monitor_id))
        {
            qzsysdebug::Debug(false, kWindowModule, "window mode: full screen in %dx%d %dHz\n", mode.width, mode.height,
                              mode.frequency);
            break;
        }
        // A mode the display refuses still leaves the pilot a full screen.
        qzsysdebug::Debug(true, kWindowModule, "(display mode %dx%d %dHz not set; full screen on the desktop)\n",
                          mode.width, mode.height, mode.frequency);
        GoDesktopFullscreen(state);
        break;
    case qzsyswin_windowmode::kind::desktop:
        GoDesktopFullscreen(state);
        break;
    case qzsyswin_windowmode::kind::windowed:
        GoWindowed(state);
        break;
    }
    UpdateKeyboardGrab();
}

void UpdateKeyboardGrab()
{
    const qzsyswin_windowstate& state = GetWindowState();
    qzplatform_window::SetKeyboardGrab(
        qzsyswin_keyboard::GrabsKeyboard(state.fullscreen, state.application_active.load()));
}
} // namespace qzsyswin
