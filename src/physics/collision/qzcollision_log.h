#pragma once
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug_parameters.h"

// Writes one line of the static collision world to the program log under the module "qzcollision".
void qzcollision_WriteLog(const qzstring_view& format, qzsysdebug_parameters&& parameters);

template <typename... Args> void qzcollision_Log(const qzstring_view& format, const Args&... args)
{
    qzcollision_WriteLog(format, qzsysdebug_parameters::Make(args...));
}
