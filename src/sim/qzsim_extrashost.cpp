/*
 * Holds the installed host pointer; while it is null, callers share one base object and need no
 * check.
 */
#include "sim/qzsim_extrashost.h"

namespace
{
qzsim_extrashost s_NoExtras;
qzsim_extrashost* s_ExtrasHost = nullptr;
} // namespace

namespace qzsim
{
qzsim_extrashost& GetExtrasHost()
{
    return s_ExtrasHost != nullptr ? *s_ExtrasHost : s_NoExtras;
}

void SetExtrasHost(qzsim_extrashost* host)
{
    s_ExtrasHost = host;
}
} // namespace qzsim
