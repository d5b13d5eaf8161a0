#pragma once
#include <cstdint>

// One event taken from the window system's queue, in the program's own terms.
struct qzplatform_event
{
    enum class kind : int32_t
    {
        none,     // nothing arrived (the system is not started, or a timed wait ran out)
        quit,     // the system asks the program to end (SIGINT, SIGTERM, last window closed)
        close,    // a window's close button
        key_down, // key: the program's key code; character: what the key types; alt_held
        key_up,
        wake,         // posted by another thread to end a wait; changes nothing
        error,        // the queue could not be read
        size_changed, // width, height: the new client size
        moved,
        minimized, // also hidden
        restored,  // also shown
        focus_gained,
        focus_lost,
        pointer_left,   // the pointer left the client area
        pointer_move,   // x, y in client pixels, y down from the top
        pointer_button, // button (1 left, 2 middle, 3 right), down, clicks, x, y
        pointer_wheel,  // value: wheel steps × 120, positive away from the user
        device_change,  // a joystick, sound device, serial port or HID device came or went
        other,
    };

    kind type = kind::none;
    uint32_t window_id = 0;
    int32_t key = 0;       // key events: the program's key code (0 for a key without one)
    int32_t character = 0; // key down: the one code point the key types, else 0
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t button = 0;
    int32_t clicks = 0;
    int32_t value = 0;
    bool down = false;
    bool alt_held = false; // key events: an alt key is down
};

// One display mode as the system lists it.
struct qzplatform_displaymode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_pixel = 0;
    int32_t frequency = 0; // Hz; 0 when the display does not say
    int32_t index = -1;    // the system's number for it; -1 for a mode made up from a size
};

// The video and event system (SDL2): start and stop, the main thread's event queue, events posted from other
// threads, display modes, the cursor and message boxes. Main thread only, except the Post operations (any
// thread while the system is started).
class qzplatform_video
{
public:
    static constexpr int32_t kKeyEscape = 260; // the program's key code of Escape

    static bool Start(); // false (logged) when the video system cannot start
    static void Stop();
    static bool IsStarted();

    // RCSIM_HEADLESS=1, or neither DISPLAY nor WAYLAND_DISPLAY: message boxes are logged, not shown.
    static bool IsHeadless();

    // Blocks until the next event; the timed form gives kind none when nothing came within the time.
    static qzplatform_event WaitEvent();
    static qzplatform_event WaitEvent(int32_t milliseconds);

    static bool PostWake();
    // Puts an event of the kinds above into the queue as the window system would (tests, and the close
    // button of a window that is going away). A key down with a character is followed by its text event.
    static bool PostEvent(const qzplatform_event& event);

    static bool GetDesktopSize(int32_t& width, int32_t& height);
    static bool GetDesktopMode(qzplatform_displaymode& mode);
    // The primary display's work area: the desktop without the panels and docks the window manager keeps free,
    // {x, y, width, height} in screen pixels. False (and zeros) when the system cannot say.
    static bool GetWorkArea(int32_t (&area)[4]);
    static int32_t GetDisplayModeCount(); // of the primary display
    static bool GetDisplayMode(int32_t index, qzplatform_displaymode& mode);
    // True when the primary display can show a mode of that size (and frequency, when not 0).
    static bool TestDisplayMode(const qzplatform_displaymode& mode);

    static void DisableScreenSaver();
    static void ShowCursor(bool show);

    // An error box with one OK button, owned by no window; returns the button taken (0, OK). Headless, the box
    // is logged and its default taken.
    static int32_t ShowErrorBox(const char* captionUtf8, const char* textUtf8);
    // An error box with OK and Cancel; true for OK. Headless, the box is logged and OK taken. Any thread.
    static bool AskErrorBox(const char* captionUtf8, const char* textUtf8);
};
