/*
 * Times single draws from a generator, once through Next and once through NextUniform. Both use
 * the same seed, and the generator is made before the loop, so only the draws are timed.
 */
#include "core/numerics/qzrandomgenerator.h"

#include <benchmark/benchmark.h>

static void qzrandomgenerator_Next(benchmark::State& state)
{
    qzrandomgenerator generator(12345);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(generator.Next());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(qzrandomgenerator_Next);

static void qzrandomgenerator_NextUniform(benchmark::State& state)
{
    qzrandomgenerator generator(12345);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(generator.NextUniform());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(qzrandomgenerator_NextUniform);
