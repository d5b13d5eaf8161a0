/*
 * Reports the application's window size, and 0 by 0 as long as there is no application object.
 */
#include "sim/qzsim_renderhost.h"

#include "shell/qzapplication.h"

void qzsim_renderhost::GetWindowSize(int32_t& width, int32_t& height) const
{
    const qzapplication* application = qzapplication::GetInstance();
    width = application != nullptr ? application->m_WindowWidth : 0;
    height = application != nullptr ? application->m_WindowHeight : 0;
}
