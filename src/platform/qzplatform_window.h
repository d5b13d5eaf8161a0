#pragma once
#include <cstdint>

struct qzplatform_displaymode;

// The program's one top-level window (SDL2), made for OpenGL or Vulkan drawing. Process-wide, like the window handle it
// stands for. Main thread only, except GetHandle and GetId, which the render thread reads after the start-up
// hand-over has told it that the window exists, and ShowIfHidden.
class qzplatform_window
{
public:
    // Replaces an existing window. The title is cut to 127 bytes. A resizable window has a frame the user can
    // drag; otherwise it has none (a full-screen window before its mode is set). False (logged) on failure.
    static bool Create(const char* titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height, bool resizable);
    // Leaves full screen first, so the desktop gets its own mode back.
    static void Destroy();
    // Which drawing the next Create prepares the window for: Vulkan surfaces or (the default) an OpenGL context.
    // The window system makes each only on a window of its kind. Any thread; takes effect at the next Create.
    static void SetVulkanKind(bool vulkan);
    static bool IsVulkanKind();

    // Render thread, before it presents a picture: asks the window thread to map the window made hidden and waits
    // (at most 5 s) until it has. True once the window is shown. Mapping from the render thread would race the
    // window thread for the window system's answer, and the loser waits for ever.
    static bool ShowIfHidden();
    // Window thread, in its loops: maps the window when the render thread asked for it.
    static void ApplyShowRequest();
    static bool Exists();
    static uint32_t GetId();                                    // 0 when no window exists
    static bool GetClientSize(int32_t& width, int32_t& height); // false and 0 × 0 when no window exists
    static bool GetPosition(int32_t& x, int32_t& y);            // of the client area, in screen pixels
    // Frame thickness around the client area (0 without a window manager).
    static bool GetBorders(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
    static void* GetHandle();      // opaque; for the OpenGL context code
    static const char* GetTitle(); // UTF-8; "" when no window exists

    // Switches the window to full screen in the mode; false when the display refuses.
    static bool SetFullscreenMode(const qzplatform_displaymode& mode);
    // Full screen over the desktop in the desktop's own mode; false when the window system refuses.
    static bool SetDesktopFullscreen();
    static void LeaveFullscreen();
    // A frame with a border the user can drag, or none.
    static void SetFramed(bool framed);

    static void SetMinimumSize(int32_t width, int32_t height);
    static void SetSize(int32_t width, int32_t height);
    static void SetPosition(int32_t x, int32_t y);

    // The cursor: moved within the client area, held inside the window while steering.
    static void WarpPointer(int32_t x, int32_t y);
    static void SetPointerGrab(bool grab);
    static void CapturePointer(bool capture);
    // What the last CapturePointer asked for. The window system grants it only to a window with the keyboard focus,
    // so this is the program's side of the capture.
    static bool IsPointerCaptureAsked();

    // The keyboard, system keys included, goes to this window alone (while it has the focus).
    static void SetKeyboardGrab(bool grab);
    static bool IsKeyboardGrabbed();
};
