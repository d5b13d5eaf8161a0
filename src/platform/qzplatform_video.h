#pragma once
#include <cstdint>

// One event taken from the window system's queue, in the program's own terms.
struct qzplatform_event
{
    enum class kind : int32_t
    {
        none,     // nothing arrived (the system is not started)
        quit,     // the system asks the program to end (SIGINT, SIGTERM, last window closed)
        close,    // a window's close button
        key_down, // key holds the key code
        key_up,
        wake,  // posted by another thread to end a wait; changes nothing
        error, // the queue could not be read
        other,
    };

    kind type = kind::none;
    uint32_t window_id = 0; // close: the window whose button was pressed
    int32_t key = 0;        // key events: 27 for Escape; other keys 0 until the keyboard is translated
};

// The video and event system (SDL2): start and stop, the main thread's event queue, events posted from other
// threads, the desktop size and message boxes. Start, Stop, WaitEvent, GetDesktopSize and ShowErrorBox: main
// thread only; the Post operations: any thread while the system is started.
class qzplatform_video
{
public:
    static constexpr int32_t kKeyEscape = 27;

    static bool Start(); // false (logged) when the video system cannot start
    static void Stop();
    static bool IsStarted();

    // RCSIM_HEADLESS=1, or neither DISPLAY nor WAYLAND_DISPLAY: message boxes are logged, not shown.
    static bool IsHeadless();

    // Blocks until the next event.
    static qzplatform_event WaitEvent();

    static bool PostWake();
    static bool PostClose(uint32_t windowId);
    static bool PostKey(int32_t key, bool down);

    static bool GetDesktopSize(int32_t& width, int32_t& height);

    // An error box with one OK button, owned by no window; returns the button taken (0, OK). Headless, the box
    // is logged and its default taken.
    static int32_t ShowErrorBox(const char* captionUtf8, const char* textUtf8);
};
