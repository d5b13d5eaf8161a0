#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzsimplayer;

// What the recording window shows of a pilot's recorder.
struct qzsim_recordingstatus
{
    bool paused = false; // the simulator's pause flag
    bool playback_paused = false;
    double position = 0.0; // s into the playback
    double length = 0.0;   // s recorded
    int32_t state = 4;     // 4 stopped, 2 recording, 1 playing back
};

// What recording and playback ask of the recording window and the message window. The base answers "no
// window" for the recording window, and logs a message's text before the simulator GUI's message window shows it
// (when the GUI is built). Render thread only.
class qzsim_recordinghost
{
public:
    virtual ~qzsim_recordinghost() = default;

    virtual void UpdateStatus(qzsimplayer&, const qzsim_recordingstatus&) {}

    // 1 stopped, 4 playing, 5 playback paused.
    virtual void SetWindowState(qzsimplayer&, int32_t /*state*/) {}

    virtual void SetDescription(qzsimplayer&, const qzstring&) {}

    // The window's play option: a loaded recording starts playing at once.
    virtual bool IsPlaySet(const qzsimplayer&) const { return false; }

    virtual void ShowMessageWindow(const qzstring& title, const qzstring& text);

    // Escape while the recording window is shown: it is cancelled and closed; false when there is none.
    virtual bool EscapeWindow() { return false; }
};

namespace qzsim
{
qzsim_recordinghost& GetRecordingHost();          // the installed host, else the base
void SetRecordingHost(qzsim_recordinghost* host); // not owned; null restores the base
} // namespace qzsim
