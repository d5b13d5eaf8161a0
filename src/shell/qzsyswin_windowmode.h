#pragma once
#include <cstdint>

// How the window is to show itself, as a screen asks the window thread for it: full screen in a display mode of
// its own, full screen over the desktop in the desktop's mode, or a framed window at the stored frame.
struct qzsyswin_windowmode
{
    enum class kind : int32_t
    {
        none,
        exclusive, // width, height, frequency (0 any) and monitor id of the mode
        desktop,
        windowed,
    };

    kind mode = kind::none;
    int32_t width = 0; // pixels
    int32_t height = 0;
    int32_t frequency = 0; // Hz
    int32_t monitor_id = 0;
};
