/*
 * Times one clock read, starting the timer beforehand if its frequency is still zero, so the start
 * is not timed.
 */
#include "core/threads/qzsystimer.h"

#include <benchmark/benchmark.h>

static void qzsystimer_GetTime(benchmark::State& state)
{
    if (qzsystimer_frequency == 0)
    {
        qzsystimer_Start();
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzsystimer::GetTime());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(qzsystimer_GetTime);
