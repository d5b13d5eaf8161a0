#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzastronomy.h"

#include <benchmark/benchmark.h>

// The scene places both bodies once a frame; each iteration is one frame's pair of calls, with the
// time advancing by a 60 Hz frame so that no result is reused.
static void qzastronomy_SunAndMoonPosition(benchmark::State& state)
{
    qz_time_utc time;
    time.time_year = 2021;
    time.time_month = 6;
    time.time_day = 21;
    time.time_hours = 6.0;
    const qzastronomy::Location place{8.55, 47.37};
    qzastronomy::SunPlace sun;
    qzastronomy::MoonPlace moon;
    for (auto _ : state)
    {
        qzastronomy::SunPosition(sun, time, place);
        qzastronomy::MoonPosition(moon, time, place);
        benchmark::DoNotOptimize(sun);
        benchmark::DoNotOptimize(moon);
        time.time_hours += 1.0 / (60.0 * 3600.0);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzastronomy_SunAndMoonPosition);
