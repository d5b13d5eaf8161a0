/*
 * Answers questions about the shell's window and passes on mode requests by forwarding to
 * qzsyswin; it holds no state of its own, so the shared instance from GetShell needs no setup.
 */
#include "shell/qzsyswin_windowservice.h"

#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowmode.h"
#include "shell/qzsyswin_windowstate.h"

qzsyswin_windowservice& qzsyswin_windowservice::GetShell()
{
    static qzsyswin_windowservice shell;
    return shell;
}

qzlist<qzsyswin_displaymode, 4> qzsyswin_windowservice::GetDisplayModes()
{
    // Listed once by the window thread before the render thread started.
    return qzsyswin::GetDisplayModes().GetModes();
}

bool qzsyswin_windowservice::IsFullscreen()
{
    return qzsyswin::GetWindowState().fullscreen;
}

bool qzsyswin_windowservice::GetDesktopSize(int32_t& width, int32_t& height)
{
    const qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    // Both outputs are written even when false is returned, as 0 while the size is unknown.
    width = state.desktop_size[0];
    height = state.desktop_size[1];
    return width > 0 && height > 0;
}

void qzsyswin_windowservice::RequestWindowMode(const qzsyswin_windowmode& mode)
{
    qzsyswin::RequestWindowMode(mode);
}
