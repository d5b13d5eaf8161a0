#include "core/threads/qzsysthread_parallel_for.h"

#include <benchmark/benchmark.h>

#include <atomic>

// Eight trivial items on one thread per processor: the cost of starting and joining the threads.
static void qzsysthread_parallel_for_DoWork(benchmark::State& state)
{
    std::atomic<uint64_t> sum = 0;
    for (auto _ : state)
    {
        qzsysthread_parallel_for::DoWork(8, 0, [&sum](uint64_t i) { sum.fetch_add(i, std::memory_order_relaxed); });
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

BENCHMARK(qzsysthread_parallel_for_DoWork)->UseRealTime();
