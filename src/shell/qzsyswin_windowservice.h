#pragma once
#include "core/memory/qzlist.h"
#include "shell/qzsyswin_displaymodes.h"

#include <cstdint>

struct qzsyswin_windowmode;

// What the graphics settings ask of the window: the listed full-screen modes, whether the window is full screen,
// the desktop's size, and a new window mode, which the window thread carries out later. The base is the shell's
// own window; tests put in one that records. Render thread.
class qzsyswin_windowservice
{
public:
    virtual ~qzsyswin_windowservice() = default;

    // The shell's window.
    static qzsyswin_windowservice& GetShell();

    virtual qzlist<qzsyswin_displaymode, 4> GetDisplayModes();
    virtual bool IsFullscreen();
    // False while no window has been made.
    virtual bool GetDesktopSize(int32_t& width, int32_t& height);
    virtual void RequestWindowMode(const qzsyswin_windowmode& mode);
};
