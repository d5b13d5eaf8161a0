#include "sim/qzsim_inputhost.h"

#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"

void qzsim_inputhost::GetWindowSize(int32_t& width, int32_t& height) const
{
    const qzapplication* application = qzapplication::GetInstance();
    width = application != nullptr ? application->m_WindowWidth : 0;
    height = application != nullptr ? application->m_WindowHeight : 0;
}

void qzsim_inputhost::CaptureMouse(bool capture)
{
    qzsyswin::RequestMouseCapture(capture);
}
