/*
 * Starts the program clock from the timer module's Init and logs its frequency.
 */
#include "core/threads/qzsystimer.h"

#include "core/sys/qzsysdebug.h"

int64_t qzsystimer_frequency = 0;
double qzsystimer_inversefrequency = 0.0;
int64_t qzsystimer_startcount = 0;

void qzsystimer_Start()
{
    qzsystimer_frequency = 1000000000;
    qzsystimer_inversefrequency = 1.0 / double(qzsystimer_frequency);
    // Readings are relative to this count: a counter 2500000000 ticks later gives 2.5 seconds.
    qzsystimer_startcount = qzsystimer_ReadCounter();
}

int32_t qzsystimer::Init()
{
    qzsysdebug::Debug(false, "qzsystimer", "(qzsystimer=");
    qzsystimer_Start();
    qzsysdebug::Debug(false, "qzsystimer", "f=%u) ", qzsystimer_frequency);
    return 1;
}

namespace
{
// Constructing this object is what puts the timer in the module registry.
qzsystimer timerModule;
} // namespace
