/*
 * Answers for the window's size, activity and mouse capture straight from the shell, keeping no
 * state of its own.
 */
#include "sim/qzsim_inputhost.h"

#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"

void qzsim_inputhost::GetWindowSize(int32_t& width, int32_t& height) const
{
    // With no application object both outputs are still written, as 0.
    const qzapplication* application = qzapplication::GetInstance();
    width = application != nullptr ? application->m_WindowWidth : 0;
    height = application != nullptr ? application->m_WindowHeight : 0;
}

void qzsim_inputhost::CaptureMouse(bool capture)
{
    qzsyswin::RequestMouseCapture(capture);
}

bool qzsim_inputhost::IsWindowActive() const
{
    return qzsyswin::GetWindowState().application_active.load();
}
