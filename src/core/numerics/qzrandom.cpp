/*
 * Defines the global generator and seeds it from a hardware or system counter while statics are
 * constructed; the module object later only logs that seed.
 */
#include "core/numerics/qzrandom.h"

#include "core/sys/qzsysdebug.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include "core/threads/qzsystimer.h"
#endif

namespace
{
uint32_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    // Keeps the low 32 bits, the part that changes fastest.
    return uint32_t(__rdtsc());
#else
    return uint32_t(qzsystimer_ReadCounter());
#endif
}
} // namespace

qzrandomgenerator qzrandom_generator;
uint32_t qzrandom_seed = 0;

int32_t qzrandom::Init()
{
    qzsysdebug::Debug(false, "qzrandom", "(qzrandom=%u) ", qzrandom_seed);
    return 1;
}

namespace
{
// Seeds the global generator during static initialisation, before any module initialises.
struct random_seeding
{
    // Must stay below qzrandom_generator: statics of one source file are constructed in order of
    // definition.
    random_seeding()
    {
        qzrandom_seed = ReadTimeStampCounter();
        qzrandom_generator.Seed(qzrandom_seed);
    }
} randomSeeding;

qzrandom randomModule;
} // namespace
