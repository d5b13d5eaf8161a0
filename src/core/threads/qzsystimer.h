#pragma once
#include "core/threads/qzmodule.h"

#include <cstdint>
#include <ctime>

// The program clock: seconds since the timer started, from the monotonic clock in nanoseconds.
// The three globals are written once by qzsystimer_Start on the main thread before other threads
// start, and only read afterwards; all three are zero before, so every earlier read is 0.0.
extern int64_t qzsystimer_frequency;       // counter ticks per second
extern double qzsystimer_inversefrequency; // seconds per tick
extern int64_t qzsystimer_startcount;      // counter value at start

// Reads the counter: the monotonic clock in nanoseconds, so two reads never decrease.
inline int64_t qzsystimer_ReadCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + int64_t(now.tv_nsec);
}

// Seconds since the start at a counter value; the one expression for every caller that reads the
// clock in place, so all of them agree with GetTime to the bit.
inline double qzsystimer_SecondsAt(int64_t counter)
{
    return double(counter - qzsystimer_startcount) * qzsystimer_inversefrequency;
}

// Reads the frequency and the start count; called once by the timer module's init.
void qzsystimer_Start();

// The timer module (order 1): its init starts the clock and logs the frequency. One static
// object registers it; GetTime may be called from any thread.
class qzsystimer : public qzmodule
{
public:
    int32_t Init() override;

    const char* GetName() const override { return "qzsystimer"; }

    int32_t GetOrder() const override { return 1; }

    static double GetTime() { return qzsystimer_SecondsAt(qzsystimer_ReadCounter()); }
};
