/*
 * Forwards requests for a slot's aids to one registered function.
 */
#include "sim/qzsim_visualaids.h"

namespace
{
qzsim_visualaids::provider g_AidsProvider = nullptr;
} // namespace

void qzsim_visualaids::SetProvider(provider aidsProvider)
{
    g_AidsProvider = aidsProvider;
}

qzsim_visualaids* qzsim_visualaids::ForSlot(int32_t slot)
{
    // Null while no provider is set, so callers must check.
    return g_AidsProvider != nullptr ? g_AidsProvider(slot) : nullptr;
}
