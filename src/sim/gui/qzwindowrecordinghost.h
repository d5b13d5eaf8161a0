#pragma once
#include "sim/qzsim_recordinghost.h"

class qzwindowrecording;

// The recorder's reports and queries answered by the recording centre: the first pilot's status, states and
// description reach the window, a loaded recording starts paused on its first frame, and Escape while the window
// is shown cancels and closes it. Installed while the window exists; render thread only.
class qzwindowrecordinghost : public qzsim_recordinghost
{
public:
    explicit qzwindowrecordinghost(qzwindowrecording* window)
        : m_Window(window)
    {
    }

    void UpdateStatus(qzsimplayer& pilot, const qzsim_recordingstatus& status) override;
    void SetWindowState(qzsimplayer& pilot, int32_t state) override;
    void SetDescription(qzsimplayer& pilot, const qzstring& description) override;
    bool IsPlaySet(const qzsimplayer& pilot) const override;
    bool EscapeWindow() override;
    void ShowMessageWindow(const qzstring& title, const qzstring& text) override;

    qzwindowrecording* GetWindow() const { return m_Window; }

private:
    // Only the first pilot records through the window.
    qzwindowrecording* WindowFor(const qzsimplayer& pilot) const;

    qzwindowrecording* m_Window = nullptr; // not owned
};
