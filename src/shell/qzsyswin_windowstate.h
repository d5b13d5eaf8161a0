#pragma once
#include <cstdint>

// The window state the window thread keeps between its passes: how the next window is made and how the
// cursor behaves over it. Main thread, and the render thread's event handling without a lock.
struct qzsyswin_windowstate
{
    bool fullscreen = false;
    int32_t frame[4] = {}; // left, top, right, bottom of the windowed frame in screen pixels; all 0: not known
    int32_t fullscreen_frequency = 0; // Hz; 0 any
    int32_t monitor_id = 0;           // 0 any
    int32_t min_client_width = 1024;  // pixels
    int32_t min_client_height = 768;
    bool hide_cursor = false;    // hide the system cursor over the client area
    bool mouse_captured = false; // the mouse is held for steering or for a VR session
};
