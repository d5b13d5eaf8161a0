/*
 * Forwards the recorder's calls to one recording window, which WindowFor hands out for the pilot
 * in slot 0 and withholds from other slots, so their calls have no effect and IsPlaySet answers
 * false for them. EscapeWindow works on the window itself, whichever pilot is flying.
 */
#include "sim/gui/qzwindowrecordinghost.h"

#include "gui/base/qzguitext.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowrecording.h"
#include "sim/qzsimplayer.h"

qzwindowrecording* qzwindowrecordinghost::WindowFor(const qzsimplayer& pilot) const
{
    return pilot.GetSlot() == 0 ? m_Window : nullptr;
}

void qzwindowrecordinghost::UpdateStatus(qzsimplayer& pilot, const qzsim_recordingstatus& status)
{
    if (qzwindowrecording* window = WindowFor(pilot))
    {
        window->UpdateStatus(status);
    }
}

void qzwindowrecordinghost::SetWindowState(qzsimplayer& pilot, int32_t state)
{
    if (qzwindowrecording* window = WindowFor(pilot))
    {
        window->SetState(state);
    }
}

void qzwindowrecordinghost::SetDescription(qzsimplayer& pilot, const qzstring& description)
{
    if (qzwindowrecording* window = WindowFor(pilot))
    {
        window->GetInfoLine()->SetText(description);
    }
}

bool qzwindowrecordinghost::IsPlaySet(const qzsimplayer& pilot) const
{
    return WindowFor(pilot) != nullptr;
}

bool qzwindowrecordinghost::EscapeWindow()
{
    if (m_Window == nullptr || !m_Window->IsShown())
    {
        return false;
    }
    // The event goes out while the window is still open and the closing comes second; true reports
    // that a shown window was there to close.
    m_Window->SendEvent(47, nullptr);
    m_Window->Close();
    return true;
}

void qzwindowrecordinghost::ShowMessageWindow(const qzstring& title, const qzstring& text)
{
    qzsim_recordinghost::ShowMessageWindow(title, text);
    qzsimgui::ShowMessageWindow(title, text);
}
