/*
 * Supplies the front end's default behaviour: events and commands are dropped, no port device is
 * reported, and each frame is a plain clear. A derived front end overrides what it needs.
 */
#include "shell/qzshell_frontend.h"

#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer.h"

void qzshell_frontend::StartUserInterface(bool, const qzstring_u8&)
{
}

void qzshell_frontend::HandleKeyEvent(double, int32_t, int32_t, bool, bool, bool)
{
}

void qzshell_frontend::HandleMouseEvent(double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

void qzshell_frontend::HandleWindowResize(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

void qzshell_frontend::HandleFullscreenSize(int32_t, int32_t, int32_t, int32_t)
{
}

void qzshell_frontend::ToggleDebugSwitch(debug_switch)
{
}

void qzshell_frontend::SetScreenshotCountdown(int32_t)
{
}

void qzshell_frontend::PostKeyRelease(double, int32_t, int32_t, uint8_t, uint8_t, uint8_t)
{
}

void qzshell_frontend::PostDeviceChange()
{
}

bool qzshell_frontend::IsPortDevicePresent(uint16_t, uint16_t) const
{
    // Every vendor and product pair gets the same answer, so a caller never sees a device through
    // the base.
    return false;
}

void qzshell_frontend::ReplaceStickMover(bool)
{
}

void qzshell_frontend::Frame(double, double)
{
    // Until the user interface draws, the frame is one colour, so a running program shows its window.
    auto* renderer = dynamic_cast<qzrenderer_opengl*>(qzrenderer::GetCurrent());
    // The cast gives null both without a current renderer and with one of another kind; the frame
    // is then skipped.
    if (renderer == nullptr)
    {
        return;
    }
    // The clear belongs between begin and end, and Present comes last to show the finished frame.
    renderer->gl_FrameBegin();
    renderer->Clear(0.25f, 0.5f, 0.75f, 1.0f);
    renderer->gl_FrameEnd();
    renderer->Present();
}

void qzshell_frontend::Shutdown(int32_t)
{
}
