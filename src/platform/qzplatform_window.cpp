#include "platform/qzplatform_window.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_video.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
std::atomic<SDL_Window*> window = nullptr;
constexpr size_t kTitleBytes = 127;

// The window's way to the screen: made hidden, shown on the window thread once the render thread asks.
enum show_state : int32_t
{
    kHidden,
    kShowRequested,
    kShown,
};

std::atomic<int32_t> showState = kHidden;
std::atomic<bool> vulkanKind = false;
std::atomic<bool> showWaitedOut = false;   // the window thread did not answer once: later pictures do not wait
std::atomic<std::thread::id> windowThread; // the thread that made the window and reads its events
std::atomic<bool> pointerCaptureAsked = false;
constexpr auto kLongestShowWait = std::chrono::seconds(5);

// True when making the window full screen switches the display to another mode.
bool SwitchesMode(SDL_Window* current, uint32_t fullscreen)
{
    if (fullscreen == SDL_WINDOW_FULLSCREEN_DESKTOP)
    {
        return false;
    }
    SDL_DisplayMode wanted;
    SDL_DisplayMode desktop;
    const int display = SDL_GetWindowDisplayIndex(current);
    if (display < 0 || SDL_GetWindowDisplayMode(current, &wanted) != 0 ||
        SDL_GetDesktopDisplayMode(display, &desktop) != 0)
    {
        return true;
    }
    const bool rateDiffers =
        wanted.refresh_rate != 0 && desktop.refresh_rate != 0 && wanted.refresh_rate != desktop.refresh_rate;
    return wanted.w != desktop.w || wanted.h != desktop.h || rateDiffers;
}

// A window full screen in the desktop's own mode is mapped first and made full screen after the render thread is let
// go: SDL's switch waits up to 0.1 s for a window manager to move or size the window, and without one (or when the
// window already covers the screen, as it is made at the mode's size) nothing changes and the whole wait is spent.
// A switch to another mode still comes first, so the first picture is not lost to it.
void MapNow(SDL_Window* current)
{
    if (current == nullptr || (SDL_GetWindowFlags(current) & SDL_WINDOW_HIDDEN) == 0)
    {
        showState.store(kShown);
        return;
    }
    // Either full-screen kind: the desktop flag includes the plain one.
    const uint32_t fullscreen = SDL_GetWindowFlags(current) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool afterwards = fullscreen != 0 && !SwitchesMode(current, fullscreen);
    if (afterwards)
    {
        SDL_SetWindowFullscreen(current, 0);
    }
    SDL_ShowWindow(current);
    showState.store(kShown);
    if (afterwards && SDL_SetWindowFullscreen(current, fullscreen) != 0)
    {
        qzsysdebug::Debug(true, "qzplatform_window", "(window not made full screen again after mapping: %s)\n",
                          SDL_GetError());
    }
}
} // namespace

bool qzplatform_window::Create(const char* titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height,
                               bool resizable)
{
    Destroy();
    char title[kTitleBytes + 1] = {};
    if (titleUtf8 != nullptr)
    {
        std::strncpy(title, titleUtf8, kTitleBytes);
    }
    // Hidden until its first picture is presented, so the pilot never sees an empty window while the program starts.
    uint32_t flags = (vulkanKind.load() ? SDL_WINDOW_VULKAN : SDL_WINDOW_OPENGL) | SDL_WINDOW_HIDDEN;
    flags |= resizable ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
    SDL_Window* created = SDL_CreateWindow(title, x, y, width, height, flags);
    if (created == nullptr)
    {
        qzsysdebug::Debug(true, "qzplatform_window", "(window %dx%d not created: %s)\n", width, height, SDL_GetError());
        return false;
    }
    showState.store(kHidden);
    showWaitedOut.store(false);
    windowThread.store(std::this_thread::get_id());
    window.store(created);
    return true;
}

void qzplatform_window::SetVulkanKind(bool vulkan)
{
    vulkanKind.store(vulkan);
}

bool qzplatform_window::IsVulkanKind()
{
    return vulkanKind.load();
}

void qzplatform_window::Destroy()
{
    SDL_Window* old = window.exchange(nullptr);
    if (old != nullptr)
    {
        SDL_SetWindowFullscreen(old, 0);
        SDL_DestroyWindow(old);
    }
}

bool qzplatform_window::ShowIfHidden()
{
    SDL_Window* current = window.load();
    if (current == nullptr || showState.load() == kShown)
    {
        return current != nullptr;
    }
    if (std::this_thread::get_id() == windowThread.load())
    {
        MapNow(current);
        return true;
    }
    int32_t expected = kHidden;
    if (showState.compare_exchange_strong(expected, kShowRequested))
    {
        qzplatform_video::PostWake();
    }
    if (showWaitedOut.load())
    {
        return false;
    }
    // The window thread may be busy for a moment; a picture swapped before the window is mapped is lost, but one
    // that never comes is worse, so the wait is bounded.
    const auto deadline = std::chrono::steady_clock::now() + kLongestShowWait;
    while (showState.load() != kShown)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            showWaitedOut.store(true);
            // Late, not lost: the window thread maps it with its next event; this picture may not be seen.
            qzsysdebug::Debug(false, "qzplatform_window", "(window not mapped after 5 s: presenting anyway)\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void qzplatform_window::ApplyShowRequest()
{
    // Mapping waits for the window system's answer among the window's events, which only this thread reads.
    if (showState.load() == kShowRequested)
    {
        MapNow(window.load());
    }
}

bool qzplatform_window::Exists()
{
    return window.load() != nullptr;
}

uint32_t qzplatform_window::GetId()
{
    SDL_Window* current = window.load();
    return current != nullptr ? SDL_GetWindowID(current) : 0;
}

bool qzplatform_window::GetClientSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    SDL_Window* current = window.load();
    if (current == nullptr)
    {
        return false;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(current, &w, &h);
    width = w;
    height = h;
    return true;
}

bool qzplatform_window::GetPosition(int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    SDL_Window* current = window.load();
    if (current == nullptr)
    {
        return false;
    }
    int px = 0;
    int py = 0;
    SDL_GetWindowPosition(current, &px, &py);
    x = px;
    y = py;
    return true;
}

bool qzplatform_window::GetBorders(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    int t = 0;
    int l = 0;
    int b = 0;
    int r = 0;
    SDL_Window* current = window.load();
    const bool known = current != nullptr && SDL_GetWindowBordersSize(current, &t, &l, &b, &r) == 0;
    left = known ? l : 0;
    top = known ? t : 0;
    right = known ? r : 0;
    bottom = known ? b : 0;
    return known;
}

void* qzplatform_window::GetHandle()
{
    return window.load();
}

bool qzplatform_window::SetFullscreenMode(const qzplatform_displaymode& mode)
{
    SDL_Window* current = window.load();
    if (current == nullptr)
    {
        return false;
    }
    SDL_DisplayMode wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    if (mode.index >= 0 && SDL_GetDisplayMode(0, mode.index, &wanted) != 0)
    {
        return false;
    }
    if (mode.index < 0)
    {
        SDL_DisplayMode asked;
        std::memset(&asked, 0, sizeof(asked));
        asked.w = mode.width;
        asked.h = mode.height;
        asked.refresh_rate = mode.frequency;
        if (SDL_GetClosestDisplayMode(0, &asked, &wanted) == nullptr)
        {
            return false;
        }
    }
    return SDL_SetWindowDisplayMode(current, &wanted) == 0 &&
           SDL_SetWindowFullscreen(current, SDL_WINDOW_FULLSCREEN) == 0;
}

void qzplatform_window::LeaveFullscreen()
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowFullscreen(current, 0);
    }
}

bool qzplatform_window::SetDesktopFullscreen()
{
    SDL_Window* current = window.load();
    return current != nullptr && SDL_SetWindowFullscreen(current, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void qzplatform_window::SetFramed(bool framed)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowBordered(current, framed ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(current, framed ? SDL_TRUE : SDL_FALSE);
    }
}

void qzplatform_window::SetMinimumSize(int32_t width, int32_t height)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowMinimumSize(current, width, height);
    }
}

void qzplatform_window::SetSize(int32_t width, int32_t height)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowSize(current, width, height);
    }
}

void qzplatform_window::SetPosition(int32_t x, int32_t y)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowPosition(current, x, y);
    }
}

void qzplatform_window::WarpPointer(int32_t x, int32_t y)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_WarpMouseInWindow(current, x, y);
    }
}

void qzplatform_window::SetPointerGrab(bool grab)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowGrab(current, grab ? SDL_TRUE : SDL_FALSE);
    }
}

void qzplatform_window::SetKeyboardGrab(bool grab)
{
    SDL_Window* current = window.load();
    if (current != nullptr)
    {
        SDL_SetWindowKeyboardGrab(current, grab ? SDL_TRUE : SDL_FALSE);
    }
}

bool qzplatform_window::IsKeyboardGrabbed()
{
    SDL_Window* current = window.load();
    return current != nullptr && SDL_GetWindowKeyboardGrab(current) == SDL_TRUE;
}

void qzplatform_window::CapturePointer(bool capture)
{
    pointerCaptureAsked.store(capture);
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool qzplatform_window::IsPointerCaptureAsked()
{
    return pointerCaptureAsked.load();
}

const char* qzplatform_window::GetTitle()
{
    SDL_Window* current = window.load();
    return current != nullptr ? SDL_GetWindowTitle(current) : "";
}
