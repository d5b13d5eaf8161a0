#pragma once
#include <cstdint>

// Where a pointer move leaves the pointer: the position to report and, while the pointer is held for
// steering, where to put the cursor so that it can keep moving.
struct qzsyswin_pointerstep
{
    int32_t x = 0; // client pixels, y counted up from the bottom edge
    int32_t y = 0;
    bool in_client = true;
    bool warp = false; // move the cursor to warp_x, warp_y (client pixels, y down from the top)
    int32_t warp_x = 0;
    int32_t warp_y = 0;
};

// The arithmetic of the window procedure, free of any window system: pointer wrapping and clamping, wheel
// steps, button codes and the minimum window size. Any thread.
class qzsyswin_windowmath
{
public:
    // The edges a window is dragged by, numbered as the sizing code knows them.
    enum edge : int32_t
    {
        kLeft = 1,
        kRight = 2,
        kTop = 3,
        kTopLeft = 4,
        kTopRight = 5,
        kBottom = 6,
        kBottomLeft = 7,
        kBottomRight = 8,
    };

    // One wheel notch (120) is 20.
    static int32_t WheelValue(int32_t delta) { return int32_t(int64_t(delta) * 20 / 120); }

    // button: 1 left, 2 middle, 3 right. Codes: left 3 down, 2 up, 1 double click; right 6, 5, 4; middle 9, 8, 7.
    // 0 for other buttons.
    static int32_t ButtonCode(int32_t button, bool down, int32_t clicks);

    // clientY counts down from the top. While captured in the client area the cursor wraps to the opposite edge
    // (full screen: at the outermost pixel; windowed: once outside); a position outside the client area is
    // clamped to it and marks the pointer as outside.
    static qzsyswin_pointerstep MovePointer(int32_t clientX, int32_t clientY, int32_t width, int32_t height,
                                            bool fullscreen, bool captured, bool inClient);

    // Grows a proposed window rectangle {left, top, right, bottom} that is smaller than the minimum client size
    // plus the frame, moving the dragged edge.
    static void ApplyMinimumSize(int32_t draggedEdge, int32_t (&rect)[4], int32_t minClientWidth,
                                 int32_t minClientHeight, int32_t frameWidth, int32_t frameHeight);

    // Fits a window's client rectangle {x, y, width, height} with its frame's borders {left, top, right, bottom}
    // into the work area {x, y, width, height}: made smaller first (not below the minimum client size unless the
    // work area is smaller still), then moved inside. True when it changed. A work area of no size changes nothing.
    static bool FitIntoWorkArea(int32_t (&client)[4], const int32_t (&area)[4], const int32_t (&borders)[4],
                                int32_t minClientWidth, int32_t minClientHeight);

    // The edge a size change was made with, from the rectangles before and after; 0 when neither size changed.
    static int32_t FindDraggedEdge(const int32_t (&before)[4], const int32_t (&after)[4]);
};
