/*
 * Keeps one installed-host pointer with a static base object behind it, so that GetRecordingHost
 * can return a reference even when no host is installed.
 */
#include "sim/qzsim_recordinghost.h"

#include "core/sys/qzsysdebug.h"
#include "sim/gui/qzsimgui.h"

namespace
{
qzsim_recordinghost s_NoRecordingHost;
qzsim_recordinghost* s_RecordingHost = nullptr;
} // namespace

void qzsim_recordinghost::ShowMessageWindow(const qzstring& title, const qzstring& text)
{
    qzsysdebug::Debug(true, "ve5_player", "%s: %s\n", title, text);
    qzsimgui::ShowMessageWindow(title, text);
}

namespace qzsim
{
qzsim_recordinghost& GetRecordingHost()
{
    return s_RecordingHost != nullptr ? *s_RecordingHost : s_NoRecordingHost;
}

void SetRecordingHost(qzsim_recordinghost* host)
{
    // A host must be replaced or reset to null here before it is destroyed.
    s_RecordingHost = host;
}
} // namespace qzsim
