#pragma once
#include <atomic>
#include <cstdint>

// The window state: how the next window is made, and what the window procedure knows about the window, the
// cursor and the pointer. Main thread; the render thread's event handling writes the frame and the full-screen
// fields without a lock, as the window thread does not touch them while a frame runs, and the graphics settings
// read the full-screen flag and the desktop size there.
struct qzsyswin_windowstate
{
    bool fullscreen = false;
    int32_t frame[4] = {};                  // left, top, right, bottom of the windowed frame; all 0: not known
    int32_t fullscreen_frequency = 0;       // Hz; 0 any
    int32_t monitor_id = 0;                 // 0 any
    int32_t last_rect[4] = {};              // the window as the size handling last saw it; left == right: none yet
    std::atomic<bool> render_pause = false; // minimised: the render thread draws nothing
    int32_t desktop_size[2] = {};           // pixels; set with each window; 0 while not known
    int32_t min_client_width = 1024;        // pixels
    int32_t min_client_height = 768;
    bool cursor_visible = true;
    bool hide_cursor = false; // hide the system cursor over the client area
    bool mouse_in_client = true;
    // Held for steering or for a VR session; written by the render thread too.
    std::atomic<bool> mouse_captured = false;
    std::atomic<int32_t> capture_request = 0; // 1 capture, 2 release: the window thread carries it out
    int32_t saved_cursor[2] = {-1, -1};       // client pixels, y down: where the cursor returns after steering
    int32_t mouse_x = 0;                      // client pixels, y up from the bottom edge
    int32_t mouse_y = 0;
    int32_t last_raw[2] = {-32768, -32768}; // the last pointer position the window system reported
    bool left_button_held = false;
    bool left_release_posted = false; // the focus went with the left button held: its own release is not posted
    std::atomic<bool> application_active = true; // the render thread's mouse handling reads it too
};
