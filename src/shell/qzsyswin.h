#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <mutex>

class qzsyswin_displaymodes;
class qzsyswin_eventlist;
class qzsyswin_keyboard;
class qzsyswin_mutex;
struct qzplatform_event;
struct qzsysthread;
struct qzsyswin_windowmode;
struct qzsyswin_windowstate;

// The window thread: the program's main thread after main. It logs the start header, then runs the restart
// loop (start, window, render thread, hand-over wait, message loop, teardown) until a quit, and finally
// destroys the application object. Main thread only, except where a function says otherwise.
namespace qzsyswin
{
void WindowThread();

// Makes the window for the current window state: full screen in the requested mode (the desktop size when
// none), falling back to a window when the display refuses; windowed at the stored frame, the requested
// client size, or the desktop's width and 92 % of its height. False (logged "fail") when it cannot be made.
bool InitWindow();
void DestroyWindow();

// A window's client rectangle {x, y, width, height} made to fit the desktop's work area with the frame's borders
// {left, top, right, bottom}; true when it had to be made smaller (a base file from a larger screen), which logNow
// logs at once. The window state's frame follows, so that the fitted size is the one stored.
bool FitWindowIntoWorkArea(int32_t (&rect)[4], const int32_t (&borders)[4], bool logNow);

// Switches the current window to full screen in a listed mode of that size (and frequency, when not 0), or
// in a mode made up from the size; on success the application's window size and the window state follow.
bool ChangeDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t monitorId);

// Turns one window-system event into window state, exit requests and events for the render thread.
void WindowProc(const qzplatform_event& event);

// Mouse steering holds the pointer in the window, or lets it go. Any thread: the mark takes effect at once (the
// pointer wraps at the window's edges from the next move on, a button release keeps the capture); the window
// thread, woken for it, saves the cursor and captures, or releases and puts the cursor back where it was.
void RequestMouseCapture(bool capture);
// Window thread: carries out the last capture request, if one is pending.
void ApplyMouseCapture();

// A screen of the render thread asks for another window mode; the window thread, woken for it, carries out the
// newest request (SDL windows are changed on that thread alone). Any thread.
void RequestWindowMode(const qzsyswin_windowmode& mode);
// Window thread: carries out the pending window-mode request, if one is pending. A display mode that cannot be set
// is logged and gives full screen on the desktop instead; the window state says what the window became.
void ApplyWindowMode();

// Grabs the keyboard while the window is full screen and active, so that the system keys stay with it.
void UpdateKeyboardGrab();

qzsyswin_windowstate& GetWindowState();
qzsyswin_displaymodes& GetDisplayModes();
qzsyswin_eventlist& GetEvents();
qzsyswin_keyboard& GetKeyboard(); // posts into GetEvents()
// Held by the render thread during each frame; the window procedure waits on it before a minimise.
qzsyswin_mutex& GetFrameMutex();

// The render thread's body; it returns 1 after a normal end and -1 when no renderer started. Tests install
// stand-ins; null puts the program's own back.
using render_thread_body = int32_t (*)(qzsysthread& holder);
void SetRenderThreadBody(render_thread_body body);

// The pause between two looks at the hand-over state (1 ms), given the state just read. Tests hold the window
// thread here.
using wait_hook = void (*)(int32_t stateSeen);
void SetHandoverWaitHook(wait_hook hook);

// The failure box's caption: at most 127 bytes of the title, each byte one unit, zero filled.
void MakeCaption(const qzstring_u8& title, char16_t (&caption)[128]);
// The failure box's text: at most 2047 units of the message, units above 255 as '?', zero filled.
void MakeMessageText(const qzstring& message, char16_t (&text)[2048]);
} // namespace qzsyswin
