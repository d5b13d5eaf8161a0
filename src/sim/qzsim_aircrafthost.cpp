/*
 * Keeps the installed aircraft host and the screenshot flag as plain globals; only the host's
 * pointer is stored, so it must be replaced before the host is destroyed.
 */
#include "sim/qzsim_aircrafthost.h"

namespace
{
qzsim_aircrafthost s_NoAircraftHost;
qzsim_aircrafthost* s_Host = nullptr;
bool s_ScreenshotMode = false;
} // namespace

namespace qzsim
{
qzsim_aircrafthost& GetAircraftHost()
{
    return s_Host != nullptr ? *s_Host : s_NoAircraftHost;
}

void SetAircraftHost(qzsim_aircrafthost* host)
{
    s_Host = host;
}

bool IsScreenshotMode()
{
    return s_ScreenshotMode;
}

void SetScreenshotModeFlag(bool on)
{
    s_ScreenshotMode = on;
}
} // namespace qzsim
