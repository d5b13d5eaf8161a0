/*
 * Times fetching the version text, with one call in each pass.
 */
#include "core/qzversion.h"

#include <benchmark/benchmark.h>

static void qzversion_GetVersionText(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzversion::GetVersionText());
    }
}

BENCHMARK(qzversion_GetVersionText);
