#pragma once
#include <cstdint>

// The program's one top-level window (SDL2), made for OpenGL drawing. Process-wide, like the window handle it
// stands for. Create and Destroy: main thread only; the render thread reads the handle only after the
// start-up hand-over has told it that the window exists.
class qzplatform_window
{
public:
    // Replaces an existing window. The title is cut to 127 bytes. False (logged) when the window cannot be made.
    static bool Create(const char* titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height, bool resizable);
    static void Destroy();

    static bool Exists();
    static uint32_t GetId();                                    // 0 when no window exists
    static bool GetClientSize(int32_t& width, int32_t& height); // false and 0 × 0 when no window exists
    static void* GetHandle();                                   // opaque; for the OpenGL context code
};
