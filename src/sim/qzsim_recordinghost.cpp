#include "sim/qzsim_recordinghost.h"

#include "core/qzsysdebug.h"

namespace
{
qzsim_recordinghost s_None;
qzsim_recordinghost* s_Host = nullptr;
} // namespace

void qzsim_recordinghost::ShowMessageWindow(const qzstring& title, const qzstring& text)
{
    qzsysdebug::Debug(true, "ve5_player", "%s: %s\n", title, text);
}

namespace qzsim
{
qzsim_recordinghost& GetRecordingHost()
{
    return s_Host != nullptr ? *s_Host : s_None;
}

void SetRecordingHost(qzsim_recordinghost* host)
{
    s_Host = host;
}
} // namespace qzsim
