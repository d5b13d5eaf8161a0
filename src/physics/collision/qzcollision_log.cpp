/*
 * Forwards a format and its packed parameters to the debug log as module "qzcollision".
 */
#include "physics/collision/qzcollision_log.h"

#include "core/sys/qzsysdebug.h"

void qzcollision_WriteLog(const qzstring_view& format, qzsysdebug_parameters&& parameters)
{
    qzsysdebug::Debug(false, "qzcollision", format, static_cast<qzsysdebug_parameters&&>(parameters));
}
