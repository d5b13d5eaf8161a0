/*
 * Keeps the installed pointer in one atomic; the release store makes the object's construction
 * visible to acquiring readers.
 */
#include "physics/model/qzsound_voices.h"

#include <atomic>

namespace
{
std::atomic<qzsound_voices*> g_Voices{nullptr};
} // namespace

qzsound_voices* qzsound_voices::GetCurrent()
{
    return g_Voices.load(std::memory_order_acquire);
}

void qzsound_voices::SetCurrent(qzsound_voices* voices)
{
    g_Voices.store(voices, std::memory_order_release);
}
