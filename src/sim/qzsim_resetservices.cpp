/*
 * Hands out the installed services or a static do-nothing object, so callers get a reference
 * without checking for null.
 */
#include "sim/qzsim_resetservices.h"

namespace
{
qzsim_resetservices s_None;
qzsim_resetservices* s_Services = nullptr;
} // namespace

namespace qzsim
{
qzsim_resetservices& GetResetServices()
{
    return s_Services != nullptr ? *s_Services : s_None;
}

void SetResetServices(qzsim_resetservices* services)
{
    s_Services = services;
}
} // namespace qzsim
