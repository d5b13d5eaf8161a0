/*
 * Keeps the current sound system in an atomic pointer; release and acquire make its set-up visible
 * to reading threads.
 */
#include "system/qzsyssound.h"

#include <atomic>

namespace
{
std::atomic<qzsyssound*> g_Current{nullptr};
} // namespace

qzsyssound* qzsyssound::GetCurrent()
{
    return g_Current.load(std::memory_order_acquire);
}

void qzsyssound::SetCurrent(qzsyssound* system)
{
    g_Current.store(system, std::memory_order_release);
}
