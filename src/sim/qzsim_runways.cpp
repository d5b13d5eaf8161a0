/*
 * Runs the installed source on a new, empty list at each call, so the caller owns the result.
 */
#include "sim/qzsim_runways.h"

namespace
{
qzsim_runways::source s_RunwaySource = nullptr;
} // namespace

void qzsim_runways::SetSource(source runwaySource)
{
    s_RunwaySource = runwaySource;
}

std::vector<qzsim_runway> qzsim_runways::Get()
{
    std::vector<qzsim_runway> runways;
    if (s_RunwaySource != nullptr)
    {
        s_RunwaySource(runways);
    }
    return runways;
}
