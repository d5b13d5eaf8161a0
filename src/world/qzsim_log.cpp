/*
 * Passes the simulator's log lines to the debug log under "sim", with the error flag false.
 */
#include "world/qzsim_log.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"

namespace qzsim
{
void LogText(const qzstring_view& text)
{
    qzsysdebug::Debug(false, "sim", text);
}

void LogText2(const qzstring_view& format, const qzstring& a, const qzstring& b)
{
    qzsysdebug::Debug(false, "sim", format, a, b);
}
} // namespace qzsim
