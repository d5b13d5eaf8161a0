#include "sim/qzsim_commandhost.h"

#include "core/qzsysdebug.h"

namespace
{
constexpr char kModule[] = "qzsim_commandhost";

qzsim_commandhost s_BaseCommandHost;
qzsim_commandhost* s_CommandHost = nullptr;
bool s_LeaveRequested = false;
} // namespace

void qzsim_commandhost::NotBuilt(const char* command)
{
    if (m_Logged.insert(command).second)
    {
        qzsysdebug::Debug(false, kModule, "%s not built yet\n", command);
    }
}

void qzsim_commandhost::LeaveFlight()
{
    s_LeaveRequested = true;
}

namespace qzsim
{
bool TakeLeaveRequest()
{
    const bool requested = s_LeaveRequested;
    s_LeaveRequested = false;
    return requested;
}

void SetCommandHost(qzsim_commandhost* host)
{
    s_CommandHost = host;
}

qzsim_commandhost& GetCommandHost()
{
    return s_CommandHost != nullptr ? *s_CommandHost : s_BaseCommandHost;
}
} // namespace qzsim
